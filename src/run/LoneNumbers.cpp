#include "run/LoneNumbers.h"
#include "app/RenameSettings.h"
#include "names/EntryContext.h"

#include <QStringView>

#include <utility>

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

} // namespace

QString FindLoneNumbers(QString body, const RenameSettings& settings, EntryContext& entry) {
    entry.EndItemsScanned = true;

    // Positions are 1-based, as the items' Start is.
    const int length = static_cast<int>(body.size());
    EndItems& found = entry.NameEnds.NItems();
    const int firstNew = found.Count();
    int p = 1;
    bool firstWord = true;
    bool wordOnly = false;

    for (;;) {
        int s = 1;
        if (!firstWord) {
            s = static_cast<int>(body.indexOf(u' ', p - 1)) + 1;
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

        // A one-unit terminator is searched for as a character, which is much cheaper.
        const qsizetype at =
            termLength == 1 ? body.indexOf(terminator.front(), s) : body.indexOf(terminator, s);
        int e = static_cast<int>(at) + 1;
        // Not found: where the terminator would stand if the body were followed by a space.
        if (e == 0)
            e = length - termLength + 2;
        const int end = e + termLength - 1;

        // Most words are no number, so the item is only made for one that is.
        const QStringView word = QStringView(body).mid(s - 1, end - s);
        const bool wholeBody = word == QStringView(body);

        if (!wholeBody && IsNumberText(word, settings)) {
            EndItem item;
            item.Start = s;
            item.Length = end - s;
            item.Text = word.toString();
            found.Add(std::move(item));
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

    return CutOutItems(std::move(body), found, firstNew);
}
