// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy/NaturalOrder.h"

namespace {

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Compares the runs of digits starting at i in a and j in b by value, and moves past them.
// A longer run of leading zeros counts only once the values are equal.
int CompareNumbers(QStringView a, qsizetype& i, QStringView b, qsizetype& j, int& zeros) {
    qsizetype ai = i, bj = j;
    while (ai < a.size() && a[ai] == u'0')
        ++ai;
    while (bj < b.size() && b[bj] == u'0')
        ++bj;
    const qsizetype aZeros = ai - i, bZeros = bj - j;
    qsizetype ae = ai, be = bj;
    while (ae < a.size() && IsDigit(a[ae]))
        ++ae;
    while (be < b.size() && IsDigit(b[be]))
        ++be;
    int result = 0;
    if (ae - ai != be - bj)
        result = ae - ai < be - bj ? -1 : 1;
    else
        result = a.sliced(ai, ae - ai).compare(b.sliced(bj, be - bj));
    if (result == 0 && zeros == 0 && aZeros != bZeros)
        zeros = aZeros < bZeros ? -1 : 1;
    i = ae;
    j = be;
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

} // namespace

int NaturalCompare(QStringView a, QStringView b) {
    qsizetype i = 0, j = 0;
    int zeros = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            if (const int c = CompareNumbers(a, i, b, j, zeros); c != 0)
                return c;
            continue;
        }
        const char16_t x = a[i].toCaseFolded().unicode();
        const char16_t y = b[j].toCaseFolded().unicode();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    if (zeros != 0)
        return zeros;
    const int exact = a.compare(b);
    return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
}

bool NaturalLess(QStringView a, QStringView b) {
    return NaturalCompare(a, b) < 0;
}
