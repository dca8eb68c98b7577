// The few places where the Qt versions we build against (4.8, 5, 6) differ
// for this library. Keep every QT_VERSION switch of the plug-in here.
// Versions are written in hex: Qt 4's moc cannot evaluate QT_VERSION_CHECK.
#ifndef ISSN_QTCOMPAT_H
#define ISSN_QTCOMPAT_H

#include <QtCore/QString>
#include <QtCore/QtGlobal>
#include <QtCore/QtPlugin>

#if QT_VERSION >= 0x050000
// A string with static storage: returning it allocates nothing and touches no
// reference count, which keeps the hot paths free of shared writes.
#define ISSN_STATIC_STRING(text) QStringLiteral(text)
// Qt 5 and later: the metadata record comes from Q_PLUGIN_METADATA in the
// class declaration, so the source file exports nothing of its own.
#define ISSN_EXPORT_PLUGIN(library, className)
#else
#define ISSN_STATIC_STRING(text) QString::fromLatin1(text)
// Qt 4: the verification record (.qtplugin section), qt_plugin_instance and
// qt_plugin_query_verification_data.
#define ISSN_EXPORT_PLUGIN(library, className) Q_EXPORT_PLUGIN2(library, className)
#endif

#endif // ISSN_QTCOMPAT_H
