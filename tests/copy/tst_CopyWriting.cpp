// SPDX-License-Identifier: GPL-3.0-or-later
// The writing side of a copy: contents copied whole when the kernel refuses to copy them
// itself, and a source file that goes away while the run goes on.

#include "copy/CopyOptions.h"
#include "copy/CopyRun.h"
#include "copy/FileCopier.h"
#include "platform/LinuxFileSystem.h"
#include "settings/RenameSettings.h"
#include "settings/TargetPresets.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// How the copy_file_range below answers: the calls it lets through before it refuses, and the
// error it refuses with (0: never).
std::atomic<int> g_allowedCalls{0};
std::atomic<int> g_refuseWith{0};
std::atomic<int> g_refused{0};

} // namespace

// Stands in for the C library's, so that the copier meets the refusals of file systems that
// cannot copy between them (EXDEV), kernels without the call (ENOSYS) and the like.
extern "C" ssize_t copy_file_range(int in, loff_t* inOffset, int out, loff_t* outOffset,
                                   size_t length, unsigned int flags) {
    if (g_refuseWith.load() != 0 && g_allowedCalls.fetch_sub(1) <= 0) {
        g_refused.fetch_add(1);
        errno = g_refuseWith.load();
        return -1;
    }
    return ::syscall(SYS_copy_file_range, in, inOffset, out, outOffset, length, flags);
}

namespace {

using namespace Qt::StringLiterals;

struct Refusal {
    int Err;
    // The calls that copy before the kernel refuses.
    int After;
};

// Each file whole, byte for byte, with its time, however far the kernel got before it refused:
// the rest is read and written from where it stopped.
TEST(FileCopierTest, TheContentsArriveWholeWhenTheKernelRefusesToCopyThem) {
    TempTree tree{"staging/"};
    // Over one block of the copier (8 MiB) and not a multiple of it, each 4 KiB its own.
    QByteArray large;
    for (int i = 0; large.size() < (9 << 20) + 123; ++i)
        large += QByteArray::number(i).leftJustified(4096, char('a' + i % 26));
    tree.WriteFile("large.bin", large);
    tree.WriteFile("small.txt", "a few bytes");
    tree.WriteFile("empty", "");
    const qint64 mtime = 1600000000123456789;

    for (const Refusal refusal : {Refusal{ENOSYS, 0}, Refusal{EXDEV, 0}, Refusal{EOPNOTSUPP, 0},
                                  Refusal{EINVAL, 0}, Refusal{EXDEV, 1}}) {
        for (const char* name : {"large.bin", "small.txt", "empty"}) {
            g_allowedCalls = refusal.After;
            g_refused = 0;
            g_refuseWith = refusal.Err;
            std::atomic<qint64> done{0};
            const WrittenCopy copy =
                FileCopier::Write(tree.Path(name), tree.Path("staging"), mtime, &done);
            g_refuseWith = 0;
            const std::string what = std::string(name) + ", " + strerror(refusal.Err) + " after " +
                                     std::to_string(refusal.After);
            const QByteArray expected = tree.Read(name);
            EXPECT_EQ(copy.Size, expected.size()) << what;
            EXPECT_EQ(done.load(), expected.size()) << what;
            QFile written(copy.TemporaryPath);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << what;
            EXPECT_TRUE(written.readAll() == expected) << what;
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(copy.TemporaryPath).constData(), &st), 0);
            EXPECT_EQ(qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec, mtime) << what;
            // A file copied in one call before the refusal never meets it.
            if (refusal.After == 0 ? !expected.isEmpty() : expected.size() > (8 << 20)) {
                EXPECT_GT(g_refused.load(), 0) << what << ": the kernel was never refused";
            }
            written.remove();
        }
    }
}

// A source file that goes away after the plan is made is skipped and named; the run copies
// the rest, records only what it copied, and a later run copies the file once it is back.
TEST(CopyRunTest, ASourceFileThatGoesAwayMidRunIsSkippedAndNamed) {
    TempTree source{"album/", "album/01 - first.mp3", "album/02 - second.mp3",
                    "album/03 - third.mp3", "zz last.txt"};
    const TempTree dest;
    RenameSettings settings;
    SetDefaultConfig(settings);
    ApplyTargetPreset(settings, Fat);
    settings.Path = source.Root().chopped(1);
    CopyOptions options;
    options.Dest = dest.Root().chopped(1);
    options.MaxFileSize = kFatMaxFileSize;
    LinuxFileSystem disk;

    // The folder is told as soon as it is made, before anything is copied into it.
    CopyHooks hooks;
    hooks.Told = [&](const QString& what, const QString& from, const QString&) {
        if (what == u"copy"_s && from == source.Path("album")) {
            ::unlink(source.Bytes("album/02 - second.mp3").constData());
            ::unlink(source.Bytes("zz last.txt").constData());
        }
    };
    const CopyOutcome outcome = CopyRun(settings, options, disk).Run(hooks);
    EXPECT_EQ(outcome.Result, CopyOutcome::Kind::Done);
    ASSERT_EQ(outcome.LeftOut.Unreadable.size(), 2u);
    EXPECT_EQ(outcome.LeftOut.Unreadable[0].Path, source.Path("album/02 - second.mp3"));
    EXPECT_EQ(outcome.LeftOut.Unreadable[0].Why, u"File not found"_s);
    EXPECT_EQ(outcome.LeftOut.Unreadable[1].Path, source.Path("zz last.txt"));
    EXPECT_TRUE(outcome.SomethingSkipped());
    EXPECT_EQ(outcome.Copied, 2);
    EXPECT_EQ(dest.Names("Album"), (QList<QByteArray>{"01 - First.mp3", "03 - Third.mp3"}));
    EXPECT_EQ(dest.Read("Album/03 - Third.mp3"), "album/03 - third.mp3");
    EXPECT_FALSE(dest.Exists("Zz Last.txt"));
    // Nothing left behind in the staging folder.
    EXPECT_FALSE(dest.Exists(FileCopier::StagingName.toUtf8()));

    source.MakeFile("album/02 - second.mp3");
    const CopyOutcome again = CopyRun(settings, options, disk).Run({});
    EXPECT_EQ(again.Result, CopyOutcome::Kind::Done);
    EXPECT_TRUE(again.LeftOut.Unreadable.empty());
    EXPECT_EQ(again.Copied, 1);
    EXPECT_EQ(again.Kept, 2);
    EXPECT_EQ(dest.Read("Album/02 - Second.mp3"), "album/02 - second.mp3");
}

} // namespace
