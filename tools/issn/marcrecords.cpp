#include "marcrecords.h"

#include <yaz/marcdisp.h>
#include <yaz/wrbuf.h>
#include <yaz/yaz-iconv.h>

#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const std::size_t leaderLength = 24;

bool isIssnSubfield(const std::string &tag, char code)
{
    if (tag == "022")
        return code == 'a' || code == 'y' || code == 'z' || code == 'l' || code == 'm';
    if (tag == "490")
        return code == 'x';
    return tag >= "760" && tag <= "787" && tag.size() == 3 && code == 'x';
}

// YAZ writes each field as a line: the tag, then for a control field a
// blank and its data, for a data field its indicators and every subfield as
// the subfield mark, the code, a blank and the data; a field mark ends the
// line. The marks are MARC's own delimiters, which no data may hold.
const char subfieldMark[] = "\x1f";
const char fieldEnd[] = "\x1e\n";

// The control number and the ISSN subfields of a record in that form.
void collect(const char *text, std::size_t size, MarcRecord *record)
{
    const std::string lines(text, size);
    std::size_t at = lines.find('\n'); // past the leader's line
    while (at != std::string::npos && at + 1 < lines.size()) {
        const std::size_t begin = at + 1;
        std::size_t end = lines.find(fieldEnd, begin);
        if (end == std::string::npos)
            end = lines.size();
        at = end == lines.size() ? std::string::npos : end + 1;
        if (end - begin < 4)
            continue;
        const std::string tag = lines.substr(begin, 3);
        if (tag == "001") {
            record->controlNumber = lines.substr(begin + 4, end - begin - 4);
            continue;
        }
        std::size_t mark = lines.find(subfieldMark, begin);
        while (mark != std::string::npos && mark < end) {
            std::size_t next = lines.find(subfieldMark, mark + 1);
            if (next == std::string::npos || next > end)
                next = end;
            if (next - mark >= 2 && isIssnSubfield(tag, lines[mark + 1])) {
                const std::size_t value = std::min(mark + 3, next);
                IssnSubfield subfield = { tag, lines[mark + 1], lines.substr(value, next - value) };
                record->subfields.push_back(subfield);
            }
            mark = next == end ? std::string::npos : next;
        }
    }
}

} // namespace

struct MarcReader::Private
{
    int fd;
    Format format;
    yaz_marc_t marc = yaz_marc_create();
    yaz_iconv_t fromMarc8 = yaz_iconv_open("utf-8", "marc8");
    WRBUF lines = wrbuf_alloc();
    unsigned long long number = 0;
    int error = 0;

    // ISO 2709: what has been read and not yet used, and where it begins.
    std::vector<char> buffer;
    std::size_t start = 0;
    unsigned long long offset = 0; // of buffer[start] in the input
    bool eof = false;

    // MARCXML: libxml2's streaming reader, one record element at a time.
    xmlTextReaderPtr xml = nullptr;
    bool xmlFailed = false; // past an error libxml2 reads nothing more

    ~Private()
    {
        if (xml)
            xmlFreeTextReader(xml);
        wrbuf_destroy(lines);
        yaz_iconv_close(fromMarc8);
        yaz_marc_destroy(marc);
    }

