// The few places where the Qt versions this project builds against (4.8, 5
// and 6) differ, for the plug-in, the tool and the tests alike. Every
// QT_VERSION switch lives here, except the Q_PLUGIN_METADATA line that moc
// must find inside a plug-in's class declaration.
// Versions are written in hex: Qt 4's moc cannot evaluate QT_VERSION_CHECK.
#ifndef ISSN_QTCOMPAT_H
#define ISSN_QTCOMPAT_H

#include <QtCore/QString>
#include <QtCore/QtGlobal>
#include <QtCore/QtPlugin>

#if QT_VERSION >= 0x050000
// Qt 5 and later: the metadata record comes from Q_PLUGIN_METADATA in the
// class declaration, so the source file exports nothing of its own.
#define ISSN_EXPORT_PLUGIN(library, className)
// QPluginLoader::metaData(), the JSON record read before the plug-in loads.
#define ISSN_HAVE_PLUGIN_METADATA 1
// QtTest's QSKIP lost its second argument.
#define ISSN_SKIP(message) QSKIP(message)
// In initTestCase, every test function skipped.
#define ISSN_SKIP_ALL(message) QSKIP(message)
// Whether the loader's unload() leaves the library mapped: QPluginLoader's
// default hint since Qt 5 is PreventUnloadHint.
#define ISSN_UNLOAD_KEEPS_MAPPED(loader) (((loader).loadHints() & QLibrary::PreventUnloadHint) != 0)
#else
// Qt 4: the verification record (.qtplugin section), qt_plugin_instance and
// qt_plugin_query_verification_data.
#define ISSN_EXPORT_PLUGIN(library, className) Q_EXPORT_PLUGIN2(library, className)
#define ISSN_HAVE_PLUGIN_METADATA 0
#define ISSN_SKIP(message) QSKIP(message, SkipSingle)
#define ISSN_SKIP_ALL(message) QSKIP(message, SkipAll)
// Qt 4 has no PreventUnloadHint, but the plug-in is linked NODELETE for Qt 4
// (its CMakeLists.txt says why), so dlclose leaves it mapped.
#define ISSN_UNLOAD_KEEPS_MAPPED(loader) ((void)(loader), true)
#endif

// text without what the QRegExp pattern matches (QString::remove(QRegExp)
// is gone in Qt 6, where QRegExp lives on in Core5Compat).
#if QT_VERSION >= 0x060000
#define ISSN_REMOVE_MATCHES(text, pattern) ((pattern).removeIn(text))
#else
#define ISSN_REMOVE_MATCHES(text, pattern) (QString(text).remove(pattern))
#endif

#endif // ISSN_QTCOMPAT_H
