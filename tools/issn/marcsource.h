// Reader of MARC 21 records (marcrecords.h): every ISSN-bearing subfield of
// every record is one text. A record that cannot be read is named with its
// number and byte offset, counted, and the reading goes on.
#ifndef ISSN_TOOL_MARCSOURCE_H
#define ISSN_TOOL_MARCSOURCE_H

#include "marcrecords.h"
#include "notes.h"
#include "pipeline.h"
#include "tally.h"

class MarcSource : public Reader
{
public:
    MarcSource(
        int fd, const QString &input, const Invocation &invocation, Tally &tally, Notes &notes);

    ~MarcSource() override;

    bool next(Item *item) override;
    int error() const override { return m_error; }

private:
    std::string where() const;
    bool notReadWhole(Item *item);

    MarcReader m_reader;
    QString m_input;
    Tally &m_tally;
    Notes &m_notes;
    MarcRecord m_record;
    std::size_t m_next = 0; // the record's next subfield
    int m_error = 0;
    bool m_byteOrderMarkSaid = false;
};

#endif // ISSN_TOOL_MARCSOURCE_H
