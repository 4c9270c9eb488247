// SPDX-License-Identifier: GPL-3.0-or-later
#include "charset/FunnyFilter.h"
#include "platform/UnitCase.h"

#include <algorithm>
#include <array>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// What the filter decides under one list in force: for an ASCII unit, whether it stays, worked
// out once for all 128 with the switch and the case rule taken into account; for any other
// unit, the list's members to look it up in.
struct Verdicts {
    ListMembers members;
    std::array<quint64, 2> asciiStays{};
    // Whether every unit IsCommon accepts stays.
    bool commonStay = false;

    static Verdicts Of(const ListMembers& members, bool onlyInclude, bool ignoreCase) {
        Verdicts verdicts{members, {}, true};
        for (char16_t u = 0; u < 0x80; ++u) {
            const QChar probe = ignoreCase ? UpperUnit(QChar(u)) : QChar(u);
            if (members.Contains(probe, QString()) == onlyInclude)
                verdicts.asciiStays[u >> 6] |= quint64{1} << (u & 63);
            else if (IsCommon(QChar(u)))
                verdicts.commonStay = false;
        }
        return verdicts;
    }

    bool AsciiStays(char16_t u) const { return (asciiStays[u >> 6] >> (u & 63)) & 1; }

    // The units most names are made of alone: ASCII letters and digits, the space, "(", ")"
    // and "-". Tested without a branch, so that the compiler can test several units at once.
    static bool IsCommon(QChar c) {
        const char16_t u = c.unicode();
        const char16_t fromA = static_cast<char16_t>((u | 0x20) - u'a');
        const char16_t from0 = static_cast<char16_t>(u - u'0');
        return fromA < 26 || from0 < 10 || u == u' ' || u == u'(' || u == u')' || u == u'-';
    }

    // Whether the text keeps every unit, known at a glance: it is made of common units alone,
    // and the set keeps them all. Most names are; the filter then has nothing to look up.
    bool KeepsAtAGlance(const QChar* units, qsizetype n) const {
        if (!commonStay)
            return false;
        unsigned char common = 1;
        for (qsizetype i = 0; i < n; ++i)
            common &= IsCommon(units[i]);
        return common != 0;
    }
};

// A run filters thousands of names through the same list, so what it decides is worked out
// once per list text, switch and case rule, rather than for every name it filters (which
// took most of the pipeline's time). The caller gets a copy: a report callback that
// filters through another list cannot change the verdicts under a filter that is still
// running.
const Verdicts& CachedVerdicts(const QString& list, bool onlyInclude, bool ignoreCase) {
    // Two sets take turns while names are fitted with their spaces removed (the user's and
    // the one that takes out spaces), so the last two are kept, the one used last in front.
    struct Entry {
        QString list;
        bool onlyInclude = false;
        bool ignoreCase = false;
        Verdicts verdicts = Verdicts::Of(ListMembers(), false, false);
    };
    thread_local std::array<Entry, 2> cache;
    // The same list object is handed in name after name; its text need not be compared then.
    // A list of the same text in another object (the next run's) is adopted, so that its
    // later calls take the short way too. A kept copy shares the list's buffer, so a list
    // changed in place gets a buffer of its own and is seen as another list.
    const auto holds = [&](Entry& entry) {
        if (onlyInclude != entry.onlyInclude || ignoreCase != entry.ignoreCase)
            return false;
        if (list.constData() == entry.list.constData() && list.size() == entry.list.size())
            return true;
        if (list != entry.list)
            return false;
        entry.list = list;
        return true;
    };
    if (!holds(cache[0])) {
        if (!holds(cache[1])) {
            cache[1].list = list;
            cache[1].onlyInclude = onlyInclude;
            cache[1].ignoreCase = ignoreCase;
            cache[1].verdicts = Verdicts::Of(ListMembers::Of(list), onlyInclude, ignoreCase);
        }
        std::swap(cache[0], cache[1]);
    }
    return cache[0].verdicts;
}

Verdicts VerdictsOf(const QString& list, bool onlyInclude, bool ignoreCase) {
    return CachedVerdicts(list, onlyInclude, ignoreCase);
}

