// Runs the issn program built with the tests, as a user runs it.
#ifndef ISSN_TOOLRUN_H
#define ISSN_TOOLRUN_H

#include <QtCore/QByteArray>
#include <QtCore/QProcess>
#include <QtCore/QStringList>

struct Run
{
    QByteArray out;
    QByteArray err;
    int status; // -1 when the program did not end normally
};

// environment: NAME=value settings added to the test's own environment.
inline Run runProgram(const QString &program, const QStringList &arguments,
    const QByteArray &input = QByteArray(), const QStringList &environment = QStringList())
{
    QProcess process;
    if (!environment.isEmpty()) {
        QProcessEnvironment settings = QProcessEnvironment::systemEnvironment();
        for (int i = 0; i < environment.size(); ++i) {
            const QString &setting = environment.at(i);
            const int equals = setting.indexOf(QLatin1Char('='));
            settings.insert(setting.left(equals), setting.mid(equals + 1));
        }
        process.setProcessEnvironment(settings);
    }
    process.start(program, arguments);
    process.waitForStarted();
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    Run run;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// The arguments of a command line written with single spaces between them.
inline QStringList words(const char *text)
{
    QStringList result = QString::fromUtf8(text).split(QLatin1Char(' '));
    result.removeAll(QString());
    return result;
}

inline Run runTool(const QStringList &arguments, const QByteArray &input = QByteArray(),
    const QStringList &environment = QStringList())
{
    return runProgram(QString::fromUtf8(ISSN_TOOL_PATH), arguments, input, environment);
}

#endif // ISSN_TOOLRUN_H
