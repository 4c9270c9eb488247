// A whole rename run as the window's "Start" makes it (three passes, restore file written),
// over the same trees as bare_rename, reporting the time and the peak memory.
//
//   run_rename library|wide|flat WORKDIR
//
// With DORVANE_BENCH_NO_JOURNAL=1 in the environment the run keeps no journal, to measure what
// the journal costs.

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
class BenchHost : public RunHost {
public:
    explicit BenchHost(QString folder) : m_folder(std::move(folder)) {}
    QString FolderListPath() override {
        PassStarts.push_back(std::chrono::steady_clock::now());
        return m_folder;
    }
    std::vector<std::chrono::steady_clock::time_point> PassStarts;

private:
    QString m_folder;
};

} // namespace

int main(int argc, char** argv) {
    const std::string root = bench::TreeFromArguments(argc, argv);
    if (root.empty())
        return 2;
    const std::string kind = argv[1];

    RenameSettings settings;
    SetDefaultConfig(settings);
    settings.Path = QString::fromStdString(root);
    BenchHost host(settings.Path);
    LinuxFileSystem files;
    CharSetSnapshot snapshot;

    const auto cpuStart = bench::CpuSeconds();
    const auto threadStart = bench::CpuSeconds(RUSAGE_THREAD);
    const auto start = std::chrono::steady_clock::now();
    RunDriver driver(settings, files, snapshot, host);
    const char* noJournal = std::getenv("DORVANE_BENCH_NO_JOURNAL");
    driver.Journaled = !(noJournal && std::string(noJournal) == "1");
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
    return 0;
}
