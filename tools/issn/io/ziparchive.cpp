/*
 * Asks the tool's module for its opening function and passes the call on to it.
 */
#include "io/ziparchive.h"

#include "io/toolmodule.h"

ZipArchive *openZipArchive(const char *file, std::string *error)
{
    typedef ZipArchive *(*Entry)(const char *file, std::string *error);
    const Entry entry = toolModuleFunction<Entry>(ISSN_ZIP_MODULE, "issnOpenZipArchive", error);
    return entry ? entry(file, error) : 0;
}
