#include "marc/marc8.h"

#include "io/toolmodule.h"

namespace {

struct LoadedConverter
{
    const Marc8Converter *converter = 0;
    std::string error;
};

LoadedConverter load()
{
    LoadedConverter loaded;
    typedef const Marc8Converter *(*Entry)();
    const Entry entry
        = toolModuleFunction<Entry>(ISSN_MARC8_MODULE, "issnMarc8Converter", &loaded.error);
    if (entry)
        loaded.converter = entry();
    return loaded;
}

} // namespace

const Marc8Converter *marc8Converter(std::string *error)
{
    // Loaded once, by whichever thread asks first.
    static const LoadedConverter loaded = load();
    if (!loaded.converter && error)
        *error = loaded.error;
    return loaded.converter;
}
