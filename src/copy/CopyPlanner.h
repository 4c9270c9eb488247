// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "copy/CopyPlan.h"

#include <QSet>

#include <functional>

class CopyMap;
class FolderPrefetch;
class RenameSettings;
struct CopyOptions;
struct DiskEntry;

// Works out a copy run's plan: which source entry goes where on the destination and what
// is to be done for it. New entries get the names the rename run would give them (fittedName,
// asked with the entry's full source path only for entries new on the destination),
// settled against every name already on the destination as the rename run settles a
// collision; entries the map lists keep the names they have there. Reads both trees, writes
// nothing; the map learns of copies it lists that are gone from the destination.
class CopyPlanner {
public:
    CopyPlanner(const RenameSettings& settings, const CopyOptions& options, const QString& source,
                const QString& dest, bool destIgnoresCase,
                std::function<QString(const QString&)> fittedName, CopyMap& map);

    // Whether unchanged files are listed in the plan as Keep items (the default) or only
    // counted in their folder's Kept: a sync with little to do then holds a plan of what
    // it does, not of the whole tree.
    void ListKept(bool list) { m_listKept = list; }

    CopyPlan Make();

private:
    struct Names;
    void PlanFolder(CopyPlan& plan, int index, bool destExists, bool deleting);
    QString FreeName(const QString& sourceName, const QString& fitted, bool folder,
                     const QString& destRel, Names& names) const;
    QString Key(const QString& name) const;
    void ForgetUnder(const QString& sourceRel);

    const RenameSettings& m_settings;
    const CopyOptions& m_options;
    QString m_source;
    QString m_dest;
    bool m_ignoresCase;
    std::function<QString(const QString&)> m_fittedName;
    CopyMap& m_map;
    FolderPrefetch* m_prefetch = nullptr;
    bool m_listKept = true;
};
