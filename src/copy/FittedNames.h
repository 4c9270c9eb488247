// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/RunDriver.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

class FileSystem;
class RenameSettings;

// The names a rename run would give a copy of the source tree renamed in place: the very rename
// run, with the settings given, carried out on a planned view of the source (nothing on disk
// changes), with names compared as the destination compares them. Each source entry's name is
// then asked for by its path in the source.
class FittedNames {
public:
    // settings.Path is the source folder; destIgnoresCase tells how the destination compares
    // names. stop is asked before every entry (none, when empty).
    FittedNames(const RenameSettings& settings, FileSystem& disk, bool destIgnoresCase,
                const std::function<bool()>& stop);
    ~FittedNames();

    // How the planned run ended: Kind::Failed or Kind::Stopped leave no names to use.
    const RunOutcome& Outcome() const { return m_outcome; }

    // The name the entry at sourcePath (a full path below the source, no closing separator)
    // would bear after the run.
    QString NameOf(const QString& sourcePath) const;

private:
    RunOutcome m_outcome;
    // The names the run gave, by the entry's path on disk (its bytes): only those that
    // differ from the name on disk. The planned view is let go once they are taken from it.
    QHash<QByteArray, QString> m_names;
};
