// The records of a file of MarcEdit's mnemonic text (.mrk), found in its
// lines: a record is a block of lines, blocks apart by blank lines, CR LF
// or LF at their ends, a UTF-8 byte order mark before the first or none.
#ifndef ISSN_TOOL_MRKINPUT_H
#define ISSN_TOOL_MRKINPUT_H

#include "io/inputbuffer.h"
#include "marc/marcrecords.h"
#include "marc/mrkrecord.h"

class MrkInput
{
public:
    explicit MrkInput(InputBuffer &input)
        : m_input(input)
    {
    }

    // The next record from *at on, numbered ++*number; *at is moved past
    // its last line's end (the blank lines after it belong to none).
    // Unreadable when no blank line comes within a record's greatest
    // length.
    MarcReader::Result next(unsigned long long *at, unsigned long long *number, MarcRecord *record,
        std::string *problem);

private:
    InputBuffer &m_input;
    MrkRecordReader m_reader;
    unsigned long long m_line = 1; // the line at *at
};

#endif // ISSN_TOOL_MRKINPUT_H
