// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinuxListingCache.h"
#include "platform/NameCodec.h"

#include <cerrno>
#include <utility>

// The kept listings: read, found by the folder's identity and by path, and brought up to date
// with the changes the file system made. The slots are in LinuxFolderSlots.cpp.

using namespace linuxfs;
using Paths::FolderAndName;
using Paths::IsHiddenName;
using Paths::Split;

void LinuxListingCache::Trust(bool trusted) {
    m_trusted = trusted;
    if (!trusted)
        CloseSlots();
}

void LinuxListingCache::ForgetAll() {
    // A restore forgets after each of its renames, most often with nothing kept: clear() would
    // wipe every bucket the maps grew to in an earlier run, on every call. Empty maps made anew
    // give that room back once.
    if (!m_byId.empty()) {
        m_byId.ForEachValue([](const KeptFolderPtr& kept) { kept->StillKept = false; });
        m_byId.Reset();
    }
    if (!m_byPath.empty())
        m_byPath.Reset();
    m_cursorPath.clear();
    CloseSlots();
}

void LinuxListingCache::DropCursor() {
    m_cursor.reset();
    m_cursorPath.clear();
}

void LinuxListingCache::StartCursor(const QString& folderPath) {
    DropCursor();
    m_cursor = Fetch(folderPath);
    m_cursorPath = folderPath;
}

QString LinuxListingCache::StartListing(const QString& folderPath) {
    StartCursor(folderPath);
    return m_cursor->Listing.Start();
}

QString LinuxListingCache::NextName() {
    if (!m_cursor)
        return {};
    return m_cursor->Listing.Next();
}

bool LinuxListingCache::SeekPastFolder(const QString& folderPath, int count) {
    StartCursor(folderPath);
    return m_cursor->Listing.SeekPastFolder(count);
}

QStringList LinuxListingCache::NamesAhead() const {
    return m_cursor ? m_cursor->Listing.NamesAhead() : QStringList();
}

std::optional<LinuxListingCache::Kind> LinuxListingCache::CursorKindOf(const QString& path) const {
    const QString& folder = m_cursorPath;
    if (m_cursor && m_cursor->StillKept && !folder.isEmpty() && path.size() > folder.size() &&
        path.startsWith(folder) && path.indexOf(u'/', folder.size()) < 0)
        return m_cursor->Listing.Find(QStringView(path).mid(folder.size()));
    return std::nullopt;
}

std::optional<LinuxListingCache::Kind> LinuxListingCache::CursorKindOf(const QString& folderPath,
                                                                       const QString& name) const {
    if (m_cursor && m_cursor->StillKept && !m_cursorPath.isEmpty() && !name.isEmpty() &&
        m_cursorPath == folderPath)
        return m_cursor->Listing.Find(name);
    return std::nullopt;
}

QString LinuxListingCache::CursorStoredName(const QString& folderPath, const QString& name) const {
    if (m_cursor && m_cursor->StillKept && !m_cursorPath.isEmpty() && m_cursorPath == folderPath)
        return m_cursor->Listing.StoredName(name);
    return {};
}

LinuxListingCache::KeptFolderPtr LinuxListingCache::Fetch(const QString& folderPath) {
    if (m_trusted)
        return FetchUnchecked(folderPath);

    const QByteArray bytes = EncodePath(folderPath);
    struct stat st;
    if (::stat(bytes.constData(), &st) != 0)
        throw FolderFailure(errno);
    if (!S_ISDIR(st.st_mode))
        throw NumberedFailure(FailureNumber::PathNotFound);

    if (const KeptFolderPtr* found = m_byId.find(FolderId{st.st_dev, st.st_ino})) {
        KeptFolderPtr kept = *found;
        if (kept->TimesMovedByOwnChange || kept->Times == FolderTimes::Of(st)) {
            kept->Times = FolderTimes::Of(st);
            kept->TimesMovedByOwnChange = false;
            IndexUnderPath(folderPath, kept);
            return kept;
        }
        Drop(*kept);
    }
    Fd fd;
    qsizetype pathBytes = 0;
    KeptFolderPtr kept = Read(folderPath, fd, pathBytes);
    if (const KeptFolderPtr* old = m_byId.find(kept->Id))
        Drop(**old);
    *m_byId.try_emplace(kept->Id).first = kept;
    IndexUnderPath(folderPath, kept, std::move(fd), pathBytes);
    return kept;
}

