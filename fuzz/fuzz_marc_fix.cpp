// libFuzzer target for issn marc --fix: arbitrary bytes as the one input
// file, run through the tool's whole pipeline with --fix-complete,
// --fix-correct and --fix-split, and one input in sixteen (by its length)
// with --fix-link and a small register's table, so that every mended
// record is rewritten. Loading the table (its index sized for every ISSN
// there can be) takes a quarter of a second under the sanitizers: with it
// on every input the target ran 3 inputs a second. Nothing may
// crash, leak or hang, and the mended file is read again, as a user would,
// without a crash either. Of an input whose records are all read whole,
// the mended file holds as many records, each read whole; every valid
// ISSN of an ISSN subfield is still in a subfield of its field's tag (in
// its place, in $y or $z); and an ISO 2709 record keeps every byte outside
// its ISSN subfields: its leader but for the length and base address,
// every field in its order (an 022 split adds new ones after it), the
// indicators and every other subfield of the fields with ISSNs.
#include "answer/issnfinder.h"
#include "app/pipeline.h"
#include "cli/options.h"
#include "fuzzedvalidator.h"
#include "fuzzfiles.h"
#include "fuzzmarcfix.h"
#include "marc/iso2709.h"
#include "marc/marcrecords.h"

#include <QtCore/QFile>
#include <QtCore/QString>

#include <algorithm>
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
    std::fprintf(stderr, "marc --fix: %s (record %llu)\n", what, record);
    std::abort();
}

// The valid ISSNs a value holds, as printed.
std::vector<QString> validIssns(const std::string &value)
{
    std::vector<QString> issns;
    const QList<WrittenNumber> numbers
        = writtenNumbers(QString::fromUtf8(value.c_str()), NumberReading::Cell);
    for (int i = 0; i < numbers.size(); ++i) {
        const QString stripped = validator->strip(numbers.at(i).written);
        if (validator->isValid(stripped))
            issns.push_back(validator->validate(stripped).toUpper());
    }
    return issns;
}

void checkIssnsKept(const MarcRecord &before, const MarcRecord &after)
{
    for (const IssnSubfield &subfield : before.subfields) {
        for (const QString &issn : validIssns(subfield.value)) {
            bool kept = false;
            for (const IssnSubfield &now : after.subfields) {
                if (now.tag != subfield.tag)
                    continue;
                const std::vector<QString> there = validIssns(now.value);
                kept = kept || std::find(there.begin(), there.end(), issn) != there.end();
            }
            if (!kept)
                broken("a valid ISSN is gone", before.number);
        }
    }
}

bool carriesIssns(const Iso2709::Bytes &tag)
{
    static const char *const tags[] = { "022", "023", "440", "490", "800", "810", "811", "830" };
    for (const char *one : tags) {
        if (tag.size == 3 && std::memcmp(tag.data, one, 3) == 0)
            return true;
    }
    return tag.size == 3 && tag[0] == '7' && std::strncmp(tag.data, "760", 3) >= 0
        && std::strncmp(tag.data, "787", 3) <= 0;
}

bool isIssnCode(const Iso2709::Bytes &tag, char code)
{
    const bool issnFields = tag.is("022") || tag.is("023");
    return issnFields ? std::strchr("ayzlm", code) && code : code == 'x';
}

std::vector<std::string> otherSubfields(const Iso2709::Field &field)
{
    std::vector<std::string> others;
    for (const Iso2709::Subfield &subfield : field.subfields) {
        if (!isIssnCode(field.tag, subfield.code))
            others.push_back(std::string(1, subfield.code) + subfield.value.str());
    }
    return others;
}

// Every byte of an ISO 2709 record outside its ISSN subfields as it was.
void checkOtherBytesKept(
    const std::string &before, const std::string &after, unsigned long long number)
{
    if (before == after)
        return;
    const Iso2709::Framing in = Iso2709::parse(before.data(), before.size());
    const Iso2709::Framing out = Iso2709::parse(after.data(), after.size());
    if (in.leader.size != out.leader.size
        || std::memcmp(in.leader.data + 5, out.leader.data + 5, 7) != 0
        || std::memcmp(in.leader.data + 17, out.leader.data + 17, in.leader.size - 17) != 0)
        broken("the leader changed", number);
    std::size_t k = 0;
    for (const Iso2709::Field &field : in.fields) {
        if (k >= out.fields.size() || out.fields[k].tag != field.tag)
            broken("a field is gone or moved", number);
        const Iso2709::Field &now = out.fields[k++];
        if (!carriesIssns(field.tag)) {
            if (before.compare(field.offset, field.length, after, now.offset, now.length) != 0)
                broken("a field without ISSNs changed", number);
            continue;
        }
        if (now.indicators != field.indicators || otherSubfields(now) != otherSubfields(field))
            broken("a field's indicators or other subfields changed", number);
        // The new 022s of a split $a: its indicators and one $a.
        while (field.tag.is("022") && k < out.fields.size() && out.fields[k].tag.is("022")
            && out.fields[k].subfields.size() == 1 && out.fields[k].subfields[0].code == 'a'
            && out.fields[k].indicators == field.indicators
            && out.fields[k].offset == now.offset + now.length)
            ++k;
    }
    if (k != out.fields.size())
        broken("a field was added", number);
}

void checkMended(const QString &in, const QString &out)
{
    const ReadMarcFile before = readMarcFile(in, MarcReader::Detect);
    if (!before.clean)
        return;
    const ReadMarcFile after = readMarcFile(out, MarcReader::Detect);
    if (after.records.size() != before.records.size() || !after.clean)
        broken("the mended file's records are not read as the input's", 0);
    for (std::size_t i = 0; i < before.records.size(); ++i) {
        const MarcRecord &was = before.records[i];
        const MarcRecord &is = after.records[i];
        checkIssnsKept(was, is);
        if (!was.marcxml && !was.mrk)
            checkOtherBytesKept(before.bytes.substr(std::size_t(was.offset), std::size_t(was.size)),
                after.bytes.substr(std::size_t(is.offset), std::size_t(is.size)), was.number);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    validator = loadFuzzedValidator();
    makeFuzzFiles("marc-fix", ".in", ".out");
    silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    writeFuzzInput(input, data, size);
    QFile::remove(mended);
    if (runPipeline(marcFixing(input, mended, size % 16 == 1), *validator) != 2)
        checkMended(input, mended);
    Invocation again;
    again.command = MarcCommand;
    again.hasCommand = true;
    again.quiet = true;
    const Input file2 = { Input::File, mended };
    again.inputs << file2;
    runPipeline(again, *validator);
    return 0;
}
