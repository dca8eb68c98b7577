// The limit any plug-in behind this interface can reach: a validator written
// by hand, as plainly as it can be, for ASCII text only (non-ASCII gets no
// answer), behind the same virtual interface and taking its strings by
// value. Built as a plug-in of its own and loaded beside the real one, it
// pays what the real one pays for the interface, the call and the string.
#ifndef ISSN_HANDWRITTENLIMIT_H
#define ISSN_HANDWRITTENLIMIT_H

#include <dadvalidatorplugin.h>

#include <QtCore/QObject>

class HandWrittenLimit : public DADValidatorPlugin
{
    Q_OBJECT
#if QT_VERSION >= 0x050000
    Q_PLUGIN_METADATA(IID DADValidatorPlugin_iid)
#endif
    Q_INTERFACES(DADValidatorPlugin)

public:
    QString type() const override;
    QString description() const override;
    bool canConvert(QString target) const override;
    QString convert(QString number, QString target) const override;
    bool isValid(QString text) const override;
    QString validate(QString text) const override;
    bool isType(QString text) const override;
    bool mayType(QString text) const override;
    QString strip(QString text) const override;
    QStringList commonPrefixes(QStringList numbers) const override;
    QStringList dadMaxPrefixes(QString number) const override;
    bool operator==(const DADValidatorPlugin &other) const override;
    bool operator!=(const DADValidatorPlugin &other) const override;
};

#endif // ISSN_HANDWRITTENLIMIT_H