// While a run is on: the kept listing under folderPath as it is, else the one kept of the
// folder under another path (it was renamed since), else the folder read afresh. The folder
// is opened rather than looked at first, since it is read or renamed in next.
LinuxListingCache::KeptFolderPtr LinuxListingCache::FetchUnchecked(const QString& folderPath) {
    if (const FolderSlot* slot = FindSlot(folderPath); slot && slot->Kept && slot->Kept->StillKept)
        return slot->Kept;
    if (const KeptPath* path = m_byPath.find(folderPath);
        path && path->Kept && path->Kept->StillKept) {
        const KeptFolderPtr& kept = path->Kept;
        PutInSlot(folderPath, kept);
        return kept;
    }

    qsizetype pathBytes = 0;
    struct stat st;
    Fd fd = OpenFolderFromSlot(folderPath, st, pathBytes);
    const FolderId id{st.st_dev, st.st_ino};
    if (const KeptFolderPtr* found = m_byId.find(id)) {
        const KeptFolderPtr kept = *found;
        IndexUnderPath(folderPath, kept, std::move(fd), pathBytes);
        return kept;
    }
    // A folder with renames held back, read afresh, must show them.
    m_held.MakeBeforeReading(id);
    const KeptFolderPtr kept = ReadFolder(fd, st);
    *m_byId.try_emplace(kept->Id).first = kept;
    IndexUnderPath(folderPath, kept, std::move(fd), pathBytes);
    return kept;
}

// Reads folderPath afresh. fd gets a descriptor of the folder while trusted, for the renames of
// its entries that usually follow, pathBytes the length of the path's bytes.
LinuxListingCache::KeptFolderPtr LinuxListingCache::Read(const QString& folderPath, Fd& fd,
                                                         qsizetype& pathBytes) {
    const QByteArray bytes = EncodePath(folderPath);
    // The times are taken before the entries are read: a change made while reading then
    // shows as a changed folder at the next listing.
    struct stat st;
    fd = OpenFolder(bytes, st);
    pathBytes = bytes.size();
    return ReadFolder(fd, st);
}

// The listing of the folder open as fd, whose times st holds, gathered and put in the listing
// at once. fd is closed unless a run is on: the descriptor then stays for the renames, which
// do not mind where the reading left it.
LinuxListingCache::KeptFolderPtr LinuxListingCache::ReadFolder(Fd& fd, const struct stat& st) {
    auto kept = std::make_shared<KeptFolder>();
    kept->Stamp = ++m_lastStamp;
    kept->Id = FolderId{st.st_dev, st.st_ino};
    kept->Times = FolderTimes::Of(st);

    // Kept from one folder to the next, so that reading one takes no room of its own; let go
    // after a large one.
    static thread_local std::vector<FolderListing::NewEntry> entries;
    struct Release {
        ~Release() {
            entries.clear();
            if (entries.capacity() > 4096)
                std::vector<FolderListing::NewEntry>().swap(entries);
        }
    } release;

    ReadFolderEntries(fd.get(), entries);
    kept->Listing.InsertAll(entries);
    if (!m_trusted)
        fd.Close();
    return kept;
}

void LinuxListingCache::Drop(KeptFolder& folder) {
    folder.StillKept = false;
    if (const KeptFolderPtr* kept = m_byId.find(folder.Id); kept && kept->get() == &folder)
        m_byId.erase(folder.Id);
}

LinuxListingCache::KeptFolder* LinuxListingCache::KeptUnderAny(QStringView folderPath) {
    const KeptPath* path = m_byPath.find(Borrowed(folderPath));
    return path ? path->Kept.get() : nullptr;
}

LinuxListingCache::KeptFolder* LinuxListingCache::KeptUnder(QStringView folderPath) {
    KeptFolder* kept = KeptUnderAny(folderPath);
    return kept && kept->StillKept ? kept : nullptr;
}

const LinuxListingCache::KeptFolder* LinuxListingCache::TrustedKept(const QString& folderPath) {
    if (!m_trusted)
        return nullptr;
    for (const FolderSlot& slot : m_slots) {
        if (!slot.Path.isEmpty() && slot.Path == folderPath && slot.Kept)
            return slot.Kept->StillKept ? slot.Kept.get() : nullptr;
    }
    return KeptUnder(folderPath);
}

LinuxListingCache::KeptFolder* LinuxListingCache::KeptListing(QStringView folderPath) {
    return KeptListing(folderPath, FindSlot(folderPath));
}

