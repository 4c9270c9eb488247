// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RenameSettings.h"
#include "names/EntryContext.h"
#include "run/LengthFitting.h"
#include "run/LoneNumbers.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace {

struct Found {
    int start;
    int length;
    const char16_t* text;
};

struct LoneNumberCase {
    const char16_t* body;
    qint16 changeBracket;
    std::vector<Found> items;
    const char16_t* rest;
};

void PrintTo(const LoneNumberCase& c, std::ostream* os) {
    *os << '"' << QString::fromUtf16(c.body).toStdString() << "\" ChangeBracket "
        << c.changeBracket;
}

class FindLoneNumbersTest : public testing::TestWithParam<LoneNumberCase> {};

TEST_P(FindLoneNumbersTest, CutsOutTheNumbersAndPutsThemBackWhole) {
    const LoneNumberCase& c = GetParam();
    RenameSettings settings;
    settings.ChangeBracket = c.changeBracket;
    EntryContext entry;
    const QString body = QString::fromUtf16(c.body);

    const QString rest = FindLoneNumbers(body, settings, entry);

    EXPECT_TRUE(entry.EndItemsScanned);
    EXPECT_EQ(rest, QString::fromUtf16(c.rest));
    const EndItems& items = entry.NameEnds.NItems();
    ASSERT_EQ(items.Count(), static_cast<int>(c.items.size()));
    for (int i = 0; i < items.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items.Item(i).Start, c.items[static_cast<size_t>(i)].start);
        EXPECT_EQ(items.Item(i).Length, c.items[static_cast<size_t>(i)].length);
        EXPECT_EQ(items.Item(i).Text, QString::fromUtf16(c.items[static_cast<size_t>(i)].text));
    }
    EXPECT_EQ(ReinsertEndItems(rest, entry.NameEnds), body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindLoneNumbersTest,
    testing::Values(LoneNumberCase{u"Track 07 Intro", 0, {{6, 3, u" 07"}}, u"Track Intro"},
                    // The first word has no space to take along.
                    LoneNumberCase{u"2 Fast", 0, {{1, 1, u"2"}}, u" Fast"},
                    LoneNumberCase{u"(2003) Song", 0, {{1, 6, u"(2003)"}}, u" Song"},
                    // The whole body is never a lone number.
                    LoneNumberCase{u"1999", 0, {}, u"1999"},
                    LoneNumberCase{u"Song 2 ", 0, {{5, 2, u" 2"}}, u"Song "},
                    LoneNumberCase{u"A  2 B", 0, {{3, 2, u" 2"}}, u"A  B"},
                    LoneNumberCase{u"Song (2003) Live", 0, {{5, 7, u" (2003)"}}, u"Song Live"},
                    LoneNumberCase{u"Song (2003) Live", 1, {{5, 7, u" (2003)"}}, u"Song Live"},
                    LoneNumberCase{u"Song [01]", 0, {{5, 5, u" [01]"}}, u"Song"},
                    LoneNumberCase{u"Song {7} x", 0, {{5, 4, u" {7}"}}, u"Song x"},
                    // With ChangeBracket on, "[" opens no group and stays part of the word.
                    LoneNumberCase{u"Song [01]", 1, {}, u"Song [01]"},
                    // A group that is not a number is looked at word by word.
                    LoneNumberCase{u"Song (Disc 2) Live", 0, {{11, 3, u" 2)"}}, u"Song (Disc Live"},
                    LoneNumberCase{u"Song (Disc 2)", 0, {{11, 3, u" 2)"}}, u"Song (Disc"},
                    // An unclosed group runs to the end of the body.
                    LoneNumberCase{u"Song (2003", 0, {{5, 6, u" (2003"}}, u"Song"},
                    LoneNumberCase{u"Song (Live x", 0, {}, u"Song (Live x"},
                    LoneNumberCase{
                        u"01 Track 02 (2003) [v2]",
                        0,
                        {{1, 2, u"01"}, {9, 3, u" 02"}, {12, 7, u" (2003)"}, {19, 5, u" [v2]"}},
                        u" Track"},
                    LoneNumberCase{u"Disc v2 of 10x", 0, {{5, 3, u" v2"}}, u"Disc of 10x"},
                    LoneNumberCase{u"", 0, {}, u""},
                    LoneNumberCase{u"NoSpacesHere42", 0, {}, u"NoSpacesHere42"},
                    LoneNumberCase{u" ", 0, {}, u" "}));

// The scan as written out step by step, searching with the library for every word. The scan
// itself passes over the words that cannot matter without looking at them one by one; the
// items and the rest must be the same.
std::vector<Found> ScanWordByWord(const QString& body, const RenameSettings& settings,
                                  QString& rest, std::vector<QString>& texts) {
    std::vector<Found> found;
    int p = 1;
    bool firstWord = true;
    bool wordOnly = false;
    for (;;) {
        int s = 1;
        if (!firstWord) {
            s = static_cast<int>(body.indexOf(u' ', p - 1)) + 1;
            if (s == 0)
                break;
        }
        QChar next = s < body.size() ? body.at(s) : QChar();
        if (firstWord || wordOnly)
            next = u' ';
        firstWord = false;
        wordOnly = false;
        QString terminator = QStringLiteral(" ");
        if (next == u'(')
            terminator = QStringLiteral(") ");
        else if (settings.ChangeBracket == 0 && next == u'[')
            terminator = QStringLiteral("] ");
        else if (settings.ChangeBracket == 0 && next == u'{')
            terminator = QStringLiteral("} ");
        const int termLength = static_cast<int>(terminator.size());
        int e = static_cast<int>(body.indexOf(terminator, s)) + 1;
        if (e == 0)
            e = static_cast<int>(body.size()) - termLength + 2;
        const int end = e + termLength - 1;
        const QString text = body.mid(s - 1, end - s);
        if (text != body && IsNumberText(text, settings)) {
            found.push_back({s, end - s, nullptr});
            texts.push_back(text);
            p = end;
        } else if (text != body && termLength == 2) {
            p = s;
            wordOnly = true;
        } else {
            p = end;
        }
    }
    rest.clear();
    int from = 1;
    for (const Found& item : found) {
        rest += body.mid(from - 1, item.start - from);
        from = item.start + item.length;
    }
    rest += body.mid(from - 1);
    return found;
}

