// SPDX-License-Identifier: GPL-3.0-or-later
// The names the whole pipeline works out, without the disk: every rule in its place and order.

#include "run/ProposeName.h"
#include "settings/RenameSettings.h"
#include "run/ProcessFile.h"
#include "platform/NameCodec.h"
#include "charset/FunnyFilter.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

using namespace Qt::StringLiterals;

namespace {

enum class Base { Defaults, RulesOff };

struct Case {
    Base base;
    std::function<void(RenameSettings&)> tweak;
    const char16_t* name;
    const char16_t* expected;
};

RenameSettings Make(const Case& c) {
    RenameSettings s;
    SetDefaultConfig(s);
    // A run filters with the set in literal form.
    RangesToChars(s.GoodCharSet());
    if (c.base == Base::RulesOff) {
        s.ChangeBracket = s.EndParentheses = s.EndNumbers = s.ChangeUnderscore = 0;
        s.RemoveDoubleSpace = s.RemoveFunnyChars = 0;
        s.ChangeCase = 5;
    }
    if (c.tweak)
        c.tweak(s);
    return s;
}

class ProposeNameTest : public testing::TestWithParam<Case> {};

TEST_P(ProposeNameTest, GivesTheExpectedName) {
    const Case& c = GetParam();
    EXPECT_EQ(ProposeName(QString::fromUtf16(c.name), Make(c)).NewName,
              QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProposeNameTest,
    testing::Values(Case{Base::Defaults, {}, u"my_song (live).MP3", u"My Song (live).mp3"},
                    Case{Base::Defaults, {}, u"My Song (live).mp3", u"My Song (live).mp3"},
                    Case{Base::Defaults,
                         {},
                         u"07_-_the_band_-_track_[remix].FLAC",
                         u"07 - The Band - Track (remix).flac"},
                    Case{Base::Defaults, {}, u"Track 07 Intro.mp3", u"Track 07 Intro.mp3"},
                    Case{Base::Defaults, {}, u"SONG.MP3", u"Song.mp3"},
                    Case{Base::Defaults, {}, u"a+b=c, d.txt", u"Abc D.txt"},
                    // The underscore rule reaches the extension; brackets in the extension stay.
                    Case{Base::RulesOff, [](RenameSettings& s) { s.ChangeUnderscore = 1; },
                         u"My_File.tar_gz", u"My File.tar gz"},
                    Case{Base::RulesOff, [](RenameSettings& s) { s.ChangeBracket = 1; },
                         u"Song [Live].[x]", u"Song (Live).[x]"},
                    // No rules, but every name is fitted while a maximum is set.
                    Case{Base::RulesOff, [](RenameSettings& s) { s.AffectedFiles = 0; },
                         u"aaaaaaaaaabbbbbbbbbbccccccccccdddddddddd_eeeeee.txt",
                         u"aaaaaaaaaabbbbbbbbbbccccccccccdddddddd.txt"},
                    Case{Base::RulesOff,
                         [](RenameSettings& s) {
                             s.MaxLengthOfFileName = 20;
                             s.EndParentheses = 1;
                         },
                         u"A very long title (1999).mp3", u"A very lo (1999).mp3"},
                    Case{Base::RulesOff, [](RenameSettings& s) { s.MaxLengthOfFileName = 20; },
                         u"A very long title (1999).mp3", u"A very long titl.mp3"},
                    Case{Base::RulesOff, [](RenameSettings& s) { s.ChangeCase = 4; },
                         u"SONG (LIVE) 02.MP3", u"song (live) 02.mp3"},
                    // Cut pieces meet with two spaces between them; the second clean-up joins them.
                    Case{Base::RulesOff,
                         [](RenameSettings& s) {
                             s.RemoveDoubleSpace = 1;
                             s.RemoveFunnyChars = 1;
                             s.EndNumbers = 1;
                         },
                         u"Song + 2 Live.txt", u"Song 2 Live.txt"},
                    // The extension goes through the character filter too; one it empties
                    // goes with its dot, and a dot alone stays as it was.
                    Case{Base::Defaults, {}, u"report.a:b", u"Report.ab"},
                    Case{Base::Defaults, {}, u"notes.+=+", u"Notes"},
                    Case{Base::Defaults, {}, u"notes.", u"Notes."},
                    Case{Base::Defaults,
                         {},
                         u"Cozy Tapes Vol. 2: Too Cozy (Deluxe Edition)",
                         u"Cozy Tapes Vo. 2 too cozy (deluxe edition)"},
                    Case{Base::RulesOff, {}, u"report.a:b", u"report.a:b"}));

// A name made up of n copies of one character and an extension.
QString Repeated(const char16_t* unit, int n, const char16_t* extension) {
    return QString::fromUtf16(unit).repeated(n) + QString::fromUtf16(extension);
}

TEST(CollisionCandidateTest, CutsASurrogatePairWhole) {
    RenameSettings s = Make({Base::RulesOff, {}, u"", u""});
    const NameProposal p = ProposeName(QStringLiteral("a\U0001F600b\U0001F600.txt"), s);
    ASSERT_EQ(p.NewName, QStringLiteral("a\U0001F600b\U0001F600.txt"));
    const QStringList expected{QStringLiteral("a\U0001F600b.txt"),
                               QStringLiteral("a\U0001F600.txt"), QStringLiteral("a.txt"),
                               QStringLiteral(".txt")};
    for (qsizetype attempt = 1; attempt <= expected.size(); ++attempt)
        EXPECT_EQ(CollisionCandidate(p, attempt), expected.at(attempt - 1)) << attempt;
}

// The options of "More Options" and the seventh case choice, each on its own over the
// defaults or over no rules, on names from published titles.
INSTANTIATE_TEST_SUITE_P(
    Options, ProposeNameTest,
    testing::Values(Case{Base::Defaults,
                         [](RenameSettings& s) {
                             s.MaxLengthOfFileName = 21;
                             s.CutAtWordBoundary = s.TidyCuts = 1;
                         },
                         u"Paul Revere & The Raiders.flac", u"Paul Revere.flac"},
                    Case{Base::Defaults, [](RenameSettings& s) { s.MaxLengthOfFileName = 21; },
                         u"Paul Revere & The Raiders.flac", u"Paul Revere & Th.flac"},
                    Case{Base::Defaults,
                         [](RenameSettings& s) {
                             s.MaxLengthOfFileName = 30;
                             s.TidyCuts = 1;
                         },
                         u"Hey There Delilah (Acoustic Version).mp3", u"Hey There Delilah.mp3"},
                    // Today's split at the last dot, then real extensions.
                    Case{Base::Defaults, {}, u"Dr. Dre", u"Dr. dre"},
                    Case{Base::Defaults, [](RenameSettings& s) { s.RealExtensions = 1; },
                         u"Dr. Dre", u"Dr. Dre"},
                    Case{Base::Defaults, [](RenameSettings& s) { s.RealExtensions = 1; },
                         u"IMG_0001.JPG", u"Img 0001.jpg"},
                    Case{Base::RulesOff, [](RenameSettings& s) { s.MaxLengthOfFileName = 10; },
                         u"manual.1.gz", u"manual..gz"},
                    Case{Base::RulesOff,
                         [](RenameSettings& s) {
                             s.MaxLengthOfFileName = 10;
                             s.RealExtensions = 1;
                         },
                         u"manual.1.gz", u"manua.1.gz"},
                    Case{Base::RulesOff,
                         [](RenameSettings& s) {
                             s.MaxLengthOfFileName = 9;
                             s.RealExtensions = 1;
                         },
                         u"book.fb2.zip", u"b.fb2.zip"},
                    // Title Case, end items included.
                    Case{Base::Defaults, [](RenameSettings& s) { s.ChangeCase = 6; },
                         u"abba - waterloo (FLAC).MP3", u"Abba - Waterloo (FLAC).mp3"},
                    Case{Base::Defaults, [](RenameSettings& s) { s.ChangeCase = 6; },
                         u"ABBA - OK computer (feat. Jay-Z).mp3",
                         u"ABBA - OK Computer (feat. Jay-Z).mp3"},
                    Case{Base::Defaults, [](RenameSettings& s) { s.ChangeCase = 6; },
                         u"McCartney II - 21st century.mp3", u"McCartney II - 21st Century.mp3"},
                    Case{Base::Defaults,
                         {},
                         u"McCartney II - 21st century.mp3",
                         u"Mccartney Ii - 21St Century.mp3"}));

// A proposal with every other rule off, for the collision candidates.
NameProposal Proposal(const QString& name, const std::function<void(RenameSettings&)>& tweak) {
    return ProposeName(name, Make(Case{Base::RulesOff, tweak, u"", u""}));
}

TEST(CollisionCandidate, CutsOneMoreCharacterPerAttemptByDefault) {
    const NameProposal p = Proposal(u"index.html"_s, {});
    EXPECT_EQ(CollisionCandidate(p, 1), u"inde.html"_s);
    EXPECT_EQ(CollisionCandidate(p, 2), u"ind.html"_s);
    EXPECT_EQ(CollisionAttempts(p), 5);
}

TEST(CollisionCandidate, NumbersAfterTheBodyBeforeTheEndItemsAndTheExtension) {
    const auto numbered = [](RenameSettings& s) { s.NumberCollisions = 1; };
    const NameProposal p = Proposal(u"index.html"_s, numbered);
    EXPECT_EQ(CollisionCandidate(p, 1), u"index (2).html"_s);
    EXPECT_EQ(CollisionCandidate(p, 2), u"index (3).html"_s);
    EXPECT_EQ(CollisionAttempts(p), 9998);

    const NameProposal items =
        Proposal(u"a long song title (live) 07.mp3"_s, [](RenameSettings& s) {
            s.NumberCollisions = 1;
            s.EndParentheses = s.EndNumbers = 1;
        });
    EXPECT_EQ(CollisionCandidate(items, 1), u"a long song title (2) (live) 07.mp3"_s);
    // A lone number inside the body stays where it was.
    const NameProposal inside = Proposal(u"07 song.mp3"_s, [](RenameSettings& s) {
        s.NumberCollisions = 1;
        s.EndNumbers = 1;
    });
    EXPECT_EQ(CollisionCandidate(inside, 1), u"07 song (2).mp3"_s);
    // No extension, a body that ended in a space.
    EXPECT_EQ(CollisionCandidate(Proposal(u"2621a "_s, numbered), 1), u"2621a (2)"_s);
}

TEST(CollisionCandidate, ANumberShortensTheBodyAsMuchAsItNeeds) {
    const NameProposal p = Proposal(u"abcdefghij.txt"_s, [](RenameSettings& s) {
        s.MaxLengthOfFileName = 14;
        s.NumberCollisions = 1;
    });
    EXPECT_EQ(p.NewName, u"abcdefghij.txt"_s);
    EXPECT_EQ(CollisionCandidate(p, 1), u"abcdef (2).txt"_s);
    EXPECT_EQ(CollisionCandidate(p, 9), u"abcde (10).txt"_s);
    EXPECT_EQ(NumberedCandidate(p, 9999), u"abc (9999).txt"_s);

    // The shortened body is cut and tidied as the options say.
    const NameProposal words = Proposal(u"Paul Revere & The Raiders.flac"_s, [](RenameSettings& s) {
        s.MaxLengthOfFileName = 25;
        s.NumberCollisions = s.CutAtWordBoundary = s.TidyCuts = 1;
    });
    EXPECT_EQ(words.NewName, u"Paul Revere & The.flac"_s);
    EXPECT_EQ(CollisionCandidate(words, 1), u"Paul Revere (2).flac"_s);

    // Without a character of the body left there is no candidate.
    const NameProposal full = Proposal(u"abc.txt"_s, [](RenameSettings& s) {
        s.MaxLengthOfFileName = 8;
        s.NumberCollisions = 1;
    });
    EXPECT_EQ(CollisionCandidate(full, 1), QString());
    // A name that is one bracket group is its own body, not an end item.
    const NameProposal group = Proposal(
        u"(1999).txt"_s, [](RenameSettings& s) { s.NumberCollisions = s.EndParentheses = 1; });
    EXPECT_EQ(CollisionCandidate(group, 1), u"(1999) (2).txt"_s);
}

TEST(ProposeName, OnlyAFolderLosesItsExtensionWithRealExtensions) {
    RenameSettings s =
        Make(Case{Base::Defaults, [](RenameSettings& r) { r.RealExtensions = 1; }, u"", u""});
    EXPECT_EQ(ProposeName(u"Album.MP3"_s, s, EntryKind::File).NewName, u"Album.mp3"_s);
    EXPECT_EQ(ProposeName(u"best.of.ABBA"_s, s, EntryKind::File).NewName, u"Best.of.abba"_s);
    EXPECT_EQ(ProposeName(u"2014.06.12 - PLACE.JPG"_s, s, EntryKind::Folder).NewName,
              u"2014.06.12 - Place.jpg"_s);
    s.RealExtensions = 0;
    EXPECT_EQ(ProposeName(u"2014.06.12 - PLACE"_s, s, EntryKind::Folder).NewName,
              u"2014.06.12 - place"_s);
}

struct UsableCase {
    const char16_t* candidate;
    const char16_t* oldName;
    bool usable;
};

class IsUsableNameTest : public testing::TestWithParam<UsableCase> {};

TEST_P(IsUsableNameTest, RefusesNamesThatWouldLoseOrHideTheEntry) {
    const UsableCase& c = GetParam();
    EXPECT_EQ(IsUsableName(QString::fromUtf16(c.candidate), QString::fromUtf16(c.oldName)),
              c.usable);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IsUsableNameTest,
    testing::Values(UsableCase{u"a.txt", u"a_.txt", true}, UsableCase{u"", u"+++", false},
                    UsableCase{u".", u"+.", false}, UsableCase{u"..", u"+..", false},
                    UsableCase{u".txt", u"+++.txt", false},
                    UsableCase{u".profile", u".PROFILE", true}, UsableCase{u"a/b", u"a_b", false},
                    UsableCase{u"x\xD83D", u"x\xD83D\xDE00y", false},
                    UsableCase{u"x\xD83D\xDE00", u"x\xD83D\xDE00y", true},
                    // An undecodable byte of a name is a lone low surrogate, a valid name.
                    UsableCase{u"x\xDCFF", u"x\xDCFF_", true},
                    // Half a pair anywhere splits a character, not only at the end.
                    UsableCase{u"X\xD83D.txt", u"x\xD83D\xDE00.TXT", false},
                    UsableCase{u"X\xDE00.txt", u"x\xD83D\xDE00.TXT", false},
                    // The bytes CE and 9B, apart in the old name, would be read back as one
                    // character.
                    UsableCase{u"\xDCCE\xDC9B.txt", u"\xDCCE+\xDC9B.txt", false},
                    UsableCase{u"\xDCCE \xDC9B.txt", u"\xDCCE+\xDC9B.txt", true}));

// Linux takes names of at most 255 bytes, counted as the name codec writes them.
TEST(IsUsableNameTest, RefusesNamesLongerThanLinuxTakes) {
    const QString old = QStringLiteral("old");
    EXPECT_TRUE(IsUsableName(Repeated(u"a", 251, u".txt"), old));
    EXPECT_FALSE(IsUsableName(Repeated(u"a", 252, u".txt"), old));
    // Three bytes each: 83 fit with the extension, 84 do not.
    EXPECT_TRUE(IsUsableName(Repeated(u"\x2C6F", 83, u".txt"), old));
    EXPECT_FALSE(IsUsableName(Repeated(u"\x2C6F", 84, u".txt"), old));
    // An undecodable byte is one byte again on the disk, a pair is four.
    EXPECT_TRUE(IsUsableName(Repeated(u"\xDCFF", 251, u".txt"), old));
    EXPECT_TRUE(IsUsableName(Repeated(u"\xD83D\xDE00", 62, u".txt"), old));
    EXPECT_FALSE(IsUsableName(Repeated(u"\xD83D\xDE00", 63, u".txt"), old));
}

// The rule as it was before ASCII names were answered from one look at their units: the codec
// asked about every name.
bool IsUsableNameAskingTheCodec(const QString& candidate, const QString& oldName) {
    if (candidate.isEmpty() || candidate == u"." || candidate == u"..")
        return false;
    if (candidate.contains(u'/') || candidate.contains(QChar(0)))
        return false;
    if (candidate.startsWith(u'.') && !oldName.startsWith(u'.'))
        return false;
    return RoundTripsName(candidate) && EncodedNameSize(candidate) <= kMaxNameBytes;
}

// Random candidates, mostly ASCII, some with one unit of another kind at any place (the look
// at eight units at a time must not miss it in the last, partial block), around the 255-byte
// limit and short.
TEST(IsUsableNameTest, AnswersAsTheCodecDoes) {
    const QString odd = QStringLiteral("/.\u00E9\u2C6F") + QChar(0) + QChar(0x7F) + QChar(0x80) +
                        QChar(0xFF80) + QChar(0x2F2F) + QChar(0xD83D) + QChar(0xDE00) +
                        QChar(0xDCCE) + QChar(0xDC9B) + QChar(0xDCFF);
    std::mt19937 random(2552u);
    const auto below = [&random](qsizetype n) {
        return std::uniform_int_distribution<qsizetype>(0, n - 1)(random);
    };
    int usable = 0;
    for (int i = 0; i < 6000; ++i) {
        const qsizetype length = below(4) == 0 ? 240 + below(30) : below(20);
        QString candidate;
        for (qsizetype k = 0; k < length; ++k)
            candidate += QChar(static_cast<char16_t>(u' ' + below(95)));
        for (qsizetype odds = below(3); odds > 0 && length > 0; --odds)
            candidate[below(length)] = odd.at(below(odd.size()));
        if (below(8) == 0)
            candidate.prepend(u'.');
        const QString oldName = below(2) == 0 ? QStringLiteral(".old") : QStringLiteral("old");
        const bool expected = IsUsableNameAskingTheCodec(candidate, oldName);
        ASSERT_EQ(IsUsableName(candidate, oldName), expected) << candidate.toStdString();
        usable += expected;
    }
    EXPECT_GT(usable, 1500);
    EXPECT_LT(usable, 5000);
}

// The extension's filter as it was before most extensions were passed without one: the
// filter run on every extension.
QString FilterExtensionAlwaysFiltering(const QString& extension, const CharSet& set) {
    if (extension.size() <= 1)
        return extension;
    if (FilterFunnyChars(extension, set).size() == extension.size())
        return extension;
    const QString kept = FilterFunnyChars(extension.mid(1), set);
    return kept.isEmpty() ? QString() : QChar(u'.') + kept;
}

// Random extensions through random sets, among them sets that keep or drop the dot, keep the
// common units or not, and ignore case.
TEST(FilterExtension, GivesWhatTheFilterGives) {
    const QString units = QStringLiteral(".aZ09 ()-_~\u00E9") + QChar(0xD83D) + QChar(0xDE00);
    const std::array<QString, 6> lists = {QString(),
                                          QStringLiteral("."),
                                          QStringLiteral("a.z"),
                                          QStringLiteral("~_"),
                                          QStringLiteral("AZ09.-()"),
                                          QStringLiteral("\u00E9.")};
    std::mt19937 random(3303u);
    const auto below = [&random](qsizetype n) {
        return std::uniform_int_distribution<qsizetype>(0, n - 1)(random);
    };
    int changed = 0;
    for (int i = 0; i < 6000; ++i) {
        QString extension;
        const qsizetype length = below(7);
        for (qsizetype k = 0; k < length; ++k)
            extension += units.at(below(units.size()));
        if (below(4) != 0)
            extension.prepend(u'.');
        CharSet set;
        set.OnlyInclude = below(2) == 0;
        (set.OnlyInclude ? set.OnlyIncludeChars : set.ExcludeChars) = lists[below(lists.size())];
        set.IgnoreCase = static_cast<qint16>(below(2));
        const QString expected = FilterExtensionAlwaysFiltering(extension, set);
        ASSERT_EQ(FilterExtension(extension, set), expected)
            << extension.toStdString() << " only " << set.OnlyInclude << " ["
            << set.OnlyIncludeChars.toStdString() << "|" << set.ExcludeChars.toStdString() << "]";
        changed += expected != extension;
    }
    EXPECT_GT(changed, 1000);
    EXPECT_LT(changed, 5000);
}

TEST(IsUsableNameTest, RefusesNul) {
    EXPECT_FALSE(IsUsableName(QStringLiteral("a") + QChar(0) + QChar(u'b'), QStringLiteral("a_b")));
}

} // namespace
