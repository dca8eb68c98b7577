// libFuzzer target for MarcEdit's mnemonic text (.mrk): arbitrary bytes as
// a .mrk file (--format mrk), read, mended with --fix-complete,
// --fix-correct and --fix-split (one input in sixteen, by its length, with
// --fix-link and a small register's table) through the tool's whole
// pipeline, and the mended file read again. Nothing may crash, leak or
// hang; the mended file holds as many records as the input; and every
// byte outside the ISSN subfields is kept: the lines of fields that carry
// no ISSN, and of those that do the tag, the indicators, every other
// subfield as written and the line end; a split 022 adds lines of one $a
// after its own.
#include "app/pipeline.h"
#include "cli/options.h"
#include "fuzzedvalidator.h"
#include "fuzzfiles.h"
#include "fuzzmarcfix.h"
#include "marc/issnsubfields.h"
#include "marc/marcrecords.h"

#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const DADValidatorPlugin *validator = 0;
const QString &input = fuzzFiles().input;
const QString &mended = fuzzFiles().mended;

[[noreturn]] void broken(const char *what, unsigned long long record)
{
    std::fprintf(stderr, "marc --fix on .mrk: %s (record %llu)\n", what, record);
    std::abort();
}

// The record's lines, each with its line end.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t newline = text.find('\n', begin);
        const std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
        lines.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return lines;
}

bool isDataFieldLine(const std::string &line)
{
    return line.size() >= 8 && line[0] == '=' && line[4] == ' ' && line[5] == ' '
        && !(line[1] == '0' && line[2] == '0') && line.compare(1, 3, "LDR") != 0;
}

std::string lineEnd(const std::string &line)
{
    const std::size_t content = line.find_last_not_of("\r\n");
    return content == std::string::npos ? line : line.substr(content + 1);
}

// A data field line's subfields that hold no ISSN, as written.
std::vector<std::string> otherSubfields(const std::string &line)
{
    std::vector<std::string> others;
    const std::string content = line.substr(0, line.size() - lineEnd(line).size());
    std::size_t at = content.find('$');
    while (at != std::string::npos && at + 1 < content.size()) {
        const std::size_t next = content.find('$', at + 1);
        const std::string subfield
            = content.substr(at, next == std::string::npos ? next : next - at);
        if (issnRole(content.c_str() + 1, content[at + 1], true) == IssnRole::None)
            others.push_back(subfield);
        at = next;
    }
    return others;
}

// Whether out's lines from k on are in's from i on, every byte outside
// the ISSN subfields kept, and a split 022 followed by lines of its tag,
// indicators and one $a. Where a new line reads as the next line of the
// input, the lines are matched both ways: failed holds the (i, lines
// added so far) tried and failed.
struct LineMatch
{
    const std::vector<std::string> &in;
    const std::vector<std::string> &out;
    std::vector<char> failed;

    bool splitLine(const std::string &field, const std::string &line) const
    {
        return field.compare(0, 4, "=022") == 0 && line.compare(0, 8, field, 0, 8) == 0
            && line.size() > 9 && line[8] == '$' && line[9] == 'a'
            && line.find('$', 10) == std::string::npos;
    }

    bool from(std::size_t i, std::size_t k)
    {
        if (i == in.size())
            return k == out.size();
        const std::size_t added = k - i;
        const std::size_t extra = out.size() - in.size();
        if (k >= out.size() || failed[i * (extra + 1) + added])
            return false;
        const std::string &line = in[i];
        const std::string &now = out[k];
        bool matched = false;
        if (!isDataFieldLine(line) || !mayHoldIssn(line.c_str() + 1)) {
            matched = now == line && from(i + 1, k + 1);
        } else if (now.compare(0, 8, line, 0, 8) == 0
            && otherSubfields(now) == otherSubfields(line)) {
            const bool last = i + 1 == in.size();
            for (std::size_t j = 0; !matched && added + j <= extra; ++j) {
                if (j > 0 && !splitLine(line, out[k + j]))
                    break;
                // A last line without its line end gets one before the new.
                const std::string &ends = last ? out[k + j] : now;
                matched = lineEnd(ends) == lineEnd(line) && from(i + 1, k + 1 + j);
            }
        }
        if (!matched)
            failed[i * (extra + 1) + added] = 1;
        return matched;
    }
};

void checkOtherBytesKept(
    const std::string &before, const std::string &after, unsigned long long number)
{
    if (before == after)
        return;
    const std::vector<std::string> in = linesOf(before);
    const std::vector<std::string> out = linesOf(after);
    if (out.size() < in.size())
        broken("a line is gone", number);
    LineMatch match = { in, out, std::vector<char>(in.size() * (out.size() - in.size() + 1), 0) };
    if (!match.from(0, 0))
        broken("a byte outside the ISSN subfields changed", number);
}

void checkMended()
{
    const ReadMarcFile before = readMarcFile(input, MarcReader::MRK);
    const ReadMarcFile after = readMarcFile(mended, MarcReader::MRK);
    if (!before.whole)
        return;
    if (!after.whole || after.records.size() != before.records.size())
        broken("the mended file's records are not the input's", 0);
    for (std::size_t i = 0; i < before.records.size(); ++i) {
        const MarcRecord &was = before.records[i];
        const MarcRecord &is = after.records[i];
        checkOtherBytesKept(before.bytes.substr(std::size_t(was.offset), std::size_t(was.size)),
            after.bytes.substr(std::size_t(is.offset), std::size_t(is.size)), was.number);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    validator = loadFuzzedValidator();
    makeFuzzFiles("mrk", ".mrk", ".out.mrk");
    silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    writeFuzzInput(input, data, size);
    QFile::remove(mended);
    if (runPipeline(marcFixing(input, mended, size % 16 == 1, QLatin1String("mrk")), *validator)
        != 2)
        checkMended();
    return 0;
}
