// SPDX-License-Identifier: GPL-3.0-or-later
// What the target presets make of names: a table a rule, each case a line, through the whole
// name pipeline with the preset's settings.

#include "settings/RenameSettings.h"
#include "settings/TargetPresets.h"
#include "charset/FunnyFilter.h"
#include "names/CaseConversion.h"
#include "run/LengthFitting.h"
#include "run/ProposeName.h"
#include "run/TargetRules.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

RenameSettings Preset(qint16 target) {
    RenameSettings s;
    SetDefaultConfig(s);
    ApplyTargetPreset(s, target);
    RangesToChars(s.GoodCharSet());
    return s;
}

struct Row {
    qint16 target;
    const char16_t* name;
    const char16_t* expected;
};

void CheckRows(std::initializer_list<Row> rows, EntryKind kind = EntryKind::File) {
    for (const Row& row : rows) {
        const QString name = QString::fromUtf16(row.name);
        const RenameSettings s = Preset(row.target);
        const QString made = ProposeNewName(name, s, kind);
        EXPECT_EQ(made, QString::fromUtf16(row.expected))
            << QString::fromUtf16(PresetOf(row.target).CliName).toStdString() << ": "
            << name.toStdString();
        // What the rules make they leave as it is the next time.
        EXPECT_EQ(ProposeNewName(made, s, kind), made) << name.toStdString();
    }
}

TEST(PresetNamesTest, TitleCaseRaisesTheFirstLetterOfEveryScript) {
    CheckRows({
        {Fat, u"Élise über ölgemälde.mp3", u"Élise Über Ölgemälde.mp3"},
        {Ntfs, u"Медный всадник.mp3", u"Медный Всадник.mp3"},
        {Joliet, u"jakub żulczyk.epub", u"Jakub Żulczyk.epub"},
        {Fat, u"ελληνικά τραγούδια.mp3", u"Ελληνικά Τραγούδια.mp3"},
        {Fat, u"\U00010428\U00010429 x.txt", u"\U00010400\U00010429 X.txt"},
        {Fat, u"ǆungla.txt", u"ǅungla.txt"},
        // Capitals inside words, acronyms, numerals and capitals after digits stay.
        {Fat, u"McCartney ABBA Frozen II 3D.mp3", u"McCartney ABBA Frozen II 3D.mp3"},
        {Fat, u"ÉLAN vital.mp3", u"ÉLAN Vital.mp3"},
        {Car, u"21st century 808s.mp3", u"21st Century 808s.mp3"},
        // A lone number keeps how it is written.
        {Car, u"changelog V21.md", u"Changelog V21.md"},
        {Fat, u"video 4K.mkv", u"Video 4K.mkv"},
        // Cherokee is written in its capitals.
        {Fat, u"ᏚᎵᏍᏗ ᎤᎾᏙᏓᏆᏍᎬ.txt", u"ᏚᎵᏍᏗ ᎤᎾᏙᏓᏆᏍᎬ.txt"},
        // A word the filter took the first letters of still starts with a capital.
        {Car, u"Литуаниа Җөмһүриәте.mkv", u"Lituania Mrite.mkv"},
        // ISO 9660 keeps its capitals.
        {Iso9660, u"Élise über.mp3", u"ELISE UBER.MP3"},
    });
}

TEST(PresetNamesTest, ANameInCapitalsIsTitleCasedRomanNumeralsKept) {
    CheckRows({
        {Fat, u"THE BEATLES - HELP.mp3", u"The Beatles - Help.mp3"},
        {Ntfs, u"ROCKY IV THE MOVIE.mkv", u"Rocky IV The Movie.mkv"},
        {Fat, u"PLIK ŚCIEŻKA.pdf", u"Plik Ścieżka.pdf"},
        {Car, u"LIVE AT WEMBLEY (REMASTERED).mp3", u"Live At Wembley (Remastered).mp3"},
        // Not shouting: one long word, or a small letter anywhere.
        {Fat, u"ABBA GO.mp3", u"ABBA GO.mp3"},
        {Fat, u"A DAY.mp3", u"A DAY.mp3"},
        {Fat, u"ABBA gold.mp3", u"ABBA Gold.mp3"},
    });
}

