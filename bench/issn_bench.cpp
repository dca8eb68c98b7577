// Times every operation of the validator interface on the loaded plug-in,
// on one thread and on eight threads sharing one object, next to a minimal
// hand-written ASCII check-digit loop as the yardstick, and counts the heap
// allocations each call makes. Prints Google Benchmark's table, then a
// summary with each operation's time per call, its ratio to the yardstick,
// its allocations per call and its eight-thread scaling.
#include "allocationcounter.h"
#include "interfacefloor.h"

#include <dadvalidatorplugin.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QPluginLoader>
#include <QtCore/QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const DADValidatorPlugin *validator = 0;
const DADValidatorPlugin *interfaceFloor = 0;
std::vector<QString> sharedCorpus;

// What a careful programmer writes for "is this dddd-dddc or ddddddddc?" on
// ASCII, with nothing else: the floor for an ISSN validity question.
bool handWrittenIsValid(const QString &text)
{
    const QChar *c = text.constData();
    int n = text.size();
    int digits[8];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const ushort u = c[i].unicode();
        if (i == 4 && u == '-' && n == 9)
            continue;
        if (count == 8)
            return false;
        if (u >= '0' && u <= '9')
            digits[count++] = u - '0';
        else if (count == 7 && (u == 'X' || u == 'x'))
            digits[count++] = 10;
        else
            return false;
    }
    if (count != 8)
        return false;
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += (8 - i) * digits[i];
    return (sum + digits[7]) % 11 == 0;
}

// Every thread works on its own strings, as a host's threads do: sharing one
// set would measure cache-line traffic on the strings' reference counts, not
// the plug-in.
std::vector<QString> threadCorpus()
{
    std::vector<QString> copy;
    for (size_t i = 0; i < sharedCorpus.size(); ++i)
        copy.push_back(QString(sharedCorpus[i].constData(), sharedCorpus[i].size()));
    return copy;
}

// The other arguments an operation takes, also one set per thread.
struct ThreadArguments
{
    ThreadArguments()
        : target(QString::fromLatin1("EAN"))
        , numbers(
              QStringList() << QString::fromLatin1("0028-9604") << QString::fromLatin1("2434-561X"))
    {
    }
    QString target;
    QStringList numbers;
};

template <typename Operation>
void overCorpus(benchmark::State &state, Operation operation, const char *only = 0)
{
    const std::vector<QString> corpus
        = only ? std::vector<QString>(1, QString::fromLatin1(only)) : threadCorpus();
    const ThreadArguments arguments;
    const unsigned long allocationsBefore = threadAllocationCount();
    for (auto _ : state) {
        for (size_t i = 0; i < corpus.size(); ++i)
            benchmark::DoNotOptimize(operation(corpus[i], arguments));
    }
    const int64_t calls = int64_t(state.iterations()) * int64_t(corpus.size());
    state.SetItemsProcessed(calls);
    // Per call, averaged over the threads.
    state.counters["allocs/call"]
        = benchmark::Counter(double(threadAllocationCount() - allocationsBefore) / double(calls),
            benchmark::Counter::kAvgThreads);
}

struct Result
{
    double callsPerSecond[2] = { 0, 0 }; // one thread, eight threads
    double allocationsPerCall = 0; // one thread
};

// Keeps the console table and remembers throughputs for the summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (size_t i = 0; i < runs.size(); ++i) {
            const Run &run = runs[i];
            // With --benchmark_repetitions the median stands for the run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name;
            const auto rate = run.counters.find("items_per_second");
            if (rate == run.counters.end())
                continue;
            if (order.empty() || std::find(order.begin(), order.end(), name) == order.end())
                order.push_back(name);
            results[name].callsPerSecond[run.threads == 1 ? 0 : 1] = rate->second.value;
            const auto allocations = run.counters.find("allocs/call");
            if (run.threads == 1 && allocations != run.counters.end())
                results[name].allocationsPerCall = allocations->second.value;
        }
    }

    // Two yardsticks: the hand-written loop over the same corpus (it gives up
    // early on junk, as the plug-in does), and over "0028-9604" alone, the
    // question it is written for, beside each ISSN operation on "0028-9604".
    void printSummary() const
    {
        const double corpusNs = nanoseconds("yardstick");
        const double issnNs = nanoseconds("yardstick" + onIssn);
        std::printf("\n%-16s %9s %9s %10s %9s %9s %10s %10s\n", "", "corpus", "", "", "0028-9604",
            "", "", "8 threads");
        std::printf("%-16s %9s %9s %10s %9s %9s %10s %10s\n", "operation", "ns/call", "x yard",
            "allocs", "ns/call", "x yard", "allocs", "vs 1");
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i].find(onIssn) != std::string::npos)
                continue;
            const Result &r = results.at(order[i]);
            const double ns = 1e9 / r.callsPerSecond[0];
            std::printf("%-16s %9.1f %9.2f %10.2f", order[i].c_str(), ns,
                corpusNs > 0 ? ns / corpusNs : 0.0, r.allocationsPerCall);
            const auto single = results.find(order[i] + onIssn);
            if (single != results.end() && single->second.callsPerSecond[0] > 0) {
                const double singleNs = 1e9 / single->second.callsPerSecond[0];
                std::printf(" %9.1f %9.2f %10.2f", singleNs, issnNs > 0 ? singleNs / issnNs : 0.0,
                    single->second.allocationsPerCall);
            } else {
                std::printf(" %9s %9s %10s", "", "", "");
            }
            std::printf(" %9.2fx\n", r.callsPerSecond[1] / r.callsPerSecond[0]);
        }
    }

    double nanoseconds(const std::string &name) const
    {
        const auto found = results.find(name);
        return found == results.end() || found->second.callsPerSecond[0] <= 0
            ? 0
            : 1e9 / found->second.callsPerSecond[0];
    }

    std::vector<std::string> order;
    std::map<std::string, Result> results;
    const std::string onIssn = "-0028-9604";
};

