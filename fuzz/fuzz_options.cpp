// libFuzzer target for the command line's parser: the bytes are the
// arguments, one a line, read as issn reads its arguments. Beside no crash,
// leak or hang: an invocation refused says why on one line; one taken
// names only options of the table, once each as they were given, and
// parses again to the same; each command's help is there.
#include "cli/options.h"
#include "cli/optiontable.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

// The fields of an invocation that the arguments decide, as one text.
QString described(const Invocation &invocation)
{
    QStringList fields;
    fields << QString::number(invocation.command) << QString::number(invocation.hasCommand)
           << QString::number(invocation.help) << QString::number(invocation.format)
           << invocation.optionsGiven.join(QLatin1String(" "))
           << invocation.columns.join(QLatin1String("|")) << invocation.fixPath
           << invocation.badPath << QString::number(invocation.inputs.size());
    for (int i = 0; i < invocation.inputs.size(); ++i)
        fields << QString::number(invocation.inputs.at(i).kind) + invocation.inputs.at(i).value;
    return fields.join(QLatin1String("\n"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // No register table from the environment or the default place.
    qputenv("ISSN_L_TABLE", QByteArray());
    qputenv("XDG_DATA_HOME", QByteArray("/nonexistent"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QStringList arguments = text.split(QLatin1Char('\n'));
    Invocation invocation;
    QString error;
    if (!parseInvocation(arguments, &invocation, &error)) {
        if (error.isEmpty() || error.contains(QLatin1Char('\n')))
            std::abort();
        return 0;
    }
    if (!invocation.help && !invocation.version && !invocation.hasCommand)
        std::abort();
    for (int i = 0; i < invocation.optionsGiven.size(); ++i) {
        if (!optionNamed(invocation.optionsGiven.at(i).toLatin1().constData()))
            std::abort();
    }
    Invocation again;
    QString errorAgain;
    if (!parseInvocation(arguments, &again, &errorAgain)
        || described(again) != described(invocation))
        std::abort();
    if (commandHelp(invocation.command).isEmpty())
        std::abort();
    return 0;
}
