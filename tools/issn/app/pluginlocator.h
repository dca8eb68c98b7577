// Finds and loads a validator plug-in for the tool, the way a host does.
#ifndef ISSN_TOOL_PLUGINLOCATOR_H
#define ISSN_TOOL_PLUGINLOCATOR_H

#include <dadvalidatorplugin.h>

#include <QtCore/QPluginLoader>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Where the tool looks for its own plug-in when none is named: beside the
// program in the build tree, then where an installation put it.
QStringList defaultPluginCandidates(const QString &programDirectory);

// The first candidate that exists, or the first candidate when none does
// (so that the error names a file).
QString choosePlugin(const QStringList &candidates);

// Loads path into loader and returns its validator interface; on failure,
// null and a one-line reason naming the file.
DADValidatorPlugin *loadValidatorPlugin(QPluginLoader &loader, const QString &path, QString *error);

#endif // ISSN_TOOL_PLUGINLOCATOR_H