template <typename Operation>
void add(const std::string &name, Operation operation, const char *only = 0)
{
    benchmark::RegisterBenchmark(name.c_str(),
        [operation, only](benchmark::State &state) { overCorpus(state, operation, only); })
        ->Threads(1)
        ->Threads(8)
        ->UseRealTime();
}

bool loadCorpus(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty())
            sharedCorpus.push_back(lines.at(i));
    }
    return !sharedCorpus.empty();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);

    QString pluginPath = QString::fromUtf8(ISSN_PLUGIN_PATH);
    QString corpusPath = QString::fromUtf8(ISSN_BENCH_CORPUS);
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--plugin") == 0)
            pluginPath = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--corpus") == 0)
            corpusPath = QString::fromLocal8Bit(argv[++i]);
    }
    QPluginLoader loader(pluginPath);
    validator = qobject_cast<DADValidatorPlugin *>(loader.instance());
    if (!validator) {
        std::fprintf(stderr, "issn_bench: cannot load '%s': %s\n", qPrintable(pluginPath),
            qPrintable(loader.errorString()));
        return 2;
    }
    if (!loadCorpus(corpusPath)) {
        std::fprintf(stderr, "issn_bench: cannot read the corpus '%s'\n", qPrintable(corpusPath));
        return 2;
    }

    typedef const QString &Text;
    typedef const ThreadArguments &Arguments;
    add("yardstick", [](Text t, Arguments) { return handWrittenIsValid(t); });
    add(
        "yardstick-0028-9604", [](Text t, Arguments) { return handWrittenIsValid(t); },
        "0028-9604");
    interfaceFloor = newInterfaceFloor();
    add("interface-floor", [](Text t, Arguments) { return interfaceFloor->isValid(t); });
    add(
        "interface-floor-0028-9604", [](Text t, Arguments) { return interfaceFloor->isValid(t); },
        "0028-9604");
    // The ISSN operations, over the corpus and on "0028-9604" alone.
    for (int alone = 0; alone < 2; ++alone) {
        const char *only = alone ? "0028-9604" : 0;
        const std::string suffix = alone ? "-0028-9604" : "";
        const auto name = [suffix](const char *operation) { return operation + suffix; };
        add(
            name("strip"), [](Text t, Arguments) { return validator->strip(t); }, only);
        add(
            name("isValid"), [](Text t, Arguments) { return validator->isValid(t); }, only);
        add(
            name("isType"), [](Text t, Arguments) { return validator->isType(t); }, only);
        add(
            name("validate"), [](Text t, Arguments) { return validator->validate(t); }, only);
        add(
            name("mayType"), [](Text t, Arguments) { return validator->mayType(t); }, only);
        add(
            name("convert"), [](Text t, Arguments a) { return validator->convert(t, a.target); },
            only);
    }
    add("canConvert", [](Text t, Arguments) { return validator->canConvert(t); });
    add("type", [](Text, Arguments) { return validator->type(); });
    add("description", [](Text, Arguments) { return validator->description(); });
    add("commonPrefixes", [](Text, Arguments a) { return validator->commonPrefixes(a.numbers); });
    add("dadMaxPrefixes", [](Text t, Arguments) { return validator->dadMaxPrefixes(t); });
    add("operator==", [](Text, Arguments) { return *validator == *validator; });
    add("operator!=", [](Text, Arguments) { return *validator != *validator; });

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
