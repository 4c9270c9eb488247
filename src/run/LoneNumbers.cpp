// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/LoneNumbers.h"
#include "settings/RenameSettings.h"
#include "names/EntryContext.h"

#include <QStringView>

#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The text that ends a word beginning with `next`, the character after the word's space.
QStringView Terminator(QChar next, const RenameSettings& settings) {
    if (next == u'(')
        return u") ";
    if (settings.ChangeBracket == 0) {
        if (next == u'[')
            return u"] ";
        if (next == u'{')
            return u"} ";
    }
    return u" ";
}

// 0-based index of the first `terminator` at or after `from`, -1 when there is none. Words are
// a few units long, so a plain loop finds the end of one sooner than a library search, which
// is set up for long texts, would be ready to start.
qsizetype FindTerminator(QStringView text, qsizetype from, QStringView terminator) {
    const QChar first = terminator.front();
    const qsizetype last = text.size() - terminator.size();
    for (qsizetype i = from; i <= last; ++i) {
        if (text[i] == first && (terminator.size() == 1 || text[i + 1] == terminator[1]))
            return i;
    }
    return -1;
}

// Between two words that matter the scan only steps from space to space, and most words of a
// name do not matter: a number holds a digit, and a word without one, unless it opens a group
// that is looked at again word by word, is passed over whatever else it holds. This answers
// the 0-based index of the space that starts the next word holding a digit or opening a group,
// given the space at `from` that starts a word; -1 when no such word follows. Most units are
// neither digit nor opening bracket, so the loop rarely leaves early and its branch predicts.
//
// Eight units at a time, blocks that hold neither a digit nor an opening bracket are passed
// over first; the unit-by-unit loop starts at the first block that holds one, with the last
// space before it found by looking back: most names hold few digits and brackets, and the
// blocks pass over the rest at once (the same blocks tested by a plain loop were slower than
// the unit-by-unit loop alone).
qsizetype NextWordThatMatters(QStringView text, qsizetype from, bool squareAndCurlyOpen) {
    const qsizetype n = text.size();
    qsizetype start = from;
#ifdef __SSE2__
    const char16_t* units = text.utf16();
    const __m128i zero = _mm_set1_epi16(u'0');
    const __m128i digitsAfterZero = _mm_set1_epi16(9);
    const __m128i nothing = _mm_setzero_si128();
    const __m128i parenthesis = _mm_set1_epi16(u'(');
    // With square and curly brackets out of play, "(" stands in for them.
    const __m128i square = _mm_set1_epi16(squareAndCurlyOpen ? u'[' : u'(');
    const __m128i curly = _mm_set1_epi16(squareAndCurlyOpen ? u'{' : u'(');
    while (start >= 0 && start + 8 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + start));
        __m128i stops =
            _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, zero), digitsAfterZero), nothing);
        stops = _mm_or_si128(stops, _mm_cmpeq_epi16(v, parenthesis));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi16(v, square));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi16(v, curly));
        if (_mm_movemask_epi8(stops) != 0)
            break;
        start += 8;
    }
#endif
    // The space the loop below would have kept on reaching `start`: the last one after `from`
    // and before `start`, or `from` itself.
    qsizetype lastSpace = start - 1;
    while (lastSpace > from && text[lastSpace] != u' ')
        --lastSpace;
    if (lastSpace < from)
        lastSpace = from;
    for (qsizetype i = start; i < n; ++i) {
        const char16_t u = text[i].unicode();
        const bool digit = static_cast<char16_t>(u - u'0') < 10;
        const bool opens = u == u'(' || (squareAndCurlyOpen && (u == u'[' || u == u'{'));
        if (digit || (opens && lastSpace == i - 1))
            return lastSpace;
        lastSpace = u == u' ' ? i : lastSpace;
    }
    return -1;
}

// The depth of bracket nesting in front of `at`: how many groups opened before it are still
// open there. Any closing bracket closes the innermost group, whatever its kind.
int DepthBefore(QStringView text, qsizetype at) {
    int depth = 0;
    for (qsizetype i = 0; i < at; ++i) {
        const QChar c = text[i];
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if ((c == u')' || c == u']' || c == u'}') && depth > 0)
            --depth;
    }
    return depth;
}

// Whether every bracket of the word is matched within it.
bool IsBalanced(QStringView word) {
    int depth = 0;
    for (QChar c : word) {
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}') {
            if (depth == 0)
                return false;
            --depth;
        }
    }
    return depth == 0;
}

} // namespace

void FindLoneNumbersInPlace(QString& body, const RenameSettings& settings, EntryContext& entry) {
    entry.EndItemsScanned = true;

    // Positions are 1-based, as the items' Start is.
    const int length = static_cast<int>(body.size());
    EndItems& found = entry.NameEnds.NItems();
    const int firstNew = found.Count();
    const bool squareAndCurlyOpen = settings.ChangeBracket == 0;
    int p = 1;
    bool firstWord = true;
    bool wordOnly = false;
    // A number inside a group that is not one as a whole stays in it: a number taken out of
    // its group would leave half a bracket in the body and take the other half with it.
    const bool wholeGroupsOnly = settings.TidyCuts > 0;

    for (;;) {
        int s = 1;
        if (!firstWord) {
            // Past the first word, and but for a group looked at again, p is at the space that
            // ends the word before (or past the end), which is where the next word starts.
            if (!wordOnly) {
                const qsizetype next = NextWordThatMatters(body, p - 1, squareAndCurlyOpen);
                if (next < 0)
                    break;
                p = static_cast<int>(next) + 1;
            }
            s = static_cast<int>(FindTerminator(body, p - 1, u" ")) + 1;
            if (s == 0)
                break;
        }

        // The first word, and the first word of a group looked at again, end at a space
        // whatever follows their start.
        QChar next = s < length ? body.at(s) : QChar();
        if (firstWord || wordOnly)
            next = u' ';
        firstWord = false;
        wordOnly = false;
        const QStringView terminator = Terminator(next, settings);
        const int termLength = static_cast<int>(terminator.size());

        int e = static_cast<int>(FindTerminator(body, s, terminator)) + 1;
        // Not found: where the terminator would stand if the body were followed by a space.
        if (e == 0)
            e = length - termLength + 2;
        const int end = e + termLength - 1;

        // Most words are no number, so the item is only made for one that is.
        const QStringView word = QStringView(body).mid(s - 1, end - s);
        // The word is part of the body, so it is the whole body exactly when it is as long.
        const bool wholeBody = word.size() == body.size();

        const bool takeable =
            !wholeGroupsOnly || (IsBalanced(word) && DepthBefore(body, s - 1) == 0);
        if (!wholeBody && takeable && IsNumberText(word, settings)) {
            found.Add(word, s, end - s);
            p = end;
        } else if (!wholeBody && termLength == 2) {
            // A group that is not a number as a whole may still hold one: scan it word by
            // word, starting again at its space.
            p = s;
            wordOnly = true;
        } else {
            p = end;
        }
    }

    CutOutItemsInPlace(body, found, firstNew);
}

QString FindLoneNumbers(QString body, const RenameSettings& settings, EntryContext& entry) {
    FindLoneNumbersInPlace(body, settings, entry);
    return body;
}
