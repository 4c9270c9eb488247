// SPDX-License-Identifier: GPL-3.0-or-later
// A seeded property test of the target presets over generated names: whatever the name, what
// each preset makes of it fits the target and keeps what the name had.

#include "settings/RenameSettings.h"
#include "settings/TargetPresets.h"
#include "charset/FunnyFilter.h"
#include "charset/Transliteration.h"
#include "names/CaseConversion.h"
#include "run/LengthFitting.h"
#include "run/ProposeName.h"
#include "run/TargetRules.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// The two U+200D joiners are format characters themselves, so the sequence has a name of its own:
// HoldsAFormatCharacter takes it out whole before it looks for strays. It stands before kPieces,
// which copies it during start-up.
const QString kFamily = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;

// Words a name is made of, in many scripts and cases, with what fitting must deal with.
const std::vector<QString> kPieces = {
    u"the"_s,
    u"best"_s,
    u"of"_s,
    u"Song"_s,
    u"Title"_s,
    u"remix"_s,
    u"Élise"_s,
    u"über"_s,
    u"Ölgemälde"_s,
    u"Żulczyk"_s,
    u"Медный"_s,
    u"всадник"_s,
    u"Ελληνικά"_s,
    u"北京"_s,
    u"東京タワー"_s,
    u"موسيقى"_s,
    u"노래"_s,
    u"संगीत"_s,
    u"ABBA"_s,
    u"USA"_s,
    u"McCartney"_s,
    u"II"_s,
    u"12"_s,
    u"07"_s,
    u"(1999)"_s,
    u"(Live)"_s,
    u"(Remastered 2005)"_s,
    u"[Disc 1]"_s,
    u"{x}"_s,
    u"(feat. Jay-Z)"_s,
    u"-"_s,
    u"&"_s,
    u","_s,
    u"_"_s,
    u"__"_s,
    u"Vol."_s,
    u"Dr."_s,
    u"2014.06.12"_s,
    u"\u202E"_s,
    u"\u200B"_s,
    u"\uFEFF"_s,
    u"\u2066"_s,
    u"\u200E"_s,
    u"\U0001F600"_s,
    kFamily,
    u"\U0001F1EB\U0001F1F7"_s,
    u"e\u0301te\u0301"_s,
    u":"_s,
    u"?"_s,
    u"\""_s,
    u"*"_s,
    u"<b>"_s,
    u"|"_s,
    u" "_s,
    u"("_s,
    u")"_s,
    u"3D"_s,
    u"\U00010400\U00010429"_s,
    u"Ǆungla"_s,
    u"CON"_s,
    u"."_s,
};

// The empty entry gives names with no extension, and the last has a space after its dot.
const std::vector<QString> kExtensions = {u".mp3"_s,     u".tar.gz"_s, u".JPG"_s, u""_s,
                                          u".fb2.zip"_s, u".txt"_s,    u". mp3"_s};

// Capitalised words beyond ASCII whose first capital must stay one.
const std::vector<QString> kCapitals = {u"Élise"_s,  u"Ölgemälde"_s, u"Żulczyk"_s,
                                        u"Медный"_s, u"Ελληνικά"_s,  u"\U00010400\U00010429"_s,
                                        u"Ǆungla"_s};

// Joins 1 to 14 random pieces and an extension. The draws depend on the generator alone, so a seed
// gives the same names again with the same standard library.
QString MakeName(std::mt19937& random) {
    std::uniform_int_distribution<size_t> piece(0, kPieces.size() - 1);
    std::uniform_int_distribution<int> count(1, 14);
    std::bernoulli_distribution spaced(0.7);
    QString name;
    for (int i = count(random); i > 0; --i) {
        // Three joins in ten have no space, so "Vol." and "12" can meet as "Vol.12". The first
        // piece gets none before it.
        if (!name.isEmpty() && spaced(random))
            name += u' ';
        name += kPieces[piece(random)];
    }
    std::uniform_int_distribution<size_t> extension(0, kExtensions.size() - 1);
    return name + kExtensions[extension(random)];
}

bool HoldsALetter(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // U+10400 is stored as D801 DC00 and is a letter only when the halves are joined. The loop
        // then meets DC00 by itself, which is no letter, so stepping by one unit does no harm.
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        if (QChar::isLetter(c))
            return true;
    }
    return false;
}

// All three kinds of bracket share one depth, so only nesting is judged, not whether the kinds
// match.
bool IsBalanced(QStringView text) {
    int depth = 0;
    for (QChar c : text) {
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}') {
            // A closer before its opener fails at once: ")(" would otherwise end at depth 0 and
            // pass.
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0;
}

bool HoldsAFormatCharacter(QString text) {
    // The text is taken by value because this changes it. A joiner left over from a family cut in
    // two is still found.
    text.remove(kFamily);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        if (QChar::category(c) == QChar::Other_Format)
            return true;
    }
    return false;
}

QString StemOf(const QString& name, bool folder) {
    const qsizetype start = folder ? -1 : RealExtensionStart(name);
    // With no extension, or one that starts at 0, the whole name is the stem, so a stem is empty
    // only if the name is.
    return start > 0 ? name.left(start) : name;
}

