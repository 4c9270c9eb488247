// SPDX-License-Identifier: GPL-3.0-or-later
// The promise as a property: whatever the tree and whatever the settings of two rename runs,
// one restore gives the tree back exactly (names as bytes, contents, link targets) and
// nothing outside it changes. Random trees from a fixed seed, so a failure repeats.

#include "platform/LinuxFileSystem.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <set>

namespace {

// Every entry below path, hidden ones too: folders, file contents, link targets, never
// following a link.
void Describe(const QByteArray& root, const QByteArray& relative, QList<QByteArray>& out) {
    // relative is empty or ends in a slash, so path can be appended to root as it stands.
    // Snapshots are compared as lists, so the order in which NamesIn gives the names counts too.
    for (const QByteArray& name : NamesIn(root + relative)) {
        const QByteArray path = relative + name;
        struct stat st;
        // An entry that lstat cannot read is left out of the list, so it shows up as a difference
        // if the other snapshot has it.
        if (::lstat((root + path).constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink((root + path).constData(), target, sizeof target);
            // readlink writes no terminating zero, so the length must come from n; a failed call
            // gives an empty target.
            out.append(path + " -> " + QByteArray(target, n < 0 ? 0 : qsizetype(n)));
        } else if (S_ISDIR(st.st_mode)) {
            // The slash keeps an empty folder "x/" apart from an empty file, which is listed as
            // "x=".
            out.append(path + '/');
            Describe(root, path + '/', out);
        } else {
            QByteArray content;
            const int fd = ::open((root + path).constData(), O_RDONLY);
            if (fd >= 0) {
                char buffer[4096];
                ssize_t n;
                while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
                    content.append(buffer, n);
                ::close(fd);
            }
            out.append(path + '=' + content);
        }
    }
}

QList<QByteArray> Describe(const QByteArray& root) {
    QList<QByteArray> out;
    Describe(root, {}, out);
    return out;
}

// Fills a tree with random entries and keeps only references, so the generator and both trees must
// outlive it. Each choice draws from the shared generator, so adding, dropping or moving one draw
// changes every tree and setting that comes after it.
class RandomTree {
public:
    RandomTree(std::mt19937& random, TempTree& tree, TempTree& outside)
        : m_random(random), m_tree(tree), m_outside(outside) {}

    void Build() {
        Folder({}, 0);
        // Links made last, so that they can point at entries made before them.
        for (const QByteArray& path : m_linkPlaces) {
            QByteArray target;
            switch (Pick(5)) {
            case 0:
                // The test for empty must come first: Any on an empty list would call Pick(0), a
                // range from 0 to -1.
                target = m_files.empty() ? QByteArray("nowhere") : m_tree.Bytes(Any(m_files));
                break;
            case 1:
                target = m_folders.empty() ? QByteArray("..") : m_tree.Bytes(Any(m_folders));
                break;
            case 2:
                // Links that lead out of the tree would let a run that follows them change entries
                // there, which the second snapshot in the test would show.
                target = m_outside.Bytes("file");
                break;
            case 3:
                target = m_outside.Bytes("folder");
                break;
            default:
                target = "../relative target";
                break;
            }
            m_tree.MakeLink(path, target);
        }
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    const QByteArray& Any(const std::vector<QByteArray>& from) {
        return from[size_t(Pick(int(from.size())))];
    }

    QByteArray Name() {
        // No piece holds a slash, so a name stays one path component. The lone \xff and \xc3 are
        // not valid UTF-8, so a name passed through a lossy text conversion would not come back
        // the same.
        static const char* const pieces[] = {
            "a",      "Song",   "TITLE",   " ",      "_",        "__",       "  ",
            "(live)", "[2003]", "{x}",     "(",      "]",        "01",       "7",
            "1999",   ".",      "..",      "é",      "Ä",        "ß",        "\xf0\x9f\x8e\xb5",
            "\xff",   "\xc3",   "\t",      "\n",     "the best", "and more", "!",
            "+",      "x.MP3",  ".tar.gz", "track_", "-",        "e\xcc\x81"};
        QByteArray name;
        if (Pick(8) == 0)
            name = ".";
        // The inner draw picks the limit: one name in six has 1 to 40 pieces, the others 1 to 6.
        const int count = 1 + Pick(Pick(6) == 0 ? 40 : 6);
        for (int i = 0; i < count; ++i)
            name += pieces[Pick(int(std::size(pieces)))];
        // One name in ten is stretched to exactly 255 bytes, the usual Linux limit for a name: 10
        // bytes are repeated 1 + 25 = 26 times to 260, then cut.
        if (Pick(10) == 0)
            name = name.repeated(1 + 255 / std::max<qsizetype>(1, name.size()));
        if (name.size() > 255)
            name.truncate(255);
        // A cut may split a UTF-8 sequence: that is one more invalid name, which is fine.
        return name;
    }

    void Folder(const QByteArray& relative, int depth) {
        std::set<QByteArray> used;
        // This is an upper bound, 2 to 25 at the top and 2 to 13 below, since refused names are
        // skipped and not drawn again.
        const int count = 2 + Pick(depth == 0 ? 24 : 12);
        QByteArray previous;
        for (int i = 0; i < count; ++i) {
            QByteArray name = Name();
            // Names that collide once cleaned up: a sibling spelled with underscores or
            // another case.
            if (!previous.isEmpty() && Pick(4) == 0)
                name = Pick(2) ? QByteArray(previous).replace(' ', '_') : previous.toUpper();
            // A previous name without spaces comes back unchanged from the replacement and is
            // refused here as a duplicate. At the top the two names are kept free in any case,
            // because runs write their own files there.
            if (name.isEmpty() || name == "." || name == ".." || name.contains('/') ||
                used.count(name) ||
                (depth == 0 && (name.toLower() == "restore.ini" || name.toLower() == "error.txt")))
                continue;
            used.insert(name);
            previous = name;
            const QByteArray path = relative + name;
            const int kind = Pick(10);
            // Folders nest at most three deep: at depth 3 kinds 0 and 1 fall through to the last
            // branch and become files.
            if (kind < 2 && depth < 3) {
                m_tree.MakeFolder(path);
                m_folders.push_back(path);
                Folder(path + '/', depth + 1);
            } else if (kind == 3) {
                // The name is already in used, so no later sibling can take the place before Build
                // makes the link.
                m_linkPlaces.push_back(path);
            } else {
                m_tree.MakeFile(path);
                m_files.push_back(path);
            }
        }
    }

    std::mt19937& m_random;
    TempTree& m_tree;
    TempTree& m_outside;
    std::vector<QByteArray> m_files;
    std::vector<QByteArray> m_folders;
    std::vector<QByteArray> m_linkPlaces;
};

void RandomSettings(std::mt19937& random, RenameSettings& s) {
    auto pick = [&](int n) { return qint16(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    // Starting from the defaults keeps the second run from inheriting fields of the first that are
    // not drawn below.
    SetDefaultConfig(s);
    static const qint16 lengths[] = {0, 6, 12, 20, 42};
    s.MaxLengthOfFileName = lengths[pick(5)];
    s.AffectedFiles = pick(3);
    s.ChangeCase = pick(6);
    s.ChangeBracket = pick(2);
    s.EndParentheses = pick(2);
    s.EndBracket = pick(2);
    s.EndBrace = pick(2);
    s.EndNumbers = pick(2);
    s.ChangeUnderscore = pick(2);
    s.RemoveDoubleUnderscore = pick(2);
    s.RemoveDoubleSpace = pick(2);
    s.RemoveFunnyChars = pick(2);
    s.IfLongRemoveSpaces = pick(2);
}

TEST(RoundTripProperty, TwoRunsWithAnySettingsAndOneRestoreGiveTheTreeBack) {
    // One generator serves all trees, so tree n can only be repeated by drawing everything before
    // it as well.
    std::mt19937 random(20261224);
    constexpr int kTrees = 120;
    int renamedTrees = 0;
    for (int n = 0; n < kTrees; ++n) {
        TempTree outside{"file", "folder/", "folder/inner"};
        TempTree tree;
        RandomTree(random, tree, outside).Build();
        const QList<QByteArray> before = Describe(tree.Bytes(""));
        const QList<QByteArray> outsideBefore = Describe(outside.Bytes(""));

        FolderHost host(tree.Root().chopped(1));
        LinuxFileSystem files;
        CharSetSnapshot snapshot;
        RenameSettings settings;
        int renames = 0;
        for (int run = 0; run < 2; ++run) {
            RandomSettings(random, settings);
            // Set after RandomSettings, which begins by putting the defaults back.
            settings.Path = host.Folder;
            RunDriver driver(settings, files, snapshot, host);
            // A run may end with a failure (a name the rules make that the file system
            // refuses): the promise holds for a run that ended in any way.
            const RunOutcome outcome = driver.Button1_Click();
            renames += outcome.RenameCount;
        }
        renamedTrees += renames > 0;
        // Only this flag changes; the rest stays as the second run left it, so the restore has to
        // work under random settings too.
        settings.RestoreFileNames = 1;
        RunDriver driver(settings, files, snapshot, host);
        const RunOutcome restored = driver.Button1_Click();
        ASSERT_FALSE(restored.Error) << "tree " << n << ": " << restored.Error->what();
        EXPECT_EQ(restored.FailedRestoreCount, 0) << "tree " << n;
        // The lists must be equal in full, so a leftover restore.ini or error.txt fails here as
        // well.
        EXPECT_EQ(Describe(tree.Bytes("")), before) << "tree " << n;
        EXPECT_EQ(Describe(outside.Bytes("")), outsideBefore) << "tree " << n;
        // The EXPECT checks do not end the test, so this stops at the first bad tree instead of
        // reporting on all that follow.
        if (testing::Test::HasFailure())
            return;
    }
    // The property says little unless the runs renamed things.
    EXPECT_GT(renamedTrees, kTrees / 2);
}

} // namespace
