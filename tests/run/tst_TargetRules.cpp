// SPDX-License-Identifier: GPL-3.0-or-later
// The final validity check of the targets and its mender, as tables of names.

#include "run/TargetRules.h"
#include "settings/RenameSettings.h"
#include "settings/TargetPresets.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Names alone are judged and mended here, without a file system. TargetRulesOf turns settings into
// rules, IsValidForTarget judges a name by them, and FixForTarget returns a mended name. The two
// have to agree: a mended device name must pass the check, and with the check off a name passes
// and comes back unchanged. The tables use the defaults plus WindowsSafeNames, while the limit and
// Joliet tests take their rules from presets.
TargetRules WindowsRules() {
    RenameSettings s;
    SetDefaultConfig(s);
    s.WindowsSafeNames = 1;
    return TargetRulesOf(s);
}

TEST(TargetRulesTest, EveryReservedDeviceNameIsRefusedInAnyCaseAndWithAnyExtension) {
    QStringList reserved = {u"CON"_s, u"PRN"_s, u"AUX"_s, u"NUL"_s};
    // The numbered devices run from 1 to 9, so with the four above there are 22 names, each tried
    // in five forms.
    for (int i = 1; i <= 9; ++i)
        reserved << u"COM"_s + QString::number(i) << u"LPT"_s + QString::number(i);
    const TargetRules rules = WindowsRules();
    for (const QString& name : reserved) {
        // Only the part before the first dot counts, whatever its case and without the spaces at
        // its end: "con.tar.gz" and "CON .txt" both still mean the device CON.
        for (const QString& form : {name, name.toLower(), name + u".txt"_s,
                                    name.toLower() + u".tar.gz"_s, name + u" .txt"_s}) {
            EXPECT_TRUE(IsReservedDeviceName(form)) << form.toStdString();
            EXPECT_FALSE(IsValidForTarget(form, rules)) << form.toStdString();
            const QString mended = FixForTarget(form, rules);
            // Only validity is asked of the mended name here; its exact spelling is pinned by the
            // FixForTargetTest table.
            EXPECT_TRUE(IsValidForTarget(mended, rules))
                << form.toStdString() << " mended to " << mended.toStdString();
        }
    }
}

// The whole stem has to match, not its beginning: COM0 and COM10 lie outside 1 to 9, LPT lacks its
// digit and AUX1 has one too many. "Con_.txt" must be valid because it is what the mender makes of
// "Con.txt".
TEST(TargetRulesTest, NamesNearTheReservedOnesAreValid) {
    const TargetRules rules = WindowsRules();
    for (const QString& name : {u"CONCERT.txt"_s, u"COM0"_s, u"COM10"_s, u"LPT"_s, u"Con_.txt"_s,
                                u"xCON"_s, u"NULL.txt"_s, u"AUX1"_s}) {
        EXPECT_FALSE(IsReservedDeviceName(name)) << name.toStdString();
        EXPECT_TRUE(IsValidForTarget(name, rules)) << name.toStdString();
    }
}

struct CheckCase {
    QString name;
    bool valid;
};

class ValidityCheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(ValidityCheckTest, WindowsRules) {
    EXPECT_EQ(IsValidForTarget(GetParam().name, WindowsRules()), GetParam().valid)
        << GetParam().name.toStdString();
}

// A dot is refused at the end of the name but not inside it, so "Song..mp3" passes and "Song.mp3."
// does not.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidityCheckTest,
    testing::Values(CheckCase{u"Song.mp3"_s, true}, CheckCase{u"Beyoncé – Déjà Vu.mp3"_s, true},
                    CheckCase{u"東京.txt"_s, true}, CheckCase{u"Song.mp3 "_s, false},
                    CheckCase{u" Song.mp3"_s, false}, CheckCase{u"Song."_s, false},
                    CheckCase{u"Song.mp3."_s, false}, CheckCase{u"Song..mp3"_s, true},
                    CheckCase{u"a\tb"_s, false}, CheckCase{u"a\u007fb"_s, false},
                    CheckCase{u"what?.txt"_s, false}, CheckCase{u"a:b"_s, false},
                    CheckCase{u"a|b"_s, false}, CheckCase{u"a\"b"_s, false},
                    CheckCase{u"a;b"_s, true}, CheckCase{QString(255, u'a'), true},
                    CheckCase{QString(256, u'a'), false},
                    // 128 two-byte letters are 256 bytes of UTF-8 in 128 units.
                    CheckCase{QString(127, QChar(0xE9)), true},
                    CheckCase{QString(128, QChar(0xE9)), false},
                    // A byte that was no UTF-8 is written back as one byte.
                    CheckCase{QString(255, QChar(0xDCE9)), true}));

