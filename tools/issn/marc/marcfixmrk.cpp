// --fix on MarcEdit's mnemonic text (.mrk): only the changed subfields'
// bytes are written anew, as MarcEdit writes them, in the record's lines;
// every other byte of the record, its line ends and mnemonics among them,
// is kept as read.
#include "marc/marcfixwriter.h"

#include "marc/mrksplice.h"

bool MarcFixWriter::rewriteMrk(const std::string &raw, std::string *mended, std::string *why)
{
    MrkSplice splice(raw);
    for (const Change &change : m_changes) {
        if (change.action == Leave)
            continue;
        const IssnSubfield &subfield = *change.subfield;
        if (!splice.holds(subfield)) {
            *why = "its subfields are not where they were read";
            return false;
        }
        const std::string text = splice.text(subfield);
        bool written = true;
        switch (change.action) {
        case Remove: splice.remove(subfield); break;
        case AddLink:
            written = splice.addAfter(subfield, subfieldCode(IssnRole::Link), change.after);
            break;
        case MoveToY: splice.recode(subfield, subfieldCode(IssnRole::IncorrectIssn)); break;
        case Split: {
            // Split as written, so that the qualifiers and mnemonics stay
            // as read.
            std::vector<std::string> parts
                = text == subfield.value ? change.parts : splitValue(text);
            if (parts.size() != change.parts.size()) {
                *why = "an 022 $a to split reads otherwise in the record's text";
                return false;
            }
            splice.replaceWritten(subfield, text.size(), parts[0]);
            parts.erase(parts.begin());
            splice.fieldsAfter(subfield, subfieldCode(IssnRole::Issn), parts);
            break;
        }
        default:
            written = splice.replace(
                subfield, change.kept.empty() ? text.size() : qualifierStart(text), change.after);
            if (change.action == ReplaceKeepingY)
                splice.addWrittenAfter(subfield, subfieldCode(IssnRole::IncorrectIssn), text);
        }
        if (!written) {
            *why = "the record's MARC-8 mnemonics cannot write '" + change.after + "'";
            return false;
        }
    }
    *mended = splice.mended();
    return true;
}

// BAD's records of .mrk text a blank line apart, as the format has them,
// each with its bytes as read: before each but the first, the line end its
// last line may lack and a blank line.
void MarcFixWriter::separateMrk(const std::string &raw)
{
    writeOut(m_bad.writer(), m_badSeparator.data(), m_badSeparator.size());
    const std::string lineEnd = raw.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    m_badSeparator = (!raw.empty() && raw[raw.size() - 1] == '\n' ? "" : lineEnd) + lineEnd;
}
