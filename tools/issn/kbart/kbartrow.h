// What the reader of KBART title lists hands on with each identifier: the
// row it belongs to, as read, and how the header names its columns.
#ifndef ISSN_TOOL_KBARTROW_H
#define ISSN_TOOL_KBARTROW_H

#include "kbart/kbarttypes.h"

#include <cstddef>
#include <vector>

struct CsvRecord;

// A field of a row where the row's bytes hold it (no quoting in KBART:
// the bytes between two tabs), or none where the row is too short or the
// header lacks the column.
struct KbartField
{
    const char *data = 0;
    std::size_t size = 0;
};

// The fields a check reads, in KbartRow::fields.
enum KbartFieldKind {
    KbartTitleField,
    KbartPrintField,
    KbartOnlineField,
    KbartFirstDateField,
    KbartLastDateField,
    KbartTypeField,
    KbartFieldCount
};

struct KbartRow
{
    const CsvRecord *record = 0; // every byte of the row as read
    const KbartColumns *columns = 0; // of its input's header
    KbartField fields[KbartFieldCount]; // in record's bytes; none in the header row
    std::size_t width = 0; // the header's fields
    KbartPublication publication = KbartPublication::Serial;
    // Of the header row only: what is wrong with its columns.
    const std::vector<KbartHeaderFinding> *headerFindings = 0;
};

// The identifier columns, in the order their items come (Item::cell).
enum KbartCell { KbartPrintCell, KbartOnlineCell, KbartCellCount };
const char *const kbartCellNames[KbartCellCount] = { "print_identifier", "online_identifier" };
inline KbartFieldKind kbartFieldOf(KbartCell cell)
{
    return cell == KbartPrintCell ? KbartPrintField : KbartOnlineField;
}

#endif // ISSN_TOOL_KBARTROW_H
