// issn title's figures, printed, never asserted: how fast a source's index
// is built (titles a second from KBART and CSV, 100,000 and 1,000,000
// serials, the peak memory of each build, the size of its index), how fast
// 10,000 title queries are answered against 1,000,000 serials on one
// thread (most of them not in the source, as real lists' are), and how
// well: over title lists made the way real ones differ, of the queries
// whose serial is in the source how many are a right match and how many
// have it first among the candidates, and of all queries how many are a
// wrong match.
//   title_bench [--quick] [--queries] [FOLDER]
// FOLDER: where the lists are written (/tmp); --quick: 100,000 serials
// only; --queries: the queries alone, against the lists of an earlier run.
#include "title/titlekey.h"
#include "title/titlematcher.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Words of real journal titles; the made-up names (below) make a million
// titles distinct, as societies, places and people's names do.
const char *const heads[] = { "Journal of", "Annals of", "Review of", "Bulletin of", "Archives of",
    "Studies in", "Advances in", "International Journal of", "Proceedings of the",
    "Transactions of the", "Acta", "Revista de", "Zeitschrift für", "Cahiers de", "Rivista di",
    "Research in", "Letters in", "Reports on", "Topics in", "Current Opinion in" };
const char *const adjectives[] = { "Applied", "Clinical", "Social", "Modern", "European",
    "American", "Experimental", "Theoretical", "Comparative", "Molecular", "Computational",
    "Historical", "Environmental", "Regional", "Contemporary", "Medieval", "Industrial",
    "Structural", "Cognitive", "Agricultural" };
const char *const fields[] = { "Physics", "Chemistry", "Education", "History", "Medicine",
    "Economics", "Law", "Linguistics", "Translation", "Ecology", "Genetics", "Surgery",
    "Psychology", "Sociology", "Philosophy", "Geography", "Mathematics", "Statistics",
    "Engineering", "Archaeology", "Theology", "Botany", "Zoology", "Geology", "Astronomy",
    "Pharmacology", "Nursing", "Dentistry", "Literature", "Music", "Cardiologia", "Médecine",
    "Économie", "Química", "Pédiatrie", "Società", "Öffentliches Recht", "Estudios Hispánicos" };
const char *const subtitles[] = { "an international journal", "official journal of the society",
    "a quarterly review", "research and practice", "theory and methods", "new series" };
const char *const syllables[] = { "ve", "lor", "ma", "tin", "ca", "dro", "sel", "bra", "nu", "quen",
    "ta", "rik", "po", "sta", "mel", "dor", "fi", "gan", "hu", "zel", "ko", "ber", "an", "ost",
    "ri", "val", "mun", "tes", "gor", "li" };

template <class T, std::size_t N> std::size_t countOf(const T (&)[N])
{
    return N;
}

struct Serial
{
    std::string title;
    std::string print;
    std::string online;
    std::string publisher;
};

std::string issnOf(unsigned body)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%07u", body % 10000000u);
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += (8 - i) * (digits[i] - '0');
    const int check = (11 - sum % 11) % 11;
    std::string issn(digits, 4);
    issn += '-';
    issn += std::string(digits + 4, 3);
    issn += check == 10 ? 'X' : char('0' + check);
    return issn;
}

class Titles
{
public:
    explicit Titles(unsigned seed)
        : m_random(seed)
    {
    }
    std::string name()
    {
        std::string word;
        const int parts = 2 + int(pick(3));
        for (int i = 0; i < parts; ++i)
            word += syllables[pick(countOf(syllables))];
        word[0] = char(word[0] - 'a' + 'A');
        return word;
    }
    std::string title()
    {
        std::string title = heads[pick(countOf(heads))];
        if (pick(2))
            title += std::string(" ") + adjectives[pick(countOf(adjectives))];
        title += std::string(" ") + fields[pick(countOf(fields))];
        // Most titles of a long list are told apart by a name.
        if (pick(10) < 8)
            title += " " + name();
        return title;
    }
    std::size_t pick(std::size_t n) { return std::size_t(m_random() % n); }

private:
    std::mt19937 m_random;
};

