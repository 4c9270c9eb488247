// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's cost per rename: 100,000 renames announced to a journal in a temporary folder
// in batches of 2048, one sync a batch, as a run holds them back (the renames themselves are
// not made).
//
//   bm_Journal [--benchmark_filter=...]      (TMPDIR chooses the file system)

#include "logs/Journal.h"

#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace Qt::StringLiterals;

constexpr int kRenames = 100000;

void BM_JournalBatches(benchmark::State& state) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    // Paths as long as a music library's: some 110 bytes a line.
    QStringList from;
    QStringList to;
    for (int i = 0; i < kRenames; ++i) {
        const QString album = folder + u"/Some_Artist/Some_Album_"_s + QString::number(i % 50);
        from.append(album + u"/07_a_track_title_"_s + QString::number(i) + u".MP3"_s);
        to.append(album + u"/07 A Track Title "_s + QString::number(i) + u".mp3"_s);
    }
    for (auto _ : state) {
        Journal journal(folder);
        for (int i = 0; i < kRenames; ++i) {
            journal.Hold(from.at(i), to.at(i));
            if (i % 2048 == 2047)
                journal.MakeDurable();
        }
        journal.MakeDurable();
        journal.Remove();
    }
    state.SetItemsProcessed(state.iterations() * kRenames);
}

} // namespace

BENCHMARK(BM_JournalBatches)->Unit(benchmark::kMillisecond)->UseRealTime();
