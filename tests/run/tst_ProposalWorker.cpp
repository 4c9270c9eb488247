// SPDX-License-Identifier: GPL-3.0-or-later
// New names worked out ahead on the helper thread must be the names the rules give, however
// the walk and the helper meet: folders inside folders, names passed over or asked for
// without being offered, a walk quicker or slower than the helper.

#include "run/ProposeName.h"
#include "settings/RenameSettings.h"
#include "run/ProcessFile.h"
#include "run/ProposalWorker.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

namespace {

RenameSettings RunDefaults() {
    RenameSettings s;
    SetDefaultConfig(s);
    // A run filters with the set in literal form.
    RangesToChars(s.GoodCharSet());
    return s;
}

// Names from a few pieces the rules act on, so that some repeat within a folder.
QString RandomName(std::mt19937& rng) {
    static const char16_t* pieces[] = {u"my_",    u"song", u" (live)", u"  ", u"[CD1]", u"07 ",
                                       u"(1999)", u".MP3", u"é",       u"+",  u"__",    u"Ünïcode"};
    std::uniform_int_distribution<int> piece(0, std::size(pieces) - 1);
    QString name;
    for (int n = std::uniform_int_distribution<int>(1, 9)(rng); n > 0; --n)
        name += QStringView(pieces[piece(rng)]);
    return name;
}

struct Walk {
    const RenameSettings& settings;
    ProposalWorker& worker;
    std::mt19937& rng;
    bool slowWalk;
    // Whether the helper is asked which new names are settled as well.
    bool tellSettled = false;
    int folders = 0;
    int toldSettled = 0;

    // Walks one folder the way the run does: takes its names in order, passes over some,
    // asks for some never offered, and walks a subfolder now and then.
    void Folder(int depth) {
        ++folders;
        QStringList listed;
        for (int i = std::uniform_int_distribution<int>(0, 25)(rng); i > 0; --i)
            listed << RandomName(rng);
        const auto proposals = worker.Offer(listed, tellSettled);
        for (const QString& name : listed) {
            const int pick = std::uniform_int_distribution<int>(0, 19)(rng);
            if (pick == 0)
                continue;
            if (pick == 1 && depth < 3)
                Folder(depth + 1);
            const QString asked = pick == 2 ? RandomName(rng) : name;
            if (slowWalk)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            const ProposedName taken = proposals->TakeProposed(asked);
            ASSERT_EQ(taken.NewName, ProposeName(asked, settings).NewName)
                << asked.toStdString() << " in folder " << folders;
            // A new name told settled is one the rules leave as it is, and one told not is
            // one they change: the run keeps the first kind and works the second out again.
            ASSERT_TRUE(tellSettled || !taken.Settled);
            if (taken.Settled) {
                ++toldSettled;
                ASSERT_EQ(*taken.Settled,
                          ProposeName(taken.NewName, settings).NewName == taken.NewName)
                    << taken.NewName.toStdString() << " from " << asked.toStdString();
            }
        }
        worker.Leave(*proposals);
    }
};

// Walks folders of random names and checks every name it takes against the rules; answers
// how many new names the helper told settled or not.
int WalkChecked(unsigned seed, bool waitsForTheDisk, int folders, bool tellSettled = false) {
    const RenameSettings settings = RunDefaults();
    std::mt19937 rng(seed);
    ProposalWorker worker(settings);
    Walk walk{settings, worker, rng, waitsForTheDisk, tellSettled};
    while (walk.folders < folders)
        walk.Folder(0);
    return walk.toldSettled;
}

TEST(ProposalWorkerTest, GivesWhatTheRulesGiveWithAQuickWalk) {
    WalkChecked(20261222, false, 400);
}

TEST(ProposalWorkerTest, GivesWhatTheRulesGiveWithAWalkThatWaitsForTheDisk) {
    WalkChecked(7, true, 60);
}

TEST(ProposalWorkerTest, TellsWhichNewNamesAreSettledAsTheRulesDo) {
    // The slow walk leaves the helper time to tell; the quick one takes names as it works.
    EXPECT_GT(WalkChecked(11, true, 60, true), 0);
    WalkChecked(12, false, 300, true);
}

// The names handed over to check come back, all of them and only them, when the rules leave
// them as they are, whoever worked them out: over two rounds (passes), with batches cut short
// by folders offered in between, with the walk ending a round before or after the helper.
TEST(ProposalWorkerTest, GivesBackTheCheckedNamesTheRulesLeaveAsTheyAre) {
    const RenameSettings settings = RunDefaults();
    std::mt19937 rng(5);
    ProposalWorker worker(settings);
    for (const bool waitForTheHelper : {false, true, false}) {
        std::vector<QString> expected;
        for (int i = 0; i < 1000; ++i) {
            // Half the names as the rules give them (settled mostly), half raw.
            const QString raw = RandomName(rng) + QString::number(i);
            const QString name = i % 2 ? ProposeName(raw, settings).NewName : raw;
            if (ProposeName(name, settings).NewName == name)
                expected.push_back(name);
            worker.CheckSettled(name);
            if (i % 150 == 0) {
                QStringList listed;
                for (int n = 0; n < 30; ++n)
                    listed << RandomName(rng);
                const auto proposals = worker.Offer(listed);
                EXPECT_EQ(proposals->Take(listed.front()),
                          ProposeName(listed.front(), settings).NewName);
                worker.Leave(*proposals);
            }
        }
        if (waitForTheHelper)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<QString> settled{QStringLiteral("kept before")};
        worker.TakeSettled(settled);
        ASSERT_FALSE(settled.empty());
        EXPECT_EQ(settled.front(), QStringLiteral("kept before"));
        settled.erase(settled.begin());
        std::sort(settled.begin(), settled.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(settled, expected);
        EXPECT_GT(expected.size(), 100u);
        EXPECT_LT(expected.size(), 1000u);
    }
    // Names handed over and never taken back go with the worker.
    for (int i = 0; i < 300; ++i)
        worker.CheckSettled(RandomName(rng));
}

TEST(ProposalWorkerTest, EndsWithFoldersNeitherTakenNorLeft) {
    const RenameSettings settings = RunDefaults();
    std::mt19937 rng(3);
    QStringList names;
    for (int i = 0; i < 5000; ++i)
        names << RandomName(rng) + QString::number(i);
    ProposalWorker worker(settings);
    const auto first = worker.Offer(names);
    const auto second = worker.Offer(names.mid(0, 100));
    EXPECT_EQ(second->Take(names.front()), ProposeName(names.front(), settings).NewName);
}

} // namespace
