// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Builds the benchmark trees with plain POSIX calls, so the bare reference program and the
// Dorvane run start from byte-identical trees.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

namespace bench {

// User and system CPU seconds this process (or only the calling thread) has used so far.
inline std::pair<double, double> CpuSeconds(int who = RUSAGE_SELF) {
    rusage u{};
    getrusage(who, &u);
    auto s = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {s(u.ru_utime), s(u.ru_stime)};
}

inline void MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0)
        throw std::runtime_error("mkdir failed: " + path);
}

inline void MakeFile(const std::string& path) {
    int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd < 0)
        throw std::runtime_error("create failed: " + path);
    close(fd);
}

// A music-library name of 30 to 90 characters with underscores, brackets and a track number,
// which the default rules always change (the underscores become spaces at least).
inline std::string MusicName(std::mt19937& rng, int index, bool withExtension) {
    static const char* words[] = {"love",   "night", "summer", "blue",  "dream",  "heart",
                                  "fire",   "road",  "home",   "light", "river",  "stone",
                                  "golden", "wild",  "silent", "city",  "dancer", "storm"};
    static const char* tails[] = {"_[live]", "_(remastered)", "_{demo}", "_(2003)", "", "_[CD1]"};
    std::uniform_int_distribution<int> word(0, sizeof words / sizeof *words - 1);
    std::uniform_int_distribution<int> tail(0, sizeof tails / sizeof *tails - 1);
    std::uniform_int_distribution<int> target(30, 90);

    char number[16];
    std::snprintf(number, sizeof number, "%02d_", index % 100);
    std::string name = number;
    const std::string end =
        std::string(tails[tail(rng)]) + "_" + std::to_string(index) + (withExtension ? ".MP3" : "");
    const size_t length = static_cast<size_t>(target(rng));
    while (name.size() + end.size() < length) {
        name += words[word(rng)];
        name += '_';
    }
    name.pop_back();
    name += end;
    return name;
}

// artists x albums folders (two levels), filesPerAlbum files in every album folder.
inline void BuildLibrary(const std::string& root, int artists, int albums, int filesPerAlbum) {
    std::mt19937 rng(20261222);
    MakeFolder(root);
    int n = 0;
    for (int a = 0; a < artists; ++a) {
        const std::string artist = root + "/" + MusicName(rng, n++, false);
        MakeFolder(artist);
        for (int b = 0; b < albums; ++b) {
            const std::string album = artist + "/" + MusicName(rng, n++, false);
            MakeFolder(album);
            for (int f = 0; f < filesPerAlbum; ++f)
                MakeFile(album + "/" + MusicName(rng, n++, true));
        }
    }
}

// One folder holding `folders` subfolders of `filesEach` files.
inline void BuildWideFolder(const std::string& root, int folders, int filesEach) {
    std::mt19937 rng(7);
    MakeFolder(root);
    int n = 0;
    for (int d = 0; d < folders; ++d) {
        const std::string sub = root + "/" + MusicName(rng, n++, false);
        MakeFolder(sub);
        for (int f = 0; f < filesEach; ++f)
            MakeFile(sub + "/" + MusicName(rng, n++, true));
    }
}

// One folder of `files` files.
inline void BuildFlatFolder(const std::string& root, int files) {
    std::mt19937 rng(11);
    MakeFolder(root);
    for (int n = 0; n < files; ++n)
        MakeFile(root + "/" + MusicName(rng, n, true));
}

// The tree a whole-run benchmark works on, as its two arguments name it: "library" (40
// artists of 50 albums of 50 files), "library1m" (400 artists of the same, a million files),
// "library10k" (4 artists of the same, for slow file systems: a stick through FUSE), "wide"
// (20,000 folders of 2 files) or "flat" (one folder of 100,000 files), built in
// WORKDIR/tree and written to disk, so that the run does not pay for the building. Returns
// the tree's root, or "" after saying what is wrong.
inline std::string TreeFromArguments(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "library" && kind != "library1m" && kind != "library10k" && kind != "wide" &&
        kind != "flat") {
        std::fprintf(stderr, "usage: %s library|library1m|library10k|wide|flat WORKDIR\n",
                     argc > 0 ? argv[0] : "bench");
        return {};
    }
    const std::string root = std::string(argv[2]) + "/tree";
    try {
        if (kind == "library")
            BuildLibrary(root, 40, 50, 50);
        else if (kind == "library1m")
            BuildLibrary(root, 400, 50, 50);
        else if (kind == "library10k")
            BuildLibrary(root, 4, 50, 50);
        else if (kind == "wide")
            BuildWideFolder(root, 20000, 2);
        else
            BuildFlatFolder(root, 100000);
    } catch (const std::exception& e) {
        std::fprintf(stderr,
                     "cannot build the %s tree (WORKDIR must exist and hold no \"tree\"): %s\n",
                     kind.c_str(), e.what());
        return {};
    }
    sync();
    // With DORVANE_BENCH_STOP=1 the program stops itself once the tree is built, so that a
    // profiler attached to it (bench/profile.sh) sees the run alone; SIGCONT lets it go on.
    if (const char* stop = std::getenv("DORVANE_BENCH_STOP"); stop && std::string(stop) == "1")
        raise(SIGSTOP);
    return root;
}

} // namespace bench
