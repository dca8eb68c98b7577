// The ISSN validator plug-in: the one class of libissnvalidator.so.
#ifndef ISSN_ISSNVALIDATOR_H
#define ISSN_ISSNVALIDATOR_H

#include <dadvalidatorplugin.h>

#include <QtCore/QtGlobal>

// The class is exported so that a host's qobject_cast finds staticMetaObject;
// everything else in the library stays hidden.
#if defined(ISSN_VALIDATOR_BUILD)
#define ISSN_VALIDATOR_EXPORT Q_DECL_EXPORT
#else
#define ISSN_VALIDATOR_EXPORT
#endif

class ISSN_VALIDATOR_EXPORT ISSNValidator : public DADValidatorPlugin
{
    Q_OBJECT
#if QT_VERSION >= 0x050000
    Q_PLUGIN_METADATA(IID "Corvilane.DADValidatorPlugin/0.5.0")
#endif
    Q_INTERFACES(DADValidatorPlugin)
    Q_PROPERTY(QString name READ type)
    Q_PROPERTY(QString description READ description)

public:
    ISSNValidator();
    ~ISSNValidator();

    QString type() const;
    QString description() const;
    bool canConvert(QString target) const;
    QString convert(QString number, QString target) const;
    bool isValid(QString text) const;
    QString validate(QString text) const;
    bool isType(QString text) const;
    bool mayType(QString text) const;
    QString strip(QString text) const;
    QStringList commonPrefixes(QStringList numbers) const;
    QStringList dadMaxPrefixes(QString number) const;
    bool operator==(const DADValidatorPlugin &other) const;
    bool operator!=(const DADValidatorPlugin &other) const;

    // The check character (0-9 or X) of the body of text: its stripped form
    // must have 7 characters, or 8 whose last is ignored; otherwise null.
    QString checksum(QString text) const;
};

#endif // ISSN_ISSNVALIDATOR_H
