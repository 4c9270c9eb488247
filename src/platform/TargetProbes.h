// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <sys/types.h>

#include <map>
#include <mutex>

// What a run asks of the file system before it changes anything, answered from the disk
// without touching it: LinuxFileSystem's CheckWritable and IgnoresCase.

// Throws the Failure that writing a file at path (bytes) by an atomic replace would meet:
// its folder missing or not writable, or a folder in its place. The Failure names the path.
void CheckFileWritable(const QByteArray& path);

// Whether the file system holding a folder compares names without regard to case. The type
// statfs reports settles FAT, exFAT and CIFS; elsewhere (NTFS, whose Windows names ignore
// case, FUSE, which hides the type, and the rest) a probe asks the disk: the name of one of
// the folder's entries with its letters in the other case, which the folder does not list,
// is found. The
// answer is kept per mounted file system (device number), so each is probed once.
class CaseProbe {
public:
    bool IgnoresCase(const QByteArray& folder);
    // Drops every answer: a device number may stand for another medium by the next run.
    void Forget();

private:
    std::mutex m_mutex;
    std::map<dev_t, bool> m_known;
};
