// Loads the freshly built plug-in the way a host does: QPluginLoader on its
// absolute path, then qobject_cast to the interface.
#ifndef LOADEDVALIDATOR_H
#define LOADEDVALIDATOR_H

#include "host_dadvalidatorplugin.h"

#include <QtCore/QPluginLoader>
#include <QtCore/QString>

inline QString builtPluginPath()
{
    return QString::fromUtf8(ISSN_PLUGIN_PATH);
}

// Null when the plug-in cannot be loaded or does not offer the interface;
// the loader's reason is left in errorString().
inline DADValidatorPlugin *loadValidator(QPluginLoader &loader)
{
    loader.setFileName(builtPluginPath());
    return qobject_cast<DADValidatorPlugin *>(loader.instance());
}

#endif // LOADEDVALIDATOR_H
