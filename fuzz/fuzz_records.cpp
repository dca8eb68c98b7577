// libFuzzer target for the CSV and TSV record reader and writer. The first
// bytes choose the delimiter, how quotes are read, the encoding, the record
// limit, where the input is cut into reads and where it is divided into two
// inputs; the rest is the input. Beside no crash, leak or hang:
// - the records read hold every input byte in order, their pieces and
//   endings together exactly the input (of UTF-8, where converted; a
//   unit the encoding does not decode stands as U+FFFD);
// - the records are the same wherever the input is cut into reads;
// - the records written back (with a new column) hold every input byte in
//   order too, in the input's own encoding;
// - two inputs written in one run are read back as the records each input
//   gives alone, in order, each beginning with every byte it had.
#include "app/pipeline.h"
#include "cli/options.h"
#include "csv/csvrecords.h"
#include "csv/csvsource.h"
#include "csv/csvwriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// The input handed out in reads of the sizes the cuts choose.
class CutInput : public CsvReader
{
public:
    CutInput(const std::string &input, std::uint32_t cuts, char delimiter, Quoting quoting,
        std::size_t limit, const std::string &encoding)
        : CsvReader(-1, 0, delimiter, quoting, limit, encoding)
        , m_input(input)
        , m_cuts(cuts | 1)
    {
    }

protected:
    long readSome(char *into, std::size_t size) override
    {
        m_cuts = m_cuts * 1103515245u + 12345u; // any sequence will do
        const std::size_t want = std::min<std::size_t>(size, 1 + (m_cuts >> 16) % 97);
        const std::size_t got = std::min(want, m_input.size() - m_done);
        std::copy(m_input.data() + m_done, m_input.data() + m_done + got, into);
        m_done += got;
        return long(got);
    }

private:
    const std::string &m_input;
    std::uint32_t m_cuts;
    std::size_t m_done = 0;
};

struct Settings
{
    char delimiter;
    Quoting quoting;
    std::string encoding;
    std::size_t limit;
};

// A whole record as read: its pieces joined.
struct WholeRecord
{
    std::string raw;
    std::string ending;
    std::vector<std::string> fields; // of a record within the limit
    bool tooLong;
    bool unterminated;
    std::string undecoded; // each unit's offset and bytes
    bool operator==(const WholeRecord &other) const
    {
        return raw == other.raw && ending == other.ending && fields == other.fields
            && tooLong == other.tooLong && unterminated == other.unterminated
            && undecoded == other.undecoded;
    }
};

struct Reading
{
    std::vector<WholeRecord> records;
    std::string bytes; // every record's pieces and endings
    std::string encoding;
    int error = 0;
};

Reading readAll(const std::string &input, std::uint32_t cuts, const Settings &settings)
{
    CutInput reader(
        input, cuts, settings.delimiter, settings.quoting, settings.limit, settings.encoding);
    Reading reading;
    CsvRecord record;
    bool inPieces = false;
    while (reader.next(&record)) {
        if (!record.piece && record.fieldCount == 0)
            std::abort(); // a whole record has at least one field
        if (!record.tooLong && !record.unterminated && record.fields.size() != record.fieldCount)
            std::abort();
        if (record.piece && !record.ending.empty())
            std::abort();
        if (!record.ending.empty() && *record.usualEnding)
            std::abort(); // only a record without an ending is owed one
        reading.bytes += record.raw + record.ending;
        if (!inPieces)
            reading.records.push_back(WholeRecord());
        WholeRecord &whole = reading.records.back();
        for (std::size_t i = 0; i < record.undecoded.size(); ++i) {
            const UndecodedUnit &unit = record.undecoded[i];
            if (record.raw.compare(unit.at, 3, "\xef\xbf\xbd") != 0 || unit.bytes.empty())
                std::abort(); // a unit not where its U+FFFD is
            whole.undecoded += std::to_string(unit.offset) + ':' + unit.bytes;
        }
        whole.raw += record.raw;
        inPieces = record.piece;
        if (record.piece)
            continue;
        whole.ending = record.ending;
        whole.fields = record.tooLong ? std::vector<std::string>() : record.fields;
        whole.tooLong = record.tooLong;
        whole.unterminated = record.unterminated;
    }
    reading.encoding = reader.encoding();
    reading.error = reader.error();
    return reading;
}

