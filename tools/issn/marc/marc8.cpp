/*
 * Gets the converter through the module's entry function, or null when there is none.
 */
#include "marc/marc8.h"

#include "io/toolmodule.h"

const Marc8Converter *marc8Converter(std::string *error)
{
    typedef const Marc8Converter *(*Entry)();
    const Entry entry = toolModuleFunction<Entry>(ISSN_MARC8_MODULE, "issnMarc8Converter", error);
    return entry ? entry() : 0;
}
