// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer harness for the name pipeline: the first bytes choose the settings, the rest is a
// name as the disk gives it. Whatever the rules and the collision candidates make of it, the
// name the run would give is a name: writable, not split inside a character, within the
// maximum unless the extension and the end items alone are longer, and never newly hidden.

#include "run/ProposeName.h"
#include "platform/NameCodec.h"
#include "settings/RenameSettings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr size_t kSettingsBytes = 4;

RenameSettings SettingsFrom(const uint8_t* b) {
    RenameSettings s;
    SetDefaultConfig(s);
    qint16* flags[] = {&s.ChangeBracket,
                       &s.EndParentheses,
                       &s.EndBracket,
                       &s.EndBrace,
                       &s.EndNumbers,
                       &s.ChangeUnderscore,
                       &s.RemoveDoubleUnderscore,
                       &s.RemoveDoubleSpace,
                       &s.RemoveFunnyChars,
                       &s.IfLongRemoveSpaces};
    const unsigned bits = b[0] | (unsigned(b[1]) << 8);
    for (size_t i = 0; i < std::size(flags); ++i)
        *flags[i] = (bits >> i) & 1;
    s.ChangeCase = qint16(b[2] % 7);
    s.AffectedFiles = qint16((b[2] / 7) % 3);
    // The fitting options, each off in Default Config.
    const unsigned options = b[2] / 21;
    s.CutAtWordBoundary = options & 1;
    s.TidyCuts = (options >> 1) & 1;
    s.NumberCollisions = (options >> 2) & 1;
    s.RealExtensions = (bits >> 14) & 1;
    // What the target presets add to them.
    s.WholeWordCuts = (bits >> 15) & 1;
    s.UnicodeTitleCase = (options >> 3) & 1;
    CharSet& set = s.GoodCharSet();
    set.IgnoreCase = (bits >> 10) & 1;
    set.OnlyInclude = (bits >> 11) & 1;
    s.Transliterate = (bits >> 12) & 1;
    s.WindowsSafeNames = (bits >> 13) & 1;
    RangesToChars(set);
    // Short maxima make the cuts and collisions; 0 is none.
    s.MaxLengthOfFileName = qint16(b[3] % 64);
    return s;
}

// A name the run may give, checked without the rules' own test: its bytes fit a Linux name
// and decode to it again (so no character was split), and it is hidden only if the entry was.
bool IsAName(const QString& w, const QString& old) {
    if (w.isEmpty() || w == u"." || w == u".." || w.contains(u'/') || w.contains(QChar(0)))
        return false;
    const QByteArray bytes = EncodeName(w);
    if (bytes.size() > 255 || DecodeName(bytes) != w)
        return false;
    return !w.startsWith(u'.') || old.startsWith(u'.');
}

bool SplitsACharacter(const QString& w) {
    for (qsizetype i = 0; i < w.size(); ++i) {
        const QChar c = w.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 == w.size() || !w.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate() && (c.unicode() < 0xDC80 || c.unicode() > 0xDCFF)) {
            return true;
        }
    }
    return false;
}

// Says which promise the pipeline broke, and for which name, before the fuzzer saves the input.
[[noreturn]] void Broken(const char* what, const QString& name, const QString& w) {
    std::fprintf(stderr, "%s: \"%s\" became \"%s\"\n", what, name.toUtf8().constData(),
                 w.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSettingsBytes)
        return 0;
    const RenameSettings s = SettingsFrom(data);
    const QString name = DecodeName(QByteArray(reinterpret_cast<const char*>(data + kSettingsBytes),
                                               qsizetype(size - kSettingsBytes)));
    if (!IsAName(name, name))
        return 0;

    // Only real extensions tell folders apart; the fifteenth bit says which the entry is.
    const EntryKind kind = (data[1] >> 7) & 1 ? EntryKind::Folder : EntryKind::File;
    const NameProposal p = ProposeName(name, s, kind);
    const int max = s.MaxLengthOfFileName;
    const bool endsAloneTooLong = p.Entry.NameEnds.TotalLength() > max;
    // The proposal and then every candidate, as the run tries them while names are taken.
    const qsizetype attempts = std::min<qsizetype>(CollisionAttempts(p), 200);
    for (qsizetype attempt = 0; attempt <= attempts; ++attempt) {
        const QString w = attempt == 0 ? p.NewName : CollisionCandidate(p, attempt);
        if (SplitsACharacter(w))
            Broken("a character split", name, w);
        if (max > 0 && w.size() > max && !endsAloneTooLong)
            Broken("over the maximum", name, w);
        // What the rules accept is a name by the independent test too.
        if (w != name && IsUsableName(w, name) && !IsAName(w, name))
            Broken("accepted but not a name", name, w);
    }
    return 0;
}
