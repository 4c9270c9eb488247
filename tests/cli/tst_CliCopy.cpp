// SPDX-License-Identifier: GPL-3.0-or-later
// dorvane-cli --copy-to onto an exFAT image mounted through FUSE on a loop device, as a USB
// stick is: a tree of awkward names copied with fitted names, kept in sync, stopped at any
// moment, too large for the device, and read from a source that cannot be written.

#include "platform/NameCodec.h"
#include "platform/TextEscapes.h"
#include "support/QtPrinters.h"
#include "support/ChildProcess.h"
#include "support/TempTree.h"
#include "support/Tools.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace Qt::StringLiterals;

// An entry of a tree: its content (files), whether it is a folder, and its modification time.
struct Seen {
    bool Folder = false;
    QByteArray Content;
    qint64 Mtime = 0;
    bool operator==(const Seen&) const = default;
};
using Tree = std::map<QByteArray, Seen>;

qint64 MtimeOf(const struct stat& st) {
    return qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Every entry below root by relative path, Dorvane's own hidden files left out unless asked.
void Walk(const QByteArray& root, const QByteArray& rel, Tree& out, bool own) {
    for (const QByteArray& name : NamesIn(root + rel)) {
        if (!own && name.startsWith(".dorvane"))
            continue;
        const QByteArray path = rel + name;
        struct stat st;
        if (::lstat((root + path).constData(), &st) != 0)
            continue;
        Seen seen;
        seen.Mtime = MtimeOf(st);
        if (S_ISDIR(st.st_mode)) {
            seen.Folder = true;
            out[path + '/'] = seen;
            Walk(root, path + '/', out, own);
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            out[path] = seen;
            continue;
        }
        const int fd = ::open((root + path).constData(), O_RDONLY);
        char buffer[65536];
        ssize_t n;
        while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
            seen.Content.append(buffer, n);
        if (fd >= 0)
            ::close(fd);
        out[path] = seen;
    }
}

Tree TreeOf(const QByteArray& root, bool own = false) {
    Tree tree;
    Walk(root.endsWith('/') ? root : root + '/', {}, tree, own);
    return tree;
}

Child Spawn(const QStringList& args) {
    QList<QByteArray> bytes;
    for (const QString& arg : args)
        bytes << arg.toUtf8();
    return SpawnQuiet(DORVANE_CLI_PATH, bytes);
}

void WriteAt(const QByteArray& path, const QByteArray& content) {
    const int fd = ::open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

qsizetype LinesIn(const QByteArray& path) {
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
}

// The lines "what<TAB>source<TAB>dest" a --dry-run or --verbose run printed, by source path.
std::map<QString, std::pair<QString, QString>> ToldLines(const QString& out) {
    std::map<QString, std::pair<QString, QString>> told;
    for (const QString& line : out.split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() == 3)
            told[UnescapeField(fields[1]).value_or(QString())] = {
                fields[0], UnescapeField(fields[2]).value_or(QString())};
    }
    return told;
}

// The objects a --json copy printed, one a line; a line that is no JSON object fails the test.
QList<QJsonObject> JsonLines(const QString& out) {
    QList<QJsonObject> objects;
    const QList<QByteArray> lines = out.toUtf8().split('\n');
    EXPECT_TRUE(lines.back().isEmpty()) << "every line ends with a line feed";
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(lines[i], &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError)
            << lines[i].toStdString() << ": " << error.errorString().toStdString();
        EXPECT_TRUE(doc.isObject()) << lines[i].toStdString();
        objects << doc.object();
    }
    return objects;
}

// Whether a name is one FAT stores and Windows accepts.
bool ValidOnFat(const QString& name) {
    if (name.isEmpty() || name.size() > 255 || name.endsWith(u'.') || name.endsWith(u' '))
        return false;
    for (QChar c : name)
        if (c.unicode() < 32 || QStringView(u"\"*/:<>?\\|").contains(c))
            return false;
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList reserved = {u"CON"_s, u"PRN"_s, u"AUX"_s, u"NUL"_s};
    if (reserved.contains(stem))
        return false;
    if (stem.size() == 4 && (stem.startsWith(u"COM"_s) || stem.startsWith(u"LPT"_s)) &&
        stem[3] >= u'1' && stem[3] <= u'9')
        return false;
    return true;
}

// The names of a folder of an exFAT image in the order its directory holds them, which is the
// order a car stereo plays them in: read from the image itself, past the driver, which lists
// them in an order of its own. The folder is given by its names from the root.
QStringList ExfatDirectoryOrder(const QString& image, const QStringList& path) {
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto u32 = [&](qint64 at) {
        quint32 v = 0;
        file.seek(at);
        file.read(reinterpret_cast<char*>(&v), 4);
        return v;
    };
    const QByteArray boot = [&] {
        file.seek(0);
        return file.read(512);
    }();
    const qint64 sector = qint64(1) << quint8(boot[108]);
    const qint64 cluster = sector << quint8(boot[109]);
    const qint64 fat = qint64(u32(80)) * sector;
    const qint64 heap = qint64(u32(88)) * sector;
    const auto readChain = [&](quint32 first, bool contiguous, qint64 length) {
        QByteArray data;
        for (quint32 c = first; c >= 2 && c < 0xFFFFFFF7u;) {
            file.seek(heap + (qint64(c) - 2) * cluster);
            data += file.read(cluster);
            if (contiguous) {
                if (data.size() >= length)
                    break;
                ++c;
            } else {
                c = u32(fat + qint64(c) * 4);
            }
        }
        return data;
    };
    QByteArray dir = readChain(u32(96), false, 0);
    for (qsizetype depth = 0;; ++depth) {
        QStringList names;
        quint32 childCluster = 0;
        bool childContiguous = false;
        qint64 childLength = 0;
        for (qsizetype at = 0; at + 32 <= dir.size(); at += 32) {
            const auto type = quint8(dir[at]);
            if (type == 0)
                break;
            if (type != 0x85)
                continue;
            const int secondaries = quint8(dir[at + 1]);
            const qsizetype stream = at + 32;
            const int length = quint8(dir[stream + 3]);
            QString name;
            for (int i = 0; i < secondaries - 1 && name.size() < length; ++i) {
                const qsizetype entry = stream + 32 * (i + 1);
                for (int k = 0; k < 15 && name.size() < length; ++k)
                    name += QChar(quint16(quint8(dir[entry + 2 + 2 * k]) |
                                          (quint8(dir[entry + 3 + 2 * k]) << 8)));
            }
            names << name;
            if (depth < path.size() && name == path[depth]) {
                memcpy(&childCluster, dir.constData() + stream + 20, 4);
                memcpy(&childLength, dir.constData() + stream + 24, 8);
                childContiguous = (quint8(dir[stream + 1]) & 2) != 0;
            }
            at += 32 * secondaries;
        }
        if (depth == path.size())
            return names;
        if (childCluster == 0)
            return {};
        dir = readChain(childCluster, childContiguous, childLength);
    }
}

