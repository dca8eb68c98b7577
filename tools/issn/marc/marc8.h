// MARC-8, the character set of MARC 21 records whose leader does not say
// UTF-8, converted by YAZ in the tool's module issn_marc8 (io/toolmodule.h).
#ifndef ISSN_TOOL_MARC8_H
#define ISSN_TOOL_MARC8_H

#include <string>

class Marc8Converter
{
public:
    // The value in UTF-8. From a byte MARC-8 does not know or a sequence
    // cut short on, the rest stands as one U+FFFD.
    virtual std::string toUtf8(const std::string &value) const = 0;

protected:
    ~Marc8Converter() { }
};

// The converter, its module loaded the first time it is asked for; null,
// with *error saying why, when the module cannot be loaded.
const Marc8Converter *marc8Converter(std::string *error = 0);

#endif // ISSN_TOOL_MARC8_H
