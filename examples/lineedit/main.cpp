// A window with one field for an ISSN, checked as it is typed by the ISSN
// validator plug-in. Enter completes or corrects the check character.
//   issn-lineedit [--plugin PATH] [--screenshot FILE.png]
#include "issnlineeditvalidator.h"

#include <dadvalidatorplugin.h>

#include <QtCore/QPluginLoader>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <cstdio>

// Loads the validator plug-in, shares its one instance between the field's validator and the label
// beneath, then either runs the event loop or saves one picture of the window and leaves. The exit
// code is 1 when no validator loads or the picture cannot be saved.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QString pluginPath = QString::fromUtf8(ISSN_PLUGIN_PATH);
    QString screenshot;
    const QStringList arguments = application.arguments();
    // Stopping one short of the end means an option given last, without its value, is ignored; the
    // inner ++i steps over a value so it is not read as an option.
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--plugin"))
            pluginPath = arguments.at(++i);
        else if (arguments.at(i) == QLatin1String("--screenshot"))
            screenshot = arguments.at(++i);
    }

    QPluginLoader loader(pluginPath);
    // A failed load gives a null instance, and the cast passes null through, so one test covers
    // that and a plug-in of another interface.
    const DADValidatorPlugin *issn = qobject_cast<DADValidatorPlugin *>(loader.instance());
    if (!issn) {
        std::fprintf(
            stderr, "issn-lineedit: no ISSN validator: %s\n", qPrintable(loader.errorString()));
        return 1;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("ISSN"));
    QLineEdit *field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("0028-9604"));
    // setValidator takes no ownership; the field as parent deletes the validator.
    field->setValidator(new ISSNLineEditValidator(issn, field));
    QLabel *verdict = new QLabel;
    const auto judge = [field, verdict, issn]() {
        const QString text = field->text();
        if (issn->isValid(text))
            verdict->setText(QStringLiteral("a valid ISSN"));
        else if (!text.isEmpty())
            verdict->setText(QStringLiteral("not yet a valid ISSN: Enter completes it"));
        else
            verdict->setText(QString());
    };
    QObject::connect(field, &QLineEdit::textChanged, judge);
    QFormLayout *layout = new QFormLayout(&window);
    layout->addRow(QStringLiteral("ISSN:"), field);
    layout->addRow(QString(), verdict);

    if (!screenshot.isEmpty()) {
        // Seven digits without the check character, so the picture shows the "not yet" verdict.
        field->setText(QStringLiteral("0028-960"));
        judge();
        window.resize(420, window.sizeHint().height());
        window.show();
        application.processEvents();
        return window.grab().save(screenshot) ? 0 : 1;
    }
    window.show();
    return application.exec();
}