class CopyExfatTest : public testing::Test {
protected:
    void SetUp() override { Mount(u"64M"_s); }

    void Mount(const QString& size) {
        const QString mkfs = FindTool(u"mkfs.exfat"_s);
        const QString mount = FindTool(u"mount.exfat-fuse"_s);
        m_losetup = FindTool(u"losetup"_s);
        m_fusermount = FindTool(u"fusermount"_s);
        if (m_fusermount.isEmpty())
            m_fusermount = FindTool(u"fusermount3"_s);
        if (::access("/dev/fuse", R_OK | W_OK) != 0 || ::access("/dev/loop-control", F_OK) != 0)
            GTEST_SKIP() << "exFAT tests need /dev/fuse and loop devices; one is missing here";
        if (mkfs.isEmpty() || mount.isEmpty() || m_losetup.isEmpty() || m_fusermount.isEmpty())
            GTEST_SKIP() << "exFAT tests need mkfs.exfat (exfatprogs), mount.exfat-fuse "
                            "(exfat-fuse), losetup and fusermount; one of them is missing here";
        ASSERT_TRUE(m_dir.isValid());
        m_image = m_dir.filePath(u"exfat.img"_s);
        m_mount = m_dir.filePath(u"mnt"_s);
        ASSERT_TRUE(QDir().mkpath(m_mount));
        ASSERT_EQ(RunTool(u"truncate"_s, {u"-s"_s, size, m_image}).Status, 0);
        ASSERT_EQ(RunTool(mkfs, {m_image}).Status, 0) << "mkfs.exfat failed";
        Attach();
    }

    // Mounts the image (again).
    void Attach() {
        const ToolRun loop = RunTool(m_losetup, {u"-f"_s, u"--show"_s, m_image});
        if (loop.Status != 0)
            GTEST_SKIP() << "no loop device could be set up: " << loop.Err.toStdString();
        m_device = loop.Out.trimmed();
        // noatime: reading a file (the map, say) would write its access time, the file
        // system's doing, which would hide whether a run wrote anything itself.
        ASSERT_EQ(
            RunTool(FindTool(u"mount.exfat-fuse"_s), {u"-o"_s, u"noatime"_s, m_device, m_mount})
                .Status,
            0)
            << "mount.exfat-fuse failed";
        m_mounted = true;
    }

    void TearDown() override { Unmount(); }

    void Unmount() {
        if (m_mounted) {
            m_mounted = false;
            UnmountFuse(m_fusermount, m_mount);
        }
        if (!m_device.isEmpty())
            RunTool(m_losetup, {u"-d"_s, m_device});
        m_device.clear();
    }

    void KillAtSeveralMomentsThenCopy();

    // Source folders named folderPrefix and a number, each holding files named filePrefix, a
    // number and ".mp3", of about 16 KB each and each with its own content.
    void MakeAlbums(int folders, int files, const QByteArray& folderPrefix,
                    const QByteArray& filePrefix, char fill) {
        const QByteArray block(16 * 1024, fill);
        for (int f = 0; f < folders; ++f) {
            const QByteArray folder = folderPrefix + QByteArray::number(f);
            m_source.MakeFolder(folder);
            for (int i = 0; i < files; ++i) {
                const QByteArray name = folder + filePrefix + QByteArray::number(i) + ".mp3";
                const QByteArray content = name + block;
                m_source.MakeFile(name, &content);
            }
        }
    }

    QString Source() const { return m_source.Root().chopped(1); }
    QByteArray Dest() const { return m_mount.toUtf8(); }

    ToolRun Copy(QStringList extra = {}) {
        QStringList args{u"--target"_s, u"fat"_s, u"--verbose"_s};
        args << extra << u"--copy-to"_s << m_mount << Source();
        return RunTool(QStringLiteral(DORVANE_CLI_PATH), args);
    }

