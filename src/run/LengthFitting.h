#pragma once

#include <QString>

class EndItemsContainer;
class RenameSettings;

// The name without its extension (from the last "." on, the "." included), which goes to
// nameEnds.Extension; "" there when the name holds no ".".
QString SplitExtension(QString name, EndItemsContainer& nameEnds);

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

QString AppendExtension(QString body, const EndItemsContainer& nameEnds);

// Fits the body to MaxLengthOfFileName together with the end items and the extension. When
// the name is too long its spaces go first (IfLongRemoveSpaces), and only then is the body cut.
// A maximum of 0 means no limit.
QString FitBody(QString body, const RenameSettings& settings, EndItemsContainer& nameEnds);
