/*
 * Gives constant answers with no work behind them: null strings, empty lists and fixed booleans,
 * none of which allocates. The class stays private to this file and is handed out as a base
 * pointer, so callers reach its methods through the virtual table.
 */
#include "interfacefloor.h"

#include <dadvalidatorplugin.h>

namespace {

class InterfaceFloor : public DADValidatorPlugin
{
public:
    QString type() const override { return QString(); }
    QString description() const override { return QString(); }
    bool canConvert(QString) const override { return false; }
    QString convert(QString, QString) const override { return QString(); }
    bool isValid(QString) const override { return false; }
    QString validate(QString) const override { return QString(); }
    bool isType(QString) const override { return false; }
    bool mayType(QString) const override { return false; }
    QString strip(QString) const override { return QString(); }
    QStringList commonPrefixes(QStringList) const override { return QStringList(); }
    QStringList dadMaxPrefixes(QString) const override { return QStringList(); }
    // Constant like the rest: even an object compared with itself is unequal.
    bool operator==(const DADValidatorPlugin &) const override { return false; }
    bool operator!=(const DADValidatorPlugin &) const override { return true; }
};

} // namespace

DADValidatorPlugin *newInterfaceFloor()
{
    return new InterfaceFloor;
}