    // Every copied file byte for byte under the name the run told, every name valid on FAT,
    // no two names of a folder equal without regard to case, times kept to the second.
    // others: the files on the device that are the user's own.
    void ExpectWholeCopy(const Tree& source, const std::map<QString, QString>& destOf,
                         qsizetype others = 0) {
        const Tree dest = TreeOf(Dest());
        qsizetype files = 0;
        for (const auto& [rel, seen] : source) {
            const QString sourcePath = Source() + u'/' + DecodeName(rel).chopped(seen.Folder);
            const auto it = destOf.find(sourcePath);
            ASSERT_NE(it, destOf.end()) << "not told: " << sourcePath.toStdString();
            QByteArray destRel = EncodeName(it->second.mid(m_mount.size() + 1));
            if (seen.Folder)
                destRel += '/';
            const auto there = dest.find(destRel);
            ASSERT_NE(there, dest.end()) << "missing: " << destRel.toStdString();
            EXPECT_EQ(there->second.Content, seen.Content) << destRel.toStdString();
            files += seen.Folder ? 0 : 1;
            EXPECT_LE(std::llabs(there->second.Mtime - seen.Mtime), 2000000000LL)
                << destRel.toStdString();
        }
        qsizetype destFiles = 0;
        std::map<QByteArray, QSet<QString>> folded;
        for (const auto& [rel, seen] : dest) {
            destFiles += seen.Folder ? 0 : 1;
            const QString path = DecodeName(rel.endsWith('/') ? rel.chopped(1) : rel);
            const QString name = path.section(u'/', -1);
            EXPECT_TRUE(ValidOnFat(name)) << path.toStdString();
            const QByteArray folder = EncodeName(path.section(u'/', 0, -2));
            EXPECT_FALSE(folded[folder].contains(name.toUpper())) << "twin: " << path.toStdString();
            folded[folder].insert(name.toUpper());
        }
        EXPECT_EQ(destFiles, files + others) << "a file on the device that is no copy";
    }

    QTemporaryDir m_dir;
    TempTree m_source;
    QString m_image;
    QString m_mount;
    QString m_device;
    QString m_losetup;
    QString m_fusermount;
    bool m_mounted = false;
};

// The same runs onto a plain folder of the machine's own file system.
class CopyPlainTest : public CopyExfatTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_mount = m_dir.filePath(u"plain"_s);
        ASSERT_TRUE(QDir().mkpath(m_mount));
    }
};

// Each file its own content, so that a file under the wrong name shows.
void MakeAwkwardTree(TempTree& tree) {
    const QByteArray cjk = QStringLiteral("漢字のなまえ").toUtf8();
    QByteArray longName;
    while (longName.size() + cjk.size() <= 251)
        longName += cjk;
    longName += ".mp3";
    const QList<QByteArray> files = {
        "a:b?c*.mp3",
        "pipe|and<angle>.txt",
        "quote\"back\\slash.txt",
        "CON",
        "nul.txt",
        "COM1.mp3",
        "trailing dot.",
        "trailing space ",
        "Case Twin.txt",
        "case twin.txt",
        "CASE TWIN.txt",
        longName,
        QString::fromUtf8("Кириллица — песня.mp3").toUtf8(),
        QString::fromUtf8("日本語の歌.flac").toUtf8(),
        QString::fromUtf8("emoji 🎵🎸 song.mp3").toUtf8(),
        QString::fromUtf8("Cafe\u0301 de\u0301compose\u0301.mp3").toUtf8(),
        "Album_One/01 - first_track.mp3",
        "Album_One/02 - second.MP3",
        "Album_One/Disc: 2/10 - tenth.mp3",
        "Album_One/Disc: 2/2 - second.mp3",
        "album_one.txt",
    };
    tree.Make({"Album_One/", "Album_One/Disc: 2/", "Empty Folder/", "Deep/", "Deep/er/",
               "Deep/er/still/"});
    for (const QByteArray& file : files) {
        const QByteArray content = "content of " + file + '\n' + QByteArray(int(file.size()), 'x');
        tree.MakeFile(file, &content);
    }
    tree.MakeLink("a link", "CON");
    ::mkfifo(tree.Bytes("a fifo").constData(), 0644);
    const QByteArray hidden = "hidden";
    tree.MakeFile(".hidden", &hidden);
}

std::map<QString, QString> DestOf(const QString& out) {
    std::map<QString, QString> destOf;
    for (const auto& [source, told] : ToldLines(out))
        destOf[source] = told.second;
    return destOf;
}

TEST_F(CopyExfatTest, AwkwardNamesArriveWholeAndASecondRunWritesNothing) {
    MakeAwkwardTree(m_source);
    const Tree sourceBefore = TreeOf(m_source.Bytes(""));
    Tree copied;
    for (const auto& [rel, seen] : sourceBefore)
        if (!rel.startsWith('.') && rel != "a link" && rel != "a fifo")
            copied[rel] = seen;

    const ToolRun dry =
        RunTool(QStringLiteral(DORVANE_CLI_PATH),
                {u"--target"_s, u"fat"_s, u"--dry-run"_s, u"--copy-to"_s, m_mount, Source()});
    ASSERT_EQ(dry.Status, 0) << dry.Err.toStdString();
    EXPECT_TRUE(TreeOf(Dest(), true).empty()) << "a dry run writes nothing";

    const ToolRun first = Copy();
    ASSERT_EQ(first.Status, 0) << first.Err.toStdString() << first.Out.toStdString();
    EXPECT_EQ(ToldLines(first.Out), ToldLines(dry.Out)) << "the dry run told what the run did";
    ExpectWholeCopy(copied, DestOf(first.Out));
    EXPECT_TRUE(first.Err.contains(u"not copied: 1 symbolic link, 1 devices, sockets or FIFOs, "
                                   u"1 hidden entry"_s))
        << first.Out.toStdString();
    EXPECT_TRUE(first.Err.contains(u"copy complete"_s));
    for (const QString& line : first.Out.split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(u"copy\t"_s) || line.startsWith(u"update\t"_s) ||
                    line.startsWith(u"delete\t"_s) || line.startsWith(u"keep\t"_s))
            << "only the entries' lines go to stdout: " << line.toStdString();
    EXPECT_TRUE(TreeOf(Dest()).count("Empty Folder/")) << "empty folders are made too";
    EXPECT_EQ(TreeOf(m_source.Bytes("")), sourceBefore) << "the source is never written";

    Unmount();
    const ToolRun image1 = RunTool(u"sha256sum"_s, {m_image});
    Attach();
    const ToolRun second = Copy();
    ASSERT_EQ(second.Status, 0) << second.Err.toStdString();
    EXPECT_TRUE(second.Err.contains(u"0 files copied (0 bytes), 0 updated, 0 deleted"_s))
        << second.Out.toStdString();
    Unmount();
    EXPECT_EQ(RunTool(u"sha256sum"_s, {m_image}).Out, image1.Out)
        << "a run with nothing to do writes nothing to the device";
    EXPECT_EQ(TreeOf(m_source.Bytes("")), sourceBefore);
}

