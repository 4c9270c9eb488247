// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/LengthFitting.h"
#include "settings/RenameSettings.h"
#include "names/CaseConversion.h"
#include "names/EndItemFiltering.h"
#include "names/EndItemsContainer.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The names of a folder, and mostly of a whole tree, share a few extensions: the last one made
// on this thread is kept and handed out again, shared, while the next is the same, so that an
// extension seldom costs a block of its own. A step that changes it copies it first, as it
// would any shared text.
QString SharedExtension(QStringView extension) {
    thread_local QString last;
    if (QStringView(last) != extension)
        last = extension.toString();
    return last;
}

} // namespace

void SplitExtensionInPlace(QString& name, EndItemsContainer& nameEnds) {
    // An extension is a few units long, so the dot is found sooner from the end by hand than a
    // library search would be ready to start.
    const QChar* units = name.constData();
    qsizetype dot = name.size() - 1;
    while (dot >= 0 && units[dot] != u'.')
        --dot;
    if (dot < 0) {
        nameEnds.Extension.clear();
        return;
    }
    nameEnds.Extension = SharedExtension(QStringView(name).mid(dot));
    name.truncate(dot);
}

QString SplitExtension(QString name, EndItemsContainer& nameEnds) {
    SplitExtensionInPlace(name, nameEnds);
    return name;
}

QString TruncateBody(QString body, int maxLength, const EndItemsContainer& nameEnds) {
    const qsizetype budget = std::max(0, maxLength - nameEnds.TotalLength());
    if (body.size() <= budget)
        return body;
    qsizetype keep = budget;
    if (keep > 0 && body.at(keep - 1).isHighSurrogate() && body.at(keep).isLowSurrogate())
        --keep;
    body.truncate(keep);
    return body;
}

namespace {

// The text being put back together: `size` units in use at the front of a buffer that has room
// for every item. Qt's own insert may reallocate when it makes room at the front, and a lone
// number at the start of a name goes there.
struct Reassembly {
    QChar* units;
    qsizetype size;
    // Where the body ends in the text, for a tail that goes right after it; -1 when none.
    qsizetype bodyEnd = -1;
    // Where the text of the body and of the items put back at their places ends, and the
    // items whose place was cut off begin; -1 when an item's place is only kept within the
    // text so far. A cut that ends short of its budget leaves room past the body where a
    // later item's place would fall inside an item already put at the end.
    qsizetype inPlaceEnd = -1;

    void Insert(const EndItems& items) {
        for (const EndItem& item : items) {
            // Start is at least 1 for every item the program makes; anything below goes in
            // front rather than being lost.
            const qsizetype place = std::max<qsizetype>(item.Start - 1, 0);
            const bool cutOff = inPlaceEnd >= 0 && place > inPlaceEnd;
            const qsizetype at = cutOff ? size : std::min(place, size);
            InsertText(item.Text, at);
            if (inPlaceEnd >= 0 && !cutOff)
                inPlaceEnd += item.Text.size();
            // An item put where the body ends goes after it, behind the tail.
            if (at < bodyEnd)
                bodyEnd += item.Text.size();
        }
    }