TEST(PresetNamesTest, EndItemsNeverTakeHalfABracketPair) {
    CheckRows({
        {Car, u"12 - Suspicious Minds (Remastered 2005).mp3", u"12 - Suspicious Minds.mp3"},
        {Iso9660, u"12 - Suspicious Minds (Remastered 2005).mp3", u"12 - SUSPICIOUS MINDS.MP3"},
        {Car, u"a (Remastered 2005 Edition) b.mp3", u"A (Remastered 2005 Edition).mp3"},
        {Car, u"07 Da Doo Ron Ron (When He Walked Me Home) (Remastered 1982).mp3",
         u"07 Da Doo (Remastered 1982).mp3"},
        {Car, u"(Vladimir Vysotsky Greatest Hits Collection) (1974).mp3",
         u"(Vladimir Vysotsky) (1974).mp3"},
        {Car, u"Song title here (feat. (G)I-DLE).mp3", u"Song Title Here.mp3"},
        {Fat, u"Song (feat. (G)I-DLE).mp3", u"Song (feat. (G)I-DLE).mp3"},
        // A group glued to a word is part of it.
        {Car, u"module to convert MultiMarkdown syntax to (X)HTML.mkv", u"Module To Convert.mkv"},
        {Fat, u"syntax to (X)HTML.mkv", u"Syntax To (X)HTML.mkv"},
    });
}

TEST(PresetNamesTest, FormatCharactersAndSpacesAtTheEndsGo) {
    CheckRows({
        {Fat, u"photo\u202Egpj.exe", u"Photogpj.exe"},
        {Ntfs, u"a\u200Bb\u200Ec.txt", u"Abc.txt"},
        {Joliet, u"\uFEFFname\u2066x\u2069.txt", u"Namex.txt"},
        {Fat, u"__init__.py", u"Init.py"},
        {Fat, u"_leading.txt", u"Leading.txt"},
        {Ntfs, u"name .txt", u"Name.txt"},
        {Fat, u"vol..mp3", u"Vol.mp3"},
        // What the filter or transliteration leave dangling goes too.
        {Fat, u"etiqueta <->.txt", u"Etiqueta.txt"},
        {Car, u"neznámy parameter „“.jpg", u"Neznamy Parameter.jpg"},
        // Emoji sequences and the joiners of scripts that join letters stay whole.
        {Fat, u"family \U0001F468\u200D\U0001F469\u200D\U0001F467.jpg",
         u"Family \U0001F468\u200D\U0001F469\u200D\U0001F467.jpg"},
        {Fat, u"flag \U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F.png",
         u"Flag \U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F.png"},
        {Fat, u"ශ්‍රී ලංකා.txt", u"ශ්‍රී ලංකා.txt"},
    });
}

// A byte that is not UTF-8 (a lone surrogate U+DC80 + byte, as names are read from disk) has no
// form on a target that stores UTF-16: it becomes the Windows-1252 character it most likely was,
// which every rule after then judges as any other letter.
TEST(PresetNamesTest, BytesThatAreNotUtf8BecomeCharacters) {
    CheckRows({
        {Fat, u"Caf\xDCE9 Bar.txt", u"Café Bar.txt"},
        {Ntfs, u"\xDCE9t\xDCE9.mp3", u"Été.mp3"},
        {Joliet, u"price \xDC80 5.txt", u"Price € 5.txt"},
        // Bytes that stand for no printable character go, as control characters do.
        {Fat,
         u"a\xDC81"
         u"b\xDC9D.txt",
         u"Ab.txt"},
        {Car, u"Caf\xDCE9 Bar.txt", u"Cafe Bar.txt"},
    });
}

TEST(PresetNamesTest, FoldersAndCompoundExtensions) {
    CheckRows({{Car, u"2016.07.27 - Libertad Álvaro Obregón", u"2016.07.27 - Libertad Alvaro"},
               {Car, u"2018.12.07 - Seven Points Live in the Old Town Square",
                u"2018.12.07 - Seven Points Live"}},
              EntryKind::Folder);
    CheckRows({
        {Car, u"the very long collection of things.tar.gz", u"The Very Long Collection.tar.gz"},
        {Iso9660, u"manual.1.gz", u"MANUAL.1.GZ"},
        {Car, u"High quality drawing - Python 3.X.mkv", u"High Quality Drawing.mkv"},
    });
}

