// One plug-in object, many threads: every operation gives each thread the
// same answers it gives one thread alone. Plain std::thread, so that the
// test itself brings no Qt locking for ThreadSanitizer to trip over.
#include "loadedvalidator.h"

#include <QtTest/QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// One text with the answers a single thread got for it. Both places that build one fill it by
// position, so the order of the fields must match the order of their initialisers.
struct Expected
{
    QString text;
    QString stripped;
    bool valid;
    QString validated;
    bool may;
    QString converted;
};

// Null and empty are separate entries, since validate's answer is checked for null as well as for
// content.
QStringList texts()
{
    QStringList list;
    list << QString::fromLatin1("0028-9604") << QString::fromLatin1("00289604")
         << QString::fromLatin1("ISSN 0028-9604") << QString::fromLatin1("2434-561x")
         << QString::fromLatin1("0028-9605") << QString::fromLatin1("0028-960")
         << QString::fromLatin1("Newsweek") << QString() << QString::fromLatin1("")
         << QString::fromUtf8("\xd9\xa0\xd9\xa0\xd9\xa2\xd9\xa8-\xd9\xa9\xd9\xa6\xd9\xa0\xd9\xa4")
         << QString::fromUtf8("0028\xc2\xa0"
                              "9604")
         << QString(300, QLatin1Char(' ')) + QString::fromLatin1("4351238");
    return list;
}

// A thread's own deep copies, as a host's threads have their own strings.
QString ownCopy(const QString &text)
{
    // A null text's constData() still points at a terminator, so building from it with size 0
    // would give an empty string, not a null one; null is therefore passed on separately.
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}

const int threadCount = 12;
const int roundsPerThread = 4000;

} // namespace

class tst_Threads : public QObject
{
    Q_OBJECT

private slots:
    void oneObjectManyThreads();
};

void tst_Threads::oneObjectManyThreads()
{
    QPluginLoader loader;
    DADValidatorPlugin *validator = loadValidator(loader);
    QVERIFY2(validator, qPrintable(loader.errorString()));

    const QString ean = QString::fromLatin1("EAN");
    std::vector<Expected> expected;
    const QStringList inputs = texts();
    for (int i = 0; i < inputs.size(); ++i) {
        const QString &t = inputs.at(i);
        // Filled before any thread starts and only read afterwards, so the threads can share it
        // without a lock.
        const Expected e = { t, validator->strip(t), validator->isValid(t), validator->validate(t),
            validator->mayType(t), validator->convert(t, ean) };
        expected.push_back(e);
    }

    // The threads start together, so that their calls really overlap.
    std::atomic<int> wrong(0);
    // Must equal the number of threads started: each takes one off and then spins until it reaches
    // 0, so a higher count would hang them all.
    std::atomic<int> waiting(threadCount);
    std::vector<std::thread> threads;
    for (int n = 0; n < threadCount; ++n) {
        // n is captured by value because the loop goes on changing it while the threads run.
        threads.push_back(std::thread([&, n]() {
            std::vector<Expected> mine;
            for (size_t i = 0; i < expected.size(); ++i) {
                const Expected &e = expected[i];
                const Expected copy = { ownCopy(e.text), ownCopy(e.stripped), e.valid,
                    ownCopy(e.validated), e.may, ownCopy(e.converted) };
                mine.push_back(copy);
            }
            const QString target = ownCopy(ean);
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            for (int round = 0; round < roundsPerThread; ++round) {
                // Each thread starts one text further on: with twelve texts, thread 11 takes text
                // 11 in round 0 and text 0 in round 1.
                const Expected &e = mine[size_t(round + n) % mine.size()];
                bool right = validator->strip(e.text) == e.stripped;
                right = right && validator->isValid(e.text) == e.valid;
                right = right && validator->isType(e.text) == e.valid;
                const QString validated = validator->validate(e.text);
                // QString's == holds null and empty equal, so null is compared on its own.
                right = right && validated == e.validated
                    && validated.isNull() == e.validated.isNull();
                right = right && validator->mayType(e.text) == e.may;
                right = right && validator->convert(e.text, target) == e.converted;
                right = right && validator->canConvert(target)
                    && validator->type() == QLatin1String("ISSN");
                right = right && *validator == *validator
                    && validator->commonPrefixes(QStringList()).isEmpty();
                // Counted here and judged after the joins, as a QVERIFY would return only from the
                // lambda. A round adds at most one, however many answers differ.
                if (!right)
                    ++wrong;
            }
        }));
    }
    // The threads use this function's locals by reference, and destroying an unjoined std::thread
    // ends the program.
    for (size_t i = 0; i < threads.size(); ++i)
        threads[i].join();

    QCOMPARE(wrong.load(), 0);
}

QTEST_MAIN(tst_Threads)
#include "tst_threads.moc"
