#include "read/textdecoder.h"

namespace {

// Lines that are not UTF-8 are named on standard error up to this many.
const unsigned long long namedNotUtf8 = 3;

} // namespace

TextDecoder::TextDecoder(Tally &tally, Notes &notes, const std::string &hint)
    : m_tally(tally)
    , m_notes(notes)
    , m_hint(hint)
{
}

// An ASCII line, the common case, is copied into the caller's string, kept
// from line to line, which spares an allocation and Qt's decoder per line
// (nothing of the last line's answers holds on to it by now). Any other
// goes through Qt's UTF-8 decoder. NUL bytes stay. size is at most
// --max-line, which fits an int (options.cpp).
void TextDecoder::decodeOther(const char *data, std::size_t size, const QString &input,
    unsigned long long line, QString *text)
{
    if (!isUtf8(data, size))
        sayNotUtf8(input, line, "answered");
    *text = QString::fromUtf8(data, int(size));
}

bool TextDecoder::checkRecord(
    const char *data, std::size_t size, const QString &input, unsigned long long line)
{
    if (isUtf8(data, size))
        return true;
    sayNotUtf8(input, line, "read");
    return false;
}

void TextDecoder::sayNotUtf8(const QString &input, unsigned long long line, const char *what)
{
    if (m_tally.notUtf8++ < namedNotUtf8)
        m_notes.note(Notes::place(input, line) + ": not UTF-8; " + what
            + " with U+FFFD for the bytes that are not"
            + (m_tally.notUtf8 == namedNotUtf8 ? " (further such lines are only counted)" : "")
            + m_hint);
}