// Joliet with a length typed over its own is a custom setting: the Windows rules check the
// names, and a character they refuse that the set kept goes rather than the text after it.
TEST(PresetNamesTest, ACharacterTheSetKeptButTheTargetRefusesGoesAlone) {
    RenameSettings s = Preset(Joliet);
    s.MaxLengthOfFileName = 100;
    s.Target = Custom;
    s.GoodCharSet().ExcludeChars = u"*/:;?\\"_s;
    for (const auto& [name, expected] :
         {std::pair{u"a \"b\" c.txt"_s, u"A B C.txt"_s}, {u"x|y<z>.txt"_s, u"Xyz.txt"_s}}) {
        const QString made = ProposeNewName(name, s);
        EXPECT_EQ(made, expected) << name.toStdString();
        EXPECT_TRUE(IsValidForTarget(made, TargetRulesOf(s)));
        EXPECT_EQ(ProposeNewName(made, s), made);
    }
}

// FAT, exFAT and NTFS count UTF-16 units: an emoji beyond the 16-bit range is two.
TEST(PresetNamesTest, LengthsAreUtf16UnitsAndCutsKeepGraphemesWhole) {
    const struct {
        const char16_t* body;
        qsizetype budget;
        const char16_t* cut;
    } rows[] = {
        {u"abcde\u0301f", 5, u"abcd"},                 // e and its accent
        {u"ab\U0001F468\u200D\U0001F469 x", 5, u"ab"}, // a family
        {u"ab\U0001F1EB\U0001F1F7cd", 4, u"ab"},       // a flag
        {u"ab\u1112\u1161\u11ABcd", 4, u"ab"},         // a Hangul syllable in jamo
        {u"ab\U0001F600cd", 3, u"ab"},                 // a pair
        {u"ab\U0001F600cd", 4, u"ab\U0001F600"},
    };
    for (const auto& row : rows) {
        const QString body = QString::fromUtf16(row.body);
        EXPECT_EQ(CutBody(body, row.budget, CutChoices{false, true, false}),
                  QString::fromUtf16(row.cut))
            << body.toStdString() << " at " << row.budget;
    }
    RenameSettings s = Preset(Fat);
    s.MaxLengthOfFileName = 10;
    s.Target = Custom;
    EXPECT_EQ(ProposeNewName(u"\U0001F600\U0001F600\U0001F600 abcdef.txt"_s, s),
              u"\U0001F600\U0001F600\U0001F600.txt"_s);
}

TEST(PresetNamesTest, PresetsSetTheFittingOptionsAndCustomKeepsItsOwn) {
    for (qint16 target = Fat; target < kTargetCount; ++target) {
        const RenameSettings s = Preset(target);
        EXPECT_EQ(s.CutAtWordBoundary, 1);
        EXPECT_EQ(s.WholeWordCuts, 1);
        EXPECT_EQ(s.TidyCuts, 1);
        EXPECT_EQ(s.NumberCollisions, 1);
        EXPECT_EQ(s.RealExtensions, 1);
        EXPECT_EQ(s.UnicodeTitleCase, 1);
        EXPECT_EQ(s.ChangeCase, target == Iso9660 ? 3 : 6);
        RenameSettings changed = s;
        changed.WholeWordCuts = 0;
        EXPECT_FALSE(MatchesTargetPreset(changed, target));
    }
    RenameSettings custom;
    SetDefaultConfig(custom);
    RangesToChars(custom.GoodCharSet());
    EXPECT_EQ(custom.WholeWordCuts, 0);
    EXPECT_EQ(custom.UnicodeTitleCase, 0);
    // Default Config keeps InitCaps as it is.
    EXPECT_EQ(ProposeNewName(u"Élise über.mp3"_s, custom), u"Lise Ber.mp3"_s);
}

} // namespace
