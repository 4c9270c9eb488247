#include "run/TextRules.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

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

} // namespace
