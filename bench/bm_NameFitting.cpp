// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RenameSettings.h"
#include "charset/CharSet.h"
#include "charset/FunnyFilter.h"
#include "names/EndItemFiltering.h"
#include "names/EntryContext.h"
#include "run/LengthFitting.h"
#include "run/LoneNumbers.h"
#include "run/TextRules.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

// The per-entry steps after the end groups are cut out: lone numbers, the character filter and
// length fitting, on typical name bodies.
namespace {

const QStringList& SampleBodies() {
    // Seven of the eight bodies are longer than the limit of 24 set in FittingSettings (the first
    // has 26 characters, the sixth 59); "x" is the case that is already short enough.
    static const QStringList bodies = {
        QStringLiteral("01 Artist - Track 07 Intro"),
        QStringLiteral("the best of me remastered 2003"),
        QStringLiteral("Symphony No 5 in C minor (Disc 2) Live"),
        QStringLiteral("Quarterly report, final version + notes = done"),
        QStringLiteral("holiday photos beach 128k caf\u00E9 \u20AC"),
        QStringLiteral("A very long title that goes on and on and on past any limit"),
        QStringLiteral("Track_01__the___intro   (v2)"),
        QStringLiteral("x"),
    };
    return bodies;
}

RenameSettings FittingSettings() {
    RenameSettings settings;
    settings.EndNumbers = 1;
    settings.MaxLengthOfFileName = 24;
    settings.IfLongRemoveSpaces = 1;
    // A reference, not a copy: the changes below have to land in the settings that are returned.
    CharSet& set = settings.GoodCharSet();
    set.OnlyInclude = true;
    set.IgnoreCase = 1;
    // The default ranges are converted here, once, so the timed loops get a set that is ready for
    // use and the conversion is not measured.
    set.OnlyIncludeChars = AsciiRangesToChars(DefaultIncludeRanges, 1);
    set.ExcludeChars = AsciiRangesToChars(DefaultExcludeRanges, 1);
    return settings;
}

void BM_TextRules(benchmark::State& state) {
    const QStringList& bodies = SampleBodies();
    for (auto _ : state) {
        // The calls run from the inside out, each on the string the one before returned.
        // CollapseSpaces comes after UnderscoresToSpaces so that it also meets the spaces made
        // from underscores, as in "Track_01__the___intro".
        for (const QString& body : bodies)
            benchmark::DoNotOptimize(
                ChangeBrackets(CollapseSpaces(CollapseUnderscores(UnderscoresToSpaces(body)))));
    }
    state.SetItemsProcessed(state.iterations() * bodies.size());
}
BENCHMARK(BM_TextRules);

void BM_FindLoneNumbers(benchmark::State& state) {
    const RenameSettings settings = FittingSettings();
    const QStringList& bodies = SampleBodies();
    for (auto _ : state) {
        for (const QString& body : bodies) {
            // Declared inside the loop so that numbers found in one body are not carried over to
            // the next.
            EntryContext entry;
            benchmark::DoNotOptimize(FindLoneNumbers(body, settings, entry));
        }
    }
    state.SetItemsProcessed(state.iterations() * bodies.size());
}
BENCHMARK(BM_FindLoneNumbers);

void BM_FilterFunnyChars(benchmark::State& state) {
    const RenameSettings settings = FittingSettings();
    const QStringList& bodies = SampleBodies();
    for (auto _ : state) {
        for (const QString& body : bodies) {
            // The filter gets a pointer through which it can change the end items, so each body
            // starts with a container of its own holding the one item " 7". Filling it is measured
            // along with the filter.
            EndItemsContainer ends;
            ends.NItems().Add(EndItem{QStringLiteral(" 7"), 4, 2});
            benchmark::DoNotOptimize(FilterFunnyChars(body, settings.GoodCharSet(), &ends));
        }
    }
    state.SetItemsProcessed(state.iterations() * bodies.size());
}
BENCHMARK(BM_FilterFunnyChars);

// Lone numbers, filter and fitting together, as the pipeline runs them for one entry.
void BM_FitEntry(benchmark::State& state) {
    const RenameSettings settings = FittingSettings();
    const QStringList& bodies = SampleBodies();
    for (auto _ : state) {
        for (const QString& body : bodies) {
            EntryContext entry;
            entry.NameEnds.Extension = QStringLiteral(".mp3");
            // From here each step takes the body the previous one returned, and entry.NameEnds
            // collects and carries what belongs at its end.
            QString w = FindLoneNumbers(body, settings, entry);
            w = FilterFunnyChars(w, settings.GoodCharSet(), &entry.NameEnds);
            // The end items are filtered before the fitting, so that FitBody works with the ends
            // as they will be put back, not with characters that are about to go.
            entry.NameEnds.RemoveFunnyEnds(settings.GoodCharSet());
            w = FitBody(w, settings, entry.NameEnds);
            // The end items go back into the body first and the extension is added last, so that
            // it closes the name.
            benchmark::DoNotOptimize(
                AppendExtension(ReinsertEndItems(w, entry.NameEnds), entry.NameEnds));
        }
    }
    state.SetItemsProcessed(state.iterations() * bodies.size());
}
BENCHMARK(BM_FitEntry);

} // namespace
