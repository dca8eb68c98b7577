// The characters of MarcEdit's mnemonic text (.mrk): in braces, a name
// ({acute}, {dollar}, {lcub}), a code point ({u00E9}) or, in a MARC-8
// record, a byte in two hex digits ({1B}); a backslash a blank. A MARC-8
// record's mnemonics stand for MARC-8 bytes, a UTF-8 record's for the
// Unicode characters they name (leader position 09 says which).
#ifndef ISSN_TOOL_MRKMNEMONICS_H
#define ISSN_TOOL_MRKMNEMONICS_H

#include <cstddef>
#include <string>

// The text [p, p + size), which holds no '$' that starts a subfield and
// whose braces close, decoded into out: UTF-8 for a UTF-8 record, else
// MARC-8 bytes. A mnemonic not known is kept as written, and its name (in
// its braces) set in *unknown when that is empty; a brace that does not
// close is kept as written too.
void decodeMrk(const char *p, std::size_t size, bool utf8, std::string *out, std::string *unknown);

// Where the first brace in [p, p + size) that does not close before the
// end stands; size when every one closes.
std::size_t unclosedBrace(const char *p, std::size_t size);

// A UTF-8 value written as MarcEdit writes it into a subfield: '$' as
// {dollar}, braces as {lcub} and {rcub}, a backslash as {bsol}, ESC as
// {esc}, other control characters as {uXXXX}. In a MARC-8 record a
// character beyond ASCII has no mnemonic written for it: false.
bool encodeMrk(const std::string &value, bool utf8, std::string *out);

#endif // ISSN_TOOL_MRKMNEMONICS_H
