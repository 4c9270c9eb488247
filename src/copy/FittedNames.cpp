// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy/FittedNames.h"
#include "copy/SourceView.h"
#include "platform/NameCodec.h"
#include "platform/Paths.h"
#include "platform/PlannedFileSystem.h"
#include "run/RunHost.h"
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"

// Carries out the rename run in the constructor on a planned file system over the source, then
// keeps the changed names in a table keyed by disk path. NameOf answers from that table alone, so
// it needs no disk access and no second run. A run that failed or was stopped leaves the table
// empty, so Outcome has to be checked before names are asked for.
FittedNames::FittedNames(const RenameSettings& settings, FileSystem& disk, bool destIgnoresCase,
                         const std::function<bool()>& stop) {
    SourceView view(disk, destIgnoresCase);
    PlannedFileSystem plan(view, PlannedFileSystem::WrittenText::Dropped);
    {
        // A copy of the settings that shares nothing the run changes, as a preview makes.
        RenameSettings copy = settings;
        copy.SetGoodCharSet(std::make_shared<CharSet>(settings.GoodCharSet()));
        copy.Views = nullptr;
        copy.RestoreFileNames = 0;
        FolderHost host(copy.Path);
        CharSetSnapshot snapshot;
        RunDriver driver(copy, plan, snapshot, host);
        // Nothing is renamed on disk: no journal, and one left in the source stays as it is.
        driver.Journaled = false;
        if (stop)
            driver.StopRequested = stop;
        m_outcome = driver.Button1_Click();
    }
    if (m_outcome.Result == RunOutcome::Kind::Failed ||
        m_outcome.Result == RunOutcome::Kind::Stopped)
        return;
    plan.TakeMoves([this](const QByteArray& diskPath, const QByteArray& plannedPath) {
        const QByteArrayView name =
            QByteArrayView(plannedPath).sliced(plannedPath.lastIndexOf('/') + 1);
        // Just the last part counts: /s/A/x planned as /s/B/x moved with its folder and gets no
        // entry.
        if (name != QByteArrayView(diskPath).sliced(diskPath.lastIndexOf('/') + 1))
            m_names.insert(diskPath, DecodeName(name.toByteArray()));
    });
}

FittedNames::~FittedNames() = default;

QString FittedNames::NameOf(const QString& sourcePath) const {
    const QString path = Paths::Normal(sourcePath);
    // The key has to match the disk path byte for byte; a path that is not found counts as not
    // renamed and keeps its own last part.
    const auto it = m_names.constFind(EncodeName(path));
    return it != m_names.cend() ? *it : Paths::NameOf(path);
}
