// A host application's use of the ISSN validator: load the plug-in, ask it
// for the validator interface, complete an ISSN.
#include <dadvalidatorplugin.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QPluginLoader>
#include <QtCore/QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);

    // ISSN_VALIDATOR_PLUGIN is ISSNValidator_PLUGIN of find_package(ISSNValidator).
    QPluginLoader loader(QString::fromUtf8(ISSN_VALIDATOR_PLUGIN));
    DADValidatorPlugin *issn = qobject_cast<DADValidatorPlugin *>(loader.instance());
    if (!issn) {
        qWarning() << "no ISSN validator:" << loader.errorString();
        return 1;
    }
    QTextStream out(stdout);
    out << issn->validate(QString::fromLatin1("ISSN 0028-960")) << '\n'; // 00289604
    return 0;
}
