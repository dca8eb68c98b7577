// How deep a JSON text nests, read from its bytes before it is parsed:
// nlohmann's parser holds every open array and object, and a body of a
// few million '[' costs it gigabytes before it fails.
#ifndef ISSN_TOOL_JSONDEPTH_H
#define ISSN_TOOL_JSONDEPTH_H

#include <cstddef>
#include <string>

// Deeper than any query, extension or list of texts nests.
const std::size_t maxJsonDepth = 64;

// Whether arrays and objects nest past most in text (brackets inside
// strings not counted).
bool nestsDeeper(const std::string &text, std::size_t most);

#endif // ISSN_TOOL_JSONDEPTH_H
