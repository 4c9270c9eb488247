// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileSystem.h"
#include "platform/DiskFolder.h"

#include <fcntl.h>
#include "platform/Failure.h"
#include "platform/NameCodec.h"

// Supplies the plain versions of file-system operations, built on the primitives an implementation
// provides, such as Attributes, the listing cursor and Rename. Renames beneath a folder first walk
// each relative path component by component, then go on as full-path renames. A held folder keeps
// just the path and the file system, and repeats that walk at each call. Its questions about names
// go past the primitives and read the folder from the disk.
int FileSystem::EntryAttributes(const QString& folderPath, const QString& name) {
    return Attributes(folderPath + name);
}

// The count goes up for folders alone, as the bit is tested first. With file a, folders b and c
// and count 2, it stops at c and NextName goes on after c. A count of 0 or less is never met, so
// the listing runs out and the answer is false.
bool FileSystem::SeekPastFolder(const QString& folderPath, int count) {
    int seen = 0;
    for (QString name = StartListing(folderPath); !name.isEmpty(); name = NextName()) {
        if (name == u"." || name == u"..")
            continue;
        if ((Attributes(folderPath + name) & DirectoryBit) && ++seen == count)
            return true;
    }
    return false;
}

void FileSystem::ReadTextLineBytes(const QString& path, const LineBytesSink& take) {
    // The whole file is read before the first call of take, so a refused file hands over no line.
    for (const QString& line : ReadTextLines(path))
        take(EncodeName(line));
}

void FileSystem::WriteTextLinesFrom(const QString& path, const LineSource& next) {
    QStringList lines;
    QString line;
    while (next(line)) {
        lines.append(line);
        // The source is promised an empty line and may append to it, so the last text must not
        // remain.
        line = QString();
    }
    WriteTextLines(path, lines);
}

namespace {

Failure OutsideChosenFolder() {
    return Failure(FailureNumber::PathFileAccess,
                   QStringLiteral("Path lies outside the chosen folder"));
}

// Every folder on the way to relative below folder must be a folder of its own (a symbolic
// link is never one, as Attributes tells).
void CheckWayBeneath(FileSystem& fs, const QString& folder, const QString& relative) {
    // Empty parts are kept, so an empty path, a leading or closing "/" and a "//" are refused
    // below.
    const QStringList parts = relative.split(u'/');
    QString path = folder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (part.isEmpty() || part == u"." || part == u"..")
            throw OutsideChosenFolder();
        path += u'/' + part;
        // The last part is left unchecked, as a rename's target need not exist: for "a/b/c", a and
        // a/b must be folders. Attributes itself throws for a missing one, which WayThere relies
        // on.
        if (i + 1 < parts.size() && !(fs.Attributes(path) & FileSystem::DirectoryBit))
            throw OutsideChosenFolder();
    }
}

} // namespace

void FileSystem::RenameBeneath(const QString& folder, const QString& oldRelative,
                               const QString& newRelative) {
    CheckWayBeneath(*this, folder, oldRelative);
    CheckWayBeneath(*this, folder, newRelative);
    Rename(folder + u'/' + oldRelative, folder + u'/' + newRelative);
}

namespace {

class HeldByPath : public FileSystem::HeldFolder {
public:
    HeldByPath(FileSystem& fs, const QString& folder) : m_fs(fs), m_folder(folder) {}
    void Rename(QStringView oldRelative, QStringView newRelative,
                const EntryIdentity* expected) override {
        // Without a known identity there is nothing to compare, and RenameBeneath alone does the
        // checking.
        if (expected && expected->Known()) {
            CheckWayBeneath(m_fs, m_folder, oldRelative.toString());
            // An entry that cannot be looked at fails at the rename itself.
            const EntryIdentity now = m_fs.IdentityOf(m_folder + u'/' + oldRelative.toString());
            if (now.Known() && !expected->Matches(now))
                throw ChangedSinceTheRun();
        }
        m_fs.RenameBeneath(m_folder, oldRelative.toString(), newRelative.toString());
    }
    std::optional<bool> Holds(QStringView relative) override {
        const QString way = relative.toString();
        // A missing folder on the way means the name is not there, which is a plain false; a link
        // on the way still throws.
        if (!WayThere(way))
            return false;
        const qsizetype slash = way.lastIndexOf(u'/');
        const QString folder = slash < 0 ? m_folder : m_folder + u'/' + way.left(slash);
        if (!CanEncodeName(folder) || !CanEncodeName(way))
            return std::nullopt;
        // For "a/b/c" the slash is at 3, giving folder "a/b" and name "c"; without a slash, -1 + 1
        // takes the whole way as the name.
        return DiskFolderHolds(EncodeName(folder), EncodeName(way.mid(slash + 1)));
    }
    std::optional<QSet<QByteArray>> Names(QStringView relativeFolder) override {
        QString folder = m_folder;
        if (!relativeFolder.isEmpty()) {
            // The way to a name in it is the way to the folder.
            if (!WayThere(relativeFolder.toString() + QStringLiteral("/x")))
                return std::nullopt;
            folder += u'/' + relativeFolder.toString();
        }
        if (!CanEncodeName(folder))
            return std::nullopt;
        // NamesIn closes the descriptor, and a failed open passes -1 on, which it answers with
        // nothing.
        return NamesIn(::open(EncodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }

private:
    // CheckWayBeneath, a folder missing on the way answered false rather than thrown.
    bool WayThere(const QString& relative) {
        try {
            CheckWayBeneath(m_fs, m_folder, relative);
            return true;
        } catch (const Failure& failure) {
            // Both numbers are needed: ENOENT gives the first, ENOTDIR the second. The 75 of a
            // refused way goes on to the caller.
            if (failure.Number == FailureNumber::FileNotFound ||
                failure.Number == FailureNumber::PathNotFound)
                return false;
            throw;
        }
    }

    // A reference, so the file system must outlive each folder held from it.
    FileSystem& m_fs;
    const QString m_folder;
};

} // namespace

std::unique_ptr<FileSystem::HeldFolder> FileSystem::HoldFolder(const QString& folder) {
    return std::make_unique<HeldByPath>(*this, folder);
}
