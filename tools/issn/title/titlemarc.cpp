#include "title/titlemarc.h"

#if defined(ISSN_HAVE_MARC)
#include "marc/iso2709.h"
#include "marc/marc8.h"

#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// A field of either format, as handRecord() reads it: a control field has its text in data and no
// subfields, a data field the reverse.
struct MarcField
{
    std::string tag;
    char indicator1 = ' ';
    char indicator2 = ' ';
    std::string data; // a control field's
    // Kept in the record's order, repeats included, because titleOf() builds a title in that
    // order.
    std::vector<std::pair<char, std::string>> subfields;

    // The value of the first subfield with this code, empty where there is none; callers take an
    // empty value for an absent one.
    std::string first(char code) const
    {
        for (std::size_t i = 0; i < subfields.size(); ++i)
            if (subfields[i].first == code)
                return subfields[i].second;
        return std::string();
    }
};

// A value without the ISBD punctuation that ends it before the next
// subfield (" /", " :", " ;", " =", ",", ".") and its spaces.
std::string bare(const std::string &value)
{
    // The end is cut in a loop, as punctuation and spaces alternate: "Nature. /" loses "/", then
    // the space, then ".", and leaves "Nature". A value of nothing but these becomes empty.
    std::size_t end = value.size();
    while (end > 0
        && (std::isspace((unsigned char)value[end - 1]) || std::strchr("/:;=,.", value[end - 1])))
        --end;
    std::size_t begin = 0;
    while (begin < end && std::isspace((unsigned char)value[begin]))
        ++begin;
    return value.substr(begin, end - begin);
}

// A title of $a, $b after " : ", $n and $p after ". ".
std::string titleOf(const MarcField &field)
{
    // Each value loses its own closing punctuation first, so the separators come out alike however
    // the record is punctuated: $a "Economist :" and $b "a weekly /" give "Economist : a weekly".
    // titleKey() ends the main title at that ':'.
    std::string title;
    for (std::size_t i = 0; i < field.subfields.size(); ++i) {
        const char code = field.subfields[i].first;
        const std::string value = bare(field.subfields[i].second);
        if (value.empty())
            continue;
        if (code == 'a')
            title = title.empty() ? value : title + ". " + value;
        else if (code == 'b')
            title += " : " + value;
        else if (code == 'n' || code == 'p')
            title += ". " + value;
    }
    return title;
}

// The count of leading characters to pass over in filing: '4' gives 4. A blank, '0' or anything
// else gives 0, with which titleKey() looks for an article by its word.
int nonfiling(char indicator)
{
    return indicator >= '1' && indicator <= '9' ? indicator - '0' : 0;
}

// Four digits at a fixed place of the 008 field, or 0 for no known year: data too short, a
// character that is no digit ("19uu"), or 9999, which MARC writes for a serial still appearing.
int yearAt(const std::string &data, std::size_t at)
{
    if (data.size() < at + 4)
        return 0;
    int year = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        if (!std::isdigit((unsigned char)data[i]))
            return 0;
        year = year * 10 + (data[i] - '0');
    }
    return year == 9999 ? 0 : year;
}

// Appends to a list parted by "; ", leaving out an ISSN already in it, so one given in two fields
// is listed once.
void addIssn(std::string *list, const std::string &value)
{
    const std::string issn = bare(value);
    if (!issn.empty() && list->find(issn) == std::string::npos)
        *list += (list->empty() ? "" : "; ") + issn;
}

