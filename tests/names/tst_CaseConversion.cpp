// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RenameSettings.h"
#include "names/CaseConversion.h"
#include "names/EntryContext.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace {

struct TextCase {
    const char16_t* input;
    const char16_t* expected;
};

class InitCapsTest : public testing::TestWithParam<TextCase> {};

TEST_P(InitCapsTest, CapitalisesFirstAsciiLetterAfterSpace) {
    EXPECT_EQ(InitCaps(QString::fromUtf16(GetParam().input)),
              QString::fromUtf16(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, InitCapsTest,
    testing::Values(TextCase{u"the best of me", u"The Best Of Me"},
                    TextCase{u"ABC DEF", u"Abc Def"}, TextCase{u"hello-world", u"Hello-world"},
                    TextCase{u"o'neil", u"O'neil"}, TextCase{u"1st place", u"1St Place"},
                    TextCase{u"  two  spaces", u"  Two  Spaces"},
                    TextCase{u"(live at home)", u"(Live At Home)"},
                    TextCase{u"élan vital", u"éLan Vital"}, TextCase{u"ÉLAN VITAL", u"éLan Vital"},
                    TextCase{u"", u""},
                    // Only the space starts a word.
                    TextCase{u"a\tb_c.d", u"A\tb_c.d"}, TextCase{u"x\u00A0y", u"X\u00A0y"},
                    TextCase{u"STRASSE straße", u"Strasse Straße"}));

class TitleCaseTest : public testing::TestWithParam<TextCase> {};

TEST_P(TitleCaseTest, KeepsWhatAReaderKnowsInCapitals) {
    const QString input = QString::fromUtf16(GetParam().input);
    const QString titled = TitleCase(input);
    EXPECT_EQ(titled, QString::fromUtf16(GetParam().expected));
    EXPECT_EQ(titled.size(), input.size());
}

INSTANTIATE_TEST_SUITE_P(
    Examples, TitleCaseTest,
    testing::Values(
        // What InitCaps does with words of no particular case.
        TextCase{u"the best of me", u"The Best Of Me"}, TextCase{u"hello-world", u"Hello-world"},
        TextCase{u"(live at home)", u"(Live At Home)"},
        TextCase{u"  two  spaces", u"  Two  Spaces"}, TextCase{u"Abba gold", u"Abba Gold"},
        TextCase{u"", u""},
        // Capitals after the first letter are meant: all capitals, mixed case.
        TextCase{u"ABBA", u"ABBA"}, TextCase{u"OK computer", u"OK Computer"},
        TextCase{u"live in the USA", u"Live In The USA"}, TextCase{u"AC/DC", u"AC/DC"},
        TextCase{u"song (FLAC)", u"Song (FLAC)"}, TextCase{u"McCartney", u"McCartney"},
        TextCase{u"iPhone sounds", u"iPhone Sounds"},
        TextCase{u"YoungBoy never broke", u"YoungBoy Never Broke"},
        // A single capital is no such sign.
        TextCase{u"A DAY", u"A DAY"}, TextCase{u"I am", u"I Am"},
        // Roman numerals.
        TextCase{u"Frozen II", u"Frozen II"}, TextCase{u"rocky IV", u"Rocky IV"},
        TextCase{u"chapter XIV", u"Chapter XIV"}, TextCase{u"part V", u"Part V"},
        // No capital after digits.
        TextCase{u"21st century", u"21st Century"},
        TextCase{u"808s & heartbreak", u"808s & Heartbreak"}, TextCase{u"2621a", u"2621a"},
        TextCase{u"5-star", u"5-Star"}, TextCase{u"(2nd take)", u"(2nd Take)"},
        // After the featuring marker the credit keeps its case, up to its bracket's end.
        TextCase{u"song (feat. Jay-Z)", u"Song (feat. Jay-Z)"},
        TextCase{u"crazy in love (feat. jay-z) remix", u"Crazy In Love (feat. jay-z) Remix"},
        TextCase{u"song ft. dj premier", u"Song ft. dj premier"},
        TextCase{u"song Featuring the roots", u"Song Featuring the roots"},
        // Letters beyond ASCII start a word too.
        TextCase{u"\u00E9lan vital", u"\u00C9lan Vital"},
        TextCase{u"\u00C9LAN vital", u"\u00C9LAN Vital"},
        TextCase{u"\U00010428x y", u"\U00010428x Y"}));

class OneUnitCaseTest : public testing::TestWithParam<TextCase> {};

TEST_P(OneUnitCaseTest, UpperThenLowerKeepsEveryLength) {
    const QString input = QString::fromUtf16(GetParam().input);
    const QString upper = UCase(input);
    EXPECT_EQ(upper, QString::fromUtf16(GetParam().expected));
    EXPECT_EQ(upper.size(), input.size());
    EXPECT_EQ(LCase(input).size(), input.size());
    EXPECT_EQ(InitCaps(input).size(), input.size());
}

INSTANTIATE_TEST_SUITE_P(
    Examples, OneUnitCaseTest,
    testing::Values(TextCase{u"straße", u"STRAßE"}, TextCase{u"élan", u"ÉLAN"},
                    // Characters whose full upper case is longer map to themselves.
                    TextCase{u"\uFB01n", u"\uFB01N"}, TextCase{u"\u0149", u"\u0149"},
                    // A surrogate pair stays whole.
                    TextCase{u"a\U00010428b", u"A\U00010428B"},
                    TextCase{u"\U0001F600x", u"\U0001F600X"}));

// One set of pieces: a body, a group that is not a number, a number group, a lone number
// with a letter and an extension.
struct ModeCase {
    int mode;
    const char16_t* body;
    const char16_t* group;
    const char16_t* numberGroup;
    const char16_t* loneNumber;
    const char16_t* extension;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "mode " << c.mode;
}

EndItem MakeItem(const char16_t* text, int start) {
    const QString t = QString::fromUtf16(text);
    return EndItem{t, start, static_cast<int>(t.size())};
}

class ConvertCaseTest : public testing::TestWithParam<ModeCase> {};

TEST_P(ConvertCaseTest, ConvertsBodyItemsAndExtension) {
    const ModeCase& c = GetParam();
    RenameSettings settings;
    EntryContext entry;
    entry.NameEnds.Items().Add(MakeItem(u" (live at home)", 12));
    entry.NameEnds.Items().Add(MakeItem(u" (V2)", 27));
    entry.NameEnds.NItems().Add(MakeItem(u" 128K", 4));
    entry.NameEnds.Extension = QStringLiteral(".MP3");

    EXPECT_EQ(ConvertCase(QStringLiteral("the best of"), c.mode, entry, settings),
              QString::fromUtf16(c.body));
    EndItemsContainer& ends = entry.NameEnds;
    EXPECT_EQ(ends.Item(0).Text, QString::fromUtf16(c.group));
    EXPECT_EQ(ends.Item(1).Text, QString::fromUtf16(c.numberGroup));
    EXPECT_EQ(ends.NItem(0).Text, QString::fromUtf16(c.loneNumber));
    EXPECT_EQ(ends.Extension, QString::fromUtf16(c.extension));

    EXPECT_EQ(ends.Item(0).Start, 12);
    EXPECT_EQ(ends.Item(1).Start, 27);
    EXPECT_EQ(ends.NItem(0).Start, 4);
    EXPECT_EQ(ends.TotalLength(), 15 + 5 + 5 + 4);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ConvertCaseTest,
    testing::Values(ModeCase{0, u"The Best Of", u" (Live At Home)", u" (v2)", u" 128k", u".mp3"},
                    ModeCase{1, u"The Best Of", u" (live at home)", u" (v2)", u" 128k", u".mp3"},
                    ModeCase{2, u"The Best Of", u" (LIVE AT HOME)", u" (v2)", u" 128k", u".mp3"},
                    ModeCase{3, u"THE BEST OF", u" (LIVE AT HOME)", u" (V2)", u" 128K", u".MP3"},
                    ModeCase{4, u"the best of", u" (live at home)", u" (v2)", u" 128k", u".mp3"},
                    ModeCase{5, u"the best of", u" (live at home)", u" (V2)", u" 128K", u".MP3"},
                    ModeCase{-1, u"the best of", u" (live at home)", u" (V2)", u" 128K", u".MP3"},
                    ModeCase{6, u"The Best Of", u" (Live At Home)", u" (v2)", u" 128k", u".mp3"},
                    ModeCase{7, u"the best of", u" (live at home)", u" (V2)", u" 128K", u".MP3"}));

// Whether a group counts as a number follows ChangeBracket, so "[v2]" is upper-cased as text
// once square brackets stay in the core.
TEST(ConvertCase, NumberGroupsFollowChangeBracket) {
    for (qint16 changeBracket : {0, 1}) {
        RenameSettings settings;
        settings.ChangeBracket = changeBracket;
        EntryContext entry;
        entry.NameEnds.Items().Add(MakeItem(u" [v2]", 5));
        ConvertCase(QStringLiteral("song"), 2, entry, settings);
        EXPECT_EQ(entry.NameEnds.Item(0).Text,
                  changeBracket ? QStringLiteral(" [V2]") : QStringLiteral(" [v2]"));
    }
}

TEST(ConvertCase, EntryWithoutEndItemsChangesBodyAndExtension) {
    RenameSettings settings;
    EntryContext entry;
    entry.NameEnds.Extension = QStringLiteral(".TXT");
    EXPECT_EQ(ConvertCase(QStringLiteral("MY NOTES"), 0, entry, settings),
              QStringLiteral("My Notes"));
    EXPECT_EQ(entry.NameEnds.Extension, QStringLiteral(".txt"));
    EXPECT_EQ(entry.NameEnds.Items().Count(), 0);
    EXPECT_EQ(entry.NameEnds.NItems().Count(), 0);
}

// Names are mostly ASCII, which the case helpers map without asking the library; for every
// 16-bit unit the answer must be the library's.
TEST(CaseOfOneUnit, MatchesQCharForEveryUnit) {
    QString every(0x10000, Qt::Uninitialized);
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QChar c(static_cast<char16_t>(u));
        every[u] = c;
        ASSERT_EQ(UpperUnit(c).unicode(), c.toUpper().unicode()) << "unit " << u;
        ASSERT_EQ(LowerUnit(c).unicode(), c.toLower().unicode()) << "unit " << u;
    }
    const QString upper = UCase(every);
    const QString lower = LCase(every);
    for (int u = 0; u <= 0xFFFF; ++u) {
        ASSERT_EQ(upper[u].unicode(), every[u].toUpper().unicode()) << "unit " << u;
        ASSERT_EQ(lower[u].unicode(), every[u].toLower().unicode()) << "unit " << u;
    }
}

// A text is copied only from its first unit that changes; the units before and after it must
// come out right wherever that unit stands.
TEST(CaseOfText, ChangesEveryUnitWhereverTheFirstChangeStands) {
    EXPECT_EQ(LCase(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(LCase(QStringLiteral("Abc")), QStringLiteral("abc"));
    EXPECT_EQ(LCase(QStringLiteral("abC")), QStringLiteral("abc"));
    EXPECT_EQ(LCase(QStringLiteral("aB.C")), QStringLiteral("ab.c"));
    EXPECT_EQ(UCase(QStringLiteral("ABéc")), QStringLiteral("ABÉC"));
    EXPECT_EQ(UCase(QString()), QString());
    const QString shared = QStringLiteral(".mp3");
    const QString lowered = LCase(shared);
    EXPECT_EQ(lowered, shared);
}

// InitCaps as it reads: each unit lowered on its own, the first letter "a" to "z" after a space
// raised.
QString InitCapsUnitByUnit(const QString& text) {
    QString result;
    bool capitaliseNext = true;
    for (QChar c : text) {
        c = c.toLower();
        if (c == u' ') {
            capitaliseNext = true;
        } else if (capitaliseNext && c >= u'a' && c <= u'z') {
            c = c.toUpper();
            capitaliseNext = false;
        }
        result += c;
    }
    return result;
}

// An ASCII text is capitalised 64 units at a time, any other unit by unit. Texts run past 64
// and 128 units, so that words, runs of spaces and runs of other units cross from one block
// into the next; a unit outside ASCII sends the same text the other way.
TEST(InitCaps, GivesWhatGoingUnitByUnitGives) {
    const QString units = QStringLiteral("     aazZ_0(.'-E");
    std::mt19937 random(646464u);
    std::vector<QString> texts = {
        QString(63, u' ') + QStringLiteral("ab"), QString(64, u' ') + QStringLiteral("ab"),
        QStringLiteral("a") + QString(62, u'_') + QStringLiteral(" b"),
        QStringLiteral("a ") + QString(70, u'_') + QStringLiteral("b c"),
        QString(63, u'x') + QStringLiteral(" y") + QString(64, u'-') + QStringLiteral("z")};
    for (int i = 0; i < 3000; ++i) {
        QString text;
        const int length = std::uniform_int_distribution<int>(0, 200)(random);
        for (int k = 0; k < length; ++k)
            text += units.at(std::uniform_int_distribution<qsizetype>(0, units.size() - 1)(random));
        texts.push_back(text);
    }
    for (const QString& text : texts) {
        ASSERT_EQ(InitCaps(text), InitCapsUnitByUnit(text)) << '"' << text.toStdString() << '"';
        const QString mixed = text + QStringLiteral("\u00C9 \u0130x");
        ASSERT_EQ(InitCaps(mixed), InitCapsUnitByUnit(mixed)) << '"' << mixed.toStdString() << '"';
        // Units outside ASCII inside the text: one lowered to an ASCII letter (the Kelvin sign),
        // a combining mark, lone surrogates and a pair, each between ASCII units.
        QString odd = text;
        const QChar others[] = {QChar(0x212A), QChar(0x0301), QChar(0xD800),
                                QChar(0xDC80), QChar(0x00C9), QChar(0x0130)};
        for (qsizetype at = 0; at < odd.size(); at += 7)
            odd.insert(at, others[(at / 7) % std::size(others)]);
        odd += QString::fromUcs4(U"\U0001F600a b");
        ASSERT_EQ(InitCaps(odd), InitCapsUnitByUnit(odd)) << '"' << odd.toStdString() << '"';
    }
}

// Texts of 8 to 64 ASCII units are capitalised from bitmaps of their letters and spaces, the
// last block of eight overlapping the one before it; one unit outside ASCII at any place, in
// the overlap too, sends the text unit by unit, and its capitals must come out lowered all
// the same. A text shared with another string leaves that string as it was.
TEST(InitCaps, GivesWhatGoingUnitByUnitGivesAroundTheBitmapLengths) {
    const QString units = QStringLiteral("  aAzZ@[`{_0.-");
    const QChar others[] = {QChar(0x212A), QChar(0x00C9), QChar(0x0141), QChar(0xFF21),
                            QChar(0xD800)};
    std::mt19937 random(880088u);
    const auto below = [&random](qsizetype n) {
        return std::uniform_int_distribution<qsizetype>(0, n - 1)(random);
    };
    for (int i = 0; i < 4000; ++i) {
        const qsizetype length = 1 + below(70);
        QString text;
        for (qsizetype k = 0; k < length; ++k)
            text += units.at(below(units.size()));
        if (below(2) == 0)
            text[below(length)] = others[below(std::size(others))];
        const QString before = text;
        ASSERT_EQ(InitCaps(text), InitCapsUnitByUnit(text)) << '"' << text.toStdString() << '"';
        ASSERT_EQ(text, before);
    }
}

// ConvertCase as it was written first: every end item and the extension mapped unit by unit,
// whatever they hold. The reference the lowering that looks first is checked against.
void MapEachUnit(QString& text, QChar (*map)(QChar)) {
    for (QChar& c : text)
        c = map(c);
}

QString ConvertCaseUnitByUnit(QString name, int mode, EndItemsContainer& ends,
                              const RenameSettings& settings) {
    const auto items = [&](bool numbersLower, QString (*other)(QString), QChar (*map)(QChar)) {
        for (EndItem& item : ends.Items()) {
            if (numbersLower && item.IsNumber(settings))
                MapEachUnit(item.Text, LowerUnit);
            else if (other)
                item.Text = other(item.Text);
            else
                MapEachUnit(item.Text, map);
        }
    };
    const auto numbers = [&](QChar (*map)(QChar)) {
        for (EndItem& item : ends.NItems())
            MapEachUnit(item.Text, map);
    };
    QString body;
    switch (mode) {
    case 0:
        body = InitCaps(name);
        items(true, InitCaps, nullptr);
        numbers(LowerUnit);
        break;
    case 1:
        body = InitCaps(name);
        items(false, nullptr, LowerUnit);
        numbers(LowerUnit);
        break;
    case 2:
        body = InitCaps(name);
        items(true, nullptr, UpperUnit);
        numbers(LowerUnit);
        break;
    case 3:
        MapEachUnit(name, UpperUnit);
        items(false, nullptr, UpperUnit);
        numbers(UpperUnit);
        MapEachUnit(ends.Extension, UpperUnit);
        return name;
    case 4:
        MapEachUnit(name, LowerUnit);
        body = name;
        items(false, nullptr, LowerUnit);
        numbers(LowerUnit);
        break;
    case 6:
        body = TitleCase(name);
        items(true, TitleCase, nullptr);
        numbers(LowerUnit);
        break;
    default:
        return name;
    }
    MapEachUnit(ends.Extension, LowerUnit);
    return body;
}

// Random bodies, items and extensions of ASCII and beyond (the Kelvin sign lowers to ASCII,
// "É" and "İ" lower outside it), of every length around the blocks the texts are
// looked at in, in every mode. The extensions come from a few, often the same one again and
// often shared with a string the caller keeps, which must keep its text.
TEST(ConvertCase, GivesWhatMappingUnitByUnitGives) {
    std::mt19937 random(5150u);
    const auto below = [&random](int n) {
        return std::uniform_int_distribution<int>(0, n - 1)(random);
    };
    const QString units = QStringLiteral("aZ09 ()[.-_\u00E9\u00C9\u212A\u0130\u00DF");
    const auto text = [&](int maxLength) {
        QString t;
        for (int k = below(maxLength + 1); k > 0; --k)
            t += units.at(below(static_cast<int>(units.size())));
        return t;
    };
    const std::array<QString, 4> extensions = {QStringLiteral(".MP3"), QStringLiteral(".mp3"),
                                               QStringLiteral(".Flac"), QString()};
    RenameSettings settings;
    int changed = 0;
    for (int i = 0; i < 20000; ++i) {
        const int mode = std::array{0, 1, 2, 3, 4, 5, 6}[below(7)];
        settings.ChangeBracket = static_cast<qint16>(below(2));
        EndItemsContainer ends;
        for (EndItems* items : {&ends.Items(), &ends.NItems()}) {
            for (int k = below(3); k > 0; --k) {
                const QString t = below(3) == 0 ? QStringLiteral("(1999)") : text(12);
                items->Add(EndItem{t, 1, static_cast<int>(t.size())});
            }
        }
        const QString kept = below(3) == 0 ? text(10) : extensions[below(4)];
        ends.Extension = kept;
        if (below(2) == 0)
            ends.Extension.detach();
        EndItemsContainer expectedEnds = ends;
        for (EndItems* items : {&expectedEnds.Items(), &expectedEnds.NItems()}) {
            for (EndItem& item : *items)
                item.Text.detach();
        }
        expectedEnds.Extension.detach();
        const QString body = text(20);
        const QString expected = ConvertCaseUnitByUnit(body, mode, expectedEnds, settings);
        const QString before(kept.constData(), kept.size());
        EntryContext entry;
        entry.NameEnds = ends;
        ASSERT_EQ(ConvertCase(body, mode, entry, settings), expected) << mode;
        ASSERT_EQ(entry.NameEnds.Extension, expectedEnds.Extension) << mode;
        for (int list = 0; list < 2; ++list) {
            const EndItems& got = list == 0 ? entry.NameEnds.Items() : entry.NameEnds.NItems();
            const EndItems& want = list == 0 ? expectedEnds.Items() : expectedEnds.NItems();
            ASSERT_EQ(got.Count(), want.Count());
            for (int k = 0; k < got.Count(); ++k)
                ASSERT_EQ(got.Item(k).Text, want.Item(k).Text) << mode;
        }
        ASSERT_EQ(kept, before);
        changed += expectedEnds.Extension != kept;
    }
    EXPECT_GT(changed, 3000);
}

} // namespace
