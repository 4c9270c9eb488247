// SPDX-License-Identifier: GPL-3.0-or-later
// Properties of taking a name apart, filtering, fitting and putting it together, checked over
// a few thousand generated names. The generator is seeded, so a failure repeats exactly; the
// failing name and its settings are printed.

#include "settings/RenameSettings.h"
#include "charset/CharSet.h"
#include "charset/FunnyFilter.h"
#include "names/EndItemFiltering.h"
#include "names/EndItemRecognition.h"
#include "names/EntryContext.h"
#include "run/LengthFitting.h"
#include "run/LoneNumbers.h"
#include "run/ProposeName.h"
#include "run/TextRules.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>

using namespace Qt::StringLiterals;

namespace {

// Draws names and settings from seeded generators and checks relations that must hold for each of
// them. Generator makes odd names and character sets; TitleGenerator wraps it to make title-like
// names with the options for cutting turned on. The first three tests call the single steps on
// what TakeApart returns, while the last two go through ProposeName as a whole. Each test owns its
// generator, and each draw moves the sequence on, so adding or reordering a draw changes the names
// that follow. Counters at the end of four tests fail them if too few interesting cases came up.
constexpr int kNames = 4000;

class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    // Gives 0 to n - 1, so n must be at least 1. The standard fixes the output of mt19937 but not
    // that of the distribution, so another standard library may draw other names from the same
    // seed.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    // Chance(70) holds for the draws 0 to 69; 0 would never hold and 100 always.
    bool Chance(int percent) { return Below(100) < percent; }

    template <size_t N> QString Pick(const std::array<const char16_t*, N>& from) {
        return QString::fromUtf16(from[static_cast<size_t>(Below(static_cast<int>(N)))]);
    }

    QString Name() {
        // The characters above U+FFFF take two UTF-16 units each, so a cut by length can fall in
        // the middle of one.
        static constexpr std::array<const char16_t*, 16> words = {u"Song",        u"a",
                                                                  u"Title",       u"caf\u00E9",
                                                                  u"x+y",         u"A*B",
                                                                  u"Live",        u"na\u00EFve",
                                                                  u"\U0001F600",  u"b\U0001F3B5c",
                                                                  u"\U00010428x", u"Mix=1",
                                                                  u"o,k",         u"Z",
                                                                  u"end.",        u"_"};
        static constexpr std::array<const char16_t*, 10> numbers = {
            u"07", u"2", u"1999", u"v2", u"0", u"128k", u"1E+15", u"-3", u"001", u"12"};
        // Besides plain groups there are an unclosed one, an empty one, one padded with spaces and
        // two in a single token.
        static constexpr std::array<const char16_t*, 14> groups = {
            u"(Live)", u"(1999)",  u"[01]",         u"{x}",   u"(Disc 2)", u"(a*b)", u"( 3 )",
            u"(2003",  u"[Remix]", u"(\U0001F600)", u"(1 2)", u"()",       u"{v 4}", u"(x) (y)"};
        static constexpr std::array<const char16_t*, 8> extensions = {
            u".mp3", u".txt", u".tar.gz", u".", u".JPEG", u".m\U0001F600", u".a b", u".x_y"};

        QString name;
        const int tokens = 1 + Below(8);
        for (int i = 0; i < tokens; ++i) {
            // The first token gets a separator in one name of ten, which makes names with a
            // leading space; about 15 in 100 separators are double spaces.
            if (i > 0 || Chance(10))
                name += Chance(85) ? u" "_s : u"  "_s;
            // Draws 0 to 4 give a word, 5 to 7 a number, 8 and 9 a group.
            const int kind = Below(10);
            name += kind < 5 ? Pick(words) : kind < 8 ? Pick(numbers) : Pick(groups);
        }
        if (Chance(10))
            name += u' ';
        if (Chance(75))
            name += Pick(extensions);
        return name;
    }

