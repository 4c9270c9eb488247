// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RenameSettings.h"
#include "names/EndItem.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <random>
#include <string>

namespace {

struct NumberCase {
    QString text;
    qint16 changeBracket;
    QString core;
    bool isNumber;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"' << c.text.toStdString() << "\" ChangeBracket " << c.changeBracket;
}

NumberCase Case(const char16_t* text, const char16_t* core, bool isNumber,
                qint16 changeBracket = 0) {
    return {QString::fromUtf16(text), changeBracket, QString::fromUtf16(core), isNumber};
}

class NumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberTest, StripsToCoreAndComparesWithWrittenValue) {
    const NumberCase& c = GetParam();
    RenameSettings settings;
    settings.ChangeBracket = c.changeBracket;
    EXPECT_EQ(StripNumberText(c.text, settings), c.core);
    const EndItem item{c.text, 1, static_cast<int>(c.text.size())};
    EXPECT_EQ(item.IsNumber(settings), c.isNumber);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberTest,
    testing::Values(Case(u" 2", u"2", true), Case(u" 02", u"2", true), Case(u" 007", u"7", true),
                    Case(u" (1999)", u"1999", true), Case(u" 0", u"0", true),
                    Case(u" 00", u"0", true), Case(u" (v2)", u"2", true),
                    Case(u" (V1.0)", u"10", true), Case(u" 128k", u"128", true),
                    Case(u" (1&2)", u"12", true), Case(u" (-3)", u"-3", true),
                    Case(u" [2003]", u"2003", true), Case(u" {2003}", u"2003", true),
                    // Mixed and unbalanced brackets are simply dropped.
                    Case(u" (Remix]", u"REMIX", false), Case(u" (12]", u"12", true),
                    // 15 digits are written back plain, 16 in exponent form.
                    Case(u" (123456789012345)", u"123456789012345", true),
                    Case(u" (999999999999999)", u"999999999999999", true),
                    Case(u" (-123456789012345)", u"-123456789012345", true),
                    Case(u" (1234567890123456)", u"1234567890123456", false),
                    Case(u" (1000000000000000)", u"1000000000000000", false),
                    Case(u" (0001234567890123456)", u"1234567890123456", false),
                    // Only a core that is the exponent form of its own value matches.
                    Case(u" (1E+15)", u"1E+15", true), Case(u" (1e+15)", u"1E+15", true),
                    Case(u" (-1E+15)", u"-1E+15", true), Case(u" (1E-05)", u"1E-05", true),
                    Case(u" (2E+300)", u"2E+300", true), Case(u" (1E15)", u"1E15", false),
                    Case(u" (1E-5)", u"1E-5", false), Case(u" (1E+14)", u"1E+14", false),
                    Case(u" (15E+14)", u"15E+14", false), Case(u" (1E+015)", u"1E+015", false)));

INSTANTIATE_TEST_SUITE_P(
    NotNumbers, NumberTest,
    testing::Values(
        // "+3" is read as 3 and written back without its sign.
        Case(u" (+3)", u"+3", false), Case(u" (2 of 5)", u"2OF5", false),
        Case(u" (CD1)", u"CD1", false), Case(u" (Live)", u"LIE", false),
        Case(u" (1,000)", u"1,000", false), Case(u" ()", u"", false), Case(u" (VK&)", u"", false),
        Case(u"", u"", false),
        // Zero is written without a sign.
        Case(u" (-0)", u"-0", false), Case(u" (-00)", u"-00", false),
        // Spellings other number readers take are not numbers here.
        Case(u" (INF)", u"INF", false), Case(u" (inf)", u"INF", false),
        Case(u" (NAN)", u"NAN", false), Case(u" (0X1A)", u"X1A", false),
        Case(u" (0x10)", u"X10", false), Case(u" (\t5)", u"\t5", false), Case(u" (-)", u"-", false),
        Case(u" (1E)", u"1E", false), Case(u" (1E+)", u"1E+", false),
        Case(u" (12A)", u"12A", false), Case(u" (E5)", u"E5", false),
        // Digits of other scripts are not read.
        Case(u" (\u0661\u0662)", u"\u0661\u0662", false),
        Case(u" (\uFF11\uFF12)", u"\uFF11\uFF12", false),
        // Out of the range of a double, too small to keep its digits, or past the range.
        Case(u" (9E+999)", u"9E+999", false), Case(u" (1E-999)", u"1E-999", false),
        Case(u" (1E-310)", u"1E-310", false)));

