#include "title/titlekey.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Articles that begin titles in the languages of most title lists, each
// dropped as a title's first word when more words follow ("The Lancet" is
// "Lancet"; "A" alone is a title).
const char *const initialArticles[] = { "the", "a", "an", "le", "la", "les", "l", "der", "die",
    "das", "el", "los", "las", "il", "lo", "gli", "het" };

// Words that name a company's legal form, not the publisher.
const char *const companyWords[]
    = { "inc", "incorporated", "ltd", "limited", "llc", "plc", "gmbh", "co", "company", "corp",
          "corporation", "sa", "srl", "bv", "ag", "kg", "nv", "ab", "as", "oy", "spa", "pty" };

template <std::size_t N> bool isOneOf(const std::string &word, const char *const (&list)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (word == list[i])
            return true;
    return false;
}

bool isMark(UChar32 c)
{
    const int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK
        || type == U_COMBINING_SPACING_MARK;
}

// Whether the text holds a letter of a script other than Latin.
bool hasOtherScript(const icu::UnicodeString &text)
{
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (!u_isalpha(c))
            continue;
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(c, &status);
        if (U_SUCCESS(status) && script != USCRIPT_LATIN && script != USCRIPT_COMMON
            && script != USCRIPT_INHERITED)
            return true;
    }
    return false;
}

// One of ICU's transliterators, made once for each thread (making one
// reads its rules).
struct Transliterators
{
    std::unique_ptr<icu::Transliterator> anyLatin;
    std::unique_ptr<icu::Transliterator> latinAscii;
    Transliterators()
        : anyLatin(make("Any-Latin"))
        , latinAscii(make("Latin-ASCII"))
    {
    }
    static icu::Transliterator *make(const char *id)
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Transliterator *made = icu::Transliterator::createInstance(
            icu::UnicodeString(id, -1, US_INV), UTRANS_FORWARD, status);
        if (U_FAILURE(status)) {
            delete made;
            return 0;
        }
        return made;
    }
};

const Transliterators &transliterators()
{
    static thread_local Transliterators made;
    return made;
}

icu::Transliterator *toLatin()
{
    return transliterators().anyLatin.get();
}

// Latin letters that are no base letter and mark (œ, ø, ł, æ, đ) written
// as ICU's Latin-ASCII writes them, where there are any.
void toAscii(icu::UnicodeString *text)
{
    for (int32_t i = 0; i < text->length(); ++i) {
        if (text->charAt(i) > 0x7f) {
            icu::Transliterator *ascii = transliterators().latinAscii.get();
            if (ascii)
                ascii->transliterate(*text);
            return;
        }
    }
}

// wordsOf() of a text of ASCII alone, its length characters read by at(i).
template <class At> std::vector<std::string> asciiWords(int32_t length, At at)
{
    std::vector<std::string> words;
    std::string word;
    for (int32_t i = 0; i <= length; ++i) {
        const char c = i < length ? at(i) : ' ';
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            word += c;
            continue;
        }
        if (c >= 'A' && c <= 'Z') {
            word += char(c - 'A' + 'a');
            continue;
        }
        if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
        if (c == '&')
            words.push_back("and");
    }
    return words;
}

std::vector<std::string> asciiWords(const std::string &text, std::size_t from, std::size_t to)
{
    const char *begin = text.data() + from;
    return asciiWords(int32_t(to - from), [begin](int32_t i) { return begin[i]; });
}

bool isAscii(const std::string &text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((unsigned char)text[i] >= 0x80)
            return false;
    return true;
}

// The words of a text, folded, decomposed and without marks; '&' a word
// "and"; every other character that is not a letter or digit a break.
std::vector<std::string> wordsOf(const icu::UnicodeString &text)
{
    // ASCII, most titles of any list, folded where it stands: ICU's case
    // folding makes its letters lower case, and decomposition and the marks
    // leave it as it is.
    bool ascii = true;
    for (int32_t i = 0; i < text.length() && ascii; ++i)
        ascii = text.charAt(i) < 0x80;
    if (ascii)
        return asciiWords(text.length(), [&text](int32_t i) { return char(text.charAt(i)); });
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfkd = icu::Normalizer2::getNFKDInstance(status);
    icu::UnicodeString folded(text);
    folded.foldCase();
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfkd->normalize(folded, status) : folded;
    if (U_FAILURE(status))
        decomposed = folded;
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        const UChar32 c = decomposed.char32At(i);
        if (!isMark(c))
            bare.append(c);
    }
    toAscii(&bare);
    std::vector<std::string> words;
    icu::UnicodeString word;
    const auto endWord = [&words, &word]() {
        if (word.isEmpty())
            return;
        std::string utf8;
        word.toUTF8String(utf8);
        words.push_back(utf8);
        word.remove();
    };
    for (int32_t i = 0; i < bare.length(); i = bare.moveIndex32(i, 1)) {
        const UChar32 c = bare.char32At(i);
        if (u_isalnum(c)) {
            word.append(c);
            continue;
        }
        endWord();
        if (c == '&')
            words.push_back("and");
    }
    endWord();
    return words;
}

