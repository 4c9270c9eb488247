// SPDX-License-Identifier: GPL-3.0-or-later
// The rename records of a large run: one million entries renamed and recorded, each of them
// renamed and recorded once more, the restore file written, loaded and read for a restore. The heap
// the records take is reported per record (heap_per_record, in bytes). The renames themselves go to
// a file system that only counts them, so what is measured is the bookkeeping; the restore file
// goes to a real temporary file.

#include "logs/FileCollection.h"
#include "logs/RestoreIniFile.h"
#include "platform/LinuxFileSystem.h"
#include "run/RecordRename.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <vector>

namespace {

using namespace Qt::StringLiterals;

constexpr int Records = 1000000;

// Renames succeed without touching the disk; text files are real.
class CountingFileSystem : public FileSystem {
public:
    QString StartListing(const QString&) override { return {}; }
    QString NextName() override { return {}; }
    int Attributes(const QString&) override { return 0; }
    QString FindPlainFile(const QString&) override { return {}; }
    void Rename(const QString&, const QString&) override { ++Renames; }
    void DeleteFile(const QString& path) override { m_disk.DeleteFile(path); }
    QStringList ReadTextLines(const QString& path) override { return m_disk.ReadTextLines(path); }
    void ReadTextLineBytes(const QString& path, const LineBytesSink& take) override {
        m_disk.ReadTextLineBytes(path, take);
    }
    void WriteTextLines(const QString& path, const QStringList& lines) override {
        m_disk.WriteTextLines(path, lines);
    }
    void WriteTextLinesFrom(const QString& path, const LineSource& next) override {
        m_disk.WriteTextLinesFrom(path, next);
    }
    bool WriteTextLineBytesFrom(const QString& path, const LineBytesSource& next) override {
        return m_disk.WriteTextLineBytesFrom(path, next);
    }
    QString RealPath(const QString& path) override { return m_disk.RealPath(path); }

    long Renames = 0;

private:
    LinuxFileSystem m_disk;
};

// Paths shaped like a music library's, about 60 characters each.
std::vector<QString> MakePaths(const QString& stem) {
    std::vector<QString> paths;
    paths.reserve(Records);
    for (int i = 0; i < Records; ++i)
        paths.push_back(u"/media/usb/Music/Artist "_s + QString::number(i / 1000) + u"/Album "_s +
                        QString::number(i / 20) + u'/' + stem + QString::number(i) + u".mp3"_s);
    return paths;
}

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// Fills a new collection by fill(files) once an iteration, timed; the records are released
// untimed, and what they held on the heap is reported per record.
template <typename Fill> void MeasureRecords(benchmark::State& state, const Fill& fill) {
    double heapPerRecord = 0;
    for (auto _ : state) {
        const size_t heapBefore = HeapInUse();
        FileCollection files;
        fill(files);
        benchmark::DoNotOptimize(files.Count());
        state.PauseTiming();
        heapPerRecord = double(HeapInUse() - heapBefore) / Records;
        { FileCollection release = std::move(files); }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Records);
    state.counters["heap_per_record"] = heapPerRecord;
}

void BM_RecordRenameNewEntries(benchmark::State& state) {
    const auto before = MakePaths(u"01_track_name_"_s);
    const auto after = MakePaths(u"01 Track Name "_s);
    CountingFileSystem fs;
    MeasureRecords(state, [&](FileCollection& files) {
        for (int i = 0; i < Records; ++i)
            RecordRename(fs, files, before[size_t(i)], after[size_t(i)]);
    });
}

// Every entry renamed a second time, as in pass 2 of a run or after loading a restore file:
// each rename adds a record of its own behind the million there.
void BM_RecordRenameUpdates(benchmark::State& state) {
    const auto first = MakePaths(u"01_track_name_"_s);
    const auto second = MakePaths(u"01 Track Name "_s);
    const auto third = MakePaths(u"01 Track Nam "_s);
    for (auto _ : state) {
        state.PauseTiming();
        CountingFileSystem fs;
        FileCollection files;
        for (int i = 0; i < Records; ++i)
            RecordRename(fs, files, first[size_t(i)], second[size_t(i)]);
        state.ResumeTiming();
        for (int i = 0; i < Records; ++i)
            RecordRename(fs, files, second[size_t(i)], third[size_t(i)]);
        benchmark::DoNotOptimize(files.Count());
        state.PauseTiming();
        { FileCollection release = std::move(files); }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Records);
}

void BM_WriteRestoreFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString fileName = dir.filePath(u"restore.ini"_s);
    const auto before = MakePaths(u"01_track_name_"_s);
    const auto after = MakePaths(u"01 Track Name "_s);
    CountingFileSystem fs;
    FileCollection files;
    for (int i = 0; i < Records; ++i)
        RecordRename(fs, files, before[size_t(i)], after[size_t(i)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteRestoreFile(fs, files, fileName));
    state.SetItemsProcessed(state.iterations() * Records);
    state.counters["bytes"] = double(QFileInfo(fileName).size());
}

// A restore file of the million records, written at fileName.
void WriteMillionRecords(CountingFileSystem& fs, const QString& fileName) {
    const auto before = MakePaths(u"01_track_name_"_s);
    const auto after = MakePaths(u"01 Track Name "_s);
    FileCollection files;
    for (int i = 0; i < Records; ++i)
        RecordRename(fs, files, before[size_t(i)], after[size_t(i)]);
    WriteRestoreFile(fs, files, fileName);
}

// The restore file of the million records read by read, once an iteration.
void MeasureReading(benchmark::State& state,
                    void (*read)(FileSystem&, FileCollection&, const QString&)) {
    QTemporaryDir dir;
    const QString fileName = dir.filePath(u"restore.ini"_s);
    CountingFileSystem fs;
    WriteMillionRecords(fs, fileName);
    MeasureRecords(state, [&](FileCollection& files) { read(fs, files, fileName); });
}

void BM_LoadRestoreFile(benchmark::State& state) {
    MeasureReading(state, LoadRestoreFile);
}

// The file read as a restore run reads it, every line checked, into no records held.
void BM_ReadRestoreFile(benchmark::State& state) {
    MeasureReading(state, ReadRestoreFile);
}

BENCHMARK(BM_RecordRenameNewEntries)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecordRenameUpdates)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteRestoreFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadRestoreFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadRestoreFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
