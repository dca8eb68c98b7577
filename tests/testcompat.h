// The one QtTest difference between Qt 4 and later that the tests meet.
#ifndef ISSN_TESTCOMPAT_H
#define ISSN_TESTCOMPAT_H

#include <QtTest/QtTest>

#if QT_VERSION >= 0x050000
#define ISSN_SKIP(message) QSKIP(message)
#else
#define ISSN_SKIP(message) QSKIP(message, SkipSingle)
#endif

#endif // ISSN_TESTCOMPAT_H
