// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy/FittedNames.h"
#include "copy/SourceView.h"
#include "platform/Paths.h"
#include "run/RunHost.h"
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"

FittedNames::FittedNames(const RenameSettings& settings, FileSystem& disk, bool destIgnoresCase,
                         const std::function<bool()>& stop)
    : m_view(std::make_unique<SourceView>(disk, destIgnoresCase)),
      m_plan(
          std::make_unique<PlannedFileSystem>(*m_view, PlannedFileSystem::WrittenText::Dropped)) {
    // A copy of the settings that shares nothing the run changes, as a preview makes.
    RenameSettings copy = settings;
    copy.SetGoodCharSet(std::make_shared<CharSet>(settings.GoodCharSet()));
    copy.Views = nullptr;
    copy.RestoreFileNames = 0;
    FolderHost host(copy.Path);
    CharSetSnapshot snapshot;
    RunDriver driver(copy, *m_plan, snapshot, host);
    // Nothing is renamed on disk: no journal, and one left in the source stays as it is.
    driver.Journaled = false;
    if (stop)
        driver.StopRequested = stop;
    m_outcome = driver.Button1_Click();
}

FittedNames::~FittedNames() = default;

QString FittedNames::NameOf(const QString& sourcePath) const {
    return Paths::NameOf(m_plan->PlannedPathOf(Paths::Normal(sourcePath)));
}
