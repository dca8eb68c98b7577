// The interface through which a host application uses a validator for one
// kind of standard number (ISSN, ISBN, ...). Hosts are compiled against this
// declaration and reach a plug-in only through it, so its layout is frozen:
// the base class, the order of the virtual functions, their signatures and the
// interface identifier must never change. Add nothing, reorder nothing.
#ifndef DADVALIDATORPLUGIN_H
#define DADVALIDATORPLUGIN_H

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QtPlugin>

class DADValidatorPlugin : public QObject
{
public:
    // Vtable slots follow QObject's own virtual functions in exactly this order.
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

#define DADValidatorPlugin_iid "Corvilane.DADValidatorPlugin/0.5.0"
Q_DECLARE_INTERFACE(DADValidatorPlugin, DADValidatorPlugin_iid)

#endif // DADVALIDATORPLUGIN_H
