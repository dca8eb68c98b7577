// Reader of MARC 21 records (marcrecords.h): every ISSN-bearing subfield of
// every record is one text. A record that cannot be read is named with its
// number and byte offset, counted, and the reading goes on. For marc --fix
// the items carry every byte of the input besides, in order: a record's
// first item its bytes and those since the item before, a Verbatim item
// those of records with nothing to ask and of the input's end.
#ifndef ISSN_TOOL_MARCSOURCE_H
#define ISSN_TOOL_MARCSOURCE_H

#include "cli/options.h"
#include "marc/marcrecords.h"
#include "report/notes.h"
#include "report/tally.h"
#include "stages/stages.h"

class MarcSource : public Reader
{
public:
    MarcSource(
        int fd, const QString &input, const Invocation &invocation, Tally &tally, Notes &notes);

    ~MarcSource() override;

    bool next(Item *item) override;
    int error() const override { return m_error; }

private:
    bool readRecord(Item *item, bool *answer);
    bool atEnd(Item *item);
    void noteDepartures();
    bool nextSubfield(Item *item);
    std::string where() const;
    bool notReadWhole(Item *item);
    void handBytes(Item *item, bool withRecord);
    bool verbatim(Item *item, unsigned long long to);

    MarcReader m_reader;
    QString m_input;
    Tally &m_tally;
    Notes &m_notes;
    MarcRecord m_record;
    std::size_t m_next = 0; // the record's next subfield
    int m_error = 0;
    bool m_byteOrderMarkSaid = false;
    // marc --fix: every byte of the input is handed on in the items, those
    // before m_handed so far.
    bool m_copying = false;
    unsigned long long m_handed = 0;
    bool m_ended = false;
    bool m_bytesHanded = false; // the record's bytes are in an item already
    bool m_recordOpened = false; // an item of the record handed on already
};

#endif // ISSN_TOOL_MARCSOURCE_H
