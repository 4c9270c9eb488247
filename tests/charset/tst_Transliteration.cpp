// SPDX-License-Identifier: GPL-3.0-or-later
// Letters brought to ASCII by ICU before the character filter sees them.

#include "charset/Transliteration.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

struct Case {
    QString text;
    QString ascii;
};

class TransliterationTest : public testing::TestWithParam<Case> {};

TEST_P(TransliterationTest, GivesTheAsciiForm) {
    EXPECT_EQ(TransliterateToAscii(GetParam().text), GetParam().ascii)
        << GetParam().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, TransliterationTest,
    testing::Values(Case{u"Beyoncé – Déjà Vu"_s, u"Beyonce - Deja Vu"_s},
                    Case{u"Straße"_s, u"Strasse"_s}, Case{u"Мумий Тролль"_s, u"Mumij Troll'"_s},
                    Case{u"Lubię Mówić.mp3"_s, u"Lubie Mowic.mp3"_s},
                    Case{u"Mário (ao vivo)"_s, u"Mario (ao vivo)"_s},
                    Case{u"Příliš žluťoučký kůň"_s, u"Prilis zlutoucky kun"_s},
                    Case{u"03 - Воскресение.mp3"_s, u"03 - Voskresenie.mp3"_s},
                    Case{u"東京"_s, u"dong jing"_s},
                    Case{u"plain ascii.txt"_s, u"plain ascii.txt"_s},
                    // What has no ASCII form stays whole for the filter, a surrogate pair too.
                    Case{u"\U0001F3B5 é"_s, u"\U0001F3B5 e"_s}));

TEST(TransliterationTest, BytesOfABrokenEncodingStayInTheirPlaces) {
    // "é" then the lone byte 0xE9 (not UTF-8) then "ß".
    const QString text = u"é"_s + QChar(0xDCE9) + u"ß"_s;
    EXPECT_EQ(TransliterateToAscii(text), u"e"_s + QChar(0xDCE9) + u"ss"_s);
    const QString alone(1, QChar(0xDCE9));
    EXPECT_EQ(TransliterateToAscii(alone), alone);
}

// The run works names out on a helper thread too; every thread gets the same answers.
TEST(TransliterationTest, ThreadsTransliterateAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 200; ++i) {
                if (TransliterateToAscii(u"Мумий Тролль é"_s) != u"Mumij Troll' e"_s)
                    ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

} // namespace
