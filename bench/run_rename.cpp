// SPDX-License-Identifier: GPL-3.0-or-later
// A whole rename run as the window's "Start" makes it (three passes, restore file written),
// over the same trees as bare_rename, reporting the time and the peak memory.
//
//   run_rename library|library1m|library10k|wide|flat WORKDIR
//
// With DORVANE_BENCH_NO_JOURNAL=1 in the environment the run keeps no journal, to measure what
// the journal costs; with DORVANE_BENCH_NO_HELPER=1 it works every name out on the walk's
// thread (for a one-core figure, together with taskset). With DORVANE_BENCH_RESTORE=1 the
// rename run is made untimed first and the restore run that follows it is what is timed.

#include "TreeBuilder.h"

#include "settings/RenameSettings.h"
#include "settings/CharSetSnapshot.h"
#include "platform/LinuxFileSystem.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The run asks for the chosen folder at the start of every pass, which marks the passes' times.
class BenchHost : public FolderHost {
public:
    using FolderHost::FolderHost;
    QString FolderListPath() override {
        PassStarts.push_back(std::chrono::steady_clock::now());
        return Folder;
    }
    std::vector<std::chrono::steady_clock::time_point> PassStarts;
};

// Marks when the restore file starts to be written, which ends the last pass's walk.
class MarkingFileSystem : public LinuxFileSystem {
public:
    void WriteTextLinesFrom(const QString& path, const LineSource& next) override {
        if (WriteStart == std::chrono::steady_clock::time_point())
            WriteStart = std::chrono::steady_clock::now();
        LinuxFileSystem::WriteTextLinesFrom(path, next);
    }
    bool WriteTextLineBytesFrom(const QString& path, const LineBytesSource& next) override {
        if (WriteStart == std::chrono::steady_clock::time_point())
            WriteStart = std::chrono::steady_clock::now();
        return LinuxFileSystem::WriteTextLineBytesFrom(path, next);
    }
    std::chrono::steady_clock::time_point WriteStart;
};

} // namespace

int main(int argc, char** argv) {
    const std::string root = bench::TreeFromArguments(argc, argv);
    if (root.empty())
        return 2;
    const std::string kind = argv[1];

    RenameSettings settings;
    SetDefaultConfig(settings);
    // The restore works beneath the chosen folder by its absolute path, as the command line
    // gives it.
    char* absolute = realpath(root.c_str(), nullptr);
    settings.Path = QString::fromUtf8(absolute ? absolute : root.c_str());
    std::free(absolute);
    BenchHost host(settings.Path);
    MarkingFileSystem files;
    CharSetSnapshot snapshot;

    auto switchedOn = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value && std::string(value) == "1";
    };
    const bool restore = switchedOn("DORVANE_BENCH_RESTORE");
    const bool journaled = !switchedOn("DORVANE_BENCH_NO_JOURNAL");
    const bool workAhead = !switchedOn("DORVANE_BENCH_NO_HELPER");
    if (restore) {
        RunDriver renaming(settings, files, snapshot, host);
        renaming.Journaled = journaled;
        renaming.WorkAhead = workAhead;
        const RunOutcome renamed = renaming.Button1_Click();
        if (renamed.Error) {
            std::fprintf(stderr, "rename run failed: %s\n", renamed.Error->what());
            return 1;
        }
        settings.RestoreFileNames = 1;
        host.PassStarts.clear();
        files.WriteStart = {};
        sync();
    }

    const auto cpuStart = bench::CpuSeconds();
    const auto threadStart = bench::CpuSeconds(RUSAGE_THREAD);
    const auto start = std::chrono::steady_clock::now();
    RunDriver driver(settings, files, snapshot, host);
    driver.Journaled = journaled;
    driver.WorkAhead = workAhead;
    const RunOutcome outcome = driver.Button1_Click();
    const auto end = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(end - start).count();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    if (outcome.Error) {
        std::fprintf(stderr, "run failed: %s\n", outcome.Error->what());
        return 1;
    }
    const auto cpuEnd = bench::CpuSeconds();
    const auto threadEnd = bench::CpuSeconds(RUSAGE_THREAD);
    if (restore) {
        std::printf("dorvane restore %s: %d restored (%d failed) in %.3f s (user %.3f s, system "
                    "%.3f s), peak memory %.1f MB\n",
                    kind.c_str(), outcome.RestoredCount, outcome.FailedRestoreCount, seconds,
                    cpuEnd.first - cpuStart.first, cpuEnd.second - cpuStart.second,
                    usage.ru_maxrss / 1024.0);
        return 0;
    }
    std::printf("dorvane %s: %d renames (%lld records) in %.3f s (user %.3f s, system %.3f s), "
                "peak memory %.1f MB\n",
                kind.c_str(), outcome.RenameCount,
                static_cast<long long>(driver.RenamedFiles.Count()), seconds,
                cpuEnd.first - cpuStart.first, cpuEnd.second - cpuStart.second,
                usage.ru_maxrss / 1024.0);
    // From the start to the first pass, each pass, and the pass after the last to the end
    // (the restore file).
    auto marks = host.PassStarts;
    marks.insert(marks.begin(), start);
    marks.push_back(end);
    std::printf("  stages:");
    for (size_t i = 1; i < marks.size(); ++i)
        std::printf(" %.3f", std::chrono::duration<double>(marks[i] - marks[i - 1]).count());
    // The walk's own thread: what it waits for besides its CPU time is the disk.
    std::printf(" s; walk thread user %.3f s, system %.3f s\n", threadEnd.first - threadStart.first,
                threadEnd.second - threadStart.second);
    // The last stage split: the last pass's walk, and the restore file written after it.
    if (marks.size() >= 3 && files.WriteStart > marks[marks.size() - 2])
        std::printf(
            "  last pass %.3f s, restore file and after %.3f s\n",
            std::chrono::duration<double>(files.WriteStart - marks[marks.size() - 2]).count(),
            std::chrono::duration<double>(end - files.WriteStart).count());
    return 0;
}
