// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy/SourceView.h"
#include "platform/Failure.h"
#include "platform/ListingCache.h"

SourceView::SourceView(FileSystem& disk, bool destIgnoresCase)
    : m_disk(disk), m_destIgnoresCase(destIgnoresCase) {}

// The planned view keeps its own listing of every folder it reads, and reads each one once:
// the disk's kept listings of the folders read before are let go as the next one is read, so
// that a large tree is not held twice over.
QString SourceView::StartListing(const QString& folderPath) {
    if (ListingCacheControl* cache = m_disk.CacheControl())
        cache->ForgetListings();
    return m_disk.StartListing(folderPath);
}

QString SourceView::NextName() {
    return m_disk.NextName();
}

int SourceView::Attributes(const QString& path) {
    return m_disk.Attributes(path);
}

QString SourceView::FindPlainFile(const QString& path) {
    return m_disk.FindPlainFile(path);
}

// The source is never changed: the planned view above keeps every change in memory, so
// these are never reached; were they, they refuse.
void SourceView::Rename(const QString& /*oldPath*/, const QString& /*newPath*/) {
    throw NumberedFailure(FailureNumber::PermissionDenied);
}

void SourceView::DeleteFile(const QString& /*path*/) {
    throw NumberedFailure(FailureNumber::PermissionDenied);
}

QStringList SourceView::ReadTextLines(const QString& path) {
    return m_disk.ReadTextLines(path);
}

void SourceView::WriteTextLines(const QString& /*path*/, const QStringList& /*lines*/) {
    throw NumberedFailure(FailureNumber::PermissionDenied);
}

QString SourceView::RealPath(const QString& path) {
    return m_disk.RealPath(path);
}

// The planned run writes its restore file into the plan only.
void SourceView::CheckWritable(const QString& /*path*/) {}

bool SourceView::IgnoresCase(const QString& folderPath) {
    return m_destIgnoresCase || m_disk.IgnoresCase(folderPath);
}
