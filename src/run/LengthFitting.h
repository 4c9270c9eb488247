// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class EndItemsContainer;
class RenameSettings;

// The name without its extension (from the last "." on, the "." included), which goes to
// nameEnds.Extension; "" there when the name holds no ".".
QString SplitExtension(QString name, EndItemsContainer& nameEnds);
// The same, the body left in `name`. The name pipeline carries one text through its steps
// with these forms, rather than handing a string to and back from every step.
void SplitExtensionInPlace(QString& name, EndItemsContainer& nameEnds);

// The body cut to the room left by the extension and the end items: its first
// maxLength - TotalLength() units, or the whole body when it is shorter. When the end items
// and the extension alone are longer than maxLength the body is given up entirely and the name
// stays longer than the maximum: the extension and the items are never cut into. A cut never
// keeps the first half of a surrogate pair without the second, so it may end one unit short.
QString TruncateBody(QString body, int maxLength, const EndItemsContainer& nameEnds);

// The body with the lone numbers put back at their Start and then the bracketed groups at
// theirs. An item whose place was cut off goes to the end, after any such item before it.
// The text made leaves room for the extension behind it, which is what goes on next.
QString ReinsertEndItems(QString body, const EndItemsContainer& nameEnds);
void ReinsertEndItemsInPlace(QString& body, const EndItemsContainer& nameEnds);

// ReinsertEndItems with `tail` right after the body: before the items that go at the end,
// after those put back inside the body. An item whose place lies past the text put together
// so far goes to the end even when the items already there would reach it, so that no item
// lands inside another ("" as tail for that alone).
QString ReinsertEndItemsAfterTail(QString body, const QString& tail,
                                  const EndItemsContainer& nameEnds);

QString AppendExtension(QString body, const EndItemsContainer& nameEnds);
void AppendExtensionInPlace(QString& body, const EndItemsContainer& nameEnds);

// Where a file's extension starts when only real extensions count: at most its last two
// dot-separated parts, each 1 to 5 letters or digits of one case (".tar.gz", ".1.gz", ".JPG";
// two parts written alike: not ".X.epub"), so that
// "Dr. Dre" and "2014.06.12 - Place" have none. -1 when the name has no such extension.
qsizetype RealExtensionStart(QStringView name);

// SplitExtension by RealExtensionStart; a folder has no extension at all.
QString SplitRealExtension(QString name, EndItemsContainer& nameEnds, bool isFolder);
void SplitRealExtensionInPlace(QString& name, EndItemsContainer& nameEnds, bool isFolder);

// How a body too long for its budget is cut (RenameSettings' CutAtWordBoundary and TidyCuts).
struct CutChoices {
    bool AtWordBoundary = false;
    bool Tidy = false;
    // The word-boundary cut goes back as far as it must (WholeWordCuts).
    bool WholeWords = false;
};
CutChoices CutChoicesOf(const RenameSettings& settings);

// The length a body is cut to at a word boundary: the longest start of at most `budget`
// units that ends between a letter or digit and anything else (a space, punctuation), when
// it loses at most a third of the budget; `budget` itself otherwise.
qsizetype WordBoundaryCut(QStringView body, qsizetype budget, bool wholeWords = false);

// A cut body without what dangles at its end: spaces, dashes, "&", ",", "+", "/", ";", ":",
// dots, a last word "feat.", "feat", "ft." or "featuring", and an opening bracket whose
// group the cut left open (with all that follows it), unless nothing of substance comes
// before the bracket: that group stays open, for CutBody to close. When no end items remain
// to carry the name, a step that would leave nothing of the body but what dangles is not
// taken; when they do, such a body goes entirely. Only ever shortens the body at its end.
QString TidyCutEnd(QString body, bool endItemsRemain = false);

// `at` when a grapheme cluster (a letter with its marks, an emoji sequence, a flag, a Hangul
// syllable in parts) starts there or the text ends there, else where the cluster holding it
// starts.
qsizetype GraphemeStartAtOrBefore(QStringView text, qsizetype at);

// The body without the spaces, dashes, commas and such at its end, when something of substance
// stays before them: what the character filter or transliteration leave where a name ended
// in «<->» or «„“».
QString TrimDanglingEnd(QString body);

// Whether the text ends in one of the characters TrimDanglingEnd takes off.
bool EndsDangling(QStringView text);

// The body cut to `budget` units as the choices say: TruncateBody's cut, or a word-boundary
// cut, then tidied; a group the tidied cut leaves open is closed within the budget. A cut
// that keeps nothing but brackets and what dangles starts again at the body's first character
// of substance, when no end items are put back. A body within its budget is returned as it
// is. A cut never splits a grapheme cluster.
QString CutBody(QString body, qsizetype budget, CutChoices choices, bool endItemsRemain = false);

// Whether the name has end items besides its extension.
bool HoldsEndItems(const EndItemsContainer& nameEnds);

// Fits the body to MaxLengthOfFileName together with the end items and the extension. When
// the name is too long its spaces go first (IfLongRemoveSpaces), and only then is the body cut.
// A maximum of 0 means no limit.
QString FitBody(QString body, const RenameSettings& settings, EndItemsContainer& nameEnds);
