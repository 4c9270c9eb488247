// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's cost per rename: 100,000 renames announced to a journal in a temporary folder
// (the renames themselves are not made), its appends stored into the file's mapping, or
// written one write() each as on a file system that refuses the mapping.
//
//   bm_Journal [--benchmark_filter=...]      (TMPDIR chooses the file system)

#include "logs/Journal.h"
#include "platform/AppendOnlyFile.h"

#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cerrno>

namespace {

using namespace Qt::StringLiterals;

constexpr int kRenames = 100000;

void Announce(benchmark::State& state, AppendOnlyFile::Refusals refusals) {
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
    AppendOnlyFile::TestRefusals = refusals;
    for (auto _ : state) {
        Journal journal(folder);
        for (int i = 0; i < kRenames; ++i)
            journal.Intend(from.at(i), to.at(i));
        journal.Remove();
    }
    AppendOnlyFile::TestRefusals = {0, 0};
    state.SetItemsProcessed(state.iterations() * kRenames);
}

void BM_JournalMapped(benchmark::State& state) {
    Announce(state, {0, 0});
}
void BM_JournalWritten(benchmark::State& state) {
    Announce(state, {0, ENODEV});
}

} // namespace

BENCHMARK(BM_JournalMapped)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JournalWritten)->Unit(benchmark::kMillisecond)->UseRealTime();
