// SPDX-License-Identifier: GPL-3.0-or-later
// The cost per unit of the codec's steps on paths as long as a music library's (three names of
// 30 to 90 characters below a folder, about 250 units): a path to UTF-8 for the disk or the
// journal, to the packed records' byte form and back, and escaped for a restore file's line.
//
//   bm_TextCodec [--benchmark_filter=...]

#include "platform/NameCodec.h"
#include "platform/TextEscapes.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

constexpr int kPaths = 1000;

QStringList Paths() {
    static const char* words[] = {"love", "night", "summer", "blue",  "dream", "heart",
                                  "fire", "road",  "home",   "light", "river", "stone"};
    // The seed is fixed, so each benchmark calling this works on the same paths and their rates
    // can be compared.
    std::mt19937 rng(1);
    // Both bounds of the distribution are included, hence the 1 taken off: 12 words give the
    // indexes 0 to 11.
    std::uniform_int_distribution<int> word(0, std::size(words) - 1);
    std::uniform_int_distribution<int> length(30, 90);
    QStringList paths;
    for (int i = 0; i < kPaths; ++i) {
        QString path = u"/home/someone/Music"_s;
        for (int level = 0; level < 3; ++level) {
            path += u'/';
            const qsizetype start = path.size();
            // The target is drawn once for each name, and words are added whole, so a name can
            // pass it: at 29 units with a target of 30, "summer_" brings it to 36. That is the
            // furthest it can go, 6 over.
            for (const int target = length(rng); path.size() - start < target;)
                path += QString::fromLatin1(words[word(rng)]) + u'_';
        }
        paths.append(path + u".mp3"_s);
    }
    return paths;
}

// Counts UTF-16 units, which is what QString::size gives. The benchmarks report their rates by it,
// and call it after the timed loop.
qsizetype Units(const QStringList& paths) {
    qsizetype units = 0;
    for (const QString& path : paths)
        units += path.size();
    return units;
}

void BM_AppendEncodedName(benchmark::State& state) {
    const QStringList paths = Paths();
    QByteArray bytes;
    for (auto _ : state) {
        for (const QString& path : paths) {
            // AppendEncodedName adds to what is there, so the buffer is emptied first. resize(0)
            // keeps the memory for the next path, where clear() would give it up and allocation
            // would be measured too.
            bytes.resize(0);
            benchmark::DoNotOptimize(AppendEncodedName(bytes, path));
        }
    }
    state.SetItemsProcessed(state.iterations() * Units(paths));
}

void BM_EncodeAndDecodeWholeUnits(benchmark::State& state) {
    const QStringList paths = Paths();
    // The codec gets bare pointers without a size, so the buffers must be large enough beforehand.
    // The longest path Paths can make is 19 + 3 * 97 + 4 = 314 units, well within 1024; the byte
    // buffer allows three bytes for each unit.
    std::vector<char> bytes(3 * 1024);
    std::vector<char16_t> units(1024);
    for (auto _ : state) {
        for (const QString& path : paths) {
            // The returned pointer marks the end of the bytes written; its distance from the start
            // is the length to decode.
            const char* end = EncodeWholeUnits(path, bytes.data());
            benchmark::DoNotOptimize(
                DecodeWholeUnits(bytes.data(), end - bytes.data(), units.data()));
        }
    }
    // Each unit counts once although it is both encoded and decoded, so the rate is that of the
    // round trip.
    state.SetItemsProcessed(state.iterations() * Units(paths));
}

void BM_AppendEscapedField(benchmark::State& state) {
    const QStringList paths = Paths();
    QString line;
    for (auto _ : state) {
        for (const QString& path : paths) {
            line.resize(0);
            AppendEscapedField(line, path);
            benchmark::DoNotOptimize(line.constData());
        }
    }
    state.SetItemsProcessed(state.iterations() * Units(paths));
}

void BM_CanEncodeAndSize(benchmark::State& state) {
    const QStringList paths = Paths();
    for (auto _ : state) {
        for (const QString& path : paths) {
            benchmark::DoNotOptimize(RoundTripsName(path));
            benchmark::DoNotOptimize(EncodedNameSize(path));
        }
    }
    state.SetItemsProcessed(state.iterations() * Units(paths));
}

} // namespace

// The time shown is for a whole pass over the 1000 paths; the cost of a unit follows from the
// items rate.
BENCHMARK(BM_AppendEncodedName);
BENCHMARK(BM_EncodeAndDecodeWholeUnits);
BENCHMARK(BM_AppendEscapedField);
BENCHMARK(BM_CanEncodeAndSize);