    void InsertText(const QString& text, qsizetype at) {
        std::copy_backward(units + at, units + size, units + size + text.size());
        std::copy(text.cbegin(), text.cend(), units + at);
        size += text.size();
    }
};

qsizetype ItemsLength(const EndItemsContainer& nameEnds) {
    qsizetype total = 0;
    for (const EndItems* items : {&nameEnds.NItems(), &nameEnds.Items()}) {
        for (const EndItem& item : *items)
            total += item.Text.size();
    }
    return total;
}

// Letters, digits and what holds a word together: a cut between two of these is inside a
// word. Surrogates and combining marks count, so a word cut never splits a character.
bool IsWordUnit(QChar c) {
    return c.isLetterOrNumber() || c.isSurrogate() || c.isMark() || c == u'\'' || c == u'\u2019';
}

// The case an extension part is written in: 0 digits alone, 1 small letters, 2 capitals, 3
// both (a word, as «Quote» of «strconv.Quote.epub», never an extension).
int CaseOfPart(QStringView part) {
    int written = 0;
    for (QChar c : part)
        written |= c.isLower() ? 1 : c.isUpper() ? 2 : 0;
    return written;
}

bool IsExtensionPart(QStringView part) {
    return !part.isEmpty() && part.size() <= 5 && CaseOfPart(part) != 3 &&
           std::all_of(part.begin(), part.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool Dangles(QChar c) {
    switch (c.unicode()) {
    case u' ':
    case u'-':
    case u'\u2013':
    case u'\u2014':
    case u'&':
    case u',':
    case u'+':
    case u'/':
    case u';':
    case u':':
    case u'.':
    case u'_':
        return true;
    default:
        return false;
    }
}

bool IsOpening(QChar c) {
    return c == u'(' || c == u'[' || c == u'{';
}

bool IsClosing(QChar c) {
    return c == u')' || c == u']' || c == u'}';
}

bool IsSubstance(QChar c) {
    return !Dangles(c) && !IsOpening(c) && !IsClosing(c);
}

// Whether anything but what dangles and brackets is left.
bool HasSubstance(QStringView text) {
    return std::any_of(text.begin(), text.end(), IsSubstance);
}

// The first opening bracket whose group is still open at the end of the text, -1 when every
// group is closed. Any closing bracket closes the innermost open group, whatever its kind.
qsizetype FirstOpenGroup(QStringView text) {
    std::vector<qsizetype> open;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsOpening(text[i]))
            open.push_back(i);
        else if (IsClosing(text[i]) && !open.empty())
            open.pop_back();
    }
    return open.empty() ? -1 : open.front();
}

// The closing brackets of the groups still open at the end of the text, innermost first.
QString ClosersOf(QStringView text) {
    QString open;
    for (QChar c : text) {
        if (IsOpening(c))
            open.append(c);
        else if (IsClosing(c) && !open.isEmpty())
            open.chop(1);
    }
    QString closers;
    for (qsizetype i = open.size() - 1; i >= 0; --i)
        closers.append(open[i] == u'(' ? u')' : open[i] == u'[' ? u']' : u'}');
    return closers;
}

// A cut whose open group starts it (nothing of substance before the bracket) keeps the group
// and closes it, within the budget: the last units make room for the closing brackets when
// there is none. Only the end changes, so the end items' places in the body still hold.
QString CloseOpenGroups(QString cut, qsizetype budget) {
    for (QString closers = ClosersOf(cut); !closers.isEmpty(); closers = ClosersOf(cut)) {
        if (cut.size() + closers.size() <= budget)
            return cut + closers;
        cut.truncate(GraphemeStartAtOrBefore(cut, cut.size() - 1));
        while (!cut.isEmpty() && Dangles(cut.back()))
            cut.chop(1);
    }
    return cut;
}

} // namespace

void ReinsertEndItemsInPlace(QString& body, const EndItemsContainer& nameEnds) {
    const qsizetype total = body.size() + ItemsLength(nameEnds);
    if (total == body.size())
        return;
    // The items go back in the body's own buffer when nothing else shares it (its room is
    // the name's it was cut from, which mostly holds the items and the extension too); a shared
    // body is copied into a new one first, as large.
    const qsizetype size = body.size();
    body.reserve(total + nameEnds.Extension.size());
    body.resize(total);
    Reassembly text{body.data(), size};
    // The lone numbers count their Start in the text the groups were cut from, so they go
    // back first.
    text.Insert(nameEnds.NItems());
    text.Insert(nameEnds.Items());
}

QString ReinsertEndItems(QString body, const EndItemsContainer& nameEnds) {
    ReinsertEndItemsInPlace(body, nameEnds);
    return body;
}