// Created in the order of their new names, numbers by value and letters without regard to
// case, as the directory on the device then holds them.
TEST_F(CopyExfatTest, EntriesAreWrittenInTheOrderOfTheirNewNames) {
    m_source.Make({"album/", "album/10 - ten.mp3", "album/2 - two.mp3", "album/b side.mp3",
                   "album/1 - one.mp3", "album/A side.mp3", "album/cd 2/", "album/cd 10/",
                   "album/cd 10/x.mp3", "album/02 - again.mp3"});
    const ToolRun run = Copy();
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    Unmount();
    EXPECT_EQ(
        ExfatDirectoryOrder(m_image, {u"Album"_s}),
        (QStringList{u"1 - One.mp3"_s, u"02 - Again.mp3"_s, u"2 - Two.mp3"_s, u"10 - Ten.mp3"_s,
                     u"A Side.mp3"_s, u"B Side.mp3"_s, u"Cd 2"_s, u"Cd 10"_s}));
}

// A fresh stick gives the question whether it ignores case nothing to try: twins that the
// rules leave alone still both arrive, under names the stick tells apart.
TEST_F(CopyExfatTest, CaseTwinsBothArriveOnAFreshStick) {
    m_source.Make({"Song.mp3", "song.mp3", "SONG.mp3"});
    const ToolRun run = Copy({u"--no-siblings-ignore-case"_s, u"--case"_s, u"keep"_s});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const Tree dest = TreeOf(Dest());
    ASSERT_EQ(dest.size(), 3u) << run.Out.toStdString() << run.Err.toStdString();
    QSet<QByteArray> contents;
    for (const auto& [rel, seen] : dest)
        contents.insert(seen.Content);
    EXPECT_EQ(contents, (QSet<QByteArray>{"Song.mp3", "song.mp3", "SONG.mp3"}));
}

TEST_F(CopyExfatTest, ALaterRunSyncsChangesAndLeavesTheUsersOwnFiles) {
    m_source.Make({"Album/"});
    for (const char* name : {"Album/01 - one.mp3", "Album/02 - two.mp3", "Album/03 - three.mp3",
                             "gone.txt", "same size.txt", "Gone Folder/", "Gone Folder/x.mp3"}) {
        const QByteArray content = QByteArray("first ") + name;
        if (QByteArray(name).endsWith('/'))
            m_source.MakeFolder(QByteArray(name).chopped(1));
        else
            m_source.MakeFile(name, &content);
    }
    const ToolRun first = Copy();
    ASSERT_EQ(first.Status, 0) << first.Err.toStdString();
    const std::map<QString, QString> firstDest = DestOf(first.Out);

    // The user's own files on the stick, one of them where a new entry's name would go.
    const QByteArray mine = "the user's own";
    WriteAt(Dest() + "/Mine.txt", mine);
    WriteAt(Dest() + "/New Song.mp3", mine);
    WriteAt(Dest() + "/Album/Cover.jpg", mine);

    m_source.WriteFile("Album/01 - one.mp3", "changed, and longer than before");
    // Same size, a time of its own.
    m_source.WriteFile("same size.txt", "second same size.txt");
    const struct timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
    ::utimensat(AT_FDCWD, m_source.Bytes("same size.txt").constData(), later, 0);
    ::unlink(m_source.Bytes("gone.txt").constData());
    ::unlink(m_source.Bytes("Gone Folder/x.mp3").constData());
    ::rmdir(m_source.Bytes("Gone Folder").constData());
    m_source.WriteFile("new_song.mp3", "a new song");
    m_source.WriteFile("Album/04 - four.mp3", "a new track");

    const ToolRun second = Copy({u"--delete"_s});
    ASSERT_EQ(second.Status, 0) << second.Err.toStdString();
    const auto told = ToldLines(second.Out);
    const auto what = [&](const char* rel) {
        const auto it = told.find(Source() + u'/' + QString::fromUtf8(rel));
        return it == told.end() ? QString() : it->second.first;
    };
    EXPECT_EQ(what("Album/01 - one.mp3"), u"update"_s);
    EXPECT_EQ(what("same size.txt"), u"update"_s);
    EXPECT_EQ(what("Album/02 - two.mp3"), u"keep"_s);
    EXPECT_EQ(what("gone.txt"), u"delete"_s);
    EXPECT_EQ(what("Gone Folder"), u"delete"_s);
    EXPECT_EQ(what("new_song.mp3"), u"copy"_s);
    EXPECT_EQ(what("Album/04 - four.mp3"), u"copy"_s);
    // Changed files keep the names they have on the device.
    for (const char* rel : {"Album/01 - one.mp3", "same size.txt"}) {
        const QString source = Source() + u'/' + QString::fromUtf8(rel);
        EXPECT_EQ(told.at(source).second, firstDest.at(source));
    }
    const Tree dest = TreeOf(Dest());
    EXPECT_EQ(dest.at("Mine.txt").Content, mine);
    EXPECT_EQ(dest.at("New Song.mp3").Content, mine) << "a new entry never takes a used name";
    EXPECT_EQ(dest.at("Album/Cover.jpg").Content, mine);
    const QString newName = told.at(Source() + u"/new_song.mp3"_s).second;
    EXPECT_NE(newName, m_mount + u"/New Song.mp3"_s);
    EXPECT_EQ(TreeOf(Dest()).at(EncodeName(newName.mid(m_mount.size() + 1))).Content, "a new song");
    EXPECT_FALSE(dest.count("Gone Folder/"));
    Tree copied = TreeOf(m_source.Bytes(""));
    std::map<QString, QString> destOf = firstDest;
    for (const auto& [source, line] : told)
        destOf[source] = line.second;
    ExpectWholeCopy(copied, destOf, 3);

    // Without --delete, a source entry gone leaves its copy where it is.
    ::unlink(m_source.Bytes("Album/02 - two.mp3").constData());
    const ToolRun third = Copy();
    ASSERT_EQ(third.Status, 0);
    EXPECT_TRUE(TreeOf(Dest()).count("Album/02 - Two.mp3"));

    // A map damaged on the stick: every entry there is the user's own; nothing overwritten.
    const Tree beforeDamage = TreeOf(Dest());
    WriteAt(Dest() + "/.dorvane-map", "not a map\n");
    m_source.WriteFile("Album/03 - three.mp3", "changed again, after the map was lost");
    const ToolRun damaged = Copy({u"--delete"_s});
    ASSERT_EQ(damaged.Status, 0) << damaged.Err.toStdString();
    EXPECT_TRUE(damaged.Err.contains(u"is damaged"_s)) << damaged.Err.toStdString();
    for (const auto& [rel, seen] : beforeDamage)
        EXPECT_EQ(TreeOf(Dest()).at(rel), seen) << "changed: " << rel.toStdString();
}