    CharSet Set() {
        CharSet set;
        // Two of the four kinds list what is kept and two list what is dropped, so both directions
        // of the filter are drawn.
        switch (Below(4)) {
        case 0: // the default set as a run puts it in force
            set.OnlyInclude = true;
            set.IgnoreCase = 1;
            set.OnlyIncludeChars = AsciiRangesToChars(DefaultIncludeRanges, 1);
            set.ExcludeChars = AsciiRangesToChars(DefaultExcludeRanges, 1);
            break;
        case 1:
            set.OnlyInclude = false;
            set.ExcludeChars = u" "_s;
            break;
        case 2:
            set.OnlyInclude = false;
            set.IgnoreCase = static_cast<qint16>(Below(2));
            // Takes a prefix of 1 to 10 UTF-16 units: 1 gives just the plus sign, 8 ends with the
            // space, 9 adds the first half of the emoji's surrogate pair and 10 holds both halves.
            set.ExcludeChars = u"+*=,()V \U0001F600"_s.left(1 + Below(10));
            break;
        default:
            set.OnlyInclude = true;
            set.IgnoreCase = static_cast<qint16>(Below(2));
            // Lists no small letters, so the drawn IgnoreCase decides whether they count as
            // included.
            set.OnlyIncludeChars = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ()[]{}"_s;
            break;
        }
        return set;
    }

private:
    std::mt19937 m_random;
};

