/*
 * Counts unclosed brackets in one pass, stopping at the first one past the limit.
 */
#include "serve/jsondepth.h"

bool nestsDeeper(const std::string &text, std::size_t most)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Steps over the escaped character, so \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > most)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closer at depth 0 is skipped, as the unsigned count would wrap.
            --depth;
        }
    }
    return false;
}
