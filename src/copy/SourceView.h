// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSystem.h"

#include <functional>

// The source tree as the copy's planned rename run sees it: read through the real file
// system, never written (a read-only source works; nothing is checked for writing), and with
// names compared as the copy's destination compares them, so that the plan settles the case
// twins the destination would refuse.
class SourceView : public FileSystem {
public:
    // destIgnoresCase: whether the destination's file system ignores case.
    SourceView(FileSystem& disk, bool destIgnoresCase);

    QString StartListing(const QString& folderPath) override;
    QString NextName() override;
    int Attributes(const QString& path) override;
    QString FindPlainFile(const QString& path) override;
    void Rename(const QString& oldPath, const QString& newPath) override;
    void DeleteFile(const QString& path) override;
    QStringList ReadTextLines(const QString& path) override;
    void WriteTextLines(const QString& path, const QStringList& lines) override;
    QString RealPath(const QString& path) override;
    void CheckWritable(const QString& path) override;
    bool IgnoresCase(const QString& folderPath) override;

private:
    FileSystem& m_disk;
    bool m_destIgnoresCase;
};