// A high surrogate must be followed at once by a low one; the pair is then stepped over as a
// whole, so a low surrogate met by the loop itself has no partner. An empty text holds none.
bool HoldsLoneSurrogate(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate()) {
            if (i + 1 >= s.size() || !s.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (s.at(i).isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

struct Taken {
    EntryContext entry;
    // The name without its extension, as the end-item searches were given it.
    QString whole;
    // What is left of whole once the bracket groups and lone numbers are taken out; the cut pieces
    // are in entry.NameEnds.
    QString body;
};

// The order matters: the extension goes first, then brackets are changed, and only then is whole
// recorded, so it already has the changed brackets. Groups are searched before numbers, so
// FindLoneNumbers works on the body the group search returned. With all end-item options off, body
// equals whole.
Taken TakeApart(const QString& name, const RenameSettings& settings) {
    Taken t;
    t.whole = SplitExtension(name, t.entry.NameEnds);
    if (settings.ChangeBracket > 0)
        t.whole = ChangeBrackets(t.whole);
    t.body = t.whole;
    if (settings.EndParentheses > 0 || settings.EndBracket > 0 || settings.EndBrace > 0)
        t.body = FindBracketGroups(t.body, settings, t.entry);
    if (settings.EndNumbers > 0)
        t.body = FindLoneNumbers(t.body, settings, t.entry);
    return t;
}

RenameSettings RandomSettings(Generator& g) {
    RenameSettings s;
    s.ChangeBracket = static_cast<qint16>(g.Below(2));
    s.EndParentheses = static_cast<qint16>(g.Chance(70));
    s.EndBracket = static_cast<qint16>(g.Below(2));
    s.EndBrace = static_cast<qint16>(g.Below(2));
    s.EndNumbers = static_cast<qint16>(g.Chance(70));
    s.IfLongRemoveSpaces = static_cast<qint16>(g.Below(2));
    // Draws 1 to 40 and never 0, which stands for no limit. Small values are wanted: they leave no
    // room for the body when the end items are long.
    s.MaxLengthOfFileName = static_cast<qint16>(1 + g.Below(40));
    return s;
}

// Prints the seven settings RandomSettings draws; one added there has to be added here, or a
// failure can no longer be rebuilt from its message.
std::string Describe(const QString& name, const RenameSettings& s) {
    std::ostringstream out;
    out << '"' << name.toStdString() << "\" max " << s.MaxLengthOfFileName << " ChangeBracket "
        << s.ChangeBracket << " EndParentheses " << s.EndParentheses << " EndBracket "
        << s.EndBracket << " EndBrace " << s.EndBrace << " EndNumbers " << s.EndNumbers
        << " IfLongRemoveSpaces " << s.IfLongRemoveSpaces;
    return out.str();
}

TEST(FittingProperties, PuttingTheItemsBackIntoAnUnchangedBodyGivesTheTextBeforeTheCuts) {
    Generator g(20240611u);
    // Counts names that yielded both a bracket group and a lone number, where two lists have to be
    // put back together; more than 200 of the 4000 are required.
    int both = 0;
    for (int i = 0; i < kNames; ++i) {
        const QString name = g.Name();
        const RenameSettings settings = RandomSettings(g);
        const Taken t = TakeApart(name, settings);
        ASSERT_EQ(ReinsertEndItems(t.body, t.entry.NameEnds), t.whole) << Describe(name, settings);
        // The expected split is worked out here independently, at the last dot: "Song.tar.gz"
        // gives "Song.tar" and ".gz". Without a dot the whole name stays and the extension must be
        // empty.
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString withoutExtension = dot < 0 ? name : name.left(dot);
        ASSERT_EQ(t.whole,
                  settings.ChangeBracket > 0 ? ChangeBrackets(withoutExtension) : withoutExtension);
        ASSERT_EQ(t.entry.NameEnds.Extension, name.mid(withoutExtension.size()));
        if (t.entry.NameEnds.Items().Count() > 0 && t.entry.NameEnds.NItems().Count() > 0)
            ++both;
    }
    EXPECT_GT(both, kNames / 20);
}

TEST(FittingProperties, FilteringThePiecesGivesTheFilteredWhole) {
    Generator g(7u);
    for (int i = 0; i < kNames; ++i) {
        const QString name = g.Name();
        const RenameSettings settings = RandomSettings(g);
        const CharSet set = g.Set();
        Taken t = TakeApart(name, settings);

        // The body and the end items are filtered apart, then joined and compared with the whole
        // filtered in one go, without end items. Any character kept in one way and dropped in the
        // other, or an item put back at the wrong place, shows as a difference.
        const QString body = FilterFunnyChars(t.body, set, &t.entry.NameEnds);
        t.entry.NameEnds.RemoveFunnyEnds(set);

        ASSERT_EQ(ReinsertEndItems(body, t.entry.NameEnds), FilterFunnyChars(t.whole, set, nullptr))
            << Describe(name, settings) << " set " << set.OnlyInclude << ' '
            << (set.OnlyInclude ? set.OnlyIncludeChars : set.ExcludeChars).toStdString();
        // Length is stored beside Text, so filtering an item's text must bring it up to date;
        // Start must not drop below 1 when characters before the item are removed.
        for (const EndItems* list : {&t.entry.NameEnds.Items(), &t.entry.NameEnds.NItems()}) {
            for (const EndItem& item : *list) {
                ASSERT_EQ(item.Length, item.Text.size()) << Describe(name, settings);
                ASSERT_GE(item.Start, 1) << Describe(name, settings);
            }
        }
    }
}

TEST(FittingProperties, AFittedNameKeepsToTheMaximumAndStaysValidText) {
    Generator g(424242u);
    int cuts = 0;
    int pairsKept = 0;
    for (int i = 0; i < kNames; ++i) {
        const QString name = g.Name();
        const RenameSettings settings = RandomSettings(g);
        Taken t = TakeApart(name, settings);
        const int maxLength = settings.MaxLengthOfFileName;
        const QString extension = t.entry.NameEnds.Extension;

        // TotalLength covers the end items and the extension together, so this compares the length
        // of the finished name with the maximum.
        const bool tooLong = t.body.size() + t.entry.NameEnds.TotalLength() > maxLength;
        // Spaces are removed only from a body that is too long. The fitted body must be a
        // beginning of this text: fitting may cut the end but change nothing before it.
        const QString candidate =
            tooLong && settings.IfLongRemoveSpaces > 0 ? QString(t.body).remove(u' ') : t.body;
        const QString fitted = FitBody(t.body, settings, t.entry.NameEnds);
        // The room left for the body: with a maximum of 10 and 4 units of end items and extension
        // it is 6. Below zero the body must vanish, and the end items stay whole although the name
        // then exceeds the maximum.
        const int budget = maxLength - t.entry.NameEnds.TotalLength();
        const QString finished =
            AppendExtension(ReinsertEndItems(fitted, t.entry.NameEnds), t.entry.NameEnds);
        const std::string what = Describe(name, settings);

        ASSERT_TRUE(candidate.startsWith(fitted)) << what;
        ASSERT_EQ(t.entry.NameEnds.Extension, extension) << what;
        ASSERT_FALSE(HoldsLoneSurrogate(finished)) << what << " gave " << finished.toStdString();
        if (budget < 0) {
            ASSERT_TRUE(fitted.isEmpty()) << what;
            ASSERT_EQ(finished.size(), t.entry.NameEnds.TotalLength()) << what;
            continue;
        }
        ASSERT_LE(finished.size(), maxLength) << what;
        if (fitted.size() < candidate.size()) {
            ++cuts;
            // A cut name must fill the maximum exactly, with one exception. If the room is 6 units
            // and a surrogate pair takes the sixth and seventh, only 5 are kept, and the name ends
            // one unit short.
            if (finished.size() == maxLength - 1 && candidate.at(fitted.size()).isHighSurrogate())
                ++pairsKept;
            else
                ASSERT_EQ(finished.size(), maxLength) << what;
        }
    }
    // The generator must reach the cases the properties are about.
    EXPECT_GT(cuts, kNames / 4);
    // Without enough such names the exception above would go untested.
    EXPECT_GT(pairsKept, 10);
}

// Titles as they are published: words, the joins and credits a cut may leave dangling in the
// middle ("&", " -", ",", "feat.", "Dr."), and bracketed groups a cut may leave open. The
// last token is always a plain word or a closed group, so that an uncut name never ends in
// what the tidying drops, and only the options can account for a clean end.
class TitleGenerator {
public:
    explicit TitleGenerator(unsigned seed) : m_g(seed) {}

    QString Name() {
        static constexpr std::array<const char16_t*, 16> words = {
            u"Paul",   u"Revere", u"Raiders",   u"the",     u"ABBA",      u"McCartney",
            u"iPhone", u"21st",   u"Century",   u"Delilah", u"caf\u00E9", u"Rock-n-Roll",
            u"Don't",  u"a",      u"Wonderful", u"Jay-Z"};
        static constexpr std::array<const char16_t*, 9> joins = {
            u"&", u"-", u",", u"feat.", u"Dr.", u"Vol.", u"ft.", u"+", u"/"};
        static constexpr std::array<const char16_t*, 8> groups = {u"(Acoustic Version)",
                                                                  u"(Live at Wembley)",
                                                                  u"[Remix]",
                                                                  u"(1999)",
                                                                  u"(feat. Jay-Z)",
                                                                  u"(FLAC)",
                                                                  u"{x}",
                                                                  u"(Disc 2)"};
        static constexpr std::array<const char16_t*, 4> numbers = {u"07", u"2", u"1999", u"12"};
        // The two empty entries leave about two names in nine without an extension.
        static constexpr std::array<const char16_t*, 9> extensions = {
            u".mp3", u".flac", u".tar.gz", u".JPG", u".fb2.zip", u".1.gz", u".txt", u"", u""};
        QString name;
        const int tokens = 1 + m_g.Below(10);
        for (int i = 0; i < tokens; ++i) {
            if (i > 0)
                name += m_g.Chance(90) ? u" "_s : u"_"_s;
            const bool last = i == tokens - 1;
            const int kind = m_g.Below(10);
            // For a token before the last, draws 0 to 4 give a word, 5 and 6 a number, 7 and 8 a
            // join, and 9 a group. For the last token 0 to 7 give a word, 8 and 9 a group, so
            // neither a number nor a join can end the title.
            if (kind < 5 || (last && kind < 8))
                name += m_g.Pick(words);
            else if (kind < 7)
                name += m_g.Pick(numbers);
            else if (!last && kind < 9)
                name += m_g.Pick(joins);
            else
                name += m_g.Pick(groups);
        }
        return name + m_g.Pick(extensions);
    }

    RenameSettings Settings() {
        RenameSettings s;
        SetDefaultConfig(s);
        RangesToChars(s.GoodCharSet());
        // Gives a maximum of 6 to 55 units, from shorter than many extensions with their end items
        // to long enough for many whole titles.
        s.MaxLengthOfFileName = static_cast<qint16>(6 + m_g.Below(50));
        s.EndParentheses = static_cast<qint16>(m_g.Chance(70));
        s.EndNumbers = static_cast<qint16>(m_g.Chance(70));
        s.IfLongRemoveSpaces = static_cast<qint16>(m_g.Chance(20));
        s.ChangeCase = static_cast<qint16>(m_g.Below(7));
        s.CutAtWordBoundary = s.TidyCuts = s.NumberCollisions = s.RealExtensions = 1;
        return s;
    }

    // Hands out the generator that also makes the names, so a test's own draws come from the same
    // seeded sequence and shift the names after them.
    Generator& Random() { return m_g; }

private:
    Generator m_g;
};

// All three kinds of bracket share one depth, so "(a]" counts as closed. A closing bracket with
// nothing open is ignored: "a)" is not open, but ")(" is.
bool HoldsAnOpenGroup(const QString& text) {
    int depth = 0;
    for (QChar c : text) {
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if ((c == u')' || c == u']' || c == u'}') && depth > 0)
            --depth;
    }
    return depth > 0;
}

TEST(FittingProperties, WithEveryOptionOnAFinishedNameFitsEndsCleanlyAndKeepsItsEndItems) {
    TitleGenerator g(19190019u);
    int cuts = 0;
    int numbered = 0;
    int folders = 0;
    for (int i = 0; i < kNames; ++i) {
        const QString name = g.Name();
        const RenameSettings settings = g.Settings();
        const bool folder = g.Random().Chance(20);
        const NameProposal p =
            ProposeName(name, settings, folder ? EntryKind::Folder : EntryKind::File);
        const EndItemsContainer& ends = p.Entry.NameEnds;
        const int maxLength = settings.MaxLengthOfFileName;
        std::ostringstream what;
        what << '"' << name.toStdString() << "\" max " << maxLength << " case "
             << settings.ChangeCase << " EndParentheses " << settings.EndParentheses
             << " EndNumbers " << settings.EndNumbers << " IfLongRemoveSpaces "
             << settings.IfLongRemoveSpaces << (folder ? " folder" : " file");
        // A folder has no extension, so its dots belong to the name. Only folders whose name holds
        // a dot are counted, since others would show nothing.
        if (folder) {
            ASSERT_TRUE(ends.Extension.isEmpty()) << what.str();
            folders += name.contains(u'.');
        }

        // The same proposal with no maximum; if its name is longer than the maximum, the limit
        // must have shortened this one.
        RenameSettings unlimited = settings;
        unlimited.MaxLengthOfFileName = 0;
        if (ProposeName(name, unlimited, folder ? EntryKind::Folder : EntryKind::File)
                .NewName.size() > maxLength)
            ++cuts;

        QStringList finished = {p.NewName};
        // Numbers of one to four digits need ever more room. An empty candidate means there is
        // none for that number, and it is left out.
        for (int number : {2, 3, 10, 100, 9999}) {
            const QString candidate = NumberedCandidate(p, number);
            if (!candidate.isEmpty())
                finished << candidate;
        }
        numbered += finished.size() > 1;
        for (const QString& f : finished) {
            const std::string about = what.str() + " gave \"" + f.toStdString() + '"';
            ASSERT_FALSE(HoldsLoneSurrogate(f)) << about;
            // When the end items and extension alone exceed the maximum, they are kept whole and
            // the length is not checked.
            if (ends.TotalLength() <= maxLength) {
                ASSERT_LE(f.size(), maxLength) << about;
            }
            ASSERT_TRUE(f.endsWith(ends.Extension)) << about;
            // Chopping by length is right only because the line above made sure the name ends with
            // this extension.
            const QString stem = f.chopped(ends.Extension.size());
            // Only the extension and the end items can take all the room, and then the name is
            // theirs, whole, however they end.
            ASSERT_TRUE(!stem.isEmpty() || ends.TotalLength() >= maxLength) << about;
            // With no room for a body the name ends as its end items do, so the checks on its
            // ending do not apply. Past this point stem cannot be empty, which the calls to back()
            // rely on.
            if (ends.TotalLength() >= maxLength)
                continue;
            ASSERT_NE(stem.back(), u' ') << about;
            ASSERT_NE(stem.back(), u'.') << about;
            ASSERT_FALSE(HoldsAnOpenGroup(stem)) << about;
            // Looks for each item's text anywhere in the name, in the numbered candidates as well,
            // so adding a number must not cost an end item either.
            for (const EndItems* items : {&ends.Items(), &ends.NItems()}) {
                for (const EndItem& item : *items)
                    ASSERT_TRUE(f.contains(item.Text))
                        << about << " lost " << item.Text.toStdString();
            }
        }
    }
    // The generator must reach the cases the properties are about.
    EXPECT_GT(cuts, kNames / 3);
    EXPECT_GT(numbered, kNames / 2);
    EXPECT_GT(folders, kNames / 20);
}

// The new name alone is the proposal's new name, for names fresh from a tree and for the
// names the rules made of them (which the second pass proposes again), with every option's
// choices on and off.
TEST(FittingProperties, TheNewNameAloneIsTheProposalsNewName) {
    TitleGenerator g(7070707u);
    int changed = 0;
    for (int i = 0; i < kNames; ++i) {
        const QString name = g.Name();
        RenameSettings settings = g.Settings();
        Generator& r = g.Random();
        // Settings() turns these four on; they are drawn again here so that both functions are
        // compared with each option on and off.
        settings.CutAtWordBoundary = static_cast<qint16>(r.Below(2));
        settings.TidyCuts = static_cast<qint16>(r.Below(2));
        settings.NumberCollisions = static_cast<qint16>(r.Below(2));
        settings.RealExtensions = static_cast<qint16>(r.Below(2));
        settings.ChangeBracket = static_cast<qint16>(r.Below(2));
        settings.WindowsSafeNames = static_cast<qint16>(r.Below(2));
        settings.AffectedFiles = static_cast<qint16>(r.Chance(90) ? 1 : 2);
        const EntryKind kind = r.Chance(20) ? EntryKind::Folder : EntryKind::File;
        const QString proposed = ProposeName(name, settings, kind).NewName;
        ASSERT_EQ(ProposeNewName(name, settings, kind), proposed) << name.toStdString();
        // Feeds the result back in as a name. Only agreement between the two functions is
        // required, not that a second pass leaves the name as it is.
        ASSERT_EQ(ProposeNewName(proposed, settings, kind),
                  ProposeName(proposed, settings, kind).NewName)
            << proposed.toStdString();
        changed += proposed != name;
    }
    // If most names came back unchanged, the agreement would prove little; more than 2000 must
    // differ from what went in.
    EXPECT_GT(changed, kNames / 2);
}

} // namespace
