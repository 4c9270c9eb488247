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
#include "charset/Transliteration.h"
#include "charset/FunnyFilter.h"
#include "platform/NameCodec.h"

#include <utility>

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

// The extension through the character filter, its dot kept. An extension the filter empties
// goes whole, so no dot is left at the end of the name.
QString FilterExtension(const QString& extension, const CharSet& set) {
    if (extension.size() <= 1)
        return extension;
    // Most extensions lose nothing. The dot is a unit of its own, so the whole extension is
    // filtered as it is: when it comes back as long, it is handed back shared, and neither the
    // part after the dot nor the dot and that part together are made again.
    if (FilterFunnyChars(extension, set).size() == extension.size())
        return extension;
    const QString kept = FilterFunnyChars(extension.mid(1), set);
    return kept.isEmpty() ? QString() : QChar(u'.') + kept;
}

} // namespace

bool IsUsableName(const QString& candidate, const QString& oldName) {
    if (candidate.isEmpty() || candidate == u"." || candidate == u"..")
        return false;
    if (candidate.contains(u'/') || candidate.contains(QChar(0)))
        return false;
    if (candidate.startsWith(u'.') && !oldName.startsWith(u'.'))
        return false;
    return RoundTripsName(candidate) && EncodedNameSize(candidate) <= kMaxNameBytes;
}

NameProposal ProposeName(const QString& name, const RenameSettings& s, EntryKind kind) {
    NameProposal p;
    p.MaxLength = s.MaxLengthOfFileName;
    p.Cut = CutChoicesOf(s);
    p.NumberCollisions = s.NumberCollisions > 0;
    EntryContext& entry = p.Entry;
    EndItemsContainer& ends = entry.NameEnds;
    QString w = name;

    const bool affected = IsAffected(name, s);
    if (affected) {
        // First, so that the extension and the end items are brought to ASCII with the body.
        if (s.Transliterate > 0)
            w = TransliterateToAscii(std::move(w));
        if (s.ChangeUnderscore > 0)
            w = UnderscoresToSpaces(std::move(w));
        else if (s.RemoveDoubleUnderscore > 0)
            w = CollapseUnderscores(std::move(w));
        if (s.RemoveDoubleSpace > 0)
            w = CollapseSpaces(std::move(w));
    }

    if (s.RealExtensions > 0)
        w = SplitRealExtension(std::move(w), ends, kind == EntryKind::Folder);
    else
        w = SplitExtension(std::move(w), ends);

    if (affected) {
        if (s.ChangeBracket > 0) {
            w = ChangeBrackets(std::move(w));
            if (s.EndParentheses > 0)
                w = FindBracketGroups(std::move(w), s, entry);
        } else if (s.EndParentheses > 0 || s.EndBracket > 0 || s.EndBrace > 0) {
            w = FindBracketGroups(std::move(w), s, entry);
        }
        if (s.EndNumbers > 0)
            w = FindLoneNumbers(std::move(w), s, entry);
        if (s.ChangeCase != kNoChange)
            w = ConvertCase(std::move(w), s.ChangeCase, entry, s);
        if (s.RemoveFunnyChars > 0) {
            w = FilterFunnyChars(std::move(w), s.GoodCharSet(), &ends);
            ends.RemoveFunnyEnds(s.GoodCharSet());
            ends.Extension = FilterExtension(ends.Extension, s.GoodCharSet());
        }
    }

    if (s.MaxLengthOfFileName != 0)
        w = FitBody(std::move(w), s, ends);

    p.FittedBody = w;
    p.PutBack = affected && entry.EndItemsScanned;
    if (p.PutBack)
        w = p.Cut.AtWordBoundary || p.Cut.Tidy || p.NumberCollisions
                ? ReinsertEndItemsAfterTail(std::move(w), QString(), ends)
                : ReinsertEndItems(std::move(w), ends);

    // The cuts and the putting back may leave doubled spaces or underscores where two pieces
    // meet; the extension was cleaned with the whole name before it was split off.
    if (affected) {
        if (s.ChangeUnderscore == 0 && s.RemoveDoubleUnderscore > 0)
            w = CollapseUnderscores(std::move(w));
        if (s.RemoveDoubleSpace > 0)
            w = CollapseSpaces(std::move(w));
    }

    p.NewName = AppendExtension(std::move(w), ends);
    // What fitting and filtering leave at the ends (a space before a cut, a trailing dot) and
    // reserved device names are mended for the target; the collision candidates are checked.
    if (affected && s.WindowsSafeNames > 0)
        p.NewName = FixForTarget(std::move(p.NewName), TargetRulesOf(s));
    return p;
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
