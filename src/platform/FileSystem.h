// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ListingCacheControl;

// What tells one entry from another that took its name: its device and inode, where the file
// system keeps them for good (ext4, XFS, Btrfs, tmpfs); Inode 0 where they are not known.
// Device 0 with a known Inode compares the inode alone (a drive mounted again, which may get
// another device number).
struct EntryIdentity {
    quint64 Device = 0;
    quint64 Inode = 0;
    bool Known() const { return Inode != 0; }
    // Whether the entry that has now is the one this names; an unknown identity never tells
    // another entry.
    bool Matches(const EntryIdentity& now) const {
        return !Known() || (Inode == now.Inode && (Device == 0 || Device == now.Device));
    }
};

// The file-system operations the core uses, behind one interface so that tests can put a
// failing file system in its place and a preview can run a whole run over a planned view.
// Paths are full paths: a folder path ends in "/", an entry's path is its folder's path
// followed by its name. Every refusal is thrown as a Failure (platform/Failure.h).
class FileSystem {
public:
    static constexpr int HiddenBit = 2;
    static constexpr int SystemBit = 4;
    static constexpr int DirectoryBit = 16;

    virtual ~FileSystem() = default;

    // One listing cursor serves the process: starting a listing abandons the one in
    // progress. Returns the first name ("" when the folder is empty). Hidden entries (names
    // starting with ".") and system entries (neither file, folder nor symbolic link) are not
    // listed. Names come sorted by their upper-cased form, ties by the exact name.
    virtual QString StartListing(const QString& folderPath) = 0;
    // The next name of the listing started last, "" when it is exhausted.
    virtual QString NextName() = 0;

    // Starts a listing of folderPath and leaves the cursor just past its count-th folder, so
    // that NextName() continues with the entry after it. Returns false, with the listing
    // exhausted, when the folder holds fewer folders. The plain version walks the listing;
    // an implementation that keeps listings can do better.
    virtual bool SeekPastFolder(const QString& folderPath, int count);

    // Attribute bits of an entry, read without following a symbolic link; DirectoryBit marks
    // a folder (never a symbolic link), HiddenBit a name starting with ".", SystemBit an entry
    // that is neither file, folder nor symbolic link.
    virtual int Attributes(const QString& path) = 0;
    // Attributes(folderPath + name), for the walk, which holds the two apart: an implementation
    // that answers from the listing in progress need not put the path together.
    virtual int EntryAttributes(const QString& folderPath, const QString& name);

    // The name, as stored, of a plain, non-hidden file in path's folder whose name matches
    // path's last component without regard to case; "" when there is none.
    virtual QString FindPlainFile(const QString& path) = 0;

    // Renames a file or folder without ever replacing an existing entry (Failure 58 then).
    // A change of letter case alone works on case-insensitive file systems too.
    virtual void Rename(const QString& oldPath, const QString& newPath) = 0;

    virtual void DeleteFile(const QString& path) = 0;

    // Text files: UTF-8, lines ended by CR LF. Reading gives the lines without their ends; a
    // file that is not such text (a CR or LF alone, a NUL, a last line without its end) is
    // refused with Failure 75 naming the file and the line. Writing replaces the file
    // atomically: a failed write leaves the earlier file whole.
    virtual QStringList ReadTextLines(const QString& path) = 0;
    // ReadTextLines, each line handed to take as its bytes (the UTF-8 of the disk, a name's
    // bytes in NameCodec's sense) rather than gathered as text: for a long file read once.
    // The whole file is checked before the first line is handed over. The plain version
    // hands over the lines of ReadTextLines.
    using LineBytesSink = std::function<void(const QByteArray& line)>;
    virtual void ReadTextLineBytes(const QString& path, const LineBytesSink& take);
    virtual void WriteTextLines(const QString& path, const QStringList& lines) = 0;

    // Hands out the lines of a text file one at a time: puts the next line into line (which
    // comes empty) and answers true, or answers false once there is none left.
    using LineSource = std::function<bool(QString& line)>;
    // WriteTextLines with the lines taken from next while the file is written, so that a long
    // file is never held whole in memory twice over. A line that cannot be written fails with
    // the Failure WriteTextLines gives for it, and the earlier file stays whole. The plain
    // version gathers the lines and hands them to WriteTextLines.
    virtual void WriteTextLinesFrom(const QString& path, const LineSource& next);
    // Hands out the lines of a text file as bytes: appends the next line's bytes (a name's
    // bytes in NameCodec's sense, without the line's end) to bytes and answers true, or
    // answers false once there is none left.
    using LineBytesSource = std::function<bool(QByteArray& bytes)>;
    // WriteTextLinesFrom with each line given as the bytes that go to the disk, written as
    // they are: a line holding a CR, an LF or a NUL fails as WriteTextLines fails for a line
    // it cannot write, and the earlier file stays whole. Answers false, touching nothing and
    // taking no line, where the file system takes lines as text only, as the plain version
    // does: the caller then writes them with WriteTextLinesFrom.
    virtual bool WriteTextLineBytesFrom(const QString& /*path*/, const LineBytesSource& /*next*/) {
        return false;
    }

