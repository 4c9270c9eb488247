// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/PathCaps.h"
#include "logs/RunFiles.h"
#include "platform/FileSystem.h"
#include "run/ProposeName.h"
#include "settings/RenameSettings.h"

#include <algorithm>
#include <vector>

namespace {

struct Component {
    QString RelativePath;
    QString Name;
    EntryKind Kind = EntryKind::File;
    // The length of the name the rules give, and its shortest fit; -1 until worked out.
    int Proposed = -1;
    int Shortest = -1;
};

struct CapsWalk {
    const RenameSettings& Settings;
    FileSystem& Files;
    const QString& Root;
    PathCaps& Caps;
    std::vector<Component> Chain;

    // The rules make no name longer than it is but by the mark of a reserved device name,
    // unless they transliterate: most paths are known to fit without a name worked out.
    bool MayNotFit() const {
        if (Settings.Transliterate > 0)
            return true;
        qsizetype most = static_cast<qsizetype>(Chain.size()) - 1;
        for (const Component& c : Chain)
            most += c.Name.size() + 1;
        return most > Settings.MaxPathLength;
    }

    void Propose(Component& c) const {
        if (c.Proposed >= 0)
            return;
        const NameProposal p = ProposeName(c.Name, Settings, c.Kind);
        c.Proposed = static_cast<int>(p.NewName.size());
        c.Shortest = ShortestFit(c.Proposed, p.Entry.NameEnds.TotalLength());
    }

    void Fit() {
        if (!MayNotFit())
            return;
        for (Component& c : Chain)
            Propose(c);
        qsizetype total = static_cast<qsizetype>(Chain.size()) - 1;
        for (const Component& c : Chain)
            total += c.Proposed;
        qsizetype excess = total - Settings.MaxPathLength;
        if (excess <= 0)
            return;
        // The longest names first, the deepest of those as long, the last name among them: the
        // walk fits it to the room its folders leave, and each folder to its cap.
        std::vector<int> lengths;
        for (const Component& c : Chain)
            lengths.push_back(c.Proposed);
        while (excess > 0) {
            int chosen = -1;
            for (int i = static_cast<int>(Chain.size()) - 1; i >= 0; --i) {
                if (lengths[size_t(i)] > Chain[size_t(i)].Shortest &&
                    (chosen < 0 || lengths[size_t(i)] > lengths[size_t(chosen)]))
                    chosen = i;
            }
            // A path that cannot be brought under the limit changes no folder: it is counted.
            if (chosen < 0)
                return;
            --lengths[size_t(chosen)];
            --excess;
        }
        for (size_t i = 0; i + 1 < Chain.size(); ++i) {
            if (lengths[i] >= Chain[i].Proposed)
                continue;
            const auto it = Caps.FolderCaps.find(Chain[i].RelativePath);
            if (it == Caps.FolderCaps.end())
                Caps.FolderCaps.insert(Chain[i].RelativePath, lengths[i]);
            else
                *it = std::min(*it, lengths[i]);
        }
    }

    void Walk(const QString& folderPath, const QString& relative) {
        // The whole listing first: the walk of a subfolder starts a listing of its own.
        std::vector<QString> names;
        for (QString name = Files.StartListing(folderPath); !name.isEmpty();
             name = Files.NextName()) {
            if (name == u"." || name == u".." || (folderPath == Root && IsRunFileName(name)))
                continue;
            names.push_back(std::move(name));
        }
        for (const QString& name : names) {
            const bool folder = Files.EntryAttributes(folderPath, name) & FileSystem::DirectoryBit;
            const EntryKind kind =
                folder && Settings.RealExtensions > 0 ? EntryKind::Folder : EntryKind::File;
            Component c;
            c.RelativePath = relative + name;
            c.Name = name;
            c.Kind = kind;
            Chain.push_back(std::move(c));
            Fit();
            if (folder)
                Walk(folderPath + name + u'/', relative + name + u'/');
            Chain.pop_back();
        }
    }
};

} // namespace

QString PathCaps::OriginalOf(const QString& folderPath, const QString& root) const {
    const auto it = OriginalFolder.constFind(folderPath);
    return it != OriginalFolder.cend() ? *it : folderPath.mid(root.size());
}

int ShortestFit(int proposedLength, int endsLength) {
    return std::min(proposedLength, endsLength + 1);
}

PathCaps WorkOutPathCaps(const RenameSettings& settings, FileSystem& files, const QString& root) {
    PathCaps caps;
    if (settings.MaxPathLength <= 0)
        return caps;
    CapsWalk walk{settings, files, root, caps, {}};
    walk.Walk(root, QString());
    return caps;
}