QString ReinsertEndItemsAfterTail(QString body, const QString& tail,
                                  const EndItemsContainer& nameEnds) {
    const qsizetype total = body.size() + tail.size() + ItemsLength(nameEnds);
    QString s;
    s.reserve(total + nameEnds.Extension.size());
    s.resize(total);
    Reassembly text{s.data(), body.size(), body.size(), body.size()};
    std::copy(body.cbegin(), body.cend(), text.units);
    text.Insert(nameEnds.NItems());
    text.Insert(nameEnds.Items());
    text.InsertText(tail, text.bodyEnd);
    return s;
}

void AppendExtensionInPlace(QString& body, const EndItemsContainer& nameEnds) {
    // Put on by a resize and a copy: QString::append does more for the few units of an
    // extension, and every name that keeps one has it put on.
    const QString& extension = nameEnds.Extension;
    if (extension.isEmpty())
        return;
    const qsizetype n = body.size();
    body.resize(n + extension.size());
    std::copy(extension.cbegin(), extension.cend(), body.data() + n);
}

QString AppendExtension(QString body, const EndItemsContainer& nameEnds) {
    AppendExtensionInPlace(body, nameEnds);
    return body;
}

bool HoldsEndItems(const EndItemsContainer& nameEnds) {
    return nameEnds.Items().Count() > 0 || nameEnds.NItems().Count() > 0;
}

qsizetype RealExtensionStart(QStringView name) {
    const qsizetype last = name.lastIndexOf(u'.');
    if (last <= 0 || !IsExtensionPart(name.mid(last + 1)))
        return -1;
    const qsizetype before = name.lastIndexOf(u'.', last - 1);
    // The two parts of one extension are written alike: «3.X.epub» and «R.O.C.jpg» end in
    // a version and an abbreviation, not in «.X.epub» and «.C.jpg».
    const QStringView first = name.mid(before + 1, last - before - 1);
    const int firstCase = CaseOfPart(first);
    const int lastCase = CaseOfPart(name.mid(last + 1));
    if (before > 0 && IsExtensionPart(first) &&
        (firstCase == 0 || lastCase == 0 || firstCase == lastCase))
        return before;
    return last;
}

void SplitRealExtensionInPlace(QString& name, EndItemsContainer& nameEnds, bool isFolder) {
    const qsizetype start = isFolder ? -1 : RealExtensionStart(name);
    if (start < 0) {
        nameEnds.Extension.clear();
        return;
    }
    nameEnds.Extension = QStringView(name).mid(start).toString();
    name.truncate(start);
}

QString SplitRealExtension(QString name, EndItemsContainer& nameEnds, bool isFolder) {
    SplitRealExtensionInPlace(name, nameEnds, isFolder);
    return name;
}

CutChoices CutChoicesOf(const RenameSettings& settings) {
    return {settings.CutAtWordBoundary > 0, settings.TidyCuts > 0,
            settings.CutAtWordBoundary > 0 && settings.WholeWordCuts > 0};
}

qsizetype WordBoundaryCut(QStringView body, qsizetype budget, bool wholeWords) {
    if (budget <= 0 || budget >= body.size())
        return budget;
    qsizetype shortest = budget - budget / 3;
    if (wholeWords) {
        // Back to the end of the first word at most: something of the body stays.
        qsizetype first = 0;
        while (first < budget && !IsWordUnit(body[first]))
            ++first;
        while (first < budget && IsWordUnit(body[first]))
            ++first;
        shortest = first;
    }
    for (qsizetype keep = budget; keep >= std::max<qsizetype>(shortest, 1); --keep) {
        if ((!IsWordUnit(body[keep - 1]) || !IsWordUnit(body[keep])) &&
            GraphemeStartAtOrBefore(body, keep) == keep)
            return keep;
    }
    // Thai, Khmer, Lao, Burmese, Chinese and Japanese write words without spaces between them:
    // ICU's dictionaries tell where they end.
    const bool beyondAscii = std::any_of(body.begin(), body.begin() + budget,
                                         [](QChar c) { return c.unicode() >= 0x80; });
    if (wholeWords && beyondAscii) {
        QTextBoundaryFinder words(QTextBoundaryFinder::Word, body.data(), body.size());
        words.setPosition(budget);
        const qsizetype end = words.isAtBoundary() ? budget : words.toPreviousBoundary();
        if (end > 0 && GraphemeStartAtOrBefore(body, end) == end)
            return end;
    }
    return budget;
}

