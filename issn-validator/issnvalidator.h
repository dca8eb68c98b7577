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
    // What the plug-in is, readable by QPluginLoader::metaData() before it loads.
    Q_PLUGIN_METADATA(IID DADValidatorPlugin_iid FILE "issnvalidator.json")
#endif
    Q_INTERFACES(DADValidatorPlugin)
    Q_PROPERTY(QString name READ type)
    Q_PROPERTY(QString description READ description)

public:
    ISSNValidator();
    ~ISSNValidator() override;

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

    // The check character (0-9 or X) of the body of text: its stripped form
    // must have 7 characters, or 8 whose last is ignored; otherwise null.
    QString checksum(QString text) const;
};

#endif // ISSN_ISSNVALIDATOR_H
