// libFuzzer target for the CSV and TSV record reader and writer. The first
// bytes choose the delimiter, whether quotes count, the record limit and
// where the input is cut into reads; the rest is the input. Beside no
// crash, leak or hang: the records read hold every input byte in order,
// their pieces and endings together exactly the input, and the records
// written back (with a new column for the first field) hold every input
// byte in order too, in the input's own encoding.
#include "app/pipeline.h"
#include "io/records.h"
#include "read/recordsource.h"
#include "run/options.h"
#include "write/recordwriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input handed out in reads of the sizes the fuzzer chose.
class CutInput : public RecordReader
{
public:
    CutInput(const std::string &input, std::uint32_t cuts, char delimiter, Quoting quoting,
        std::size_t limit, const std::string &encoding)
        : RecordReader(-1, 0, delimiter, quoting, limit, encoding)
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

// Whether every byte of input stands in text, in order.
bool holdsInOrder(const std::string &text, const std::string &input)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < text.size() && at < input.size(); ++i)
        at += text[i] == input[at] ? 1 : 0;
    return at == input.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    const char delimiters[] = { ',', '\t', ';', '|', ' ' };
    const char delimiter = delimiters[data[0] % sizeof delimiters];
    const bool quoting = data[0] & 0x80;
    // Latin-1, where every byte is a character; else UTF-8, or UTF-16 where
    // the input begins with a byte order mark.
    const std::string encoding = data[0] & 0x40 ? "ISO-8859-1" : "";
    const std::size_t limit
        = data[1] == 255 ? std::size_t(64) << 20 : std::size_t(1) + data[1] * 4u;
    const std::uint32_t cuts = std::uint32_t(data[2]) << 8 | data[3];
    const std::string input(reinterpret_cast<const char *>(data) + 4, size - 4);

    Invocation invocation;
    invocation.command = CheckCommand;
    invocation.format = quoting ? Invocation::CSVRecords : Invocation::TSVRecords;
    invocation.delimiter = delimiter;
    const int fd = memfd_create("fuzz-records", 0);
    if (fd < 0)
        std::abort();
    std::string read;
    bool inUtf8 = true;
    {
        OutputWriter out(fd);
        RecordWriter writer(invocation, out);
        RecordLayout layout;
        layout.known = true;
        layout.columns.push_back(0);
        layout.newNames.push_back("new");
        CutInput records(input, cuts, delimiter, quoting, limit, encoding);
        Record record;
        bool header = true;
        const Answer answer(QString::fromLatin1("0028-9604"), Valid);
        while (records.next(&record)) {
            if (!record.piece && record.fieldCount == 0)
                std::abort(); // a whole record has at least one field
            if (!record.tooLong && !record.unterminated
                && record.fields.size() != record.fieldCount)
                std::abort();
            if (record.piece && !record.ending.empty())
                std::abort();
            read += record.raw + record.ending;
            layout.encoding = records.encoding();
            Item item;
            item.record = &record;
            item.layout = &layout;
            item.kind = record.piece ? Item::PassThrough : header ? Item::Header : Item::Text;
            if (item.kind == Item::Header)
                layout.width = record.fieldCount;
            header = false;
            writer.write(item, answer);
        }
        // Bytes that are not of the encoding end the input, named.
        if (records.error() == EILSEQ && !records.problem().empty()) {
            ::close(fd);
            return 0;
        }
        if (records.error())
            std::abort();
        if (!out.finish("fuzz_records"))
            std::abort();
        inUtf8 = records.encoding().empty();
        if (!inUtf8) {
            Transcoder decoder(records.encoding(), "UTF-8");
            std::string decoded;
            if (!decoder.convert(input.data(), input.size(), &decoded, true) || read != decoded)
                std::abort(); // a character lost, added or moved in the conversion
        }
    }
    if (inUtf8 && read != input)
        std::abort(); // a byte lost, added or moved by the reader
    std::string written;
    const off_t length = ::lseek(fd, 0, SEEK_END);
    written.resize(std::size_t(length));
    if (length > 0 && ::pread(fd, &written[0], written.size(), 0) != length)
        std::abort();
    ::close(fd);
    if (!holdsInOrder(written, input))
        std::abort(); // a byte lost by the writer
    return 0;
}