// Killed outright at several moments (told by how far the map has grown), then one run: the
// device holds every file whole, once, under its name, with no temporary file left.
void CopyExfatTest::KillAtSeveralMomentsThenCopy() {
    MakeAlbums(4, 150, "folder_", "/track_", 'b');
    const Tree source = TreeOf(m_source.Bytes(""));
    const QByteArray map = Dest() + "/.dorvane-map";
    // The map grows by a group of copies at a time (up to 256).
    int killed = 0;
    for (const qsizetype lines : {1, 2, 150, 300, 450, 550}) {
        const Child child = Spawn({u"--target"_s, u"fat"_s, u"--copy-to"_s, m_mount, Source()});
        ASSERT_GT(child.Pid, 0);
        while (child.Running()) {
            if (LinesIn(map) >= lines) {
                ::kill(child.Pid, SIGKILL);
                ++killed;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        child.Wait();
        // Nothing under a real name is a part of a file.
        for (const auto& [rel, seen] : TreeOf(Dest())) {
            if (seen.Folder)
                continue;
            const QByteArray sourceRel =
                QByteArray(rel).replace("Folder ", "folder_").replace("Track ", "track_");
            ASSERT_TRUE(source.count(sourceRel)) << rel.toStdString();
            EXPECT_EQ(seen.Content, source.at(sourceRel).Content) << rel.toStdString();
        }
    }
    EXPECT_GE(killed, 4) << "runs that ended before they were killed";
    const ToolRun last = Copy();
    ASSERT_EQ(last.Status, 0) << last.Err.toStdString();
    const ToolRun check =
        RunTool(QStringLiteral(DORVANE_CLI_PATH),
                {u"--target"_s, u"fat"_s, u"--dry-run"_s, u"--copy-to"_s, m_mount, Source()});
    std::map<QString, QString> destOf;
    for (const auto& [sourcePath, line] : ToldLines(check.Out)) {
        EXPECT_EQ(line.first, u"keep"_s) << sourcePath.toStdString();
        destOf[sourcePath] = line.second;
    }
    for (const auto& [rel, seen] : source)
        if (seen.Folder)
            destOf[Source() + u'/' + DecodeName(rel).chopped(1)] =
                m_mount + u'/' + DecodeName(rel).chopped(1).replace(u"folder_"_s, u"Folder "_s);
    ExpectWholeCopy(source, destOf);
    for (const auto& [rel, seen] : TreeOf(Dest(), true))
        EXPECT_FALSE(rel.contains(".dorvane-part") || rel.contains(".dorvane-old"))
            << rel.toStdString();
    // What the killed runs left in the staging folder is gone, the folder with it.
    EXPECT_FALSE(QFileInfo::exists(m_mount + u"/.dorvane-tmp"_s));
}

TEST_F(CopyExfatTest, KilledAtAnyMomentOneMoreRunLeavesTheCopyWhole) {
    KillAtSeveralMomentsThenCopy();
}

// On a file system that makes files without a name (ext4, tmpfs), each copy is written as one
// in its own folder and named once on the device: a killed run leaves nothing of it.
TEST_F(CopyPlainTest, KilledAtAnyMomentOneMoreRunLeavesTheCopyWhole) {
    KillAtSeveralMomentsThenCopy();
}

// SIGTERM stops the run after the file it is at: exit status 143, every file copied whole and
// in the map, nothing left in the staging folder.
TEST_F(CopyExfatTest, SigtermStopsAfterTheCurrentFile) {
    MakeAlbums(10, 100, "album ", "/track ", 't');
    const Child child = Spawn({u"--target"_s, u"fat"_s, u"--copy-to"_s, m_mount, Source()});
    ASSERT_GT(child.Pid, 0);
    bool sent = false;
    while (child.Running()) {
        if (LinesIn(Dest() + "/.dorvane-map") >= 100) {
            ::kill(child.Pid, SIGTERM);
            sent = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const int status = child.Wait();
    ASSERT_TRUE(sent) << "the run ended before it could be stopped";
    EXPECT_EQ(status, 143);
    const Tree dest = TreeOf(Dest());
    qsizetype files = 0;
    for (const auto& [rel, seen] : dest) {
        if (seen.Folder)
            continue;
        ++files;
        EXPECT_EQ(
            seen.Content,
            m_source.Read(QByteArray(rel).replace("Track", "track").replace("Album", "album")))
            << rel.toStdString();
    }
    EXPECT_GT(files, 0);
    EXPECT_LT(files, 1000);
    EXPECT_TRUE(TreeOf(Dest() + "/.dorvane-tmp").empty());
    const ToolRun check =
        RunTool(QStringLiteral(DORVANE_CLI_PATH),
                {u"--target"_s, u"fat"_s, u"--dry-run"_s, u"--copy-to"_s, m_mount, Source()});
    qsizetype kept = 0;
    for (const auto& [source, line] : ToldLines(check.Out))
        kept += line.first == u"keep"_s ? 1 : 0;
    EXPECT_EQ(kept, files);
}

TEST_F(CopyExfatTest, ADeviceTooSmallStopsBeforeTheFirstCopy) {
    // Sparse files: 80 MB to copy onto a 64 MB device, hardly any room taken here.
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = "big_" + QByteArray::number(i) + ".bin";
        const QByteArray content = "x";
        m_source.MakeFile(name, &content);
        ASSERT_EQ(::truncate(m_source.Bytes(name).constData(), 20 << 20), 0);
    }
    const ToolRun run = Copy();
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.contains(u"the copy needs 83886080 bytes"_s)) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(u"bytes free"_s)) << run.Err.toStdString();
    EXPECT_TRUE(TreeOf(Dest(), true).empty()) << "nothing is written";
}

// A file over FAT's 4 GiB less one byte is skipped, named and counted, and its size is not
// counted against the device's room: the rest is copied, the status telling of the skip. The
// file is sparse, so it takes no room here.
TEST_F(CopyExfatTest, AFileTooLargeForFatIsSkippedAndCounted) {
    m_source.Make({"disc/", "disc/readme.txt", "small.txt"});
    const QByteArray content = "iso";
    m_source.MakeFile("disc/image.iso", &content);
    ASSERT_EQ(::truncate(m_source.Bytes("disc/image.iso").constData(), 4294967296LL), 0);
    const ToolRun run = Copy();
    EXPECT_EQ(run.Status, 1) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(u"skipped "_s + Source() +
                                 u"/disc/image.iso: larger than the target takes"_s))
        << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(u"1 skipped (0 unreadable, 1 too large for the target)"_s))
        << run.Err.toStdString();
    const Tree copied = TreeOf(Dest());
    EXPECT_EQ(copied.at("Disc/Readme.txt").Content, "disc/readme.txt");
    EXPECT_EQ(copied.at("Small.txt").Content, "small.txt");
    EXPECT_FALSE(copied.count("Disc/Image.iso"));
    EXPECT_EQ(copied.size(), 3u);

    // A second run skips it again and writes nothing.
    const Tree before = TreeOf(Dest(), true);
    const ToolRun again = Copy();
    EXPECT_EQ(again.Status, 1) << again.Err.toStdString();
    EXPECT_TRUE(again.Err.contains(u"1 too large for the target"_s)) << again.Err.toStdString();
    EXPECT_EQ(TreeOf(Dest(), true), before);
}

