// A zip file's members, read by libzip in the tool's module issn_zip
// (io/toolmodule.h).
#ifndef ISSN_TOOL_ZIPARCHIVE_H
#define ISSN_TOOL_ZIPARCHIVE_H

#include <cstddef>
#include <string>
#include <vector>

class ZipArchive
{
public:
    virtual ~ZipArchive() { }
    // The members' names, in the archive's order; empty for a member
    // without one.
    virtual std::vector<std::string> names() const = 0;
    // The member's bytes, handed to feed a piece at a time until it ends
    // or feed returns false; false, with *error saying why, where the
    // member cannot be opened or read.
    typedef bool (*Feed)(void *context, const char *data, std::size_t size);
    virtual bool read(std::size_t member, Feed feed, void *context, std::string *error) = 0;
};

// The archive, for the caller to delete; null, with *error saying why,
// when it is not a zip file that can be read or the module cannot be
// loaded.
ZipArchive *openZipArchive(const char *file, std::string *error);

#endif // ISSN_TOOL_ZIPARCHIVE_H