INSTANTIATE_TEST_SUITE_P(BracketsKeptInCore, NumberTest,
                         testing::Values(Case(u" [2003]", u"[2003]", false, 1),
                                         Case(u" {7}", u"{7}", false, 1),
                                         Case(u" (2003)", u"2003", true, 1),
                                         Case(u" (v2)", u"2", true, 1)));

// Whole numbers, a minus and digits or digits alone, are answered without the converters; the
// answer must be the one writing the value back gives.
INSTANTIATE_TEST_SUITE_P(
    WholeNumbers, NumberTest,
    testing::Values(Case(u" (-1)", u"-1", true), Case(u" (-0001)", u"-0001", false),
                    Case(u" -999999999999999", u"-999999999999999", true),
                    Case(u" -1000000000000000", u"-1000000000000000", false),
                    Case(u" 100000000000000", u"100000000000000", true),
                    Case(u" 000000000000000000001", u"1", true), Case(u" (1-2)", u"1-2", false),
                    Case(u" (12-)", u"12-", false), Case(u" (--5)", u"--5", false),
                    Case(u" (5E+0)", u"5E+0", false)));

TEST(NumberTest, RunOfHundredsOfDigitsIsNotANumber) {
    RenameSettings settings;
    for (int digits : {309, 400}) {
        const EndItem item{u' ' + QString(digits, u'9'), 1, digits + 1};
        EXPECT_FALSE(item.IsNumber(settings)) << digits << " digits";
    }
}

TEST(NumberTest, ReadsSettingAfreshOnEveryCall) {
    RenameSettings settings;
    const EndItem item{QStringLiteral(" [2003]"), 1, 7};
    EXPECT_TRUE(item.IsNumber(settings));
    settings.ChangeBracket = 1;
    EXPECT_FALSE(item.IsNumber(settings));
}

// A comma as decimal separator must not turn "1,5" into the number 1.5.
TEST(NumberTest, UserLocaleDoesNotChangeTheResult) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    RenameSettings settings;
    const bool comma = EndItem{QStringLiteral(" (1,5)"), 1, 6}.IsNumber(settings);
    const bool exponent = EndItem{QStringLiteral(" (1E-05)"), 1, 8}.IsNumber(settings);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_FALSE(comma);
    EXPECT_TRUE(exponent);
}

// How many of 20,000 random texts of the given units, up to maxLength long, IsNumberText takes
// for numbers; each answer must be the one writing the stripped core's value back in the
// general format gives (-1 after the first that is not).
int NumbersAsWritingBackTells(const QString& units, unsigned seed, int maxLength) {
    std::mt19937 random(seed);
    int numbers = 0;
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int length = std::uniform_int_distribution<int>(0, maxLength)(random);
        for (int k = 0; k < length; ++k)
            text += units.at(std::uniform_int_distribution<qsizetype>(0, units.size() - 1)(random));
        RenameSettings settings;
        settings.ChangeBracket = static_cast<qint16>(random() % 2);

        const QString core = StripNumberText(text, settings);
        bool expected = false;
        if (!core.isEmpty() &&
            std::all_of(core.begin(), core.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            char written[64];
            std::snprintf(written, sizeof written, "%.15G", core.toDouble());
            expected = core == QLatin1StringView(written);
        }
        if (IsNumberText(text, settings) != expected) {
            ADD_FAILURE() << '"' << text.toStdString() << "\" ChangeBracket "
                          << settings.ChangeBracket << ": expected " << expected;
            return -1;
        }
        numbers += expected;
    }
    return numbers;
}

// A text of digits and ignored units alone, what a lone number nearly always is, is answered
// from its digits without reading its core.
TEST(NumberTest, DigitsAmongIgnoredUnitsGiveWhatWritingTheValueBackGives) {
    const int numbers =
        NumbersAsWritingBackTells(QStringLiteral("  ()vVkK&.[]{}00123456789"), 5150u, 22);
    EXPECT_GT(numbers, 5000);
    EXPECT_LT(numbers, 15000);
}

// Texts of digits and spaces alone, which are answered on a shorter way, give the same answer:
// the leading zeros however the spaces fall among them, a lone zero, runs past 15 digits.
TEST(NumberTest, DigitsAndSpacesAloneGiveWhatWritingTheValueBackGives) {
    const int numbers = NumbersAsWritingBackTells(QStringLiteral("  00001234567890"), 6161u, 20);
    EXPECT_GT(numbers, 5000);
    EXPECT_LT(numbers, 19000);
}

} // namespace
