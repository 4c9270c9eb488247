#include "charset/FunnyFilter.h"
#include "names/CaseConversion.h"
#include "names/EndItemFiltering.h"
#include "names/EndItemsContainer.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Which 16-bit units a list holds. ASCII units are answered from a bitmap; any other unit is
// looked for in the list itself, and only when the list holds units outside ASCII at all.
struct ListMembers {
    std::array<quint64, 2> ascii{};
    bool hasOthers = false;

    static ListMembers Of(const QString& list) {
        ListMembers members;
        for (QChar c : list) {
            const char16_t u = c.unicode();
            if (u < 0x80)
                members.ascii[u >> 6] |= quint64{1} << (u & 63);
            else
                members.hasOthers = true;
        }
        return members;
    }

    bool Contains(QChar probe, const QString& list) const {
        const char16_t u = probe.unicode();
        if (u < 0x80)
            return (ascii[u >> 6] >> (u & 63)) & 1;
        return hasOthers && list.contains(probe);
    }
};

// A run filters thousands of names through the same list, so its members are worked out once
// per list text. The caller gets a copy: a report callback that filters through another list
// cannot change the members under a filter that is still running.
ListMembers MembersOf(const QString& list) {
    thread_local QString cachedList;
    thread_local ListMembers cached;
    // The same list object is handed in name after name; its text need not be compared then.
    // A list of the same text in another object (the next run's) is adopted, so that its
    // later calls take the short way too.
    if (list.constData() != cachedList.constData() || list.size() != cachedList.size()) {
        if (list != cachedList)
            cached = ListMembers::Of(list);
        cachedList = list;
    }
    return cached;
}

template <typename Report> QString Filter(QString text, const CharSet& set, Report&& report) {
    const QString& list = set.OnlyInclude ? set.OnlyIncludeChars : set.ExcludeChars;
    const ListMembers members = MembersOf(list);
    const bool ignoreCase = set.IgnoreCase > 0;

    const qsizetype n = text.size();
    const QChar* in = text.constData();
    // Kept units are written back to front, from the end of the text towards its start; a
    // unit is never written before it has been read. Nothing is written until the first unit
    // goes, so a text that loses nothing is handed back as it came, still shared if it was.
    QChar* out = nullptr;
    qsizetype kept = n;
    const auto removing = [&](qsizetype removedFrom) {
        if (out)
            return;
        out = text.data();
        in = out;
        kept = removedFrom;
    };
    const auto keep = [&](QChar c) {
        if (out)
            out[--kept] = c;
    };

    qsizetype i = n - 1;
    while (i >= 0) {
        const QChar c = in[i];
        if (c.isLowSurrogate() && i > 0 && in[i - 1].isHighSurrogate()) {
            const QChar high = in[i - 1];
            const char32_t code = QChar::surrogateToUcs4(high, c);
            const char32_t probeCode = ignoreCase ? QChar::toUpper(code) : code;
            const bool found = list.contains(QString::fromUcs4(&probeCode, 1));
            if (found == set.OnlyInclude) {
                keep(c);
                keep(high);
            } else {
                removing(i + 1);
                report(static_cast<int>(i + 1));
                report(static_cast<int>(i));
            }
            i -= 2;
            continue;
        }
        const QChar probe = ignoreCase ? UpperUnit(c) : c;
        if (members.Contains(probe, list) == set.OnlyInclude) {
            keep(c);
        } else {
            removing(i + 1);
            report(static_cast<int>(i + 1));
        }
        --i;
    }
    if (!out)
        return text;
    std::copy(out + kept, out + n, out);
    text.truncate(n - kept);
    return text;
}

} // namespace

QString FilterFunnyChars(QString text, const CharSet& set, EndItemsContainer* adjustEnds) {
    if (!adjustEnds)
        return Filter(std::move(text), set, [](int) {});
    return Filter(std::move(text), set, [adjustEnds](int pos) { ShiftEndItems(pos, *adjustEnds); });
}

QString FilterFunnyCharsReporting(QString text, const CharSet& set,
                                  const std::function<void(int)>& removed) {
    return Filter(std::move(text), set, [&removed](int pos) {
        if (removed)
            removed(pos);
    });
}

QString RemoveAllSpaces(QString body, EndItemsContainer& nameEnds) {
    CharSet spacesOut;
    spacesOut.OnlyInclude = false;
    spacesOut.ExcludeChars = QStringLiteral(" ");
    QString result = FilterFunnyChars(std::move(body), spacesOut, &nameEnds);
    nameEnds.RemoveFunnyEnds(spacesOut);
    return result;
}
