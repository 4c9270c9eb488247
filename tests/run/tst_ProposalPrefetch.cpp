// New names worked out ahead on helper threads must be the names the rules give, whatever the
// walk asks for: names offered or not, offered twice, asked twice, or never asked.

#include "app/RenameSettings.h"
#include "run/ProcessFile.h"
#include "run/ProposalPrefetch.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <random>

namespace {

RenameSettings RunDefaults() {
    RenameSettings s;
    SetDefaultConfig(s);
    // A run filters with the set in literal form.
    CharSet& set = s.GoodCharSet();
    set.OnlyIncludeChars = AsciiRangesToChars(set.OnlyIncludeChars, set.IgnoreCase);
    set.ExcludeChars = AsciiRangesToChars(set.ExcludeChars, set.IgnoreCase);
    set.Ascii = 0;
    return s;
}

// Names from a small alphabet of the pieces the rules act on, so that many repeat.
QString RandomName(std::mt19937& rng) {
    static const char16_t* pieces[] = {u"my_",    u"song", u" (live)", u"  ", u"[CD1]", u"07 ",
                                       u"(1999)", u".MP3", u"é",       u"+",  u"__",    u"Ünïcode"};
    std::uniform_int_distribution<int> piece(0, std::size(pieces) - 1);
    QString name;
    for (int n = std::uniform_int_distribution<int>(1, 9)(rng); n > 0; --n)
        name += QStringView(pieces[piece(rng)]);
    return name;
}

class ProposalPrefetchTest : public testing::TestWithParam<int> {};

TEST_P(ProposalPrefetchTest, GivesWhatTheRulesGiveWhateverIsOfferedAndAsked) {
    const RenameSettings settings = RunDefaults();
    std::mt19937 rng(20261222 + GetParam());
    ProposalPrefetch prefetch(settings, GetParam());
    for (int folder = 0; folder < 200; ++folder) {
        QStringList listed;
        for (int i = std::uniform_int_distribution<int>(0, 30)(rng); i > 0; --i)
            listed << RandomName(rng);
        prefetch.Offer(listed);
        // The walk asks for most listed names, in order, and for names it was never told of
        // (entries renamed to names that sort later); some listed ones it never asks for.
        for (const QString& name : listed) {
            const int pick = std::uniform_int_distribution<int>(0, 9)(rng);
            if (pick == 0)
                continue;
            const QString asked = pick == 1 ? RandomName(rng) : name;
            ASSERT_EQ(prefetch.NewName(asked), ProposeName(asked, settings).NewName)
                << asked.toStdString() << " in folder " << folder;
            if (pick == 2) {
                ASSERT_EQ(prefetch.NewName(asked), ProposeName(asked, settings).NewName)
                    << asked.toStdString();
            }
        }
    }
}

TEST_P(ProposalPrefetchTest, EndsWithWorkStillQueued) {
    const RenameSettings settings = RunDefaults();
    std::mt19937 rng(7);
    QStringList names;
    for (int i = 0; i < 5000; ++i)
        names << RandomName(rng) + QString::number(i);
    {
        ProposalPrefetch prefetch(settings, GetParam());
        prefetch.Offer(names);
        EXPECT_EQ(prefetch.NewName(names.back()), ProposeName(names.back(), settings).NewName);
    }
    SUCCEED() << "ended without waiting for the rest";
}

INSTANTIATE_TEST_SUITE_P(Helpers, ProposalPrefetchTest, testing::Values(0, 1, 4),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Helpers";
                         });

} // namespace