// serials: distinct titles but for a share of titles several serials carry.
std::vector<Serial> makeSerials(std::size_t count, unsigned seed)
{
    Titles titles(seed);
    std::vector<Serial> serials;
    serials.reserve(count);
    std::set<std::string> keys;
    unsigned body = 100000;
    while (serials.size() < count) {
        Serial serial;
        serial.title = titles.title();
        if (!keys.insert(titleKey(serial.title).full).second)
            continue;
        serial.print = issnOf(body++);
        serial.online = titles.pick(3) ? issnOf(body++) : std::string();
        serial.publisher = titles.name() + " Press";
        serials.push_back(serial);
        // One title in fifty is carried by another serial too.
        if (titles.pick(50) == 0 && serials.size() < count) {
            Serial other = serial;
            other.print = issnOf(body++);
            other.online.clear();
            other.publisher = titles.name() + " Society";
            serials.push_back(other);
        }
    }
    return serials;
}

bool writeList(const std::string &path, const std::vector<Serial> &serials, bool kbart)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    if (kbart) {
        std::fputs("publication_title\tprint_identifier\tonline_identifier\t"
                   "date_first_issue_online\tnum_first_vol_online\tnum_first_issue_online\t"
                   "date_last_issue_online\tnum_last_vol_online\tnum_last_issue_online\t"
                   "title_url\tfirst_author\ttitle_id\tembargo_info\tcoverage_depth\tnotes\t"
                   "publisher_name\tpublication_type\n",
            file);
        for (std::size_t i = 0; i < serials.size(); ++i)
            std::fprintf(file,
                "%s\t%s\t%s\t1990-01-01\t1\t1\t\t\t\thttps://example.org/t/%zu\t\t%zu\t\t"
                "fulltext\t\t%s\tserial\n",
                serials[i].title.c_str(), serials[i].print.c_str(), serials[i].online.c_str(), i, i,
                serials[i].publisher.c_str());
    } else {
        std::fputs("Title,ISSN,eISSN,Publisher\n", file);
        for (std::size_t i = 0; i < serials.size(); ++i)
            std::fprintf(file, "\"%s\",%s,%s,\"%s\"\n", serials[i].title.c_str(),
                serials[i].print.c_str(), serials[i].online.c_str(), serials[i].publisher.c_str());
    }
    return std::fclose(file) == 0;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The peak resident memory of this process image (VmHWM), in MiB: the
// build's alone, where it runs in a program of its own.
double peakMemory()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    char line[256];
    double kib = 0;
    while (status && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kib = std::strtod(line + 6, 0);
    if (status)
        std::fclose(status);
    return kib / 1024.0;
}

// The index of the list built by this program run again (--build-one),
// so that its peak memory is the build's, not the lists' made here.
std::string self;

void buildOne(const std::string &path, const char *count, const char *kind)
{
    const auto start = std::chrono::steady_clock::now();
    TitleIndex index;
    std::string error;
    const bool ok = index.open(path, TitleColumns(), &error);
    const double took = seconds(start);
    if (!ok)
        std::fprintf(stderr, "cannot build %s: %s\n", path.c_str(), error.c_str());
    struct stat source, built;
    const double sourceMb = ::stat(path.c_str(), &source) == 0 ? double(source.st_size) / 1e6 : 0.0;
    const double indexMb
        = ok && ::stat(index.indexPath().c_str(), &built) == 0 ? double(built.st_size) / 1e6 : 0.0;
    std::printf("build %-5s %8s serials: %6.2f s, %8.0f titles/s, peak memory %.1f MiB;"
                " index %.0f MB of a list of %.0f MB\n",
        kind, count, took, std::strtod(count, 0) / took, peakMemory(), indexMb, sourceMb);
    std::fflush(stdout);
    _exit(ok ? 0 : 1);
}