// A byte that is not UTF-8 in a source name has no form in FAT's UTF-16 names: the copy's
// name holds the character it stood for, the source keeps its bytes.
TEST_F(CopyExfatTest, ANameThatIsNotUtf8GetsAValidNameOnTheStick) {
    m_source.MakeFile("Caf\xE9 Bar.txt");
    m_source.MakeFile("na\xEFve\xFF.txt");
    const Tree source = TreeOf(m_source.Bytes("").chopped(1));
    const ToolRun run = Copy();
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const Tree copied = TreeOf(Dest());
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied.at("Café Bar.txt").Content, "Caf\xE9 Bar.txt");
    EXPECT_EQ(copied.at("Naïveÿ.txt").Content, "na\xEFve\xFF.txt");
    for (const auto& [name, seen] : copied) {
        EXPECT_TRUE(QUtf8StringView(name).isValidUtf8()) << name.toStdString();
        EXPECT_TRUE(ValidOnFat(DecodeName(name))) << name.toStdString();
    }
    EXPECT_EQ(TreeOf(m_source.Bytes("").chopped(1)), source) << "the source is only read";
}

// The room the folders take is not foreseen: the device fills up during the copy. The run
// ends as a failure, with no part of a file left and every file copied in the map.
TEST_F(CopyExfatTest, ADeviceThatFillsUpEndsTheRunWithEveryCopyRecorded) {
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(Dest().constData(), &fs), 0);
    const qint64 cluster = qint64(fs.f_frsize);
    const qint64 free = qint64(fs.f_bavail) * cluster;
    constexpr int kFiles = 40;
    const qint64 size = (free / cluster - 2) / kFiles * cluster;
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray folder = "folder " + QByteArray::number(i);
        m_source.MakeFolder(folder);
        const QByteArray name = folder + "/file.bin";
        m_source.MakeFile(name, &name);
        ASSERT_EQ(::truncate(m_source.Bytes(name).constData(), size), 0);
    }
    const ToolRun run = Copy();
    EXPECT_EQ(run.Status, 1) << run.Out.toStdString();
    EXPECT_TRUE(run.Err.contains(u"61 Disk full"_s)) << run.Err.toStdString();
    const Tree dest = TreeOf(Dest());
    qsizetype files = 0;
    for (const auto& [rel, seen] : dest) {
        if (seen.Folder)
            continue;
        ++files;
        EXPECT_EQ(seen.Content.size(), size) << "a part of a file: " << rel.toStdString();
    }
    EXPECT_GT(files, 0);
    EXPECT_LT(files, kFiles);
    for (const auto& [rel, seen] : TreeOf(Dest() + "/.dorvane-tmp"))
        ADD_FAILURE() << "left in the staging folder: " << rel.toStdString();
    // Every copy on the device is known to the map: a dry run keeps each.
    const ToolRun check =
        RunTool(QStringLiteral(DORVANE_CLI_PATH),
                {u"--target"_s, u"fat"_s, u"--dry-run"_s, u"--copy-to"_s, m_mount, Source()});
    qsizetype kept = 0;
    for (const auto& [source, line] : ToldLines(check.Out))
        kept += line.first == u"keep"_s ? 1 : 0;
    EXPECT_EQ(kept, files) << check.Out.toStdString();
}

