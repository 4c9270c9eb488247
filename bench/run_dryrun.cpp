// SPDX-License-Identifier: GPL-3.0-or-later
// A whole dry run as `dorvane-cli --dry-run` makes it (three passes over the planned file
// system, the restore file written into the plan), over the same trees as run_rename, so the
// two can be run in turn and compared. Reports the time and the peak memory; the tree is left
// as it was built.
//
//   run_dryrun library|library1m|library10k|wide|flat WORKDIR

#include "TreeBuilder.h"

#include "settings/RenameSettings.h"
#include "settings/CharSetSnapshot.h"
#include "platform/LinuxFileSystem.h"
#include "platform/PlannedFileSystem.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string root = bench::TreeFromArguments(argc, argv);
    if (root.empty())
        return 2;
    const std::string kind = argv[1];

    RenameSettings settings;
    SetDefaultConfig(settings);
    settings.Path = QString::fromStdString(root);
    FolderHost host(settings.Path);
    LinuxFileSystem disk;
    PlannedFileSystem planned(disk);
    CharSetSnapshot snapshot;

    const auto cpuStart = bench::CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    RunDriver driver(settings, planned, snapshot, host);
    const RunOutcome outcome = driver.Button1_Click();
    const auto end = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(end - start).count();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    if (outcome.Error) {
        std::fprintf(stderr, "dry run failed: %s\n", outcome.Error->what());
        return 1;
    }
    const auto cpuEnd = bench::CpuSeconds();
    std::printf("dorvane dry run %s: %d renames (%lld records) in %.3f s (user %.3f s, system "
                "%.3f s), peak memory %.1f MB\n",
                kind.c_str(), outcome.RenameCount,
                static_cast<long long>(driver.RenamedFiles.Count()), seconds,
                cpuEnd.first - cpuStart.first, cpuEnd.second - cpuStart.second,
                usage.ru_maxrss / 1024.0);
    return 0;
}