    // Refuses, with the Failure that writing would meet, a text file at path that
    // WriteTextLines could not write (its folder missing or not writable, a folder in its
    // place), touching nothing; a run checks its own files so before its first rename. The
    // plain version finds nothing to refuse.
    virtual void CheckWritable(const QString& /*path*/) {}
    // Whether the file system holding the folder compares names without regard to case, as
    // FAT, exFAT, CIFS and NTFS with Windows names do. The plain version answers false.
    virtual bool IgnoresCase(const QString& /*folderPath*/) { return false; }

    // The absolute path of an existing entry with every symbolic link, "." and ".." resolved,
    // without a closing separator (except for the root "/").
    virtual QString RealPath(const QString& path) = 0;

    // Whether folderPath (ending in "/") is the root of a mounted file system. The plain version
    // answers false.
    virtual bool IsMountRoot(const QString& /*folderPath*/) { return false; }

    // Whether the file system holding folderPath keeps an entry's device and inode for good,
    // so that an identity recorded now still tells the entry at a later restore. The plain
    // version answers false.
    virtual bool KeepsIdentities(const QString& /*folderPath*/) { return false; }
    // The identity of the entry at path, read without following a symbolic link; unknown when
    // it cannot be read. The plain version knows none.
    virtual EntryIdentity IdentityOf(const QString& /*path*/) { return {}; }

    // The controls of the listings this file system keeps (platform/ListingCache.h), for the
    // run driver; null when it keeps none.
    virtual ListingCacheControl* CacheControl() { return nullptr; }

    // Renames folder + "/" + oldRelative to folder + "/" + newRelative without replacing an
    // entry, every folder on both ways looked up beneath folder itself and never through a
    // symbolic link, in one step with the rename (nothing is checked first and used later):
    // a way that leaves folder or meets a link fails with 75. The relative paths hold no "."
    // or ".." and no empty component. The plain version judges by the paths' text and renames
    // by full paths, for file systems that only plan.
    virtual void RenameBeneath(const QString& folder, const QString& oldRelative,
                               const QString& newRelative);

    // A folder held for many renames beneath it (a restore run's chosen folder): Rename is
    // RenameBeneath of that folder. An implementation that can opens the folder once, when it
    // is held, and renames beneath that very folder for as long as it is held, wherever its
    // path leads meanwhile; every way below it is still looked up at each rename.
    class HeldFolder {
    public:
        virtual ~HeldFolder() = default;
        // With expected known, the rename is made only when the entry at oldRelative has that
        // identity, and fails with 75 ("changed since the run") when it has another.
        virtual void Rename(QStringView oldRelative, QStringView newRelative,
                            const EntryIdentity* expected = nullptr) = 0;
        // Whether the entry relative is there under exactly that name, its way looked up as
        // Rename looks it up (a way that leaves the folder or meets a link fails with 75);
        // nothing when its folder cannot be read.
        virtual std::optional<bool> Holds(QStringView relative) = 0;
        // Every name the folder relativeFolder ("" for the held folder itself) holds, byte for
        // byte, its way looked up as Rename looks it up; nothing when it cannot be read.
        virtual std::optional<QSet<QByteArray>> Names(QStringView relativeFolder) = 0;
    };
    // The plain version holds the path and calls RenameBeneath.
    virtual std::unique_ptr<HeldFolder> HoldFolder(const QString& folder);

    // Seams of a case-only rename (Rename, RenameBeneath) that goes through a temporary name.
    // BeforeFirstStep is told the temporary name before the entry takes it (a run journals
    // it); BetweenSteps once the entry bears it (tests stop a run there). Either may throw,
    // which ends the rename with the entry where it is.
    struct CaseOnlySteps {
        std::function<void(const QString& oldPath, const QString& tempPath, const QString& newPath)>
            BeforeFirstStep;
        std::function<void(const QString& tempPath)> BetweenSteps;
    };
    // Set for as long as a run is on; null for none.
    const CaseOnlySteps* CaseSteps = nullptr;

    // Renames held back, for a run that journals its renames: a rename's journal line must be
    // on stable storage before the rename can reach the disk, and one sync for a batch of
    // renames costs what one for each would cost many times over. While WriteAhead is set
    // (it makes every journal line announced so far durable), a file system that can tell a
    // rename's outcome without the disk (a file renamed within a folder whose listing it keeps,
    // to a name no entry bears in any case) may take it with HoldRename and make it later, in
    // order, with the others held: WriteAhead is called once before each batch is made. Every
    // operation that could see the renames not made yet makes them first.
    const std::function<void()>* WriteAhead = nullptr;
    // Whether HoldRename may take this rename now. The plain version holds none back.
    virtual bool CanHoldRename(const QString& /*oldPath*/, const QString& /*newPath*/) {
        return false;
    }
    // Takes a rename CanHoldRename answered true for: to everything asked of this object it is
    // made from now on, and on the disk at the latest when MakeHeldRenames next ends.
    virtual void HoldRename(const QString& oldPath, const QString& newPath) {
        Rename(oldPath, newPath);
    }
    // Makes every rename held back. A refused one throws its Failure, naming the entry; it and
    // the ones held after it are not made, and TakeUnmadeRenames gives them, oldest first.
    virtual void MakeHeldRenames() {}
    virtual std::vector<std::pair<QString, QString>> TakeUnmadeRenames() { return {}; }
};