// FindLoneNumbers against the word-by-word scan; answers whether the body held a lone number.
bool ScansAsWordByWord(const QString& body, const RenameSettings& settings) {
    QString expectedRest;
    std::vector<QString> expectedTexts;
    const std::vector<Found> expected = ScanWordByWord(body, settings, expectedRest, expectedTexts);
    EntryContext entry;
    const QString rest = FindLoneNumbers(body, settings, entry);

    const std::string what =
        '"' + body.toStdString() + "\" ChangeBracket " + std::to_string(settings.ChangeBracket);
    EXPECT_EQ(rest, expectedRest) << what;
    const EndItems& items = entry.NameEnds.NItems();
    EXPECT_EQ(items.Count(), static_cast<int>(expected.size())) << what;
    for (int k = 0; k < items.Count() && k < static_cast<int>(expected.size()); ++k) {
        const size_t at = static_cast<size_t>(k);
        EXPECT_EQ(items.Item(k).Start, expected[at].start) << what;
        EXPECT_EQ(items.Item(k).Length, expected[at].length) << what;
        EXPECT_EQ(items.Item(k).Text, expectedTexts[at]) << what;
    }
    return items.Count() > 0;
}

// How many of `count` bodies made by makeBody hold lone numbers, each scanned both ways with
// ChangeBracket drawn from random; -1 once a scan differs (reported there).
template <typename MakeBody>
int BodiesWithItems(int count, std::mt19937& random, MakeBody&& makeBody) {
    int withItems = 0;
    for (int i = 0; i < count; ++i) {
        const QString body = makeBody();
        RenameSettings settings;
        settings.ChangeBracket =
            static_cast<qint16>(std::uniform_int_distribution<int>(0, 1)(random));
        const bool held = ScansAsWordByWord(body, settings);
        if (testing::Test::HasFailure())
            return -1;
        withItems += held;
    }
    return withItems;
}

TEST(FindLoneNumbers, GivesWhatAWordByWordScanGives) {
    static constexpr std::array<const char16_t*, 24> tokens = {
        u"Song",  u"07", u"2003", u"(2003)", u"[01]",    u"{7}", u"(Disc", u"2)",
        u"(Live", u"x)", u"v2",   u"128k",   u"(1E+15)", u"E",   u"-3",    u"(a (b) 1)",
        u"café",  u"²",  u"(",    u"[Remix", u"5]",      u"{x",  u"9}",    u"Vol.2"};
    std::mt19937 random(20261222u);
    const auto below = [&random](int n) {
        return std::uniform_int_distribution<int>(0, n - 1)(random);
    };
    const int withItems = BodiesWithItems(5000, random, [&] {
        QString body;
        const int count = below(9);
        for (int t = 0; t < count; ++t) {
            if (t > 0 || below(8) == 0)
                body += below(6) == 0 ? QStringLiteral("  ") : QStringLiteral(" ");
            body += QString::fromUtf16(tokens[static_cast<size_t>(below(tokens.size()))]);
        }
        if (below(8) == 0)
            body += u' ';
        return body;
    });
    if (withItems < 0)
        return;
    // The generator must reach names with numbers in them as well as names without.
    EXPECT_GT(withItems, 1000);
    EXPECT_LT(withItems, 4500);
}

// Long stretches without a digit or an opening bracket, which the scan passes over several
// units at a time: the numbers and brackets after them stand at every place in a block of
// eight, right after a space, inside a word, at the very end; units outside ASCII and lone
// surrogates stand among the letters.
TEST(FindLoneNumbers, GivesWhatAWordByWordScanGivesPastLongWords) {
    const QString letters =
        QStringLiteral("abcdefghij\u00E9\u0301-_.)]}") + QChar(0xD800) + QChar(0xDC80);
    // A group is one number only when looked at from its opening bracket on, also when that
    // stands a block or more before the number.
    static constexpr std::array<const char16_t*, 12> stops = {u"7",
                                                              u"(",
                                                              u"[",
                                                              u"{",
                                                              u"(12)",
                                                              u"[v2]",
                                                              u"x9",
                                                              u"{3}",
                                                              u"(a",
                                                              u"(.         1)",
                                                              u"[          2]",
                                                              u"{            3}"};
    std::mt19937 random(8888u);
    const auto below = [&random](int n) {
        return std::uniform_int_distribution<int>(0, n - 1)(random);
    };
    const int withItems = BodiesWithItems(3000, random, [&] {
        QString body;
        const int words = 1 + below(6);
        for (int w = 0; w < words; ++w) {
            if (w > 0)
                body += u' ';
            const int length = below(20);
            for (int k = 0; k < length; ++k)
                body += letters.at(below(static_cast<int>(letters.size())));
            if (below(3) == 0) {
                if (below(2) == 0)
                    body += u' ';
                body += QString::fromUtf16(stops[static_cast<size_t>(below(stops.size()))]);
            }
        }
        return body;
    });
    if (withItems < 0)
        return;
    EXPECT_GT(withItems, 300);
    EXPECT_LT(withItems, 2700);
}

} // namespace
