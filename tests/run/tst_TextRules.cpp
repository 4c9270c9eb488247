// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/TextRules.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace {

using Rule = QString (*)(const QString&);

struct RuleCase {
    const char* rule;
    Rule apply;
    const char16_t* text;
    const char16_t* expected;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.rule << "(\"" << QString::fromUtf16(c.text).toStdString() << "\")";
}

class TextRulesTest : public testing::TestWithParam<RuleCase> {};

TEST_P(TextRulesTest, Rewrites) {
    EXPECT_EQ(GetParam().apply(QString::fromUtf16(GetParam().text)),
              QString::fromUtf16(GetParam().expected));
}

constexpr Rule kToSpaces = UnderscoresToSpaces;
constexpr Rule kUnderscores = CollapseUnderscores;
constexpr Rule kSpaces = CollapseSpaces;
constexpr Rule kBrackets = ChangeBrackets;

INSTANTIATE_TEST_SUITE_P(
    UnderscoresToSpaces, TextRulesTest,
    testing::Values(RuleCase{"UnderscoresToSpaces", kToSpaces, u"a_b_c", u"a b c"},
                    // Leaves the double space for CollapseSpaces.
                    RuleCase{"UnderscoresToSpaces", kToSpaces, u"a__b", u"a  b"},
                    RuleCase{"UnderscoresToSpaces", kToSpaces, u"My_File.tar_gz",
                             u"My File.tar gz"},
                    RuleCase{"UnderscoresToSpaces", kToSpaces, u"", u""}));

INSTANTIATE_TEST_SUITE_P(
    CollapseUnderscores, TextRulesTest,
    testing::Values(RuleCase{"CollapseUnderscores", kUnderscores, u"a___b", u"a_b"},
                    RuleCase{"CollapseUnderscores", kUnderscores, u"____", u"_"},
                    RuleCase{"CollapseUnderscores", kUnderscores, u"_a__b_", u"_a_b_"},
                    RuleCase{"CollapseUnderscores", kUnderscores, u"a_ _b", u"a_ _b"},
                    // Spaces are not its business.
                    RuleCase{"CollapseUnderscores", kUnderscores, u"a  b", u"a  b"},
                    RuleCase{"CollapseUnderscores", kUnderscores, u"", u""}));

INSTANTIATE_TEST_SUITE_P(
    CollapseSpaces, TextRulesTest,
    testing::Values(RuleCase{"CollapseSpaces", kSpaces, u"a    b", u"a b"},
                    RuleCase{"CollapseSpaces", kSpaces, u"  a  ", u" a "},
                    RuleCase{"CollapseSpaces", kSpaces, u"a b  c   d", u"a b c d"},
                    RuleCase{"CollapseSpaces", kSpaces, u"a\u00A0\u00A0b", u"a\u00A0\u00A0b"},
                    RuleCase{"CollapseSpaces", kSpaces, u"a__b", u"a__b"},
                    RuleCase{"CollapseSpaces", kSpaces, u"", u""}));

INSTANTIATE_TEST_SUITE_P(
    ChangeBrackets, TextRulesTest,
    testing::Values(RuleCase{"ChangeBrackets", kBrackets, u"[x]{y}", u"(x)(y)"},
                    RuleCase{"ChangeBrackets", kBrackets, u"x]", u"x)"},
                    RuleCase{"ChangeBrackets", kBrackets, u"(x]", u"(x)"},
                    RuleCase{"ChangeBrackets", kBrackets, u"}{][", u")()("},
                    RuleCase{"ChangeBrackets", kBrackets, u"Song [Live]", u"Song (Live)"},
                    RuleCase{"ChangeBrackets", kBrackets, u"", u""}));

// The collapsing rules give what replacing two by one until no pair is left gives, on random
// texts long and short, the pairs at every place of a block of eight and at the very end; units
// that share a byte with the space or the underscore, lone surrogates and other spaces stand
// among them.
TEST(CollapseRuns, GivesWhatReplacingPairsUntilNoneIsLeftGives) {
    const QString units = QStringLiteral("  __a.\u00A0\u3000") + QChar(0x2020) + QChar(0x205F) +
                          QChar(0x5F5F) + QChar(0xD800) + QChar(0xDC20);
    std::mt19937 random(4242u);
    for (int i = 0; i < 4000; ++i) {
        QString text;
        const int length = std::uniform_int_distribution<int>(0, 40)(random);
        for (int k = 0; k < length; ++k)
            text += units.at(std::uniform_int_distribution<qsizetype>(0, units.size() - 1)(random));
        for (const auto& [rule, unit] :
             {std::pair<Rule, QChar>{kSpaces, u' '}, std::pair<Rule, QChar>{kUnderscores, u'_'}}) {
            QString expected = text;
            const QString pair(2, unit);
            while (expected.contains(pair))
                expected.replace(pair, QString(unit));
            ASSERT_EQ(rule(text), expected) << '"' << text.toStdString() << '"';
        }
    }
}

// The mapping rules give what mapping unit by unit gives, on random texts long and short, for
// the copy and the moved-in form alike; the units to map stand at every place of a block of
// eight and at the very end, among units that share a byte or all but one bit with them. A text
// that nothing changes comes back sharing its buffer, and a shared text is never changed under
// the strings that share it.
TEST(MapRules, GiveWhatMappingUnitByUnitGives) {
    const auto toSpace = [](QChar c) { return c == u'_' ? QChar(u' ') : c; };
    const auto toParenthesis = [](QChar c) {
        if (c == u'[' || c == u'{')
            return QChar(u'(');
        if (c == u']' || c == u'}')
            return QChar(u')');
        return c;
    };
    const QString units = QStringLiteral("__[]{}() a;=\u007F\u00E9") + QChar(0x5F5F) +
                          QChar(0x015F) + QChar(0x5B7B) + QChar(0x017D) + QChar(0xD800) +
                          QChar(0xDC5D);
    std::mt19937 random(5151u);
    for (int i = 0; i < 4000; ++i) {
        QString text;
        const int length = std::uniform_int_distribution<int>(0, 40)(random);
        const bool plain = std::uniform_int_distribution<int>(0, 3)(random) == 0;
        for (int k = 0; k < length; ++k)
            text += plain ? QChar(u'a')
                          : units.at(std::uniform_int_distribution<qsizetype>(0, units.size() -
                                                                                     1)(random));
        const QString before = text;
        for (const auto& [rule, moved, map] :
             {std::tuple<Rule, QString (*)(QString &&), QChar (*)(QChar)>{
                  kToSpaces, UnderscoresToSpaces, toSpace},
              std::tuple<Rule, QString (*)(QString &&), QChar (*)(QChar)>{kBrackets, ChangeBrackets,
                                                                          toParenthesis}}) {
            QString expected = text;
            for (QChar& c : expected)
                c = map(c);
            const QString copied = rule(text);
            ASSERT_EQ(copied, expected) << '"' << text.toStdString() << '"';
            ASSERT_EQ(moved(QString(text)), expected) << '"' << text.toStdString() << '"';
            ASSERT_EQ(moved(QString(text.constData(), text.size())), expected);
            ASSERT_EQ(text, before);
            if (expected == text) {
                ASSERT_EQ(copied.constData(), text.constData()) << '"' << text.toStdString() << '"';
            }
        }
    }
}

} // namespace
