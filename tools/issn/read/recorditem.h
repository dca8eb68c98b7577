// The item a record reader hands out first for a record it read: the
// record, where it begins and its bytes as read, its first cell.
#ifndef ISSN_TOOL_RECORDITEM_H
#define ISSN_TOOL_RECORDITEM_H

#include "io/records.h"
#include "run/stages.h"

inline void startRecordItem(const Record &record, Item *item)
{
    item->record = &record;
    item->line = record.line;
    item->raw = record.raw.data();
    item->rawSize = record.raw.size();
    item->cell = 0;
    item->firstCell = true;
    item->lastCell = true;
}

#endif // ISSN_TOOL_RECORDITEM_H