// -q: nothing on the terminal when all went well.
TEST_F(CopyExfatTest, QuietCopiesWithoutAWord) {
    m_source.Make({"a_b.txt"});
    const ToolRun run =
        RunTool(QStringLiteral(DORVANE_CLI_PATH),
                {u"-q"_s, u"--target"_s, u"fat"_s, u"--copy-to"_s, m_mount, Source()});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, QString());
    EXPECT_EQ(run.Err, QString());
    EXPECT_EQ(TreeOf(Dest()).at("A B.txt").Content, "a_b.txt");
}

TEST_F(CopyExfatTest, AReadOnlySourceIsCopied) {
    m_source.Make({"Some_Album/", "Some_Album/a_track.mp3", "b:c.txt"});
    const QString readOnly = m_dir.filePath(u"ro"_s);
    ASSERT_TRUE(QDir().mkpath(readOnly));
    const QByteArray ro = readOnly.toUtf8();
    if (::mount(m_source.Bytes("").constData(), ro.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a read-only bind mount needs root here";
    const bool readOnlyMounted =
        ::mount(nullptr, ro.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    const Tree before = TreeOf(m_source.Bytes(""));
    const ToolRun run = RunTool(QStringLiteral(DORVANE_CLI_PATH),
                                {u"--target"_s, u"fat"_s, u"--copy-to"_s, m_mount, readOnly});
    ::umount2(ro.constData(), MNT_DETACH);
    ASSERT_TRUE(readOnlyMounted);
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    const Tree dest = TreeOf(Dest());
    EXPECT_EQ(dest.at("Some Album/A Track.mp3").Content, "Some_Album/a_track.mp3");
    EXPECT_EQ(dest.at("Bc.txt").Content, "b:c.txt");
    EXPECT_EQ(TreeOf(m_source.Bytes("")), before);
}

// A source file this user cannot read is skipped and named; the rest is copied, and the exit
// status tells that something was left out.
TEST_F(CopyExfatTest, AnUnreadableSourceFileIsSkippedAndNamed) {
    const QString setpriv = FindTool(u"setpriv"_s);
    if (setpriv.isEmpty() || ::geteuid() != 0)
        GTEST_SKIP() << "reading as another user needs root and setpriv";
    m_source.Make({"readable.txt", "secret.txt"});
    ::chmod(m_source.Bytes("secret.txt").constData(), 0);
    ::chmod(m_source.Bytes("").constData(), 0755);
    ::chmod(m_dir.path().toUtf8().constData(), 0755);
    // FUSE lets no other user into root's mount: this copy goes to a plain folder.
    const QString dest = m_dir.filePath(u"plain"_s);
    ASSERT_TRUE(QDir().mkpath(dest));
    ::chmod(dest.toUtf8().constData(), 0777);
    const ToolRun run = RunTool(setpriv, {u"--reuid=65534"_s, u"--regid=65534"_s,
                                          u"--clear-groups"_s, QStringLiteral(DORVANE_CLI_PATH),
                                          u"--target"_s, u"fat"_s, u"--copy-to"_s, dest, Source()});
    EXPECT_EQ(run.Status, 1) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(u"skipped "_s + Source() + u"/secret.txt: Permission denied"_s))
        << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(u"1 skipped (1 unreadable"_s)) << run.Err.toStdString();
    const Tree copied = TreeOf(dest.toUtf8());
    EXPECT_EQ(copied.at("Readable.txt").Content, "readable.txt");
    EXPECT_FALSE(copied.count("Secret.txt"));

    // With --json the skipped file is an object on stdout too, before the counts.
    const ToolRun json =
        RunTool(setpriv, {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s,
                          QStringLiteral(DORVANE_CLI_PATH), u"--target"_s, u"fat"_s, u"--json"_s,
                          u"--copy-to"_s, dest, Source()});
    EXPECT_EQ(json.Status, 1) << json.Err.toStdString();
    EXPECT_TRUE(json.Err.contains(u"skipped "_s + Source() + u"/secret.txt: Permission denied"_s))
        << json.Err.toStdString();
    const QList<QJsonObject> objects = JsonLines(json.Out);
    ASSERT_EQ(objects.size(), 2) << json.Out.toStdString();
    EXPECT_EQ(objects[0], (QJsonObject{{u"action"_s, u"skip"_s},
                                       {u"source"_s, Source() + u"/secret.txt"_s},
                                       {u"why"_s, u"Permission denied"_s}}));
    EXPECT_EQ(objects[1][u"skipped"].toInt(), 1);
    EXPECT_EQ(objects[1][u"unreadable"].toInt(), 1);
    EXPECT_EQ(objects[1][u"unchanged"].toInt(), 1);
}

// --json with --copy-to onto a plain folder: a dry run, a verbose run, a run that only counts
// and a sync that updates, deletes and keeps; each entry one object, the counts the last one,
// a name that is not UTF-8 with its byte as \xHH.
TEST(CliCopyJsonTest, EveryStdoutLineIsAnObjectAndTheLastHoldsTheCounts) {
    TempTree source{"Album_One/", "Album_One/a_track.mp3", "b:c.txt"};
    source.MakeFile("caf\xE9_bar.txt");
    source.MakeLink("a link", "b:c.txt");
    source.MakeFile(".hidden");
    // Removed by bytes, the copy of the name that is not UTF-8 among them.
    const TempTree destTree;
    const QString dest = destTree.Root().chopped(1);
    const QString from = source.Root().chopped(1);
    qint64 bytes = 0;
    for (const char* file : {"Album_One/a_track.mp3", "b:c.txt", "caf\xE9_bar.txt"})
        bytes += source.Read(file).size();

    struct Step {
        QStringList Args;
        // Lines expected of each action: copy (the folder's among them), update, delete, keep.
        int Copy, Update, Delete, Keep;
        // The counts: copied, updated, deleted, unchanged, bytes.
        int Copied, Updated, Deleted, Unchanged;
        qint64 Bytes;
    };
    const std::vector<Step> steps = {
        {{u"-n"_s}, 4, 0, 0, 0, 3, 0, 0, 0, bytes},
        {{u"-v"_s}, 4, 0, 0, 0, 3, 0, 0, 0, bytes},
        {{}, 0, 0, 0, 0, 0, 0, 0, 3, 0},
        {{u"-v"_s, u"--delete"_s}, 0, 1, 1, 1, 0, 1, 1, 1, 14},
        // A run with work to do and no lines counts the files it leaves too.
        {{}, 0, 0, 0, 0, 1, 0, 0, 2, 3},
    };
    for (size_t n = 0; n < steps.size(); ++n) {
        const Step& step = steps[n];
        if (n == 3) {
            source.WriteFile("Album_One/a_track.mp3", "a longer track");
            ::unlink(source.Bytes("b:c.txt").constData());
        }
        if (n == 4)
            source.WriteFile("d.txt", "new");
        QStringList args{u"--target"_s, u"fat"_s, u"--json"_s};
        args << step.Args << u"--copy-to"_s << dest << from;
        const ToolRun run = RunTool(QStringLiteral(DORVANE_CLI_PATH), args);
        const std::string what = args.join(u' ').toStdString();
        EXPECT_EQ(run.Status, 0) << what << ": " << run.Err.toStdString();
        const QList<QJsonObject> objects = JsonLines(run.Out);
        ASSERT_FALSE(objects.isEmpty()) << what;
        std::map<QString, int> actions;
        QStringList sources;
        for (qsizetype i = 0; i + 1 < objects.size(); ++i) {
            const QJsonObject& o = objects[i];
            ++actions[o[u"action"].toString()];
            EXPECT_TRUE(o[u"source"].isString() && o[u"dest"].isString()) << what;
            EXPECT_TRUE(o[u"dest"].toString().startsWith(dest + u'/')) << what;
            sources << o[u"source"].toString();
            // A path with a byte that is not UTF-8 is no path as the JSON string spells it.
            if (step.Args.contains(u"-v"_s) && o[u"action"].toString() != u"delete"_s &&
                !o[u"dest"].toString().contains(u'\\')) {
                EXPECT_TRUE(QFileInfo::exists(o[u"dest"].toString())) << what;
            }
        }
        EXPECT_EQ(actions[u"copy"_s], step.Copy) << what;
        EXPECT_EQ(actions[u"update"_s], step.Update) << what;
        EXPECT_EQ(actions[u"delete"_s], step.Delete) << what;
        EXPECT_EQ(actions[u"keep"_s], step.Keep) << what;
        if (step.Copy > 0) {
            EXPECT_TRUE(sources.contains(from + u"/caf\\xE9_bar.txt"_s))
                << what << ": " << sources.join(u'\n').toStdString();
        }
        const QJsonObject counts = objects.back();
        EXPECT_FALSE(counts.contains(u"action")) << what;
        EXPECT_EQ(counts[u"copied"].toInt(), step.Copied) << what;
        EXPECT_EQ(counts[u"updated"].toInt(), step.Updated) << what;
        EXPECT_EQ(counts[u"deleted"].toInt(), step.Deleted) << what;
        EXPECT_EQ(counts[u"unchanged"].toInt(), step.Unchanged) << what;
        EXPECT_EQ(counts[u"bytes"].toInteger(), step.Bytes) << what;
        EXPECT_EQ(counts[u"links"].toInt(), 1) << what;
        EXPECT_EQ(counts[u"hidden"].toInt(), 1) << what;
        EXPECT_EQ(counts[u"skipped"].toInt(), 0) << what;
        EXPECT_EQ(counts[u"in_the_way"].toInt(), 0) << what;
        EXPECT_EQ(counts[u"dry_run"].toBool(), n == 0) << what;
        // The summary in words is a message, beside the data.
        EXPECT_TRUE(run.Err.contains(u"unchanged"_s)) << what << ": " << run.Err.toStdString();
        if (n == 0) {
            EXPECT_TRUE(NamesIn(dest.toUtf8()).isEmpty()) << "a dry run copies nothing";
        }
    }
}

// The text lines of a copy hold a name's bytes as they are on disk, as the restore file does.
TEST(CliCopyTextTest, ANameThatIsNotUtf8IsWrittenWithItsBytes) {
    TempTree source;
    source.MakeFile("caf\xE9_bar.txt");
    const TempTree dest;
    QProcess process;
    process.start(QStringLiteral(DORVANE_CLI_PATH),
                  {u"-n"_s, u"--copy-to"_s, dest.Root().chopped(1), source.Root().chopped(1)});
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_TRUE(out.startsWith("copy\t" + source.Bytes("caf\xE9_bar.txt") + '\t'))
        << out.toStdString();
}

} // namespace
