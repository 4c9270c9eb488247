// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ProposeName.h"
#include "settings/RenameSettings.h"
#include "names/EndItemFiltering.h"
#include "names/CaseConversion.h"
#include "names/EndItemRecognition.h"
#include "names/EntryContext.h"
#include "run/LengthFitting.h"
#include "run/LoneNumbers.h"
#include "run/TargetRules.h"
#include "run/TextRules.h"
#include "charset/FormatCharacters.h"
#include "charset/Transliteration.h"
#include "charset/FunnyFilter.h"
#include "platform/NameCodec.h"

#include <algorithm>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr int kNoChange = 5;

// The highest number a collision is settled with.
constexpr int kLastCollisionNumber = 9999;

bool IsAffected(const QString& name, const RenameSettings& s) {
    switch (s.AffectedFiles) {
    case 1:
        return true;
    case 2:
        return s.MaxLengthOfFileName != 0 && name.size() > s.MaxLengthOfFileName;
    default:
        return false;
    }
}

} // namespace

QString FilterExtension(const QString& extension, const CharSet& set) {
    if (extension.size() <= 1)
        return extension;
    // The dot followed by units the set keeps comes back whole whether the set keeps the dot
    // or not: it goes back in front of what stays. So most extensions need no filter at all.
    if (extension.front() == u'.' && KeepsCommonUnits(set) &&
        HoldsOnlyCommonUnits(QStringView(extension).mid(1)))
        return extension;
    // Most extensions lose nothing. The dot is a unit of its own, so the whole extension is
    // filtered as it is: when it comes back as long, it is handed back shared, and neither the
    // part after the dot nor the dot and that part together are made again.
    if (FilterFunnyChars(extension, set).size() == extension.size())
        return extension;
    const QString kept = FilterFunnyChars(extension.mid(1), set);
    return kept.isEmpty() ? QString() : QChar(u'.') + kept;
}

namespace {

// What one look at every unit of a candidate tells: whether it holds a "/" or a NUL, and
// whether it holds a unit outside ASCII. A name of ASCII units alone is its own encoding, one
// byte a unit, so nothing more need be asked of it; most names are.
struct UnitGlance {
    bool slashOrNul = false;
    bool beyondAscii = false;
};

UnitGlance GlanceAt(const QString& text) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
    UnitGlance glance;
#ifdef __SSE2__
    // Eight units at a time; a unit outside ASCII has a bit above the lowest seven set.
    const __m128i slash = _mm_set1_epi16(u'/');
    const __m128i nothing = _mm_setzero_si128();
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xff80));
    __m128i stops = nothing;
    __m128i beyond = nothing;
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        stops = _mm_or_si128(stops,
                             _mm_or_si128(_mm_cmpeq_epi16(v, slash), _mm_cmpeq_epi16(v, nothing)));
        beyond = _mm_or_si128(beyond, _mm_and_si128(v, high));
    }
    glance.slashOrNul = _mm_movemask_epi8(stops) != 0;
    glance.beyondAscii = _mm_movemask_epi8(_mm_cmpeq_epi16(beyond, nothing)) != 0xffff;
#endif
    for (; i < n; ++i) {
        glance.slashOrNul |= units[i] == u'/' || units[i] == 0;
        glance.beyondAscii |= units[i] >= 0x80;
    }
    return glance;
}

} // namespace

bool IsUsableName(const QString& candidate, const QString& oldName) {
    if (candidate.isEmpty() || candidate == u"." || candidate == u"..")
        return false;
    // One pass answers "/", NUL and whether the codec need be asked at all: asking the codec
    // for every name of a run cost it many times this pass.
    const UnitGlance glance = GlanceAt(candidate);
    if (glance.slashOrNul)
        return false;
    if (candidate.startsWith(u'.') && !oldName.startsWith(u'.'))
        return false;
    if (!glance.beyondAscii)
        return candidate.size() <= kMaxNameBytes;
    return RoundTripsName(candidate) && EncodedNameSize(candidate) <= kMaxNameBytes;
}

namespace {

bool HoldsALetter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isLetter())
            return true;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() &&
            QChar::isLetter(QChar::surrogateToUcs4(text[i], text[i + 1])))
            return true;
    }
    return false;
}

