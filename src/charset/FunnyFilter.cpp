#include "charset/FunnyFilter.h"
#include "names/EndItemFiltering.h"
#include "names/EndItemsContainer.h"

#include <algorithm>

namespace {

template <typename Report>
QString Filter(const QString& text, const CharSet& set, Report&& report) {
    const QString& list = set.OnlyInclude ? set.OnlyIncludeChars : set.ExcludeChars;
    const bool ignoreCase = set.IgnoreCase > 0;

    // Kept units go in back to front; one reversal at the end puts them (pairs included) back
    // in order.
    QString reversed;
    reversed.reserve(text.size());
    qsizetype i = text.size() - 1;
    while (i >= 0) {
        const QChar c = text.at(i);
        if (c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()) {
            const QChar high = text.at(i - 1);
            const char32_t code = QChar::surrogateToUcs4(high, c);
            const char32_t probeCode = ignoreCase ? QChar::toUpper(code) : code;
            const bool found = list.contains(QString::fromUcs4(&probeCode, 1));
            if (found == set.OnlyInclude) {
                reversed += c;
                reversed += high;
            } else {
                report(static_cast<int>(i + 1));
                report(static_cast<int>(i));
            }
            i -= 2;
            continue;
        }
        const QChar probe = ignoreCase ? c.toUpper() : c;
        if (list.contains(probe) == set.OnlyInclude)
            reversed += c;
        else
            report(static_cast<int>(i + 1));
        --i;
    }
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

} // namespace

QString FilterFunnyChars(const QString& text, const CharSet& set, EndItemsContainer* adjustEnds) {
    if (!adjustEnds)
        return Filter(text, set, [](int) {});
    return Filter(text, set, [adjustEnds](int pos) { ShiftEndItems(pos, *adjustEnds); });
}

QString FilterFunnyCharsReporting(const QString& text, const CharSet& set,
                                  const std::function<void(int)>& removed) {
    return Filter(text, set, [&removed](int pos) {
        if (removed)
            removed(pos);
    });
}

QString RemoveAllSpaces(const QString& body, EndItemsContainer& nameEnds) {
    CharSet spacesOut;
    spacesOut.OnlyInclude = false;
    spacesOut.ExcludeChars = QStringLiteral(" ");
    const QString result = FilterFunnyChars(body, spacesOut, &nameEnds);
    nameEnds.RemoveFunnyEnds(spacesOut);
    return result;
}