std::string joined(const std::vector<std::string> &words, std::size_t from = 0)
{
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i) {
        if (i > from)
            text += ' ';
        text += words[i];
    }
    return text;
}

// The words of a title, its initial article dropped.
std::vector<std::string> withoutArticle(std::vector<std::string> words, bool dropArticle)
{
    if (dropArticle && words.size() > 1 && isOneOf(words[0], initialArticles))
        words.erase(words.begin());
    return words;
}

std::vector<std::string> titleWords(const icu::UnicodeString &title, bool dropArticle)
{
    return withoutArticle(wordsOf(title), dropArticle);
}

// Where the main title ends: the first ':', ' - ', ' = ', ' / ', a dash
// between spaces, or a qualifier in parentheses ("Economist (London)",
// "(English Edition)"); the length where there is none.
template <class At, class IsSpace> int32_t mainTitleEnd(int32_t length, At at, IsSpace isSpace)
{
    for (int32_t i = 0; i < length; ++i) {
        const UChar c = at(i);
        if (c == ':')
            return i;
        const bool spacedBefore = i > 0 && isSpace(i - 1);
        const bool spacedAfter = i + 1 < length && isSpace(i + 1);
        if (c == '(' && spacedBefore)
            return i;
        if (spacedBefore && spacedAfter
            && (c == '=' || c == '/' || c == '-' || c == 0x2013 || c == 0x2014))
            return i;
    }
    return length;
}

int32_t mainTitleEnd(const icu::UnicodeString &title)
{
    return mainTitleEnd(
        title.length(), [&title](int32_t i) { return title.charAt(i); },
        [&title](int32_t i) { return u_isWhitespace(title.char32At(i)) != 0; });
}

// Which ASCII characters ICU takes for white space, asked once.
struct AsciiSpaces
{
    bool space[0x80];
    AsciiSpaces()
    {
        for (int c = 0; c < 0x80; ++c)
            space[c] = u_isWhitespace(c) != 0;
    }
};

int32_t asciiMainTitleEnd(const std::string &title, std::size_t from)
{
    static const AsciiSpaces spaces;
    const char *begin = title.data() + from;
    return mainTitleEnd(
        int32_t(title.size() - from), [begin](int32_t i) { return UChar(begin[i]); },
        [begin](int32_t i) { return spaces.space[int(begin[i])]; });
}

// titleKey() of a title of ASCII alone, most titles of any list, made
// without ICU's strings: its characters are its bytes, and it is Latin.
TitleKey asciiTitleKey(const std::string &title, int skip)
{
    std::size_t from = 0;
    if (skip > 0 && std::size_t(skip) < title.size())
        from = std::size_t(skip);
    const bool findArticle = skip <= 0;
    TitleKey key;
    key.words = withoutArticle(asciiWords(title, from, title.size()), findArticle);
    key.full = joined(key.words);
    const int32_t mainEnd = asciiMainTitleEnd(title, from);
    key.main = std::size_t(mainEnd) < title.size() - from && mainEnd > 0
        ? joined(withoutArticle(asciiWords(title, from, from + mainEnd), findArticle))
        : key.full;
    if (key.main.empty())
        key.main = key.full;
    key.latin = key.full;
    return key;
}

} // namespace

TitleKey titleKey(const std::string &title, int skip)
{
    if (isAscii(title))
        return asciiTitleKey(title, skip);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(title);
    if (skip > 0 && skip < text.countChar32())
        text.remove(0, text.moveIndex32(0, skip));
    const bool findArticle = skip <= 0;
    TitleKey key;
    key.words = titleWords(text, findArticle);
    key.full = joined(key.words);
    const int32_t mainEnd = mainTitleEnd(text);
    key.main = mainEnd < text.length() && mainEnd > 0
        ? joined(titleWords(icu::UnicodeString(text, 0, mainEnd), findArticle))
        : key.full;
    if (key.main.empty())
        key.main = key.full;
    key.latin = key.full;
    icu::Transliterator *latin = hasOtherScript(text) ? toLatin() : 0;
    if (latin) {
        icu::UnicodeString transliterated(text);
        latin->transliterate(transliterated);
        key.latin = joined(titleWords(transliterated, findArticle));
    }
    return key;
}

std::string publisherKey(const std::string &publisher)
{
    const std::vector<std::string> words = isAscii(publisher)
        ? asciiWords(publisher, 0, publisher.size())
        : wordsOf(icu::UnicodeString::fromUTF8(publisher));
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i].size() > 1 && !isOneOf(words[i], companyWords))
            kept.push_back(words[i]);
    return joined(kept);
}

int keySimilarity(const std::string &a, const std::string &b)
{
    if (a == b)
        return 100;
    const std::size_t longest = std::max(a.size(), b.size());
    if (a.empty() || b.empty() || longest > 1000)
        return 0;
    // Levenshtein's distance over the bytes, one row at a time.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min(
                std::min(row[j] + 1, row[j - 1] + 1), diagonal + (a[i - 1] == b[j - 1] ? 0 : 1));
            diagonal = above;
        }
    }
    return int(100 - (100 * row[b.size()] + longest - 1) / longest);
}
