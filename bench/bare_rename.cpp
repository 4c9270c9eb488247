// The reference for the whole-run benchmarks: the least any renamer has to do. It builds the
// tree, then lists it once and renames every entry once with renameat2 (underscores to
// spaces), folders after their contents, and prints the time the listing and renaming took.
//
//   bare_rename library|library1m|wide|flat WORKDIR

#include "TreeBuilder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

long renamed = 0;

void RenameTree(int dirFd) {
    DIR* dir = fdopendir(dup(dirFd));
    std::vector<std::pair<std::string, bool>> entries;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        entries.emplace_back(e->d_name, e->d_type == DT_DIR);
    }
    closedir(dir);
    for (auto& [name, isFolder] : entries) {
        if (isFolder) {
            int sub = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY);
            RenameTree(sub);
            close(sub);
        }
        std::string target = name;
        std::replace(target.begin(), target.end(), '_', ' ');
        if (target != name &&
            renameat2(dirFd, name.c_str(), dirFd, target.c_str(), RENAME_NOREPLACE) == 0)
            ++renamed;
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string root = bench::TreeFromArguments(argc, argv);
    if (root.empty())
        return 2;
    const std::string kind = argv[1];

    const auto cpuStart = bench::CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    RenameTree(fd);
    close(fd);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto cpuEnd = bench::CpuSeconds();
    std::printf("bare %s: %ld entries renamed in %.3f s (user %.3f s, system %.3f s)\n",
                kind.c_str(), renamed, seconds, cpuEnd.first - cpuStart.first,
                cpuEnd.second - cpuStart.second);
    return 0;
}
