// The interface through which a host application uses a validator for one
// kind of standard number (ISSN, ISBN, ...). Hosts are compiled against this
// declaration and reach a plug-in only through it, so its layout is frozen:
// the base class, the order of the virtual functions, their signatures and the
// interface identifier must never change. Add nothing, reorder nothing.
//
// A host loads a plug-in with QPluginLoader and asks for the interface with
// qobject_cast<DADValidatorPlugin *>(loader.instance()). Every operation is
// const, keeps no state and may run on any number of threads at once.
// Arguments are taken by value: the caller's strings are never changed. A
// null QString (QString::isNull()) in a result means "no result".
//
// What the operations answer, as the ISSN plug-in gives them meaning (an
// ISSN is eight characters: seven digits and a check character, 0-9 or X;
// results never carry the hyphen of the printed form 0028-9604):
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

    // The short name of the kind of number, "ISSN". Not translated.
    virtual QString type() const = 0;
    // A text that explains the kind of number to a user, translated through
    // the host's installed QTranslator (context "ISSNValidator").
    virtual QString description() const = 0;
    // Whether convert() makes numbers of kind target: only "EAN", compared
    // exactly (case-sensitive; "ean" and "EAN-13" are refused).
    virtual bool canConvert(QString target) const = 0;
    // number as a number of kind target: for "EAN", the first twelve digits
    // of the EAN-13, "977", the seven body digits, "00", without the EAN
    // check digit. Text around a valid ISSN is dropped first; a wrong check
    // character is not corrected. Null for an invalid ISSN or another target.
    virtual QString convert(QString number, QString target) const = 0;
    // Whether text is exactly one valid ISSN, allowing hyphens and white
    // space and nothing else ("0028-9604", " 0028 9604 ", "2434-561x").
    virtual bool isValid(QString text) const = 0;
    // The valid ISSN text makes, in eight characters: text around it is
    // dropped, a missing check character supplied, a wrong one replaced; a
    // typed lower-case x is kept ("ISSN 0028-960" gives "00289604"). Null
    // when none can be made.
    virtual QString validate(QString text) const = 0;
    // The same answer as isValid().
    virtual bool isType(QString text) const = 0;
    // Whether text may be an ISSN or still become one as it is typed: true
    // for fewer than eight ISSN characters, and for eight that validate()
    // can make right; false for more. (With QValidator: Acceptable when
    // isValid(), Intermediate when mayType(), else Invalid; fixup through
    // validate().)
    virtual bool mayType(QString text) const = 0;
    // text reduced to the characters ISSNs are written with, decimal digits
    // and X or x, in order and case; empty (not null) when there are none.
    virtual QString strip(QString text) const = 0;
    // Prefix queries: the ISSN plug-in answers both with an empty list.
    virtual QStringList commonPrefixes(QStringList numbers) const = 0;
    virtual QStringList dadMaxPrefixes(QString number) const = 0;
    // Whether other validates the same kind of number: equal type()s,
    // compared exactly; operator!= is its negation.
    virtual bool operator==(const DADValidatorPlugin &other) const = 0;
    virtual bool operator!=(const DADValidatorPlugin &other) const = 0;
};

#define DADValidatorPlugin_iid "Corvilane.DADValidatorPlugin/0.5.0"
Q_DECLARE_INTERFACE(DADValidatorPlugin, DADValidatorPlugin_iid)

#endif // DADVALIDATORPLUGIN_H
