// The plug-in against the limit of its interface: each operation of the
// real plug-in, of a hand-written one behind the same interface
// (handwrittenlimit.cpp, loaded as a plug-in of its own) and of the
// interface floor (a plug-in that answers at once), timed interleaved in one
// process: the three take turns, round after round, and each one's median
// round stands for it, so that a machine's drift touches all three alike.
// Prints each operation's time per call, its ratio to the hand-written limit
// and to the floor, and the allocations per call, over bench/corpus.txt and
// on "0028-9604" alone.
//
// limit_bench --count OPERATION real|limit|floor corpus|issn N makes N
// passes and nothing else, for bench/instructions_per_call.sh to count
// instructions under callgrind.
#include "allocationcounter.h"
#include "interfacefloor.h"

#include <dadvalidatorplugin.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QPluginLoader>
#include <QtCore/QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char *const operations[] = { "isValid", "isType", "mayType", "strip", "validate", "convert" };

struct Plugins
{
    const DADValidatorPlugin *real = 0;
    const DADValidatorPlugin *limit = 0;
    const DADValidatorPlugin *floor = 0;
};

volatile unsigned long sink = 0; // what the calls give, so that none is left out

int operationIndex(const char *name)
{
    for (int i = 0; i < int(sizeof operations / sizeof operations[0]); ++i) {
        if (!std::strcmp(name, operations[i]))
            return i;
    }
    return -1;
}

// One pass of an operation over the texts; what it answered, folded. The
// operation is chosen once for the pass, so that a call costs the call.
template <int operation>
unsigned long passOf(
    const DADValidatorPlugin *plugin, const std::vector<QString> &texts, const QString &target)
{
    unsigned long folded = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QString &text = texts[i];
        switch (operation) {
        case 0: folded += plugin->isValid(text); break;
        case 1: folded += plugin->isType(text); break;
        case 2: folded += plugin->mayType(text); break;
        case 3: folded += unsigned(plugin->strip(text).size()); break;
        case 4: folded += unsigned(plugin->validate(text).size()); break;
        default: folded += unsigned(plugin->convert(text, target).size()); break;
        }
    }
    return folded;
}

unsigned long pass(const DADValidatorPlugin *plugin, int operation,
    const std::vector<QString> &texts, const QString &target)
{
    switch (operation) {
    case 0: return passOf<0>(plugin, texts, target);
    case 1: return passOf<1>(plugin, texts, target);
    case 2: return passOf<2>(plugin, texts, target);
    case 3: return passOf<3>(plugin, texts, target);
    case 4: return passOf<4>(plugin, texts, target);
    default: return passOf<5>(plugin, texts, target);
    }
}

struct Timing
{
    std::vector<double> nanoseconds; // per call, one for each round
    double allocations = 0; // per call
    double median()
    {
        std::sort(nanoseconds.begin(), nanoseconds.end());
        return nanoseconds[nanoseconds.size() / 2];
    }
};

// ns per call of one round of passes.
double round(const DADValidatorPlugin *plugin, const char *operation,
    const std::vector<QString> &texts, const QString &target, int passes, double *allocations)
{
    const unsigned long allocated = threadAllocationCount();
    const auto start = std::chrono::steady_clock::now();
    unsigned long folded = 0;
    const int index = operationIndex(operation);
    for (int i = 0; i < passes; ++i)
        folded += pass(plugin, index, texts, target);
    const auto end = std::chrono::steady_clock::now();
    sink = sink + folded;
    const double calls = double(passes) * double(texts.size());
    *allocations = double(threadAllocationCount() - allocated) / calls;
    return std::chrono::duration<double, std::nano>(end - start).count() / calls;
}

void compare(const Plugins &plugins, const char *set, const std::vector<QString> &texts)
{
    const QString target = QString::fromLatin1("EAN");
    const int rounds = 21;
    const int passes = int(200000 / texts.size());
    std::printf("\n%s:\n%-9s %9s %9s %9s %9s %9s %8s %8s\n", set, "operation", "plug-in", "limit",
        "floor", "x limit", "x floor", "allocs", "(limit)");
    for (const char *operation : operations) {
        Timing real, limit, floor;
        for (int r = 0; r < rounds; ++r) {
            // Turns taken in a different order each round.
            const DADValidatorPlugin *order[3] = { plugins.real, plugins.limit, plugins.floor };
            std::rotate(order, order + r % 3, order + 3);
            for (const DADValidatorPlugin *plugin : order) {
                Timing &timing = plugin == plugins.real ? real
                    : plugin == plugins.limit           ? limit
                                                        : floor;
                timing.nanoseconds.push_back(
                    round(plugin, operation, texts, target, passes, &timing.allocations));
            }
        }
        const double r = real.median(), l = limit.median(), f = floor.median();
        std::printf("%-9s %9.1f %9.1f %9.1f %9.2f %9.2f %8.2f %8.2f\n", operation, r, l, f, r / l,
            r / f, real.allocations, limit.allocations);
    }
}

const DADValidatorPlugin *load(QPluginLoader &loader, const char *path)
{
    loader.setFileName(QString::fromUtf8(path));
    const DADValidatorPlugin *plugin = qobject_cast<DADValidatorPlugin *>(loader.instance());
    if (!plugin)
        std::fprintf(
            stderr, "limit_bench: cannot load '%s': %s\n", path, qPrintable(loader.errorString()));
    return plugin;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QPluginLoader realLoader;
    QPluginLoader limitLoader;
    Plugins plugins;
    plugins.real = load(realLoader, ISSN_PLUGIN_PATH);
    plugins.limit = load(limitLoader, ISSN_LIMIT_PLUGIN_PATH);
    plugins.floor = newInterfaceFloor();
    if (!plugins.real || !plugins.limit)
        return 2;

    std::vector<QString> corpus;
    QFile file(QString::fromUtf8(ISSN_BENCH_CORPUS));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "limit_bench: cannot read %s\n", ISSN_BENCH_CORPUS);
        return 2;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty())
            corpus.push_back(lines.at(i));
    }
    const std::vector<QString> issn(1, QString::fromLatin1("0028-9604"));

    if (argc == 6 && !std::strcmp(argv[1], "--count")) {
        const DADValidatorPlugin *plugin = !std::strcmp(argv[3], "real") ? plugins.real
            : !std::strcmp(argv[3], "limit")                             ? plugins.limit
                                                                         : plugins.floor;
        const std::vector<QString> &texts = !std::strcmp(argv[4], "issn") ? issn : corpus;
        const int passes = std::atoi(argv[5]);
        const QString target = QString::fromLatin1("EAN");
        const int operation = operationIndex(argv[2]);
        unsigned long folded = 0;
        for (int i = 0; i < passes; ++i)
            folded += pass(plugin, operation, texts, target);
        sink = folded;
        return 0;
    }
    std::printf("The plug-in, a hand-written plug-in behind the same interface (the limit) and "
                "the interface floor, interleaved, medians of 21 rounds; ns per call");
    compare(plugins, "bench/corpus.txt", corpus);
    compare(plugins, "\"0028-9604\"", issn);
    return 0;
}