// The unit limit of each preset: a name one unit over it is refused, one at it taken.
TEST(TargetRulesTest, EachPresetRefusesANameOverItsOwnLimit) {
    const struct {
        TargetKind target;
        int units;
    } limits[] = {{Fat, 255}, {Ntfs, 255}, {Joliet, 64}, {Iso9660, 31}, {Car, 255}};
    for (const auto& limit : limits) {
        // Fresh settings for each target, so that nothing set by the preset before can leak into
        // the next limit.
        RenameSettings s;
        SetDefaultConfig(s);
        ApplyTargetPreset(s, limit.target);
        const TargetRules rules = TargetRulesOf(s);
        // The letter A is one unit and also one byte of UTF-8, so the limit is met exactly
        // whichever way a preset counts: for Joliet 64 letters pass and 65 fail.
        EXPECT_TRUE(IsValidForTarget(QString(limit.units, u'A'), rules)) << limit.target;
        EXPECT_FALSE(IsValidForTarget(QString(limit.units + 1, u'A'), rules)) << limit.target;
    }
}

// A disc is read by Windows mostly: what Windows refuses goes too.
TEST(TargetRulesTest, JolietRefusesItsOwnCharactersAndWindowsOnes) {
    RenameSettings s;
    SetDefaultConfig(s);
    ApplyTargetPreset(s, Joliet);
    const TargetRules rules = TargetRulesOf(s);
    // The semicolon is Joliet's own: the same "a;b" is valid in the table for the Windows rules.
    for (const QString& name : {u"a;b"_s, u"a|b"_s, u"a\"b"_s, u"a<b"_s, u"a>b"_s, u"a*b"_s})
        EXPECT_FALSE(IsValidForTarget(name, rules)) << name.toStdString();
    EXPECT_TRUE(IsValidForTarget(u"a,b'c"_s, rules));
}

TEST(TargetRulesTest, WithTheCheckOffEveryNamePassesUnchanged) {
    RenameSettings s;
    SetDefaultConfig(s);
    const TargetRules rules = TargetRulesOf(s);
    // Each of these would fail under WindowsRules: a device name, a space at the end, and 300
    // units against a limit of 255.
    for (const QString& name : {u"CON"_s, u"a. "_s, QString(300, u'a')}) {
        EXPECT_TRUE(IsValidForTarget(name, rules));
        EXPECT_EQ(FixForTarget(name, rules), name);
    }
}

struct FixCase {
    QString name;
    QString fixed;
};

class FixForTargetTest : public testing::TestWithParam<FixCase> {};

TEST_P(FixForTargetTest, MendsWhatItCan) {
    EXPECT_EQ(FixForTarget(GetParam().name, WindowsRules()), GetParam().fixed);
}

// A lone unit from U+DC80 up carries one raw byte: U+DCE9 is byte E9 and is mended to é, while
// U+DC81 yields no letter and is dropped. U+1F4C0 is stored as D83D DCC0, so its second half
// equals the escaped byte C0; the pair must stay whole while the lone DCC0 after it becomes À. The
// literal with \xDC81 is split because the b after it would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, FixForTargetTest,
    testing::Values(FixCase{u"Song.mp3"_s, u"Song.mp3"_s}, FixCase{u"CON.txt"_s, u"CON_.txt"_s},
                    FixCase{u"Con.txt"_s, u"Con_.txt"_s}, FixCase{u"nul"_s, u"nul_"_s},
                    FixCase{u"lpt1.tar.gz"_s, u"lpt1_.tar.gz"_s},
                    FixCase{u"CON .txt"_s, u"CON_.txt"_s}, FixCase{u" 03 - .mp3"_s, u"03 -.mp3"_s},
                    FixCase{u"Trail. "_s, u"Trail"_s}, FixCase{u"Song .mp3"_s, u"Song.mp3"_s},
                    FixCase{u"a\tb.txt"_s, u"ab.txt"_s}, FixCase{u"Dots..."_s, u"Dots"_s},
                    FixCase{u"Caf\xDCE9 Bar.txt"_s, u"Café Bar.txt"_s},
                    FixCase{u"a\xDC81"
                            u"b.txt"_s,
                            u"ab.txt"_s},
                    // The second half of a pair may lie among the units of escaped bytes.
                    FixCase{u"\U0001F4C0 \xDCC0.txt"_s, u"\U0001F4C0 À.txt"_s}));

} // namespace
