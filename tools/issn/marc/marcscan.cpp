#include "marc/marcscan.h"

#include "marc/issnsubfields.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// What leader position 6 says a record is. MARC 21 names the kinds of
// bibliographic records (language material, music, maps, visual and mixed
// materials, computer files, kits) and four others whose tags mean other
// things: authority (z), holdings (u, v, x, y), classification (w) and
// community information (q). A code it names nowhere (blank, a damaged
// byte) says nothing of another kind.
enum class RecordKind { Bibliographic, Other, Unnamed };

RecordKind recordKind(char type)
{
    if (type == 0)
        return RecordKind::Unnamed;
    if (std::strchr("acdefgijkmoprt", type))
        return RecordKind::Bibliographic;
    if (std::strchr("zuvxywq", type))
        return RecordKind::Other;
    return RecordKind::Unnamed;
}

// A leader byte as a note names it: 'b', blank, or 0x1e.
std::string leaderByte(char c)
{
    static const char hex[] = "0123456789abcdef";
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == ' ')
        return "blank";
    if (u > 0x20 && u < 0x7f)
        return std::string("'") + c + "'";
    return std::string("0x") + hex[u >> 4] + hex[u & 15];
}

// The first line of text, as a note quotes it: up to 60 bytes.
std::string firstLine(const char *p, std::size_t size)
{
    std::size_t end = 0;
    while (end < size && end < 60 && p[end] != '\n' && p[end] != '\r')
        ++end;
    return std::string(p, end) + (end == 60 ? "..." : "");
}

} // namespace

const char *fileKind(const char *p, std::size_t size)
{
    static const struct
    {
        const char *magic;
        std::size_t size;
        const char *what;
    } signatures[] = {
        { "\x89PNG\r\n\x1a\n", 8, "a picture (PNG)" },
        { "\xff\xd8\xff", 3, "a picture (JPEG)" },
        { "GIF8", 4, "a picture (GIF)" },
        { "%PDF-", 5, "a PDF document" },
        { "PK\x03\x04", 4, "a zip archive (a spreadsheet, or records to unzip first)" },
        { "\x1f\x8b", 2, "gzip-compressed data (records to gunzip first)" },
        { "\xd0\xcf\x11\xe0", 4, "an older Office document" },
    };
    for (const auto &signature : signatures) {
        if (size >= signature.size && std::memcmp(p, signature.magic, signature.size) == 0)
            return signature.what;
    }
    return 0;
}

std::string whatBytesAre(const char *p, std::size_t size)
{
    if (const char *kind = fileKind(p, size))
        return kind;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f')
            return "data that is neither ISO 2709 nor MARCXML";
    }
    // MarcEdit's mnemonic form: a line for each field, "=LDR  ...", "=001  ...".
    if (size >= 5 && p[0] == '='
        && (std::memcmp(p, "=LDR ", 5) == 0 || std::isdigit(static_cast<unsigned char>(p[1]))))
        return "MARC in MarcEdit's text form (.mrk), which --format mrk reads";
    return "a text file (its first line: " + firstLine(p, size) + ")";
}

// A MARCXML record without a leader, as converters write them: nothing
// says it is of another kind, so it is read as a bibliographic record
// (its linking entries' $x are ISSNs), said once for the input.
void MarcScan::noLeader(MarcRecord *record)
{
    record->type = 'a';
    if (!noLeaderSaid) {
        noLeaderSaid = true;
        record->notes.push_back("no leader: read as a bibliographic record (said once for "
                                "the input)");
    }
}

// Whether the record is bibliographic, from its leader's position 6.
// Only the kinds MARC 21 names that are not make it skipped: a leader
// that names no kind, or is too short to have position 6, is read as
// a bibliographic record, as one without a leader is, and said once
// for the input (each code once).
void MarcScan::readKind(MarcRecord *record)
{
    if (record->leaderSize == 0) {
        noLeader(record);
        return;
    }
    if (record->leaderSize <= 6) {
        if (!shortLeaderSaid) {
            shortLeaderSaid = true;
            record->notes.push_back("the leader is " + std::to_string(record->leaderSize)
                + " bytes long, too short to say the kind of record (position 06): read "
                  "as a bibliographic record (said once for the input)");
        }
        return;
    }
    switch (recordKind(record->type)) {
    case RecordKind::Bibliographic: return;
    case RecordKind::Other: record->notBibliographic = true; return;
    case RecordKind::Unnamed: break;
    }
    bool &said = unnamedKindSaid[static_cast<unsigned char>(record->type)];
    if (!said) {
        said = true;
        record->notes.push_back("leader position 06 is " + leaderByte(record->type)
            + ", which names no kind of MARC 21 record: read as a bibliographic record "
              "(said once for the input)");
    }
}

// A record read as text (MARCXML, .mrk), its subfields read as a
// bibliographic record's: of another kind, those that are ISSNs only in
// bibliographic records go.
MarcReader::Result MarcScan::bibliographicOrNot(MarcRecord *record)
{
    readKind(record);
    if (record->notBibliographic) {
        std::vector<IssnSubfield> &kept = record->subfields;
        for (IssnSubfield &subfield : kept)
            subfield.role = issnRole(subfield.tag, subfield.code, false);
        kept.erase(
            std::remove_if(kept.begin(), kept.end(),
                [](const IssnSubfield &subfield) { return subfield.role == IssnRole::None; }),
            kept.end());
    }
    return MarcReader::Read;
}