// The name without its extension, which tells nothing of what the entry is.
QString StemOf(const QString& name) {
    // «.jpg» is all extension, which RealExtensionStart does not take for one.
    const QStringView after = QStringView(name).mid(1);
    if (name.startsWith(u'.') && !after.isEmpty() && after.size() <= 5 &&
        std::all_of(after.begin(), after.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        return {};
    const qsizetype start = RealExtensionStart(name);
    return start > 0 ? name.left(start) : name;
}

} // namespace

bool LosesEveryLetter(const QString& candidate, const QString& oldName) {
    return !HoldsALetter(StemOf(candidate)) && HoldsALetter(StemOf(oldName));
}

namespace {

// The new name the rules give `name`, worked out in `w`, which holds the name's units when
// called; the entry's extension and end items are left in `entry`. The fitted body, which only
// collision candidates are cut from, is kept in *fittedBody when one is asked for: a body
// nothing else shares has its end items put back in its own buffer.
void WorkOutNewName(QString& w, const QString& name, const RenameSettings& s, EntryKind kind,
                    EntryContext& entry, QString* fittedBody, bool& putBack) {
    EndItemsContainer& ends = entry.NameEnds;

    const bool affected = IsAffected(name, s);
    if (affected) {
        // Bytes that were not UTF-8 become the characters they stood for, and invisible
        // characters go, before anything is measured or cut: the rules judge those characters.
        if (s.WindowsSafeNames > 0)
            w = RemoveStrayFormatCharacters(ReadStrayBytes(std::move(w)));
        // First, so that the extension and the end items are brought to ASCII with the body.
        if (s.Transliterate > 0)
            w = TransliterateToAscii(std::move(w));
        if (s.ChangeUnderscore > 0)
            UnderscoresToSpacesInPlace(w);
        else if (s.RemoveDoubleUnderscore > 0)
            CollapseUnderscoresInPlace(w);
        if (s.RemoveDoubleSpace > 0)
            CollapseSpacesInPlace(w);
    }

    if (s.RealExtensions > 0)
        SplitRealExtensionInPlace(w, ends, kind == EntryKind::Folder);
    else
        SplitExtensionInPlace(w, ends);

    if (affected) {
        if (s.ChangeBracket > 0)
            ChangeBracketsInPlace(w);
        // Most names lose nothing to the filter. One look at the body and the extension,
        // before the end items are cut out of the body, tells for most; the rest have all
        // their parts looked at once the items are cut out, with the set looked up once rather
        // than for each of the three, which the filters would each do.
        const bool keepsAll =
            s.RemoveFunnyChars > 0 && FilterKeepsAllBeforeCuts(w, ends.Extension, s.GoodCharSet());
        if (s.ChangeBracket > 0 ? s.EndParentheses > 0
                                : s.EndParentheses > 0 || s.EndBracket > 0 || s.EndBrace > 0)
            FindBracketGroupsInPlace(w, s, entry);
        if (s.EndNumbers > 0)
            FindLoneNumbersInPlace(w, s, entry);
        if (s.ChangeCase != kNoChange)
            ConvertCaseInPlace(w, s.ChangeCase, entry, s);
        if (s.RemoveFunnyChars > 0 && !keepsAll && !FilterKeepsAll(w, ends, s.GoodCharSet())) {
            w = FilterFunnyChars(std::move(w), s.GoodCharSet(), &ends);
            ends.RemoveFunnyEnds(s.GoodCharSet());
            ends.Extension = FilterExtension(ends.Extension, s.GoodCharSet());
            // A word whose first letters the filter took («Җөмһүриәте» brought to ASCII as
            // far as ICU goes, «mrite») starts with a capital all the same.
            if (s.ChangeCase == 6 && s.UnicodeTitleCase > 0)
                w = TitleCase(std::move(w), TitleCaseRules{true, false});
        }
        // What the filter and transliteration left dangling at the end of a body that did not
        // dangle («circular <-» gives «circular -», «„“» gives «,,») goes as a cut's would.
        if (s.TidyCuts > 0 && EndsDangling(w) && !EndsDangling(StemOf(name)))
            w = TrimDanglingEnd(std::move(w));
    }

    // A body that fits as it is comes out of FitBody as it went in: most do.
    if (s.MaxLengthOfFileName > 0 && w.size() + ends.TotalLength() > s.MaxLengthOfFileName)
        w = FitBody(std::move(w), s, ends);

    if (fittedBody)
        *fittedBody = w;
    putBack = affected && entry.EndItemsScanned;
    if (putBack) {
        const CutChoices cut = CutChoicesOf(s);
        if (cut.AtWordBoundary || cut.Tidy || s.NumberCollisions > 0)
            w = ReinsertEndItemsAfterTail(std::move(w), QString(), ends);
        else
            ReinsertEndItemsInPlace(w, ends);
    }

    // The cuts and the putting back may leave doubled spaces or underscores where two pieces
    // meet; the extension was cleaned with the whole name before it was split off.
    if (affected) {
        if (s.ChangeUnderscore == 0 && s.RemoveDoubleUnderscore > 0)
            CollapseUnderscoresInPlace(w);
        if (s.RemoveDoubleSpace > 0)
            CollapseSpacesInPlace(w);
    }

    AppendExtensionInPlace(w, ends);
    // What fitting and filtering leave at the ends (a space before a cut, a trailing dot) and
    // reserved device names are mended for the target; the collision candidates are checked.
    if (affected && s.WindowsSafeNames > 0) {
        w = FixForTarget(std::move(w), TargetRulesOf(s));
        // What the rules took from the front may leave a dot there, which would hide the entry:
        // the dots go, with the spaces after them.
        if (!name.startsWith(u'.') && w.startsWith(u'.')) {
            qsizetype lead = 0;
            while (lead < w.size() && (w[lead] == u'.' || w[lead] == u' '))
                ++lead;
            // Only where something stays before the extension: «.txt» is no body at all.
            const QString& extension = ends.Extension;
            if (w.size() - lead > extension.size() && w.endsWith(extension))
                w = FixForTarget(w.mid(lead), TargetRulesOf(s));
        }
    }
}

} // namespace

NameProposal ProposeName(const QString& name, const RenameSettings& s, EntryKind kind) {
    NameProposal p;
    p.MaxLength = s.MaxLengthOfFileName;
    p.Cut = CutChoicesOf(s);
    p.NumberCollisions = s.NumberCollisions > 0;
    p.NewName = name;
    WorkOutNewName(p.NewName, name, s, kind, p.Entry, &p.FittedBody, p.PutBack);
    return p;
}

QString ProposeNewName(const QString& name, const RenameSettings& s, EntryKind kind) {
    // The context is made empty again for every name, as a new one would be, but its two
    // lists keep the room made for their items: a block less to get and give back for each.
    thread_local EntryContext entry;
    entry.Clear();
    bool putBack = false;
    // The steps work in one buffer kept for this thread, room and all, rather than in a copy
    // of the name made for each: a name the rules leave as it is (every renamed entry's new
    // name, asked again in the next pass) then costs no block at all, and one they change one
    // block, of just its size, the copy handed back. Room for the name and what the steps may
    // add is made ahead, as QString::reserve makes a new block for a size that fills the one it
    // has. What a name is spared is mostly blocks not got and given back, and new names
    // compared with the old ones they share.
    thread_local QString work;
    const qsizetype n = name.size();
    if (!work.isDetached() || work.capacity() < 2 * n + 8) {
        work = QString();
        work.reserve(std::max<qsizetype>(2 * n + 8, 256));
    }
    work.resize(n);
    std::copy(name.cbegin(), name.cend(), work.data());
    WorkOutNewName(work, name, s, kind, entry, nullptr, putBack);
    if (QStringView(work) == QStringView(name))
        return name;
    return QString(work.constData(), work.size());
}

std::optional<bool> IsSettledName(const QString& newName, const RenameSettings& settings) {
    try {
        return ProposeNewName(newName, settings) == newName;
    } catch (...) {
        return std::nullopt;
    }
}

QString CollisionCandidate(const NameProposal& p, qsizetype attempt) {
    if (p.NumberCollisions)
        return NumberedCandidate(p, static_cast<int>(attempt) + 1);
    const QString& body = p.FittedBody;
    qsizetype keep = body.size();
    for (qsizetype cut = 0; cut < attempt && keep > 0; ++cut) {
        --keep;
        if (keep > 0 && body.at(keep).isLowSurrogate() && body.at(keep - 1).isHighSurrogate())
            --keep;
    }
    QString w = body.left(keep);
    if (p.PutBack && (p.Cut.AtWordBoundary || p.Cut.Tidy))
        w = ReinsertEndItemsAfterTail(std::move(w), QString(), p.Entry.NameEnds);
    else if (p.PutBack)
        w = ReinsertEndItems(std::move(w), p.Entry.NameEnds);
    return AppendExtension(std::move(w), p.Entry.NameEnds);
}

qsizetype CollisionAttempts(const NameProposal& p) {
    return p.NumberCollisions ? kLastCollisionNumber - 1 : p.FittedBody.size();
}

QString NumberedCandidate(const NameProposal& p, int number) {
    const EndItemsContainer& ends = p.Entry.NameEnds;
    QString body = p.FittedBody;
    // The number brings its own space.
    while (body.endsWith(u' '))
        body.chop(1);
    QString tail = QStringLiteral(" (") + QString::number(number) + u')';
    if (p.MaxLength > 0) {
        const qsizetype budget = p.MaxLength - ends.TotalLength() - tail.size();
        if (budget < (body.isEmpty() ? 0 : 1))
            return {};
        if (body.size() > budget) {
            body = CutBody(std::move(body), budget, p.Cut, p.PutBack && HoldsEndItems(ends));
            while (body.endsWith(u' '))
                body.chop(1);
        }
    }
    if (body.isEmpty())
        tail.remove(0, 1);
    QString w = p.PutBack ? ReinsertEndItemsAfterTail(std::move(body), tail, ends) : body + tail;
    return AppendExtension(std::move(w), ends);
}