QString TidyCutEnd(QString body, bool endItemsRemain) {
    for (;;) {
        // The marker first: its dot is part of it.
        const qsizetype word = body.lastIndexOf(u' ') + 1;
        if ((endItemsRemain || HasSubstance(QStringView(body).left(word))) &&
            IsFeaturingWord(QStringView(body).mid(word))) {
            body.truncate(word);
            continue;
        }
        qsizetype end = body.size();
        while (end > 0 && Dangles(body[end - 1]))
            --end;
        if (end == 0)
            return endItemsRemain ? QString() : body;
        if (end < body.size()) {
            body.truncate(end);
            continue;
        }
        const qsizetype open = FirstOpenGroup(body);
        if (open < 0)
            return body;
        if (!HasSubstance(QStringView(body).left(open)))
            return HasSubstance(body) || !endItemsRemain ? body : QString();
        body.truncate(open);
    }
}

qsizetype GraphemeStartAtOrBefore(QStringView text, qsizetype at) {
    if (at <= 0 || at >= text.size())
        return at;
    // Most cuts fall between two ASCII units that no mark follows: a boundary already.
    if (text[at - 1].unicode() < 0x80 && text[at].unicode() < 0x80 &&
        text[at - 1].unicode() != u'\r')
        return at;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.setPosition(at);
    if (finder.isAtBoundary())
        return at;
    const qsizetype before = finder.toPreviousBoundary();
    return before < 0 ? 0 : before;
}

bool EndsDangling(QStringView text) {
    return !text.isEmpty() && Dangles(text.back());
}

QString TrimDanglingEnd(QString body) {
    qsizetype end = body.size();
    while (end > 0 && Dangles(body[end - 1]))
        --end;
    if (end < body.size() && HasSubstance(QStringView(body).left(end)))
        body.truncate(end);
    return body;
}

QString CutBody(QString body, qsizetype budget, CutChoices choices, bool endItemsRemain) {
    budget = std::max<qsizetype>(budget, 0);
    if (body.size() <= budget)
        return body;
    // A letter keeps its marks, an emoji sequence, a flag and a Hangul syllable stay whole.
    qsizetype keep = GraphemeStartAtOrBefore(body, budget);
    if (choices.AtWordBoundary)
        keep = WordBoundaryCut(body, keep, choices.WholeWords);
    if (!choices.Tidy)
        return body.left(keep);
    QString cut = TidyCutEnd(body.left(keep), endItemsRemain);
    if (HasSubstance(cut))
        return CloseOpenGroups(std::move(cut), budget);
    // The budget held nothing but brackets and what dangles («(» of «(Live at Wembley)»). With
    // no end items to put back, whose places the body's units count, the cut starts again at
    // the body's first letter, digit or other character of substance.
    const auto first = std::find_if(body.cbegin(), body.cend(), IsSubstance);
    if (endItemsRemain || first == body.cbegin() || first == body.cend())
        return cut;
    return CutBody(body.mid(first - body.cbegin()), budget, choices, endItemsRemain);
}

QString FitBody(QString body, const RenameSettings& settings, EndItemsContainer& nameEnds) {
    const int maxLength = settings.MaxLengthOfFileName;
    if (maxLength <= 0)
        return body;
    if (body.size() + nameEnds.TotalLength() > maxLength && settings.IfLongRemoveSpaces > 0)
        body = RemoveAllSpaces(std::move(body), nameEnds);
    // Removing spaces shortens the end items as well.
    if (body.size() + nameEnds.TotalLength() <= maxLength)
        return body;
    const CutChoices choices = CutChoicesOf(settings);
    if (!choices.AtWordBoundary && !choices.Tidy)
        return TruncateBody(std::move(body), maxLength, nameEnds);
    return CutBody(std::move(body), maxLength - nameEnds.TotalLength(), choices,
                   HoldsEndItems(nameEnds));
}
