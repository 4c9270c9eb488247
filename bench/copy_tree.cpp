// SPDX-License-Identifier: GPL-3.0-or-later
// Builds a source tree for the copy benchmarks (bench/copy_compare.sh) and writes it to disk:
// "library", 40 artists of 50 albums of 50 small files (100,000 files, each a few hundred
// bytes of its own), or "media", 500 folders of 40 files of 64 KB (20,000 files).
//
//   copy_tree library|media FOLDER

#include "TreeBuilder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

// O_EXCL turns a path that already exists into an error, so a repeated name or a second build into
// the same folder throws instead of overwriting. A short write throws too.
void WriteFile(const std::string& path, const std::string& content) {
    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd < 0 || write(fd, content.data(), content.size()) != ssize_t(content.size()))
        throw std::runtime_error("cannot write " + path);
    close(fd);
}

void BuildMedia(const std::string& root) {
    // The fixed seed makes every run draw the same random numbers.
    std::mt19937 rng(64);
    bench::MakeFolder(root);
    std::string block(64 * 1024, 'm');
    int n = 0;
    for (int d = 0; d < 500; ++d) {
        const std::string folder = root + "/" + bench::MusicName(rng, n++, false);
        bench::MakeFolder(folder);
        for (int f = 0; f < 40; ++f) {
            const std::string name = folder + "/" + bench::MusicName(rng, n++, true);
            // Overwrites as many bytes as it inserts, so the block stays at 64 KB while each file
            // opens with its own path and differs from the others.
            block.replace(0, name.size(), name);
            WriteFile(name, block);
        }
    }
}

void BuildSmallLibrary(const std::string& root) {
    std::mt19937 rng(20261222);
    bench::MakeFolder(root);
    int n = 0;
    for (int a = 0; a < 40; ++a) {
        const std::string artist = root + "/" + bench::MusicName(rng, n++, false);
        bench::MakeFolder(artist);
        for (int b = 0; b < 50; ++b) {
            const std::string album = artist + "/" + bench::MusicName(rng, n++, false);
            bench::MakeFolder(album);
            for (int f = 0; f < 50; ++f) {
                const std::string name = album + "/" + bench::MusicName(rng, n++, true);
                // n has already moved past this file's number: the first file takes 2, leaving n
                // at 3, so its path is followed by 203 filler bytes. The filler ranges from 200 to
                // 499 bytes.
                WriteFile(name, name + std::string(200 + n % 300, 'l'));
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // A wrong argument count leaves kind empty, which ends in the usage message before argv[2] is
    // read.
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "library" && kind != "media") {
        std::fprintf(stderr, "usage: copy_tree library|media FOLDER\n");
        return 2;
    }
    try {
        if (kind == "media")
            BuildMedia(argv[2]);
        else
            BuildSmallLibrary(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "copy_tree: %s\n", e.what());
        return 1;
    }
    // Flushes the new tree to disk, so its pending writes don't run on into whatever is timed
    // next.
    sync();
    return 0;
}
