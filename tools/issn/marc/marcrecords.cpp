#include "marc/marcrecords.h"

#include "marc/iso2709input.h"
#include "marc/marcscan.h"
#include "marc/marcxmldocument.h"
#include "marc/mrkinput.h"

#include <algorithm>
#include <cstring>

// A reader of both formats over one input: the scan they share, and each
// format's framing.
struct MarcReader::Private
{
    Private(int fd, Format readAs)
        : format(readAs)
        , scan(fd)
        , iso2709(scan)
        , marcxml(scan)
        , mrk(scan.input)
    {
    }

    Format format;
    MarcScan scan;
    Iso2709Input iso2709;
    MarcxmlDocument marcxml;
    MrkInput mrk; // MarcEdit's mnemonic text
    // An input that holds no MARC record: what it is instead, once known.
    std::string notMarc;
    bool ended = false; // nothing more is read
    std::string firstBytes; // of the input, for saying what it is

    bool fill(unsigned long long until) { return scan.fill(until); }
    unsigned long long end() const { return scan.end(); }
    void keepFirstBytes();
    bool detectFormat();
    Result nextMrk(MarcRecord *record, std::string *problem)
    {
        const Result result = mrk.next(&scan.at, &scan.number, record, problem);
        return result == Read ? scan.bibliographicOrNot(record) : result;
    }
};

// The input's first bytes, to say what an input that holds no record is.
void MarcReader::Private::keepFirstBytes()
{
    if (scan.end() > 0)
        firstBytes.assign(
            scan.bytes(0), std::size_t(std::min<unsigned long long>(scan.end(), 256)));
}

// MARCXML begins with '<' (after white space or a byte order mark),
// MarcEdit's text with its leader's line "=LDR  "; ISO 2709 with the five
// digits of the record length. False on a read error.
bool MarcReader::Private::detectFormat()
{
    format = ISO2709;
    for (unsigned long long i = scan.at;; ++i) {
        if (!fill(i + 1))
            return false;
        if (i >= end())
            return true; // the input ends before any: no records
        const unsigned char c = static_cast<unsigned char>(scan.byte(i));
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == 0xef || c == 0xbb || c == 0xbf)
            continue;
        if (c == '<')
            format = MARCXML;
        if (c == '=' && fill(i + 6) && end() >= i + 6 && std::memcmp(scan.bytes(i), "=LDR  ", 6) == 0)
            format = MRK;
        return true;
    }
}

MarcReader::MarcReader(int fd, Format format)
    : d(new Private(fd, format))
{
}

MarcReader::~MarcReader()
{
    delete d;
}

unsigned long long MarcReader::strayBytes() const
{
    return d->iso2709.strayBytes();
}

bool MarcReader::skippedByteOrderMark() const
{
    return d->iso2709.skippedByteOrderMark();
}

void MarcReader::keepFrom(unsigned long long position)
{
    d->scan.input.keepFrom(position);
}

bool MarcReader::bytes(
    unsigned long long from, unsigned long long to, const char **data, std::size_t *size) const
{
    return d->scan.input.view(from, to, data, size);
}

bool MarcReader::readToEnd(unsigned long long *end)
{
    if (!d->fill(~0ULL))
        return false;
    *end = d->end();
    return true;
}

const std::string &MarcReader::notMarc() const
{
    return d->notMarc;
}

MarcReader::Result MarcReader::next(MarcRecord *record, std::string *problem)
{
    record->clear();
    problem->clear();
    if (d->ended)
        return End;
    if (d->scan.number == 0 && d->firstBytes.empty() && d->scan.at == 0) {
        if (!d->fill(256))
            return InputError;
        d->keepFirstBytes();
    }
    if (d->format == Detect && !d->detectFormat())
        return InputError;
    const Result result = d->format == MRK ? d->nextMrk(record, problem)
        : d->format == MARCXML             ? d->marcxml.next(record, problem)
                                           : d->iso2709.next(record, problem);
    if (result == Read || result == Unreadable) {
        record->size = d->scan.at - record->offset;
        record->marcxml = d->format == MARCXML;
    }
    if (result == End && d->format == ISO2709 && d->notMarc.empty())
        d->notMarc = d->iso2709.notMarc();
    if (result == End && d->scan.number == 0 && d->format == MARCXML && d->notMarc.empty())
        d->notMarc = d->marcxml.whatHeld(d->firstBytes);
    if (result == End)
        d->ended = true;
    return d->scan.input.error() ? InputError : result;
}
