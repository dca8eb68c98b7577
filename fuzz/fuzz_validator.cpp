// libFuzzer target: every operation of the loaded validator on arbitrary
// text, held to the rules' literal QRegExp transcription, and to a subclass
// that overrides nothing (so composes every operation through the
// interface); then the relations the operations keep with one another.
// Input: UTF-8 bytes, or, after a leading 0xFF byte, raw UTF-16 code units
// (little-endian pairs; lone surrogates and NULs included).
#include "composedvalidator.h"
#include "fuzzedvalidator.h"
#include "referenceissn.h"

#include <dadvalidatorplugin.h>

#include <QtCore/QPluginLoader>
#include <QtCore/QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Set once by LLVMFuzzerInitialize and only read afterwards. Each input is decoded to one text,
// both validators are compared with the reference on it, and then the plug-in's own answers are
// compared with one another. The first broken rule aborts the process through require.
const DADValidatorPlugin *validator = 0;
const DADValidatorPlugin *composed = 0;

void require(bool holds, const QByteArray &what, const QString &text)
{
    if (holds)
        return;
    std::fprintf(
        stderr, "broken: %s\ntext (UTF-8): %s\n", what.constData(), text.toUtf8().constData());
    std::abort();
}

QString decode(const uint8_t *data, size_t size)
{
    // The byte 0xFF never occurs in well-formed UTF-8, so using it as the marker takes no proper
    // UTF-8 text away from the other branch.
    if (size > 0 && data[0] == 0xff) {
        // An odd byte at the end is dropped: six bytes give (6 - 1) / 2 = 2 units, and the marker
        // alone gives an empty text. The low byte comes first, so FF 30 00 decodes to the one
        // character '0'.
        const size_t units = (size - 1) / 2;
        QString text(int(units), Qt::Uninitialized);
        for (size_t i = 0; i < units; ++i)
            text[int(i)] = QChar(ushort(data[1 + 2 * i] | (data[2 + 2 * i] << 8)));
        return text;
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
}

// isDigit accepts decimal digits of any script, not just '0' to '9'.
bool keptByStrip(QChar c)
{
    return c.isDigit() || c == QLatin1Char('X') || c == QLatin1Char('x');
}

// QString's == calls a null and an empty string equal, yet null is how validate and convert say
// they have no answer, so nullness is compared separately.
bool same(const QString &a, const QString &b)
{
    return a == b && a.isNull() == b.isNull();
}

// Every ISSN operation of v gives the reference's answer.
void requireReferenceAnswers(const DADValidatorPlugin *v, const char *which, const QString &text)
{
    const QString ean = QString::fromLatin1("EAN");
    const bool valid = ReferenceIssn::isValid(text);
    const QByteArray name(which);
    require(same(v->strip(text), ReferenceIssn::strip(text)), name + " strip", text);
    require(v->isValid(text) == valid, name + " isValid", text);
    // isType has no reference of its own; it must agree with the reference's isValid.
    require(v->isType(text) == valid, name + " isType", text);
    require(same(v->validate(text), ReferenceIssn::validate(text)), name + " validate", text);
    require(v->mayType(text) == ReferenceIssn::mayType(text), name + " mayType", text);
    require(
        same(v->convert(text, ean), ReferenceIssn::convert(text, ean)), name + " convert", text);
    // Here the text stands for the name of a target type, whereas convert above takes it as the
    // value to be converted.
    require(v->canConvert(text) == ReferenceIssn::canConvert(text), name + " canConvert", text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    validator = loadFuzzedValidator();
    composed = newComposedValidator();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = decode(data, size);
    const QString ean = QString::fromLatin1("EAN");
    requireReferenceAnswers(validator, "plug-in", text);
    requireReferenceAnswers(composed, "composed", text);

    const QString stripped = validator->strip(text);
    require(validator->strip(stripped) == stripped, "strip is idempotent", text);
    for (int i = 0; i < stripped.size(); ++i)
        require(keptByStrip(stripped.at(i)), "strip keeps only digits and X", text);

    const bool valid = validator->isValid(text);
    require(validator->isType(text) == valid, "isType equals isValid", text);

    const QString validated = validator->validate(text);
    // Null means the text stands for no ISSN, which is a proper answer, so the rules below apply
    // only to a result.
    if (!validated.isNull()) {
        require(validator->isValid(validated), "validate gives a valid ISSN", text);
        require(
            validator->validate(validated) == validated, "validate is its own fixed point", text);
    }
    if (valid) {
        require(validator->mayType(text), "isValid implies mayType", text);
        // Compared with the stripped form rather than the text, since separators go: 0028-9604
        // becomes 00289604.
        require(validated == stripped, "validate of a valid text is its stripped form", text);
    }
    // Wider than the check for valid texts above: it also covers texts that validate had to
    // complete or correct.
    if (!validated.isNull())
        require(validator->mayType(text), "a text validate completes may be typed", text);

    const QString converted = validator->convert(text, ean);
    require(converted.isNull()
            || (converted.size() == 12 && converted.startsWith(QLatin1String("977"))),
        "convert gives null or twelve characters starting 977", text);
    require(validator->canConvert(text) == (text == ean), "canConvert only for EAN", text);
    // The arguments are swapped, making the arbitrary text the target type. The comparison is
    // exact, so "ean" must give null.
    require(validator->convert(ean, text).isNull() || text == ean, "convert only to EAN", text);
    return 0;
}
