/*
 * Opens zip archives through a function looked up in a separate module on the first call and kept
 * for later ones.
 */
#include "answer/ziparchive.h"

#include "io/toolmodule.h"

namespace {

typedef ZipArchive *(*Entry)(const char *file, std::string *error);

struct LoadedEntry
{
    Entry entry = 0;
    std::string error;
};

LoadedEntry load()
{
    LoadedEntry loaded;
    loaded.entry = toolModuleFunction<Entry>(ISSN_ZIP_MODULE, "issnOpenZipArchive", &loaded.error);
    return loaded;
}

} // namespace

ZipArchive *openZipArchive(const char *file, std::string *error)
{
    // Loaded once, by whichever thread asks first.
    static const LoadedEntry loaded = load();
    // A failed lookup is kept too: later calls get the same message, with no second try.
    if (!loaded.entry) {
        *error = loaded.error;
        return 0;
    }
    return loaded.entry(file, error);
}