template <typename Report> QString Filter(QString text, const CharSet& set, Report&& report) {
    const QString& list = set.OnlyInclude ? set.OnlyIncludeChars : set.ExcludeChars;
    const bool ignoreCase = set.IgnoreCase > 0;
    const Verdicts verdicts = VerdictsOf(list, set.OnlyInclude, ignoreCase);

    const qsizetype n = text.size();
    const QChar* in = text.constData();
    if (verdicts.KeepsAtAGlance(in, n))
        return text;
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
        if (c.unicode() < 0x80) {
            if (verdicts.AsciiStays(c.unicode())) {
                keep(c);
            } else {
                removing(i + 1);
                report(static_cast<int>(i + 1));
            }
            --i;
            continue;
        }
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
        if (verdicts.members.Contains(probe, list) == set.OnlyInclude) {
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

bool KeepsCommonUnits(const CharSet& set) {
    const QString& list = set.OnlyInclude ? set.OnlyIncludeChars : set.ExcludeChars;
    // Only one answer is read, before any other filter can run: no copy of the verdicts.
    return CachedVerdicts(list, set.OnlyInclude, set.IgnoreCase > 0).commonStay;
}

#ifdef __SSE2__
namespace {

// Which of eight units IsCommon accepts, all bits of a unit's lane set for one it does: a
// saturating subtraction leaves 0 exactly for the units at most 25 above "a" (case bit set)
// or 9 above "0".
__m128i CommonLanes(__m128i v) {
    const __m128i nothing = _mm_setzero_si128();
    const __m128i fromA =
        _mm_sub_epi16(_mm_or_si128(v, _mm_set1_epi16(0x20)), _mm_set1_epi16(u'a'));
    const __m128i from0 = _mm_sub_epi16(v, _mm_set1_epi16(u'0'));
    __m128i common =
        _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(fromA, _mm_set1_epi16(25)), nothing),
                     _mm_cmpeq_epi16(_mm_subs_epu16(from0, _mm_set1_epi16(9)), nothing));
    common = _mm_or_si128(common, _mm_cmpeq_epi16(v, _mm_set1_epi16(u' ')));
    common = _mm_or_si128(common, _mm_cmpeq_epi16(v, _mm_set1_epi16(u'(')));
    common = _mm_or_si128(common, _mm_cmpeq_epi16(v, _mm_set1_epi16(u')')));
    return _mm_or_si128(common, _mm_cmpeq_epi16(v, _mm_set1_epi16(u'-')));
}

} // namespace
#endif

bool HoldsOnlyCommonUnits(QStringView text) {
    const QChar* units = text.data();
    const qsizetype n = text.size();
#ifdef __SSE2__
    // Eight units at a time. The last block ends at the text's end and may overlap the one
    // before it; a text shorter than a block is tested in a block filled up with "a": every
    // unit of every name is tested here.
    // From four units on, a short text (an end item, an extension) is one block made of its
    // first four units and its last four, which may overlap: nothing past its end is read and
    // nothing need be copied, as it would be into a block filled up with "a".
    if (n < 8) {
        if (n < 4) {
            unsigned char common = 1;
            for (qsizetype i = 0; i < n; ++i)
                common &= Verdicts::IsCommon(units[i]);
            return common != 0;
        }
        const __m128i front = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units));
        const __m128i back = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units + n - 4));
        return _mm_movemask_epi8(CommonLanes(_mm_unpacklo_epi64(front, back))) == 0xffff;
    }
    __m128i all = _mm_set1_epi16(-1);
    for (qsizetype block = 0; block < n; block += 8) {
        const qsizetype at = std::min(block, n - 8);
        all = _mm_and_si128(
            all, CommonLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at))));
    }
    return _mm_movemask_epi8(all) == 0xffff;
#else
    unsigned char common = 1;
    for (qsizetype i = 0; i < n; ++i)
        common &= Verdicts::IsCommon(units[i]);
    return common != 0;
#endif
}

QString FilterFunnyChars(QString text, const CharSet& set) {
    return Filter(std::move(text), set, [](int) {});
}

QString FilterFunnyCharsReporting(QString text, const CharSet& set,
                                  const std::function<void(int)>& removed) {
    return Filter(std::move(text), set, [&removed](int pos) {
        if (removed)
            removed(pos);
    });
}
