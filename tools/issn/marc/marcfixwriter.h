// Writer of mended MARC records (issn marc --fix OUT): every byte of the
// input is copied to OUT as read, but for the records with something to
// mend, which are rewritten there in the input's format (ISO 2709,
// MARCXML or MarcEdit's .mrk text), and the records not read whole, which
// go to --bad FILE when one is given. Standard output gets a TSV row for
// every change: record, 001, tag, subfield, before, after, why.
//
// What is mended is the answer step's plan for each record
// (marc/marcfixplan.h), which the writer gets at the record's end, with
// the problems left in place, each of which gets a row too. A changed
// ISO 2709 record keeps every byte of the fields it does not touch, in
// their order and encoding; only the changed fields, the directory and the
// leader's record length and base address are written anew. A changed
// MARCXML record keeps every byte but those of the changed subfields.
#ifndef ISSN_TOOL_MARCFIXWRITER_H
#define ISSN_TOOL_MARCFIXWRITER_H

#include "io/linestream.h"
#include "marc/marcfixchange.h"
#include "marc/marcrecords.h"
#include "report/notes.h"
#include "stages/stages.h"
#include "write/outputfile.h"

#include <string>
#include <vector>

class MarcFixWriter : public Writer
{
public:
    struct Config
    {
        Input input; // the input (--fix reads one), which OUT and BAD must not be
        QString fixPath; // --fix OUT
        QString badPath; // --bad BAD, or null
    };
    MarcFixWriter(const Config &config, OutputWriter &report, Notes &notes);
    ~MarcFixWriter() override;

    void beginRecord(const Item &item) override;
    void answer(const Item &, const Answer &) override { }
    // A record's end: what is to be done to it (RecordEnd::marcFix).
    void endRecord(const Item &item, const RecordEnd &end) override;
    void inputNotWhole() override { m_notWhole = true; }
    void finish(const QString &input) override;
    WriteCounts takeCounts() override;

private:
    typedef MarcFixChange Change;
    // The actions by their names, as the rewriting of a record reads them.
    static const MarcFixChange::Action Replace = MarcFixChange::Replace;
    static const MarcFixChange::Action MoveToY = MarcFixChange::MoveToY;
    static const MarcFixChange::Action ReplaceKeepingY = MarcFixChange::ReplaceKeepingY;
    static const MarcFixChange::Action Remove = MarcFixChange::Remove;
    static const MarcFixChange::Action Leave = MarcFixChange::Leave;
    static const MarcFixChange::Action Split = MarcFixChange::Split;
    static const MarcFixChange::Action AddLink = MarcFixChange::AddLink;

    bool openFiles();
    bool fail(const std::string &error);
    std::string leftAsTheyWere() const;
    void finishRecord();
    void reportChanges();
    static std::string newValue(const Change &change, const std::string &raw);
    std::vector<std::string> splitValue(const std::string &bytes) const;
    bool rewriteIso2709(const std::string &raw, std::string *mended, std::string *why);
    bool rewriteMarcxml(const std::string &raw, std::string *mended, std::string *why);
    // In marcfixmrk.cpp.
    bool rewriteMrk(const std::string &raw, std::string *mended, std::string *why);
    void separateMrk(const std::string &raw);
    void reportRow(const std::string &tag, const std::string &code, const std::string &before,
        const std::string &after, const std::string &why);
    void writeOut(OutputWriter &to, const char *data, std::size_t size);

    const Config m_config;
    OutputWriter &m_report;
    Notes &m_notes;
    WriteCounts m_counts; // since last taken
    // OUT, and BAD when --bad names it: buffered, their files closed at
    // the end of the input.
    OutputFile m_out;
    OutputFile m_bad;
    bool m_done = false; // the input has ended, the files are closed
    bool m_havePending = false;
    bool m_pendingBad = false; // not read whole: set aside unchanged
    MarcRecord m_pending; // the record whose changes are being gathered
    std::string m_pendingBytes; // and its bytes, as read
    std::vector<Change> m_changes;
    bool m_failed = false;
    bool m_notWhole = false; // the input was not read to its end
    std::string m_badSeparator; // .mrk: what BAD's next record comes after
};

#endif // ISSN_TOOL_MARCFIXWRITER_H
