// libFuzzer target for issn title's core: arbitrary bytes as a title list
// (KBART, CSV, TSV or MARC, told from its first bytes as the tool tells
// them), indexed, and every title read from it asked again. Nothing may
// crash, leak or hang; a title the list holds is never "none", and a match
// is a serial whose title is the same as the text once normalised; a key
// has no empty word. The bytes are also one title, normalised.
#include "title/titlekey.h"
#include "title/titlematcher.h"

#include <QtCore/QDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string folder;

[[noreturn]] void broken(const char *what, const std::string &title)
{
    std::fprintf(stderr, "title: %s ('%s')\n", what, title.c_str());
    std::abort();
}

void checkKey(const TitleKey &key, const std::string &title)
{
    const std::string keys[] = { key.full, key.main, key.latin };
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string &text = keys[i];
        if (!text.empty() && (text[0] == ' ' || text[text.size() - 1] == ' '))
            broken("a key begins or ends with a space", title);
        if (text.find("  ") != std::string::npos)
            broken("a key holds an empty word", title);
    }
}

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return std::remove(path);
}

// The process's folder and all in it (the list, its index, the cache).
void removeFolder()
{
    nftw(folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    folder = QDir::tempPath().toUtf8().constData() + std::string("/issn-fuzz-title-")
        + std::to_string(getpid());
    QDir().mkpath(QString::fromUtf8(folder.c_str()));
    std::atexit(removeFolder);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    checkKey(titleKey(bytes), bytes);
    const std::string path = folder + "/list";
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    // A new index for every input: its size and time of change are not
    // the last one's where the list's are the same.
    std::remove((path + ".titleindex").c_str());
    TitleIndex index;
    std::string error;
    std::vector<std::string> titles;
    if (!index.open(path, TitleColumns(), &error))
        return 0;
    TitleSerial serial;
    for (long long id = 1; id <= 20 && index.serial(id, &serial); ++id)
        titles.push_back(serial.title);
    std::vector<const TitleIndex *> sources(1, &index);
    const TitleMatcher matcher(sources, 0);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        TitleQuery query;
        query.title = titles[i];
        const TitleKey key = titleKey(titles[i]);
        checkKey(key, titles[i]);
        const TitleAnswer answer = matcher.match(query);
        if (key.full.empty())
            continue; // a title of no words is asked for nothing
        if (answer.outcome == TitleOutcome::None)
            broken("a title of the list is none", titles[i]);
        // The serial's key skips what its nonfiling count says; the title
        // as written is a key of it too.
        if (answer.outcome == TitleOutcome::Match && answer.candidates[0].serial.key != key.full
            && titleKey(answer.candidates[0].serial.title).full != key.full)
            broken("a match whose title is another", titles[i]);
    }
    return 0;
}
