// The host application's own copy of the validator interface, written out
// from the published declaration rather than included from this project, so
// that tests built on it see the plug-in exactly as a separately compiled host
// does. It must stay identical in layout to plugin-interface/.
#ifndef HOST_DADVALIDATORPLUGIN_H
#define HOST_DADVALIDATORPLUGIN_H

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QtPlugin>

class DADValidatorPlugin : public QObject
{
public:
    virtual QString type() const = 0;
    virtual QString description() const = 0;
    virtual bool canConvert(QString target) const = 0;
    virtual QString convert(QString number, QString target) const = 0;
    virtual bool isValid(QString text) const = 0;
    virtual QString validate(QString text) const = 0;
    virtual bool isType(QString text) const = 0;
    virtual bool mayType(QString text) const = 0;
    virtual QString strip(QString text) const = 0;
    virtual QStringList commonPrefixes(QStringList numbers) const = 0;
    virtual QStringList dadMaxPrefixes(QString number) const = 0;
    virtual bool operator==(const DADValidatorPlugin &other) const = 0;
    virtual bool operator!=(const DADValidatorPlugin &other) const = 0;
};

Q_DECLARE_INTERFACE(DADValidatorPlugin, "Corvilane.DADValidatorPlugin/0.5.0")

#endif // HOST_DADVALIDATORPLUGIN_H
