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
#include "run/TextRules.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>

using namespace Qt::StringLiterals;

namespace {

constexpr int kNames = 4000;

class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool Chance(int percent) { return Below(100) < percent; }

    template <size_t N> QString Pick(const std::array<const char16_t*, N>& from) {
        return QString::fromUtf16(from[static_cast<size_t>(Below(static_cast<int>(N)))]);
    }

    QString Name() {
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
        static constexpr std::array<const char16_t*, 14> groups = {
            u"(Live)", u"(1999)",  u"[01]",         u"{x}",   u"(Disc 2)", u"(a*b)", u"( 3 )",
            u"(2003",  u"[Remix]", u"(\U0001F600)", u"(1 2)", u"()",       u"{v 4}", u"(x) (y)"};
        static constexpr std::array<const char16_t*, 8> extensions = {
            u".mp3", u".txt", u".tar.gz", u".", u".JPEG", u".m\U0001F600", u".a b", u".x_y"};

        QString name;
        const int tokens = 1 + Below(8);
        for (int i = 0; i < tokens; ++i) {
            if (i > 0 || Chance(10))
                name += Chance(85) ? u" "_s : u"  "_s;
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
            set.ExcludeChars = u"+*=,()V \U0001F600"_s.left(1 + Below(10));
            break;
        default:
            set.OnlyInclude = true;
            set.IgnoreCase = static_cast<qint16>(Below(2));
            set.OnlyIncludeChars = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ()[]{}"_s;
            break;
        }
        return set;
    }

private:
    std::mt19937 m_random;
};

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
    QString body;
};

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
    s.MaxLengthOfFileName = static_cast<qint16>(1 + g.Below(40));
    return s;
}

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
    int both = 0;
    for (int i = 0; i < kNames; ++i) {
        const QString name = g.Name();
        const RenameSettings settings = RandomSettings(g);
        const Taken t = TakeApart(name, settings);
        ASSERT_EQ(ReinsertEndItems(t.body, t.entry.NameEnds), t.whole) << Describe(name, settings);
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

        const QString body = FilterFunnyChars(t.body, set, &t.entry.NameEnds);
        t.entry.NameEnds.RemoveFunnyEnds(set);

        ASSERT_EQ(ReinsertEndItems(body, t.entry.NameEnds), FilterFunnyChars(t.whole, set, nullptr))
            << Describe(name, settings) << " set " << set.OnlyInclude << ' '
            << (set.OnlyInclude ? set.OnlyIncludeChars : set.ExcludeChars).toStdString();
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

        const bool tooLong = t.body.size() + t.entry.NameEnds.TotalLength() > maxLength;
        const QString candidate =
            tooLong && settings.IfLongRemoveSpaces > 0 ? QString(t.body).remove(u' ') : t.body;
        const QString fitted = FitBody(t.body, settings, t.entry.NameEnds);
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
            if (finished.size() == maxLength - 1 && candidate.at(fitted.size()).isHighSurrogate())
                ++pairsKept;
            else
                ASSERT_EQ(finished.size(), maxLength) << what;
        }
    }
    // The generator must reach the cases the properties are about.
    EXPECT_GT(cuts, kNames / 4);
    EXPECT_GT(pairsKept, 10);
}

} // namespace
