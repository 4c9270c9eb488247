// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinuxListingCache.h"
#include "platform/NameCodec.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <utility>

// The slots of the two folders used last (FolderSlot): found by path, filled as folders are
// listed, and the descriptors in them, relative to which folders below are opened and the
// entries renamed.

using namespace linuxfs;

// Opens folderPath, each folder of which comes here once as the walk enters it under its new
// name: relative to the descriptor of the folder it is in where a slot holds one (that folder
// was used just before), so that the kernel looks up one name rather than every folder of the
// path; else by the full path. pathBytes gets the length of the full path's bytes either way.
Fd LinuxListingCache::OpenFolderFromSlot(const QString& folderPath, struct stat& st,
                                         qsizetype& pathBytes) {
    const QStringView path(folderPath);
    const qsizetype slash = path.endsWith(u'/') ? path.chopped(1).lastIndexOf(u'/') : -1;
    const QStringView name = slash >= 0 ? path.sliced(slash + 1).chopped(1) : QStringView();
    // A folder renamed by a held rename, or one below it, is where its old path leads still:
    // by its old name in the same folder (the walk enters it just after renaming it), or by
    // its old path.
    QString physical;
    if (m_held.MovesFolders()) {
        physical = m_held.PhysicalPath(folderPath);
        if (physical == folderPath) {
            physical.clear();
        } else if (slash < 0 || !physical.startsWith(path.first(slash + 1)) ||
                   physical.indexOf(u'/', slash + 1) != physical.size() - 1) {
            pathBytes = EncodePathInto(m_pathRoom, folderPath);
            return OpenFolder(EncodePath(physical), st);
        }
    }
    if (!name.isEmpty() && name != u"." && name != u"..") {
        const QStringView parent = path.first(slash + 1);
        for (const FolderSlot& slot : m_slots) {
            if (!slot.Descriptor.IsOpen() || slot.Path.isEmpty() || !SameText(slot.Path, parent))
                continue;
            // The name and its '/' as the full path would end.
            qsizetype nameBytes = EncodePathInto(m_pathRoom, path.sliced(slash + 1));
            if (!physical.isEmpty()) {
                const qsizetype physicalBytes =
                    EncodePathInto(m_pathRoom, QStringView(physical).sliced(slash + 1));
                nameBytes = std::max(nameBytes, physicalBytes);
            }
            // A path the kernel would refuse whole is opened whole, and refused.
            if (slot.PathBytes + nameBytes >= PATH_MAX)
                break;
            Fd fd = OpenFolderAt(slot.Descriptor.get(), m_pathRoom.data(), st);
            pathBytes = slot.PathBytes + nameBytes;
            return fd;
        }
    }
    if (!physical.isEmpty()) {
        pathBytes = EncodePathInto(m_pathRoom, folderPath);
        return OpenFolder(EncodePath(physical), st);
    }
    pathBytes = EncodePathInto(m_pathRoom, folderPath);
    return OpenFolder(m_pathRoom.data(), st);
}

// The slot of folderPath, made the one used last; null when there is none.
FolderSlot* LinuxListingCache::FindSlot(QStringView folderPath) {
    if (!m_slots[0].Path.isEmpty() && SameText(m_slots[0].Path, folderPath))
        return &m_slots[0];
    if (!m_slots[1].Path.isEmpty() && SameText(m_slots[1].Path, folderPath)) {
        std::swap(m_slots[0], m_slots[1]);
        return &m_slots[0];
    }
    return nullptr;
}

// A new slot for folderPath in place of the one used longest ago.
FolderSlot& LinuxListingCache::NewSlot(const QString& folderPath, FolderId id) {
    // The walk takes a new slot at nearly every folder it enters: the one used last moves on
    // to second place over the one it replaces, without a swap of whole slots.
    m_slots[1].Descriptor.Close();
    m_slots[1] = std::move(m_slots[0]);
    FolderSlot& slot = m_slots[0];
    slot.Path = folderPath;
    slot.Id = id;
    slot.Kept.reset();
    // The move left here the descriptor closed just before.
    slot.Descriptor.Close();
    slot.PathBytes = 0;
    return slot;
}

void LinuxListingCache::CloseSlot(FolderSlot& slot) {
    slot = FolderSlot();
}

void LinuxListingCache::CloseSlots() {
    for (FolderSlot& slot : m_slots)
        CloseSlot(slot);
}

// Makes folderPath, whose listing the path index keeps as kept, the folder used last.
void LinuxListingCache::PutInSlot(const QString& folderPath, const KeptFolderPtr& kept, Fd fd,
                                  qsizetype pathBytes) {
    FolderSlot* slot = FindSlot(folderPath);
    // Another folder under the path than the slot was filled for: what it held is wrong now.
    if (slot && slot->Id != kept->Id) {
        CloseSlot(*slot);
        slot = nullptr;
    }
    if (!slot)
        slot = &NewSlot(folderPath, kept->Id);
    slot->Kept = kept;
    if (fd.IsOpen() && !slot->Descriptor.IsOpen()) {
        slot->Descriptor = std::move(fd);
        slot->PathBytes = pathBytes;
    }
}

FolderSlot* LinuxListingCache::SlotWithDescriptor(QStringView folderPath) {
    if (!m_trusted)
        return nullptr;
    FolderSlot* slot = FindSlot(folderPath);
    if (slot && slot->Descriptor.IsOpen())
        return slot;
    const QString path = folderPath.toString();
    if (!CanEncodeName(path))
        return nullptr;
    // A folder renamed by a held rename is opened where it is on the disk still.
    const QByteArray bytes = EncodeName(m_held.MovesFolders() ? m_held.PhysicalPath(path) : path);
    Fd fd(::open(bytes.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen())
        return nullptr;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return nullptr;
    const FolderId id{st.st_dev, st.st_ino};
    if (slot && slot->Id != id) {
        CloseSlot(*slot);
        slot = nullptr;
    }
    if (!slot)
        slot = &NewSlot(path, id);
    slot->Descriptor = std::move(fd);
    slot->PathBytes = bytes.size();
    return slot;
}

int LinuxListingCache::SlotDescriptor(QStringView folderPath) {
    const FolderSlot* slot = FindSlot(folderPath);
    return slot ? slot->Descriptor.get() : -1;
}
