// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RenameSettings.h"
#include "names/CaseConversion.h"
#include "names/EndItem.h"
#include "names/EndItemRecognition.h"
#include "names/EntryContext.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

// Typical music and document names: most have one or two end groups, a few none.
namespace {

const QStringList& SampleNames() {
    // Built on the first call and kept until the program ends, so the timed loops work on a
    // reference and do not pay for making the strings.
    static const QStringList names = {
        QStringLiteral("Artist - Track (Live) (2003) [CD1]"),
        QStringLiteral("the best of me (remastered)"),
        QStringLiteral("Some Song Title [Remix]"),
        QStringLiteral("Quarterly report final version"),
        QStringLiteral("A long title (x) y (z)"),
        QStringLiteral("Symphony No 5 in C minor (1808) (v2)"),
        QStringLiteral("holiday photos {beach} (128k)"),
        QStringLiteral("Title here (a (b) c)"),
    };
    return names;
}

RenameSettings AnalysisSettings() {
    // The three end-group settings are set to 1; the others keep what a newly made RenameSettings
    // holds.
    RenameSettings settings;
    settings.EndParentheses = 1;
    settings.EndBracket = 1;
    settings.EndBrace = 1;
    return settings;
}

void BM_FindBracketGroups(benchmark::State& state) {
    const RenameSettings settings = AnalysisSettings();
    const QStringList& names = SampleNames();
    for (auto _ : state) {
        for (const QString& name : names) {
            // A new context for each name, because the search may write to it and the groups of
            // one name must not reach the next. Making it is part of the measured time.
            EntryContext entry;
            benchmark::DoNotOptimize(FindBracketGroups(name, settings, entry));
        }
    }
    // One item is one name: 10 iterations over the 8 samples count as 80, so the rate stays
    // comparable when samples are added.
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_FindBracketGroups);

void BM_IsNumber(benchmark::State& state) {
    const RenameSettings settings = AnalysisSettings();
    // The last number of each item equals the length of its text, leading space included: "
    // (2003)" has 7, " 02" has 3. A new item has to keep to this.
    const std::vector<EndItem> items = {
        {QStringLiteral(" (2003)"), 1, 7},
        {QStringLiteral(" (Live)"), 1, 7},
        {QStringLiteral(" 02"), 1, 3},
        {QStringLiteral(" (V1.0)"), 1, 7},
        {QStringLiteral(" (1E+15)"), 1, 8},
        {QStringLiteral(" (2 of 5)"), 1, 9},
        {QStringLiteral(" (123456789012345)"), 1, 18},
        {QStringLiteral(" [CD1]"), 1, 6},
    };
    for (auto _ : state) {
        for (const EndItem& item : items)
            benchmark::DoNotOptimize(item.IsNumber(settings));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items.size()));
}
BENCHMARK(BM_IsNumber);

// The analysis one entry gets with end groups kept: find the groups, then capitalise body,
// groups and extension.
void BM_GroupsAndCase(benchmark::State& state) {
    const RenameSettings settings = AnalysisSettings();
    const QStringList& names = SampleNames();
    for (auto _ : state) {
        for (const QString& name : names) {
            EntryContext entry;
            entry.NameEnds.Extension = QStringLiteral(".MP3");
            // The same entry goes through both calls, so the case conversion works with whatever
            // the search left in it, while the body travels separately as the return value.
            const QString body = FindBracketGroups(name, settings, entry);
            benchmark::DoNotOptimize(ConvertCase(body, 0, entry, settings));
        }
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_GroupsAndCase);

} // namespace
