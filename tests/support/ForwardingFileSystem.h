// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSystem.h"
#include "platform/ListingCache.h"

#include <utility>

// A file system that passes every call on to another one (the disk, mostly), for fakes that
// watch or break some calls and leave the rest as they were: a fake overrides the calls it
// watches, or Forward() to fail or count every call. The wrapped file system's kept listings
// are handed through (CacheControl), so a run over the fake takes the ways a real run takes:
// listings served from what is kept, settled folders passed by.
//
// The wrapped file system sees the run's case-only seams (CaseSteps) during each call made
// through this one, and only then. Renames are never held back through it (CanHoldRename
// answers false): a fake that fails a call could not fail the making of held renames as the
// disk does, and they would be left to be made outside the run. HoldFolder stays the plain
// one, whose renames come back here as RenameBeneath calls.
class ForwardingFileSystem : public FileSystem {
public:
    explicit ForwardingFileSystem(FileSystem& wrapped) : m_wrapped(wrapped) {}

private:
    template <typename Call> auto Pass(Call call) {
        // The seams are handed over for the call and taken back however it ends.
        struct Seams {
            FileSystem& Wrapped;
            const CaseOnlySteps* Outer;
            ~Seams() { Wrapped.CaseSteps = Outer; }
        } seams{m_wrapped, std::exchange(m_wrapped.CaseSteps, CaseSteps)};
        return call(Forward());
    }

public:
    QString StartListing(const QString& p) override {
        return Pass([&](FileSystem& fs) { return fs.StartListing(p); });
    }
    QString NextName() override {
        return Pass([&](FileSystem& fs) { return fs.NextName(); });
    }
    bool SeekPastFolder(const QString& p, int count) override {
        return Pass([&](FileSystem& fs) { return fs.SeekPastFolder(p, count); });
    }
    int Attributes(const QString& p) override {
        return Pass([&](FileSystem& fs) { return fs.Attributes(p); });
    }
    int EntryAttributes(const QString& folder, const QString& name) override {
        return Pass([&](FileSystem& fs) { return fs.EntryAttributes(folder, name); });
    }
    QString FindPlainFile(const QString& p) override {
        return Pass([&](FileSystem& fs) { return fs.FindPlainFile(p); });
    }
    void Rename(const QString& from, const QString& to) override {
        Pass([&](FileSystem& fs) { fs.Rename(from, to); });
    }
    void DeleteFile(const QString& p) override {
        Pass([&](FileSystem& fs) { fs.DeleteFile(p); });
    }
    QStringList ReadTextLines(const QString& p) override {
        return Pass([&](FileSystem& fs) { return fs.ReadTextLines(p); });
    }
    void ReadTextLineBytes(const QString& p, const LineBytesSink& take) override {
        Pass([&](FileSystem& fs) { fs.ReadTextLineBytes(p, take); });
    }
    void WriteTextLines(const QString& p, const QStringList& lines) override {
        Pass([&](FileSystem& fs) { fs.WriteTextLines(p, lines); });
    }
    void WriteTextLinesFrom(const QString& p, const LineSource& next) override {
        Pass([&](FileSystem& fs) { fs.WriteTextLinesFrom(p, next); });
    }
    bool WriteTextLineBytesFrom(const QString& p, const LineBytesSource& next) override {
        return Pass([&](FileSystem& fs) { return fs.WriteTextLineBytesFrom(p, next); });
    }
    void CheckWritable(const QString& p) override {
        Pass([&](FileSystem& fs) { fs.CheckWritable(p); });
    }
    bool IgnoresCase(const QString& p) override {
        return Pass([&](FileSystem& fs) { return fs.IgnoresCase(p); });
    }
    QString RealPath(const QString& p) override {
        return Pass([&](FileSystem& fs) { return fs.RealPath(p); });
    }
    bool IsMountRoot(const QString& p) override {
        return Pass([&](FileSystem& fs) { return fs.IsMountRoot(p); });
    }
    bool KeepsIdentities(const QString& p) override {
        return Pass([&](FileSystem& fs) { return fs.KeepsIdentities(p); });
    }
    EntryIdentity IdentityOf(const QString& p) override {
        return Pass([&](FileSystem& fs) { return fs.IdentityOf(p); });
    }
    void RenameBeneath(const QString& folder, const QString& from, const QString& to) override {
        Pass([&](FileSystem& fs) { fs.RenameBeneath(folder, from, to); });
    }
    // The wrapped file system's own; asking for it is no call of the disk.
    ListingCacheControl* CacheControl() override { return m_wrapped.CacheControl(); }

protected:
    // The file system a call goes to, asked once for every call.
    virtual FileSystem& Forward() { return m_wrapped; }
    FileSystem& Wrapped() { return m_wrapped; }

private:
    FileSystem& m_wrapped;
};