LinuxListingCache::KeptFolder* LinuxListingCache::KeptListing(QStringView folderPath,
                                                              FolderSlot* slot) {
    if (slot && slot->Kept && slot->Kept->StillKept)
        return slot->Kept.get();
    if (const KeptPath* path = m_byPath.find(Borrowed(folderPath));
        path && path->Kept && path->Kept->StillKept) {
        if (slot && !slot->Kept && slot->Id == path->Kept->Id)
            slot->Kept = path->Kept;
        return path->Kept.get();
    }
    const QString path = folderPath.toString();
    struct stat st;
    if (!CanEncodeName(path) || ::stat(EncodeName(path).constData(), &st) != 0)
        return nullptr;
    if (const KeptFolderPtr* kept = m_byId.find(FolderId{st.st_dev, st.st_ino}))
        Drop(**kept);
    return nullptr;
}

std::optional<LinuxListingCache::Kind> LinuxListingCache::NoteRemoved(const FolderAndName& split) {
    return NoteRemoved(KeptListing(split.Folder), split.Name);
}

std::optional<LinuxListingCache::Kind> LinuxListingCache::NoteRemoved(KeptFolder* kept,
                                                                      QStringView name) {
    if (!kept)
        return std::nullopt;
    kept->TimesMovedByOwnChange = true;
    kept->Stamp = ++m_lastStamp;
    return kept->Listing.Erase(name);
}

void LinuxListingCache::NoteAdded(const QString& path, const FolderAndName& split,
                                  std::optional<Kind> kind) {
    NoteAdded(KeptListing(split.Folder), path, split.Name, kind);
}

void LinuxListingCache::NoteAdded(KeptFolder* kept, const QString& path, QStringView name,
                                  std::optional<Kind> kind) {
    if (!kept)
        return;
    if (IsHiddenName(name)) {
        kept->TimesMovedByOwnChange = true;
        return;
    }
    if (!kind) {
        struct stat st;
        if (::lstat(EncodeName(path).constData(), &st) != 0) {
            Drop(*kept);
            return;
        }
        kind = KindOf(st.st_mode);
    }
    kept->TimesMovedByOwnChange = true;
    kept->Stamp = ++m_lastStamp;
    if (kind)
        kept->Listing.Insert(name, *kind);
}

void LinuxListingCache::DropPathsUnder(QStringView folderPath) {
    // Written into the room kept for it, without the appends' checks.
    QString& prefix = m_prefixRoom;
    prefix.resize(folderPath.size() + 1);
    QChar* const units = prefix.data();
    if (!folderPath.isEmpty())
        std::memcpy(units, folderPath.data(), size_t(folderPath.size()) * sizeof(QChar));
    units[folderPath.size()] = u'/';
    // Every path kept that starts with the prefix is the prefix or lies below it, and the paths
    // above a kept path are kept too: without the prefix kept there is nothing to drop.
    if (KeptPath* const top = m_byPath.find(prefix)) {
        std::vector<QString> pending = std::move(top->Below);
        m_byPath.erase(prefix);
        while (!pending.empty()) {
            const QString path = std::move(pending.back());
            pending.pop_back();
            KeptPath* const kept = m_byPath.find(path);
            if (!kept)
                continue;
            for (QString& below : kept->Below)
                pending.push_back(std::move(below));
            m_byPath.erase(path);
        }
    }
    if (StartsWithText(m_cursorPath, prefix))
        m_cursorPath.clear();
    for (FolderSlot& slot : m_slots) {
        if (StartsWithText(slot.Path, prefix))
            CloseSlot(slot);
    }
}

// Keeps kept as the listing of folderPath, with fd as its descriptor when it has none yet.
void LinuxListingCache::IndexUnderPath(const QString& folderPath, const KeptFolderPtr& kept, Fd fd,
                                       qsizetype pathBytes) {
    const auto [entry, added] = m_byPath.try_emplace(folderPath);
    if (entry->Kept != kept)
        entry->Kept = kept;
    // A path new to the index is named in its parent's Below, the parent (and the paths above
    // it) kept first where they are not.
    for (QString path = added ? folderPath : QString(); !path.isEmpty();) {
        // The path up to the '/' before its last name, itself at the end or not.
        const QStringView parent = Split(QStringView(path).chopped(1)).Folder;
        if (parent.isEmpty())
            break;
        if (KeptPath* const above = m_byPath.find(Borrowed(parent))) {
            above->Below.push_back(std::move(path));
            break;
        }
        QString parentPath = parent.toString();
        m_byPath.try_emplace(parentPath).first->Below.push_back(std::move(path));
        path = std::move(parentPath);
    }
    PutInSlot(folderPath, kept, std::move(fd), pathBytes);
}