void buildFigure(const std::string &path, std::size_t count, const char *kind)
{
    std::remove((path + ".titleindex").c_str());
    std::fflush(stdout);
    const std::string serials = std::to_string(count);
    const pid_t child = fork();
    if (child == 0) {
        execl(self.c_str(), self.c_str(), "--build-one", path.c_str(), serials.c_str(), kind,
            (char *)0);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

// A title as another list writes the same serial.
std::string variant(const std::string &title, Titles &random, int kind)
{
    std::string text = title;
    const auto replace = [&text](const std::string &from, const std::string &to) {
        const std::size_t at = text.find(from);
        if (at == std::string::npos)
            return false;
        text.replace(at, from.size(), to);
        return true;
    };
    switch (kind) {
    case 0: { // diacritics dropped
        const char *const pairs[][2] = { { "é", "e" }, { "É", "E" }, { "í", "i" }, { "á", "a" },
            { "à", "a" }, { "ü", "u" }, { "Ö", "O" } };
        for (std::size_t i = 0; i < countOf(pairs); ++i)
            while (replace(pairs[i][0], pairs[i][1])) { }
        break;
    }
    case 1: // case
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = char(std::toupper((unsigned char)text[i]));
        break;
    case 2: // an initial article
        text = "The " + text;
        break;
    case 3: // ':' for ' - ' (a title with a subtitle in both lists)
        break;
    case 4: // a subtitle in one list only: a candidate at most
        text += std::string(" : ") + subtitles[random.pick(countOf(subtitles))];
        break;
    case 5: { // a misspelt word: a candidate at most
        const std::size_t at = text.size() / 2;
        if (at + 1 < text.size() && std::isalpha((unsigned char)text[at])
            && std::isalpha((unsigned char)text[at + 1]))
            std::swap(text[at], text[at + 1]);
        break;
    }
    }
    return text;
}

// A title of another serial, made from one the list holds: a word more or
// less, words in another order, a qualifier.
std::string otherSerial(const std::string &title, int kind)
{
    switch (kind) {
    case 0: return "Journal of " + title;
    case 1: {
        const std::size_t space = title.rfind(' ');
        return space == std::string::npos ? title + " Letters" : title.substr(0, space);
    }
    case 2: {
        const std::size_t space = title.find(' ');
        return space == std::string::npos ? title + " Review"
                                          : title.substr(space + 1) + " " + title.substr(0, space);
    }
    default: return title + " (London)";
    }
}

void queryFigures(const TitleIndex &index, const std::vector<Serial> &serials, unsigned seed)
{
    Titles random(seed);
    std::vector<std::string> queries;
    for (int i = 0; i < 10000; ++i) {
        // Three in ten from the list, in its words or another's; the rest
        // titles it does not hold.
        if (random.pick(10) < 3)
            queries.push_back(
                variant(serials[random.pick(serials.size())].title, random, int(random.pick(6))));
        else
            queries.push_back(random.title() + " " + random.name());
    }
    std::vector<const TitleIndex *> sources(1, &index);
    TitleMatcher matcher(sources, 0);
    std::size_t outcomes[3] = {};
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < queries.size(); ++i) {
        TitleQuery query;
        query.title = queries[i];
        ++outcomes[int(matcher.match(query).outcome)];
    }
    const double took = seconds(start);
    std::printf("10000 queries against %zu serials, one thread: %.3f s (%.1f us each); %zu "
                "match, %zu candidates, %zu none\n",
        serials.size(), took, took * 1e6 / 10000, outcomes[0], outcomes[1], outcomes[2]);
}

// What each query is, and the serial it names in the list (-1: none).
struct Asked
{
    std::string text;
    long long serial; // the list's row, from 0
    const char *kind;
    bool shared; // its title is carried by several serials of the list
};

void qualityFigures(const std::string &folder, std::size_t count, unsigned seed)
{
    const std::vector<Serial> serials = makeSerials(count, seed);
    const std::string path = folder + "/quality.txt";
    writeList(path, serials, true);
    std::remove((path + ".titleindex").c_str());
    TitleIndex index;
    std::string error;
    if (!index.open(path, TitleColumns(), &error)) {
        std::fprintf(stderr, "cannot build %s: %s\n", path.c_str(), error.c_str());
        return;
    }
    std::set<std::string> keys;
    std::vector<int> carriers;
    std::multiset<std::string> all;
    for (std::size_t i = 0; i < serials.size(); ++i)
        all.insert(titleKey(serials[i].title).full);
    Titles random(seed + 1);
    std::vector<Asked> asked;
    const char *const variantKinds[]
        = { "diacritics", "case", "article", "colon", "subtitle", "misspelling" };
    const char *const otherKinds[] = { "word more", "word less", "order", "qualifier" };
    for (int i = 0; i < 20000; ++i) {
        const std::size_t row = random.pick(serials.size());
        const std::string &title = serials[row].title;
        const bool shared = all.count(titleKey(title).full) > 1;
        const std::size_t what = random.pick(10);
        if (what < 4) {
            // The same serial as another list writes it.
            const int kind = int(random.pick(6));
            const Asked one
                = { variant(title, random, kind), (long long)row, variantKinds[kind], shared };
            asked.push_back(one);
        } else if (what < 6) {
            // Another serial the list does not hold (unless it does, by
            // chance: then it is that one).
            const int kind = int(random.pick(4));
            const std::string text = otherSerial(title, kind);
            if (all.count(titleKey(text).full))
                continue;
            const Asked one = { text, -1, otherKinds[kind], false };
            asked.push_back(one);
        } else {
            const Asked one = { random.title() + " " + random.name(), -1, "not listed", false };
            if (!all.count(titleKey(one.text).full))
                asked.push_back(one);
        }
    }
    std::vector<const TitleIndex *> sources(1, &index);
    TitleMatcher matcher(sources, 0);
    std::size_t inList = 0, rightMatch = 0, rightFirst = 0, wrongMatch = 0, sharedAsked = 0;
    // By kind of difference: asked, right match, right first candidate,
    // another answer than none.
    std::map<std::string, std::vector<std::size_t>> byKind;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        TitleQuery query;
        query.title = asked[i].text;
        const TitleAnswer answer = matcher.match(query);
        const long long first = answer.candidates.empty() ? -1 : answer.candidates[0].serial.id - 1;
        std::vector<std::size_t> &kind = byKind[asked[i].kind];
        kind.resize(4);
        ++kind[0];
        if (answer.outcome == TitleOutcome::Match && first == asked[i].serial)
            ++kind[1];
        else if (answer.outcome == TitleOutcome::Candidates && first == asked[i].serial)
            ++kind[2];
        else if (answer.outcome != TitleOutcome::None)
            ++kind[3];
        if (asked[i].serial >= 0) {
            ++inList;
            sharedAsked += asked[i].shared;
            if (answer.outcome == TitleOutcome::Match && first == asked[i].serial)
                ++rightMatch;
            else if (answer.outcome == TitleOutcome::Candidates && first == asked[i].serial)
                ++rightFirst;
        }
        if (answer.outcome == TitleOutcome::Match && first != asked[i].serial) {
            ++wrongMatch;
            if (wrongMatch <= 10)
                std::printf("  wrong match (%s): '%s' -> '%s'\n", asked[i].kind,
                    asked[i].text.c_str(), answer.candidates[0].serial.title.c_str());
        }
    }
    std::printf("quality over %zu serials, %zu queries (%zu of serials in the list, %zu of "
                "them of shared titles):\n"
                "  match and right %zu (%.1f%%), right first among candidates %zu (%.1f%%), "
                "neither %zu; wrong match %zu of %zu (%.3f%%)\n",
        serials.size(), asked.size(), inList, sharedAsked, rightMatch,
        100.0 * double(rightMatch) / double(inList), rightFirst,
        100.0 * double(rightFirst) / double(inList), inList - rightMatch - rightFirst, wrongMatch,
        asked.size(), 100.0 * double(wrongMatch) / double(asked.size()));
    std::printf("  %-12s %7s %7s %7s %7s\n", "difference", "asked", "match", "first", "other");
    for (std::map<std::string, std::vector<std::size_t>>::const_iterator it = byKind.begin();
         it != byKind.end(); ++it)
        std::printf("  %-12s %7zu %7zu %7zu %7zu\n", it->first.c_str(), it->second[0],
            it->second[1], it->second[2], it->second[3]);
}

} // namespace