// The serials a record names: its own, then its earlier and later titles.
void handRecord(const std::vector<MarcField> &fields, unsigned long long number,
    const std::function<void(const TitleEntry &)> &each, TitleSourceSummary *summary)
{
    TitleEntry entry;
    entry.where = "record " + std::to_string(number);
    // Held back until all fields are read, since their relation text needs the record's own ISSN
    // or title, which may not have been met yet.
    std::vector<TitleEntry> related;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const MarcField &field = fields[i];
        const std::string &tag = field.tag;
        if (tag == "008") {
            // In 008 the first date stands at positions 7 to 10 and the second at 11 to 14.
            entry.firstYear = yearAt(field.data, 7);
            entry.lastYear = yearAt(field.data, 11);
        } else if (tag == "245" && entry.title.empty()) {
            entry.title = titleOf(field);
            entry.skip = nonfiling(field.indicator2);
        } else if (tag == "222" || tag == "210" || tag == "246" || tag == "130") {
            // A variant is a bare string with no skip count beside it, so its nonfiling characters
            // are cut off here, whereas the 245 title stays whole and carries entry.skip. The cut
            // is held to the variant's length because std::string throws for a start beyond its
            // end.
            const std::string variant = titleOf(field);
            const int skip = nonfiling(tag == "130" ? field.indicator1
                    : tag == "222"                  ? field.indicator2
                                                    : '0');
            if (!variant.empty())
                entry.variants.push_back(
                    std::string(variant, std::min<std::size_t>(std::size_t(skip), variant.size())));
        } else if (tag == "022") {
            for (std::size_t s = 0; s < field.subfields.size(); ++s) {
                if (field.subfields[s].first == 'a')
                    addIssn(&entry.print, field.subfields[s].second);
                else if (field.subfields[s].first == 'l' && entry.link.empty())
                    entry.link = bare(field.subfields[s].second);
            }
        } else if (tag == "776") {
            // 776 links to the serial in another physical form; its ISSN is taken as the online
            // one.
            addIssn(&entry.online, field.first('x'));
        } else if ((tag == "260" || (tag == "264" && field.indicator2 == '1'))
            && entry.publisher.empty()) {
            entry.publisher = bare(field.first('b'));
        } else if (tag == "780" || tag == "785") {
            TitleEntry other;
            other.title = bare(field.first('t'));
            addIssn(&other.print, field.first('x'));
            other.relation = tag == "780" ? "earlier title of " : "later title of ";
            other.where = entry.where;
            // Only with its ISSN: a title alone names no serial to answer.
            if (!other.title.empty() && !other.print.empty())
                related.push_back(other);
        }
    }
    // Without a title of its own the record gives nothing, its related titles included, and is
    // counted once as untitled.
    if (entry.title.empty()) {
        ++summary->untitled;
        return;
    }
    ++summary->entries;
    each(entry);
    // Completes the relation, as in "earlier title of 1234-5678"; the title stands in where the
    // record has no ISSN of its own. Related titles count as entries too.
    const std::string of = entry.print.empty() ? entry.title : entry.print;
    for (std::size_t i = 0; i < related.size(); ++i) {
        related[i].relation += of;
        ++summary->entries;
        each(related[i]);
    }
}

// Reads in chunks of 64 KiB and cuts the buffer at record terminators; a record split between
// chunks waits in the buffer for its remainder.
bool readIso2709(int fd, const std::function<void(const TitleEntry &)> &each,
    TitleSourceSummary *summary, std::string *error)
{
    summary->format = "MARC 21";
    std::string buffer;
    std::vector<char> chunk(std::size_t(1) << 16);
    Iso2709::Framing record;
    std::vector<MarcField> fields;
    unsigned long long number = 0;
    const Marc8Converter *marc8 = 0;
    bool ended = false;
    while (!ended) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        // A read interrupted by a signal is tried again, not taken for an error or the end.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = std::strerror(errno);
            return false;
        }
        ended = got == 0;
        buffer.append(chunk.data(), std::size_t(got));
        std::size_t begin = 0;
        for (;;) {
            const std::size_t end = buffer.find(Iso2709::recordTerminator, begin);
            // With no terminator left, more input is awaited; once the input has ended, whatever
            // remains is taken as a last record.
            if (end == std::string::npos && !(ended && begin < buffer.size()))
                break;
            const std::size_t stop = end == std::string::npos ? buffer.size() : end + 1;
            std::size_t from = begin;
            // A leader begins with the digits of the record's length, so line breaks before it are
            // passed over.
            while (from < stop && !std::isdigit((unsigned char)buffer[from]))
                ++from; // bytes between records
            // Moved on before the length test, so that a piece too short for a leader is dropped
            // without being met again or numbered.
            begin = stop;
            if (stop - from < Iso2709::leaderLength)
                continue;
            ++number;
            Iso2709::parse(buffer.data() + from, stop - from, &record);
            // Position 9 of a MARC 21 leader is 'a' for Unicode; other records are converted from
            // MARC-8. The converter is fetched at the first such record, so a source wholly in
            // UTF-8 does without it.
            const bool utf8 = record.leader.size > 9 && record.leader[9] == 'a';
            if (!utf8 && !marc8) {
                std::string why;
                marc8 = marc8Converter(&why);
                if (!marc8) {
                    *error = "cannot read MARC-8 records: " + why;
                    return false;
                }
            }
            fields.clear();
            for (std::size_t i = 0; i < record.fields.size(); ++i) {
                const Iso2709::Field &in = record.fields[i];
                MarcField field;
                field.tag = in.tag.str();
                if (in.control) {
                    field.data = in.data.str();
                } else {
                    if (in.indicators.size == 2) {
                        field.indicator1 = in.indicators[0];
                        field.indicator2 = in.indicators[1];
                    }
                    for (std::size_t s = 0; s < in.subfields.size(); ++s) {
                        const std::string value = in.subfields[s].value.str();
                        field.subfields.push_back(std::make_pair(
                            in.subfields[s].code, utf8 ? value : marc8->toUtf8(value)));
                    }
                }
                fields.push_back(field);
            }
            handRecord(fields, number, each, summary);
        }
        // Drops what has been handled: with records ending at 900 and 1800 in a buffer of 2000
        // bytes, the last 200 stay for the next chunk.
        buffer.erase(0, begin);
    }
    // Counts records, not titles: a source whose records are all untitled still succeeds.
    if (!number) {
        *error = "it holds no MARC record";
        return false;
    }
    return true;
}

