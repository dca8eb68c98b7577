// The validator the fuzz targets call: the built plug-in, loaded once through
// QPluginLoader as a host loads it; the process ends when it cannot be.
#ifndef ISSN_FUZZEDVALIDATOR_H
#define ISSN_FUZZEDVALIDATOR_H

#include <dadvalidatorplugin.h>

#include <QtCore/QPluginLoader>
#include <QtCore/QString>

#include <cstdio>
#include <cstdlib>

inline const DADValidatorPlugin *loadFuzzedValidator()
{
    static QPluginLoader loader(QString::fromUtf8(ISSN_PLUGIN_PATH));
    const DADValidatorPlugin *validator = qobject_cast<DADValidatorPlugin *>(loader.instance());
    if (!validator) {
        std::fprintf(stderr, "cannot load the validator: %s\n", qPrintable(loader.errorString()));
        std::exit(2);
    }
    return validator;
}

#endif // ISSN_FUZZEDVALIDATOR_H