// A word of the made name that starts a capitalised word of the original in small letters.
bool LowersACapital(const QString& name, const QString& made, bool ascii) {
    // An opening bracket becomes a space so that the word after it is compared by itself: "12
    // (élise" gives "12" and "élise".
    const QStringList words = QString(made).replace(u'(', u' ').split(u' ', Qt::SkipEmptyParts);
    for (QString capital : kCapitals) {
        if (!name.contains(capital))
            continue;
        // Names on these targets are transliterated, so "Élise" has to be looked for as "Elise".
        if (ascii)
            capital = TransliterateToAscii(capital);
        for (const QString& word : words) {
            // A prefix is enough, since fitting may cut a word: "élis" still counts as "Élise"
            // lowered. The title case ǅ is not a small letter, so "ǅungla" passes.
            if (word.size() >= 2 && capital.startsWith(word, Qt::CaseInsensitive) &&
                word.front().isLower() && capital.front().isUpper())
                return true;
        }
    }
    return false;
}

class PresetPropertiesTest : public testing::TestWithParam<unsigned> {};

TEST_P(PresetPropertiesTest, EveryPresetMakesNamesThatFitAndKeepWhatTheyHad) {
    for (qint16 target = Fat; target < kTargetCount; ++target) {
        RenameSettings s;
        SetDefaultConfig(s);
        ApplyTargetPreset(s, target);
        // The set must be in literal form before ProposeName and FilterFunnyChars use it below.
        RangesToChars(s.GoodCharSet());
        const TargetRules rules = TargetRulesOf(s);
        const bool ascii = s.Transliterate > 0;
        // Seeded anew for each target, so every preset meets the same names and the same choice of
        // folders.
        std::mt19937 random(GetParam());
        std::bernoulli_distribution folders(0.2);
        int kept = 0;
        for (int i = 0; i < 1500; ++i) {
            const QString name = MakeName(random);
            const bool folder = folders(random);
            const EntryKind kind = folder ? EntryKind::Folder : EntryKind::File;
            const NameProposal p = ProposeName(name, s, kind);
            const QString& made = p.NewName;
            const std::string why = QString::fromUtf16(PresetOf(target).CliName).toStdString() +
                                    ": «" + name.toStdString() + "» -> «" + made.toStdString() +
                                    "»";
            // A name that would keep no letter, or none the disk can take, keeps its own:
            // nothing more is asked of it. On the Unicode targets only a name of no letter the
            // set keeps, or one whose brackets were open already, comes to that.
            if (LosesEveryLetter(made, name) || !IsUsableName(made, name)) {
                // Counted because these names skip the checks below; the limit after the loop
                // keeps them few.
                ++kept;
                EXPECT_TRUE(
                    ascii || !HoldsALetter(StemOf(name, folder)) ||
                    !HoldsALetter(FilterFunnyChars(StemOf(name, folder), s.GoodCharSet())) ||
                    !IsBalanced(name))
                    << why;
                continue;
            }
            // Ends that reach the limit by themselves leave no room for the rest, so length and
            // validity are asked only when they are shorter.
            const qsizetype ends = p.Entry.NameEnds.TotalLength();
            if (ends < s.MaxLengthOfFileName) {
                EXPECT_LE(made.size(), s.MaxLengthOfFileName) << why;
                EXPECT_TRUE(IsValidForTarget(made, rules)) << why;
            }
            // Reads as "if the name was balanced, so is the new one"; a name such as "Song (" is
            // let through.
            EXPECT_TRUE(!IsBalanced(name) || IsBalanced(made)) << why;
            EXPECT_FALSE(HoldsAFormatCharacter(made)) << why;
            EXPECT_FALSE(made.startsWith(u' ') || made.endsWith(u' ')) << why;
            const QString stem = StemOf(made, folder);
            // A stem of dots and spaces alone is a hidden name's.
            if (stem.size() < made.size() && (stem.count(u'.') + stem.count(u' ')) < stem.size()) {
                // The dot before an extension must not follow another: "vol..mp3" has to come out
                // as "Vol.mp3".
                EXPECT_FALSE(stem.endsWith(u' ') || stem.endsWith(u'.')) << why;
            }
            // Letters in a file's extension do not count, so "Song.mp3" may not end up as
            // "12.mp3".
            EXPECT_TRUE(!HoldsALetter(StemOf(name, folder)) || HoldsALetter(stem)) << why;
            // A name all in capitals is recased on purpose, as THE BEATLES becomes The Beatles, so
            // its capitals are not held to this.
            if (target != Iso9660 && !IsShouted(name)) {
                EXPECT_FALSE(LowersACapital(name, made, ascii)) << why;
            }
        }
        // At most 149 of 1500 names may be skipped, or the test could pass having checked next to
        // nothing.
        EXPECT_LT(kept, 150) << "the generator makes mostly names that keep letters";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, PresetPropertiesTest, testing::Values(1u, 33u, 2027u));

} // namespace