std::string utf8(const QString &text)
{
    return text.toUtf8().constData();
}

bool readMarcXml(int fd, const std::function<void(const TitleEntry &)> &each,
    TitleSourceSummary *summary, std::string *error)
{
    summary->format = "MARCXML";
    QFile file;
    // Opened on a descriptor this way, QFile does not close it; that stays with the caller.
    if (!file.open(fd, QIODevice::ReadOnly)) {
        *error = utf8(file.errorString());
        return false;
    }
    // Names are compared without their namespace prefix, so "marc:record" and "record" are read
    // alike.
    QXmlStreamReader xml(&file);
    std::vector<MarcField> fields;
    unsigned long long number = 0;
    MarcField field;
    bool inField = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // A record is handed over at its end tag, when its fields are complete, and the vector is
        // emptied for the next.
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("record")) {
            handRecord(fields, ++number, each, summary);
            fields.clear();
            inField = false;
            continue;
        }
        // A subfield belongs to the data field it stands in, and to none
        // after that field's end.
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("datafield"))
            inField = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("controlfield")) {
            field = MarcField();
            field.tag = utf8(attributes.value(QLatin1String("tag")).toString());
            // readElementText() also consumes the end tag, so the loop meets no end of a control
            // field or subfield.
            field.data = utf8(xml.readElementText());
            fields.push_back(field);
            inField = false;
        } else if (xml.name() == QLatin1String("datafield")) {
            field = MarcField();
            field.tag = utf8(attributes.value(QLatin1String("tag")).toString());
            const std::string ind1 = utf8(attributes.value(QLatin1String("ind1")).toString());
            const std::string ind2 = utf8(attributes.value(QLatin1String("ind2")).toString());
            // An indicator that is missing or not exactly one byte counts as blank.
            field.indicator1 = ind1.size() == 1 ? ind1[0] : ' ';
            field.indicator2 = ind2.size() == 1 ? ind2[0] : ' ';
            // Pushed while still without subfields; those that follow are added to the copy at the
            // back of the vector.
            fields.push_back(field);
            inField = true;
        } else if (xml.name() == QLatin1String("subfield") && inField && !fields.empty()) {
            const std::string code = utf8(attributes.value(QLatin1String("code")).toString());
            const std::string value = utf8(xml.readElementText());
            fields.back().subfields.push_back(std::make_pair(code.empty() ? ' ' : code[0], value));
        }
    }
    // atEnd() is true after an error as well, so a broken or cut-off document is told from a
    // finished one here.
    if (xml.hasError()) {
        *error = "not well-formed MARCXML: " + utf8(xml.errorString()) + " at line "
            + std::to_string(xml.lineNumber());
        return false;
    }
    if (!number) {
        *error = "it holds no MARC record";
        return false;
    }
    return true;
}

} // namespace

bool readMarcTitles(int fd, bool xml, const std::function<void(const TitleEntry &)> &each,
    TitleSourceSummary *summary, std::string *error)
{
    return xml ? readMarcXml(fd, each, summary, error) : readIso2709(fd, each, summary, error);
}

#else

bool readMarcTitles(int, bool, const std::function<void(const TitleEntry &)> &,
    TitleSourceSummary *, std::string *error)
{
    *error = "it is MARC, which this build does not read (built without YAZ)";
    return false;
}

#endif
