// SPDX-License-Identifier: GPL-3.0-or-later
// The name pipeline alone, without the disk: how many names a second the rules work out.

#include "run/ProposeName.h"
#include "TreeBuilder.h"

#include "settings/RenameSettings.h"
#include "run/ProcessFile.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<QString> MusicNames(int count) {
    std::mt19937 rng(42);
    std::vector<QString> names;
    for (int i = 0; i < count; ++i)
        names.push_back(QString::fromStdString(bench::MusicName(rng, i, i % 5 != 0)));
    return names;
}

// "Default Config", the set in literal form as a run works with it.
RenameSettings RunSettings() {
    RenameSettings settings;
    SetDefaultConfig(settings);
    RangesToChars(settings.GoodCharSet());
    return settings;
}

void BM_ProposeNameDefaults(benchmark::State& state) {
    const RenameSettings settings = RunSettings();
    const std::vector<QString> names = MusicNames(10000);
    size_t i = 0;
    for (auto _ : state) {
        NameProposal p = ProposeName(names[i], settings);
        benchmark::DoNotOptimize(p);
        i = (i + 1) % names.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProposeNameDefaults);

// What a run asks of the rules for a renamed entry: its new name, and in the next pass the new
// name's, to see that it is settled.
void BM_NewNameBothPasses(benchmark::State& state) {
    const RenameSettings settings = RunSettings();
    const std::vector<QString> names = MusicNames(10000);
    size_t i = 0;
    for (auto _ : state) {
        const QString newName = ProposeNewName(names[i], settings);
        benchmark::DoNotOptimize(ProposeNewName(newName, settings));
        i = (i + 1) % names.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewNameBothPasses);

} // namespace
