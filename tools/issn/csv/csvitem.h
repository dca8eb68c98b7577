// The item a record reader hands out first for a record it read: the
// record, where it begins and its bytes as read, its first cell.
#ifndef ISSN_TOOL_CSVITEM_H
#define ISSN_TOOL_CSVITEM_H

#include "csv/csvrecords.h"
#include "stages/stages.h"

inline void startCsvItem(const CsvRecord &record, Item *item)
{
    item->record = &record;
    item->line = record.line;
    item->raw = record.raw.data();
    item->rawSize = record.raw.size();
    item->cell = 0;
    item->firstCell = true;
    item->lastCell = true;
}

#endif // ISSN_TOOL_CSVITEM_H