// The inputs read and written as one run of the tool writes them: the
// first input's first record as the header, every other record answered,
// the pieces of one past the limit passed through.
std::string writeAll(
    const std::vector<std::string> &inputs, std::uint32_t cuts, const Settings &settings)
{
    CsvWriter::Config config;
    config.command = CheckCommand;
    config.delimiter = settings.delimiter;
    config.quoting = settings.quoting == Quoting::Csv;
    config.newColumns = newColumns(CheckCommand, false);
    const int fd = memfd_create("fuzz-records", 0);
    if (fd < 0)
        std::abort();
    {
        OutputWriter out(fd);
        CsvWriter writer(config, out);
        CsvLayout layout;
        layout.known = true;
        layout.columns.push_back(0);
        layout.newNames.push_back("new");
        const Answer answer(QString::fromLatin1("0028-9604"), Valid);
        bool header = true;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            CutInput records(inputs[i], cuts, settings.delimiter, settings.quoting, settings.limit,
                settings.encoding);
            CsvRecord record;
            while (records.next(&record)) {
                if (layout.encoding.empty())
                    layout.encoding = records.encoding();
                Item item;
                item.record = &record;
                item.layout = &layout;
                item.kind = record.piece ? Item::PassThrough : header ? Item::Header : Item::Text;
                if (item.kind == Item::Header)
                    layout.width = record.fieldCount;
                header = false;
                writer.beginRecord(item);
                if (item.kind == Item::Text)
                    writer.answer(item, answer);
                writer.endRecord(item, RecordEnd());
            }
            writer.finish(QString());
        }
        if (!out.finish("fuzz_records"))
            std::abort();
    }
    std::string written;
    const off_t length = ::lseek(fd, 0, SEEK_END);
    written.resize(std::size_t(length));
    if (length > 0 && ::pread(fd, &written[0], written.size(), 0) != length)
        std::abort();
    ::close(fd);
    return written;
}

// Whether every byte of input stands in text, in order.
bool holdsInOrder(const std::string &text, const std::string &input)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < text.size() && at < input.size(); ++i)
        at += text[i] == input[at] ? 1 : 0;
    return at == input.size();
}

// Whether the records written back are read back as they were read: not
// where a quote is still open at the end, nor, of a spreadsheet's text,
// where a quote was read as written (the new columns and line ends written
// after it may close it as a spreadsheet closes a quoted field).
bool readsBackAlike(const Reading &reading, Quoting quoting)
{
    for (std::size_t i = 0; i < reading.records.size(); ++i) {
        const WholeRecord &record = reading.records[i];
        if (record.unterminated
            || (quoting == Quoting::Spreadsheet && record.raw.find('"') != std::string::npos))
            return false;
    }
    return reading.error == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    const char delimiters[] = { ',', '\t', ';', '|', ' ' };
    Settings settings;
    settings.delimiter = delimiters[data[0] % sizeof delimiters];
    settings.quoting = data[0] & 0x80 ? Quoting::Csv
        : data[0] & 0x20              ? Quoting::Spreadsheet
                                      : Quoting::None;
    // Latin-1, where every byte is a character; else UTF-8, or UTF-16 where
    // the input begins with a byte order mark.
    settings.encoding = data[0] & 0x40 ? "ISO-8859-1" : "";
    settings.limit = data[1] == 255 ? std::size_t(64) << 20 : std::size_t(1) + data[1] * 4u;
    const std::uint32_t cuts = std::uint32_t(data[2]) << 8 | data[3];
    const std::string input(reinterpret_cast<const char *>(data) + 4, size - 4);

    const Reading reading = readAll(input, cuts, settings);
    if (reading.error)
        std::abort();
    if (reading.encoding.empty()) {
        if (reading.bytes != input)
            std::abort(); // a byte lost, added or moved by the reader
    } else {
        // Of an input that does not decode whole, the writer's bytes tell.
        Transcoder decoder(reading.encoding, "UTF-8");
        std::string decoded;
        if (decoder.convert(input.data(), input.size(), &decoded, true) && reading.bytes != decoded)
            std::abort(); // a character lost, added or moved in the conversion
    }
    if (!(readAll(input, ~cuts, settings).records == reading.records))
        std::abort(); // the records depend on where the reads end

    if (!holdsInOrder(writeAll(std::vector<std::string>(1, input), cuts, settings), input))
        std::abort(); // a byte lost by the writer

    // The input as two, written in one run and read back.
    const std::size_t divide = input.empty() ? 0 : (cuts * 7919u) % (input.size() + 1);
    std::vector<std::string> inputs;
    inputs.push_back(input.substr(0, divide));
    inputs.push_back(input.substr(divide));
    const Reading first = readAll(inputs[0], cuts, settings);
    const Reading second = readAll(inputs[1], cuts, settings);
    if (!readsBackAlike(first, settings.quoting) || !readsBackAlike(second, settings.quoting)
        || first.encoding != second.encoding || first.encoding.find("UTF-16") != std::string::npos)
        return 0;
    Settings unlimited = settings;
    unlimited.limit = std::size_t(64) << 20; // the new columns make records longer
    const Reading back = readAll(writeAll(inputs, cuts, settings), cuts, unlimited);
    std::vector<WholeRecord> each = first.records;
    each.insert(each.end(), second.records.begin(), second.records.end());
    if (back.records.size() != each.size())
        std::abort(); // records joined or split by being read from two inputs
    for (std::size_t i = 0; i < each.size(); ++i) {
        if (back.records[i].raw.compare(0, each[i].raw.size(), each[i].raw) != 0)
            std::abort(); // a record's bytes lost or moved
    }
    return 0;
}