int main(int argc, char **argv)
{
    self = argv[0];
    if (argc == 5 && std::strcmp(argv[1], "--build-one") == 0)
        buildOne(argv[2], argv[3], argv[4]);
    bool quick = false;
    bool queriesOnly = false; // --queries: the lists and indexes of an earlier run, queried
    std::string folder = "/tmp";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--queries") == 0)
            queriesOnly = true;
        else
            folder = argv[i];
    }
    folder += "/issn-title-bench";
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(folder.c_str());
        return 2;
    }
    const std::size_t sizes[] = { 100000, 1000000 };
    const std::size_t sizeCount = quick ? 1 : 2;
    std::vector<Serial> largest;
    for (std::size_t s = 0; s < sizeCount; ++s) {
        const std::vector<Serial> serials = makeSerials(sizes[s], 7);
        if (queriesOnly) {
            largest = serials;
            continue;
        }
        const std::string kbart = folder + "/list" + std::to_string(sizes[s]) + ".txt";
        const std::string csv = folder + "/list" + std::to_string(sizes[s]) + ".csv";
        if (!writeList(kbart, serials, true) || !writeList(csv, serials, false)) {
            std::fprintf(stderr, "cannot write the lists in %s\n", folder.c_str());
            return 2;
        }
        buildFigure(kbart, serials.size(), "KBART");
        buildFigure(csv, serials.size(), "CSV");
        if (s + 1 == sizeCount)
            largest = serials;
    }
    const std::string kbart = folder + "/list" + std::to_string(largest.size()) + ".txt";
    TitleIndex index;
    std::string error;
    if (!index.open(kbart, TitleColumns(), &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", kbart.c_str(), error.c_str());
        return 2;
    }
    queryFigures(index, largest, 11);
    if (!queriesOnly)
        qualityFigures(folder, 100000, 13);
    return 0;
}
