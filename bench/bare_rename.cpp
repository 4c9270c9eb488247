// SPDX-License-Identifier: GPL-3.0-or-later
// The reference for the whole-run benchmarks: the least any renamer has to do. It builds the
// tree, then lists it once and renames every entry once with renameat2 (underscores to
// spaces), folders after their contents, and prints the time the listing and renaming took.
//
//   bare_rename library|library1m|library10k|wide|flat WORKDIR
//
// With DORVANE_BARE_SORTED=1 each folder's entries are renamed in the order a Dorvane run
// walks them (by their names, letter case aside) rather than in the order the folder lists
// them, to tell what that order alone costs the file system. With DORVANE_BARE_REPLAY=FILE it
// makes the renames of a restore file instead, oldest first, each folder listed once when its
// first entry is renamed: the renames a Dorvane run made on the same tree in the same WORKDIR,
// to tell what those very renames cost the file system.

#include "TreeBuilder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

long renamed = 0;
bool sorted = false;

// renameat2 without replacing; where the file system takes no flags (FUSE ones answer EINVAL),
// the target is looked for first and a plain rename made when there is none, as any renamer
// that must never replace has to.
int RenameNoReplace(int folderFd, const char* from, const char* to) {
    if (renameat2(folderFd, from, folderFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return -1;
    struct stat st;
    if (fstatat(folderFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return -1;
    return renameat(folderFd, from, folderFd, to);
}

void RenameTree(int dirFd) {
    DIR* dir = fdopendir(dup(dirFd));
    std::vector<std::pair<std::string, bool>> entries;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        entries.emplace_back(e->d_name, e->d_type == DT_DIR);
    }
    closedir(dir);
    if (sorted)
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return strcasecmp(a.first.c_str(), b.first.c_str()) < 0;
        });
    for (auto& [name, isFolder] : entries) {
        if (isFolder) {
            int sub = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY);
            RenameTree(sub);
            close(sub);
        }
        std::string target = name;
        std::replace(target.begin(), target.end(), '_', ' ');
        if (target != name && RenameNoReplace(dirFd, name.c_str(), target.c_str()) == 0)
            ++renamed;
    }
}

// The renames of a restore file (the newest first, one "old TAB new" line each), oldest first.
std::vector<std::pair<std::string, std::string>> ReadReplay(const char* restoreFile) {
    std::vector<std::pair<std::string, std::string>> renames;
    std::FILE* file = std::fopen(restoreFile, "rb");
    if (!file)
        return renames;
    char* line = nullptr;
    size_t room = 0;
    ssize_t n;
    while ((n = getline(&line, &room, file)) > 0) {
        std::string text(line, size_t(n));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (const size_t tab = text.find('\t'); tab != std::string::npos)
            renames.emplace_back(text.substr(0, tab), text.substr(tab + 1));
    }
    std::free(line);
    std::fclose(file);
    std::reverse(renames.begin(), renames.end());
    return renames;
}

// Each rename relative to its folder, as a run makes them. A folder is opened relative to the
// tree's root, which stays open, as a run opens one relative to the folder it is in: by its
// full path the kernel would look up every folder above it too.
void RenameAsReplayed(const std::string& root,
                      const std::vector<std::pair<std::string, std::string>>& renames) {
    std::unordered_set<std::string> listed;
    const int rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    std::string folder;
    int folderFd = -1;
    for (const auto& [from, to] : renames) {
        const size_t slash = from.rfind('/');
        if (from.compare(0, slash, folder) != 0 || folder.size() != slash) {
            if (folderFd >= 0 && folderFd != rootFd)
                close(folderFd);
            folder = from.substr(0, slash);
            if (folder == root)
                folderFd = rootFd;
            else if (folder.compare(0, root.size() + 1, root + "/") == 0)
                folderFd = openat(rootFd, folder.c_str() + root.size() + 1, O_RDONLY | O_DIRECTORY);
            else
                folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            if (listed.insert(folder).second) {
                DIR* dir = fdopendir(dup(folderFd));
                while (readdir(dir)) {
                }
                closedir(dir);
            }
        }
        if (RenameNoReplace(folderFd, from.c_str() + slash + 1, to.c_str() + to.rfind('/') + 1) ==
            0)
            ++renamed;
    }
    if (folderFd >= 0 && folderFd != rootFd)
        close(folderFd);
    close(rootFd);
}

} // namespace

int main(int argc, char** argv) {
    const std::string root = bench::TreeFromArguments(argc, argv);
    if (root.empty())
        return 2;
    const std::string kind = argv[1];
    const char* order = std::getenv("DORVANE_BARE_SORTED");
    sorted = order && std::string(order) == "1";

    const char* replayFile = std::getenv("DORVANE_BARE_REPLAY");
    const auto replay =
        replayFile ? ReadReplay(replayFile) : std::vector<std::pair<std::string, std::string>>();

    const auto cpuStart = bench::CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (replayFile) {
        RenameAsReplayed(root, replay);
    } else {
        int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
        RenameTree(fd);
        close(fd);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto cpuEnd = bench::CpuSeconds();
    std::printf("bare %s: %ld entries renamed in %.3f s (user %.3f s, system %.3f s)\n",
                kind.c_str(), renamed, seconds, cpuEnd.first - cpuStart.first,
                cpuEnd.second - cpuStart.second);
    return 0;
}
