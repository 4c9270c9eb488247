#pragma once

#include "copy/CopyOutcome.h"

class CopyMap;
class FileSystem;

// Carries a copy plan out on the destination, folder by folder, each folder's entries made
// in the plan's order. Every change is recorded in the map before it is made; every file is
// written under a temporary name and takes its own name, replacing nothing, once complete.
class CopyExecutor {
public:
    CopyExecutor(const CopyPlan& plan, const QString& source, const QString& dest, CopyMap& map,
                 FileSystem& disk, const CopyHooks& hooks, CopyOutcome& outcome);

    // Throws the destination's Failure that ends the run, and RunStopped when a stop is asked.
    void Run();

private:
    // Answers whether anything in the folder changed.
    bool RunFolder(int index);
    bool CopyFile(const PlanItem& item, bool update);
    void Tell(const char16_t* what, const PlanItem& item);
    QString SourcePath(const QString& rel) const;
    QString DestPath(const QString& rel) const;

    const CopyPlan& m_plan;
    QString m_source;
    QString m_dest;
    CopyMap& m_map;
    FileSystem& m_disk;
    const CopyHooks& m_hooks;
    CopyOutcome& m_outcome;
    QString m_staging;
};
