// Pins the layout hosts were compiled against: the thirteen operations sit,
// with exactly these signatures, in the vtable slots right after QObject's.
// Reordering, inserting or changing a signature fails to compile or fails
// here. Reads the Itanium C++ ABI form of a pointer to a virtual member
// function: its first word is 1 + the byte offset of the vtable slot.
#include <dadvalidatorplugin.h>

#include <QtTest/QtTest>

#include <cstring>
#include <type_traits>

namespace {

struct MemberPointer
{
    std::ptrdiff_t ptr;
    std::ptrdiff_t adjustment;
};

template <typename Pointer> qint64 vtableSlot(Pointer member)
{
    static_assert(sizeof(Pointer) == sizeof(MemberPointer), "Itanium member pointer expected");
    MemberPointer raw;
    std::memcpy(&raw, &member, sizeof raw);
    if (!(raw.ptr & 1) || raw.adjustment != 0)
        return -1; // not virtual, or not in the primary vtable
    return qint64((raw.ptr - 1) / std::ptrdiff_t(sizeof(void *)));
}

// The first virtual function a QObject subclass adds lands right after all
// of QObject's own, whichever Qt this is.
struct AfterQObject : QObject
{
    virtual void firstOwnVirtual() { }
};

typedef DADValidatorPlugin Plugin;

} // namespace

class tst_InterfaceLayout : public QObject
{
    Q_OBJECT

private slots:
    void operationSlots_data();
    void operationSlots();
    void classShape();
};

void tst_InterfaceLayout::operationSlots_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<qint64>("actual");

    QTest::newRow("type") << 1
                          << vtableSlot(static_cast<QString (Plugin::*)() const>(&Plugin::type));
    QTest::newRow("description") << 2
                                 << vtableSlot(static_cast<QString (Plugin::*)() const>(
                                        &Plugin::description));
    QTest::newRow("canConvert") << 3
                                << vtableSlot(static_cast<bool (Plugin::*)(QString) const>(
                                       &Plugin::canConvert));
    QTest::newRow("convert") << 4
                             << vtableSlot(static_cast<QString (Plugin::*)(QString, QString) const>(
                                    &Plugin::convert));
    QTest::newRow("isValid") << 5
                             << vtableSlot(
                                    static_cast<bool (Plugin::*)(QString) const>(&Plugin::isValid));
    QTest::newRow("validate") << 6
                              << vtableSlot(static_cast<QString (Plugin::*)(QString) const>(
                                     &Plugin::validate));
    QTest::newRow("isType") << 7
                            << vtableSlot(
                                   static_cast<bool (Plugin::*)(QString) const>(&Plugin::isType));
    QTest::newRow("mayType") << 8
                             << vtableSlot(
                                    static_cast<bool (Plugin::*)(QString) const>(&Plugin::mayType));
    QTest::newRow("strip") << 9
                           << vtableSlot(
                                  static_cast<QString (Plugin::*)(QString) const>(&Plugin::strip));
    QTest::newRow("commonPrefixes")
        << 10
        << vtableSlot(
               static_cast<QStringList (Plugin::*)(QStringList) const>(&Plugin::commonPrefixes));
    QTest::newRow("dadMaxPrefixes")
        << 11
        << vtableSlot(static_cast<QStringList (Plugin::*)(QString) const>(&Plugin::dadMaxPrefixes));
    QTest::newRow("operator==") << 12
                                << vtableSlot(static_cast<bool (Plugin::*)(const Plugin &) const>(
                                       &Plugin::operator==));
    QTest::newRow("operator!=") << 13
                                << vtableSlot(static_cast<bool (Plugin::*)(const Plugin &) const>(
                                       &Plugin::operator!=));
}

void tst_InterfaceLayout::operationSlots()
{
    QFETCH(int, slot);
    QFETCH(qint64, actual);

    const qint64 firstSlot = vtableSlot(&AfterQObject::firstOwnVirtual);
    QVERIFY(firstSlot > 0);
    QCOMPARE(actual, firstSlot + slot - 1);
}

void tst_InterfaceLayout::classShape()
{
    QVERIFY((std::is_base_of<QObject, Plugin>::value));
    QVERIFY(std::is_abstract<Plugin>::value);
    QVERIFY(std::has_virtual_destructor<Plugin>::value);
    // No data members and no second base: a Plugin is exactly a QObject.
    QCOMPARE(sizeof(Plugin), sizeof(QObject));
    // No meta-object of its own.
    QCOMPARE(&Plugin::staticMetaObject, &QObject::staticMetaObject);
}

QTEST_MAIN(tst_InterfaceLayout)
#include "tst_interfacelayout.moc"
