// Classifies UTF-16 code units eight at a time (one SSE2 register where the
// processor has it, a plain loop where not), for the passes over a text that
// every ISSN operation makes. The answers are exactly those of
// isIssnCharacter() and isSeparator() for each unit.
#ifndef ISSN_CHARBLOCKS_H
#define ISSN_CHARBLOCKS_H

#include "issnrules.h"

#include <QtCore/QChar>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace IssnRules {

enum { BlockSize = 8 };

// Bit i stands for unit i of the block; bits past the block's end are clear.
struct BlockClasses
{
    unsigned asciiDigits; // '0' to '9'
    unsigned issn; // what strip keeps: decimal digits of any script, X, x
    unsigned separators; // what isValid tolerates: '-' and any white space
};

inline unsigned blockBits(int count)
{
    return (1u << count) - 1;
}

// Popcount of an eight-bit mask, with no library call on processors built
// for without a popcount instruction.
inline int bitCount(unsigned bits)
{
    bits = bits - ((bits >> 1) & 0x55u);
    bits = (bits & 0x33u) + ((bits >> 2) & 0x33u);
    return int((bits + (bits >> 4)) & 0x0fu);
}

// count (0 to 8) units at p, one at a time.
inline BlockClasses classifyEach(const QChar *p, int count)
{
    BlockClasses classes = { 0, 0, 0 };
    for (int i = 0; i < count; ++i) {
        const ushort u = p[i].unicode();
        if (u >= '0' && u <= '9')
            classes.asciiDigits |= 1u << i;
        if (isIssnCharacter(p[i]))
            classes.issn |= 1u << i;
        else if (isSeparator(p[i]))
            classes.separators |= 1u << i;
    }
    return classes;
}

// Exactly eight units at p.
inline BlockClasses classifyEight(const QChar *p)
{
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xff80))), zero);
    // On ASCII lanes the differences below stay well within a short's range.
    const __m128i fromZero = _mm_sub_epi16(v, _mm_set1_epi16('0'));
    const __m128i digits = _mm_and_si128(_mm_cmpgt_epi16(fromZero, _mm_set1_epi16(-1)),
        _mm_cmpgt_epi16(_mm_set1_epi16(10), fromZero));
    const __m128i letters = _mm_or_si128(
        _mm_cmpeq_epi16(v, _mm_set1_epi16('X')), _mm_cmpeq_epi16(v, _mm_set1_epi16('x')));
    const __m128i fromTab = _mm_sub_epi16(v, _mm_set1_epi16(0x09));
    const __m128i controls = _mm_and_si128(
        _mm_cmpgt_epi16(fromTab, _mm_set1_epi16(-1)), _mm_cmpgt_epi16(_mm_set1_epi16(5), fromTab));
    const __m128i blanks = _mm_or_si128(
        _mm_cmpeq_epi16(v, _mm_set1_epi16(' ')), _mm_cmpeq_epi16(v, _mm_set1_epi16('-')));
    const __m128i asciiDigits = _mm_and_si128(ascii, digits);
    const __m128i issn = _mm_and_si128(ascii, _mm_or_si128(digits, letters));
    const __m128i separators = _mm_and_si128(ascii, _mm_or_si128(controls, blanks));
    // Packing to bytes leaves one mask bit per 16-bit lane.
    BlockClasses classes;
    classes.asciiDigits = unsigned(_mm_movemask_epi8(_mm_packs_epi16(asciiDigits, zero)));
    classes.issn = unsigned(_mm_movemask_epi8(_mm_packs_epi16(issn, zero)));
    classes.separators = unsigned(_mm_movemask_epi8(_mm_packs_epi16(separators, zero)));
    unsigned beyondAscii = ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(ascii, zero))) & 0xffu;
    // Beyond ASCII, Qt's Unicode tables decide, one unit at a time.
    while (beyondAscii) {
        const int i = __builtin_ctz(beyondAscii);
        beyondAscii &= beyondAscii - 1;
        if (p[i].isDigit())
            classes.issn |= 1u << i;
        else if (p[i].isSpace())
            classes.separators |= 1u << i;
    }
    return classes;
#else
    return classifyEach(p, BlockSize);
#endif
}

inline int blockLengthAt(int size, int at)
{
    return size - at < BlockSize ? size - at : int(BlockSize);
}

// The block of text that starts at at: eight units, or what is left at the
// end. A short last block of a longer text is read as the text's last eight
// units, shifted, rather than one unit at a time.
inline BlockClasses classifyBlockAt(const QChar *text, int size, int at)
{
    const int count = size - at;
    if (count >= BlockSize)
        return classifyEight(text + at);
    if (size < BlockSize) {
#if defined(__SSE2__)
        // A text shorter than a block is copied into one padded with 'a'
        // (ASCII, neither kept nor a separator): cheaper than unit by unit.
        QChar padded[BlockSize];
        for (int i = 0; i < BlockSize; ++i)
            padded[i] = i < count ? text[at + i] : QChar(ushort('a'));
        return classifyEight(padded);
#else
        return classifyEach(text + at, count);
#endif
    }
    BlockClasses classes = classifyEight(text + size - BlockSize);
    const int shift = BlockSize - count;
    classes.asciiDigits >>= shift;
    classes.issn >>= shift;
    classes.separators >>= shift;
    return classes;
}

// Copies the units of the block at p whose bits are set in which to out;
// returns how many. Unconditional stores, advancing only past selected
// units: one unit past the last one copied may be written, so out needs room
// for it (the caller's string has its terminator slot there, and writes the
// terminator back when it is done).
inline int copySelected(const QChar *p, int count, unsigned which, QChar *out)
{
    if (which == 0)
        return 0;
    if (which == blockBits(count)) {
        std::memcpy(static_cast<void *>(out), p, sizeof(QChar) * unsigned(count));
        return count;
    }
    int copied = 0;
    for (int i = 0; i < count; ++i) {
        out[copied] = p[i];
        copied += int((which >> i) & 1u);
    }
    return copied;
}

} // namespace IssnRules

#endif // ISSN_CHARBLOCKS_H
