// SPDX-License-Identifier: GPL-3.0-or-later
#include "names/EndItemRecognition.h"

#include "settings/RenameSettings.h"
#include "names/EntryContext.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Rounds to the nearest whole number, halves to the even neighbour (6.5 gives 6, 19.5 gives
// 20), independent of the floating-point environment's rounding mode.
int RoundHalfToEven(double x) {
    const double floor = std::floor(x);
    const double fraction = x - floor;
    int whole = static_cast<int>(floor);
    if (fraction > 0.5 || (fraction == 0.5 && whole % 2 != 0))
        ++whole;
    return whole;
}

// 1-based position of the first ch at or after the 1-based position from, 0 when none. The
// search covers the last 35 percent of a name at most, too short for a library search to pay
// for setting itself up.
int Find(const QString& text, QChar ch, int from) {
    const QChar* units = text.constData();
    for (qsizetype i = std::max(from - 1, 0); i < text.size(); ++i) {
        if (units[i] == ch)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// Keeps the earlier of two search results, 0 meaning "not found".
void TakeEarlier(int& current, int found) {
    if (found != 0 && (current == 0 || found < current))
        current = found;
}

bool Opens(QChar c) {
    return c == u'(' || c == u'[' || c == u'{';
}

bool Closes(QChar c) {
    return c == u')' || c == u']' || c == u'}';
}

// Whether the 1-based position `at` lies inside a group opened before it.
bool InsideAGroup(const QString& text, int at) {
    int depth = 0;
    for (int i = 0; i < at - 1; ++i) {
        if (Opens(text[i]))
            ++depth;
        else if (Closes(text[i]) && depth > 0)
            --depth;
    }
    return depth > 0;
}

// The 1-based position of the bracket that closes the group opening at `open`, 0 when the
// text ends first.
int MatchingClose(const QString& text, int open) {
    int depth = 0;
    for (qsizetype i = open - 1; i < text.size(); ++i) {
        if (Opens(text[i]))
            ++depth;
        else if (Closes(text[i]) && --depth == 0)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

} // namespace

void FindBracketGroupsInPlace(QString& name, const RenameSettings& settings, EntryContext& entry) {
    entry.EndItemsScanned = true;
    const int length = static_cast<int>(name.size());
    if (length == 0)
        return;

    const bool parentheses = settings.EndParentheses > 0;
    // Once square and curly brackets have been turned into parentheses, only "(" opens.
    const bool otherKinds = settings.ChangeBracket < 1;
    const bool squareOpens = otherKinds && settings.EndBracket > 0;
    const bool curlyOpens = otherKinds && settings.EndBrace > 0;

    EndItems& found = entry.NameEnds.Items();
    const int firstNew = found.Count();
    // With tidy cuts an end group is a whole bracket pair: one that opens inside another
    // group is no end group of its own, and a group holding another ends where it closes.
    const bool wholePairs = settings.TidyCuts > 0;
    int position = RoundHalfToEven(length * 0.65);
    for (;;) {
        int open = parentheses ? Find(name, u'(', position) : 0;
        if (squareOpens)
            TakeEarlier(open, Find(name, u'[', position));
        if (curlyOpens)
            TakeEarlier(open, Find(name, u'{', position));
        if (open == 0)
            break;
        if (wholePairs && InsideAGroup(name, open)) {
            position = open + 1;
            continue;
        }

        // Any closing kind in play ends any opening kind; nesting is not tracked.
        int close = parentheses ? Find(name, u')', open) : 0;
        if (otherKinds) {
            TakeEarlier(close, Find(name, u']', open));
            TakeEarlier(close, Find(name, u'}', open));
        }
        if (wholePairs && close != 0)
            close = MatchingClose(name, open);
        if (close == 0)
            break;
        // A group glued to the word after it is part of that word: «(X)HTML».
        if (wholePairs && close < length && name[close].isLetterOrNumber()) {
            position = open + 1;
            continue;
        }

        const int start = (open > 1 && name[open - 2] == u' ') ? open - 1 : open;
        const int itemLength = close - start + 1;
        position = start + itemLength;
        found.Add(QStringView(name).mid(start - 1, itemLength), start, itemLength);
    }

    CutOutItemsInPlace(name, found, firstNew);
}

QString FindBracketGroups(QString name, const RenameSettings& settings, EntryContext& entry) {
    FindBracketGroupsInPlace(name, settings, entry);
    return name;
}
