// Differential check of the tool's ISO 2709 reader against YAZ's: every
// record YAZ reads (with MARC 21's indicator count and subfield code length,
// which YAZ takes from the leader and the tool does not) is written again
// by YAZ, and the tool's reading of the original and of YAZ's copy must
// give the same fields, the same subfields and the same bytes (of a damaged
// directory, the tool's fields are the first of YAZ's). Aborts on the first
// difference. A libFuzzer target, or with the standalone main a
// program run over files.
#include "marc/iso2709.h"

#include <yaz/marcdisp.h>
#include <yaz/wrbuf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "the tool's ISO 2709 reader and YAZ's differ: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static yaz_marc_t marc = yaz_marc_create();
    const char *bytes = reinterpret_cast<const char *>(data);
    if (size < Iso2709::leaderLength || bytes[10] != '2' || bytes[11] != '2')
        return 0;
    // Only a record whose leader's length lands on its record terminator,
    // and that the tool reads whole without a note, is handed to YAZ: YAZ
    // trusts the leader and reads past the bytes it is given otherwise.
    long length = 0;
    for (int i = 0; i < 5 && length >= 0; ++i)
        length = bytes[i] >= '0' && bytes[i] <= '9' ? length * 10 + (bytes[i] - '0') : -1;
    if (length <= long(Iso2709::leaderLength) || std::size_t(length) > size
        || bytes[length - 1] != Iso2709::recordTerminator)
        return 0;
    // YAZ keeps values as C strings: a NUL byte ends one early there, not
    // in the tool, which keeps every byte.
    if (std::memchr(bytes, '\0', std::size_t(length)))
        return 0;
    const Iso2709::Framing ours = Iso2709::parse(bytes, std::size_t(length));
    // A record the tool reads past a lying leader YAZ reads in its own way.
    if (!ours.notes.empty())
        return 0;
    // A damaged directory YAZ reads on where the tool stops: past a field
    // terminator that does not fall where an entry would begin, past an
    // entry pointing into the middle of a field, and a field that ends on
    // the record terminator. The tool reads its entries up to the first
    // unsound one, so that its fields are the first of YAZ's.
    const bool damaged = !ours.damage.empty();
    // YAZ reads a control field as Danmarc's 00X, with indicators and
    // subfields, where a subfield delimiter stands two or three bytes into
    // it, and looks past the end of a field shorter than that (into the
    // next field, of which a damaged directory may have said nothing).
    for (std::size_t i = 0; i < ours.fields.size(); ++i) {
        const std::size_t at = ours.fields[i].offset;
        if (ours.fields[i].control
            && ((at + 2 < std::size_t(length) && bytes[at + 2] == Iso2709::subfieldDelimiter)
                || (at + 3 < std::size_t(length) && bytes[at + 3] == Iso2709::subfieldDelimiter)))
            return 0;
    }
    yaz_marc_xml(marc, YAZ_MARC_ISO2709);
    yaz_marc_iconv(marc, 0);
    // YAZ reads the indicators of a field that ends on the record
    // terminator past the record's end (a damaged directory, which the
    // tool stops before): it reads a copy with room behind it.
    std::vector<char> padded(bytes, bytes + length);
    padded.resize(std::size_t(length) + 64, '\0');
    if (yaz_marc_read_iso2709(marc, padded.data(), int(length)) <= 0)
        return 0;
    WRBUF copy = wrbuf_alloc();
    const bool written = yaz_marc_write_iso2709(marc, copy) == 0;
    const Iso2709::Framing theirs = Iso2709::parse(wrbuf_buf(copy), written ? wrbuf_len(copy) : 0);
    if (!written) {
        wrbuf_destroy(copy);
        return 0;
    }
    // Of a damaged directory YAZ also copies the entries the tool stops
    // before, tags holding a terminator or a delimiter among them: a copy
    // damaged by what the tool does not read is no difference in reading.
    if (damaged && !theirs.damage.empty()) {
        wrbuf_destroy(copy);
        return 0;
    }
    require(theirs.damage.empty(), "YAZ's copy is damaged");
    require(damaged ? ours.fields.size() <= theirs.fields.size()
                    : ours.fields.size() == theirs.fields.size(),
        "number of fields");
    for (std::size_t i = 0; i < ours.fields.size(); ++i) {
        const Iso2709::Field &a = ours.fields[i];
        const Iso2709::Field &b = theirs.fields[i];
        require(a.tag == b.tag, "tag");
        require(a.control == b.control, "control field or not");
        require(a.data == b.data, "control field bytes");
        require(a.indicators == b.indicators, "indicators");
        require(a.subfields.size() == b.subfields.size(), "number of subfields");
        for (std::size_t k = 0; k < a.subfields.size(); ++k) {
            require(a.subfields[k].code == b.subfields[k].code, "subfield code");
            require(a.subfields[k].value == b.subfields[k].value, "subfield bytes");
        }
    }
    wrbuf_destroy(copy); // theirs is read in place in its bytes
    return 0;
}