    // At least count bytes from start, unless the input ends first.
    bool fill(std::size_t count)
    {
        while (buffer.size() - start < count && !eof) {
            if (start > 0 && start * 2 > buffer.size()) {
                buffer.erase(buffer.begin(), buffer.begin() + long(start));
                start = 0;
            }
            char chunk[65536];
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got > 0)
                buffer.insert(buffer.end(), chunk, chunk + got);
            else if (got == 0)
                eof = true;
            else if (errno != EINTR) {
                error = errno;
                return false;
            }
        }
        return true;
    }

    void consume(std::size_t count)
    {
        start += count;
        offset += count;
    }

    // Whether p starts like a MARC 21 leader: the record length and the base
    // address of the data in digits, indicator and subfield code counts of
    // 2, and "4500" at positions 20 to 23.
    static bool looksLikeLeader(const char *p)
    {
        for (int i = 0; i < 5; ++i) {
            if (p[i] < '0' || p[i] > '9' || p[12 + i] < '0' || p[12 + i] > '9')
                return false;
        }
        return p[10] == '2' && p[11] == '2' && std::memcmp(p + 20, "4500", 4) == 0;
    }

    // Past a record that cannot be read: to the next place that starts like
    // a MARC 21 record.
    void skipToNextRecord()
    {
        consume(1);
        for (;;) {
            if (!fill(leaderLength))
                return;
            const std::size_t available = buffer.size() - start;
            if (available < leaderLength) {
                consume(available);
                return;
            }
            if (looksLikeLeader(buffer.data() + start))
                return;
            consume(1);
        }
    }

    Result nextISO2709(MarcRecord *record, std::string *problem)
    {
        // White space between records (a trailing newline) is no record.
        for (;;) {
            if (!fill(1))
                return InputError;
            if (buffer.size() == start)
                return End;
            const char c = buffer[start];
            if (c != '\n' && c != '\r' && c != ' ')
                break;
            consume(1);
        }
        record->number = ++number;
        record->offset = offset;
        if (!fill(leaderLength))
            return InputError;
        const std::size_t available = buffer.size() - start;
        const char *p = buffer.data() + start;
        int length = 0;
        if (available < leaderLength || !atoi_n_check(p, 5, &length)
            || length < int(leaderLength)) {
            *problem = available < leaderLength
                ? "the input ends inside the leader; going on with the next record"
                : "no record length in the leader; going on with the next record";
            skipToNextRecord();
            return Unreadable;
        }
        if (!fill(std::size_t(length)))
            return InputError;
        p = buffer.data() + start;
        if (buffer.size() - start < std::size_t(length) || p[length - 1] != ISO2709_RS) {
            *problem = "cut short: no record terminator where its length says; going on with the "
                       "next record";
            skipToNextRecord();
            return Unreadable;
        }
        // Leader position 9: 'a' is UCS/Unicode (UTF-8), blank MARC-8.
        yaz_marc_iconv(marc, p[9] == 'a' ? 0 : fromMarc8);
        if (yaz_marc_read_iso2709(marc, p, length) <= 0) {
            *problem = "YAZ cannot decode it; going on with the next record";
            skipToNextRecord();
            return Unreadable;
        }
        consume(std::size_t(length));
        return fromYaz(record, problem);
    }

    // The record YAZ holds, through its line form (character set converted
    // to UTF-8 on the way).
    Result fromYaz(MarcRecord *record, std::string *problem)
    {
        wrbuf_rewind(lines);
        if (yaz_marc_write_line(marc, lines) != 0) {
            *problem = "YAZ cannot convert it; going on with the next record";
            return Unreadable;
        }
        collect(wrbuf_buf(lines), wrbuf_len(lines), record);
        return Read;
    }

    // libxml2's input: first what format detection read, then the rest of fd.
    static int readForXml(void *context, char *out, int size)
    {
        Private *self = static_cast<Private *>(context);
        if (self->start < self->buffer.size()) {
            const std::size_t count
                = std::min(std::size_t(size), self->buffer.size() - self->start);
            std::memcpy(out, self->buffer.data() + self->start, count);
            self->start += count;
            return int(count);
        }
        for (;;) {
            const ssize_t got = ::read(self->fd, out, std::size_t(size));
            if (got >= 0)
                return int(got);
            if (errno != EINTR) {
                self->error = errno;
                return -1;
            }
        }
    }

    Result nextMARCXML(MarcRecord *record, std::string *problem)
    {
        if (xmlFailed)
            return End;
        if (!xml) {
            xml = xmlReaderForIO(readForXml, nullptr, this, "", nullptr,
                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
            if (!xml) {
                xmlFailed = true;
                *problem = "not XML";
                return Unreadable;
            }
        }
        int status;
        while ((status = xmlTextReaderRead(xml)) == 1) {
            if (xmlTextReaderNodeType(xml) != XML_READER_TYPE_ELEMENT
                || std::strcmp(
                       reinterpret_cast<const char *>(xmlTextReaderConstLocalName(xml)), "record")
                    != 0)
                continue;
            record->number = ++number;
            record->offset = std::max(0L, xmlTextReaderByteConsumed(xml));
            xmlNode *node = xmlTextReaderExpand(xml);
            if (!node || yaz_marc_read_xml(marc, node) != 0) {
                *problem = "YAZ cannot read this MARCXML record; going on with the next record";
                xmlTextReaderNext(xml);
                return Unreadable;
            }
            yaz_marc_iconv(marc, 0); // MARCXML is UTF-8 already
            const Result result = fromYaz(record, problem);
            xmlTextReaderNext(xml); // past the record, freeing it
            return result;
        }
        if (status < 0) {
            xmlFailed = true;
            record->number = ++number;
            record->offset = std::max(0L, xmlTextReaderByteConsumed(xml));
            *problem = "the XML is not well formed here; the rest of the input is not read";
            return Unreadable;
        }
        return End;
    }
};

MarcReader::MarcReader(int fd, Format format)
    : d(new Private)
{
    d->fd = fd;
    d->format = format;
    yaz_marc_subfield_str(d->marc, subfieldMark);
    yaz_marc_endline_str(d->marc, fieldEnd);
}

MarcReader::~MarcReader()
{
    delete d;
}

MarcReader::Result MarcReader::next(MarcRecord *record, std::string *problem)
{
    *record = MarcRecord();
    problem->clear();
    if (d->format == Detect) {
        // MARCXML begins with '<' (after white space or a byte order mark);
        // ISO 2709 with the five digits of the record length.
        d->format = ISO2709;
        for (std::size_t i = d->start;; ++i) {
            if (!d->fill(i + 1 - d->start))
                return InputError;
            if (i >= d->buffer.size())
                break; // the input ends before any: no records
            const unsigned char c = static_cast<unsigned char>(d->buffer[i]);
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == 0xef || c == 0xbb
                || c == 0xbf)
                continue;
            if (c == '<')
                d->format = MARCXML;
            break;
        }
    }
    const Result result
        = d->format == MARCXML ? d->nextMARCXML(record, problem) : d->nextISO2709(record, problem);
    return d->error ? InputError : result;
}
