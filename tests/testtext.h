// Short ways to write the texts the test tables are made of.
#ifndef ISSN_TESTTEXT_H
#define ISSN_TESTTEXT_H

#include <QtCore/QString>

inline QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Zeros of scripts whose decimal digits people paste into ISSN fields.
const ushort arabicIndicZero = 0x0660;
const ushort devanagariZero = 0x0966;
const ushort fullwidthZero = 0xff10;

// asciiDigits with every digit written in the script whose zero is given.
inline QString inScript(const char *asciiDigits, ushort zero)
{
    QString text = QString::fromLatin1(asciiDigits);
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isDigit())
            text[i] = QChar(ushort(zero + text.at(i).digitValue()));
    }
    return text;
}

#endif // ISSN_TESTTEXT_H
