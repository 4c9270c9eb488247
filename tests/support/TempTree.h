// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small folder tree built at run time in a temporary folder, for tests that work on the
// real file system. Entries are named by their path below the root in raw bytes, so names
// that are not UTF-8, or hold a tab or a newline, are as easy to make as plain ones; a path
// ending in "/" is a folder.

#include "platform/NameCodec.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <string>

// The identities a run keeps beside its restore file: bookkeeping that comes and goes with the
// restore file, left out of the listings below so that a test compares the tree and the run's
// files a user sees; the tests of the identities look at it by name.
inline constexpr char kIdentitiesFileName[] = ".dorvane-identities";

// Every name in a folder given by its path, hidden ones too (but for the identities beside a
// restore file), sorted bytewise; none when it cannot be opened. Reads the directory itself,
// past any listing of Dorvane's.
inline QList<QByteArray> NamesIn(const QByteArray& folderPath) {
    QList<QByteArray> names;
    DIR* dir = ::opendir(folderPath.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && name != kIdentitiesFileName)
            names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

class TempTree {
public:
    TempTree() {
        if (!m_dir.isValid())
            throw std::runtime_error("cannot make a temporary folder");
        m_rootBytes = QFile::encodeName(m_dir.path()) + '/';
    }
    explicit TempTree(std::initializer_list<const char*> paths) : TempTree() { Make(paths); }
    // Removed by bytes: QTemporaryDir removes by decoded names and leaves behind every entry
    // whose name is not UTF-8, which the tests make on purpose.
    ~TempTree() {
        ::nftw(
            m_rootBytes.constData(),
            [](const char* path, const struct stat*, int, FTW*) {
                ::remove(path);
                return 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The root as Dorvane's paths spell a folder: ending in "/".
    QString Root() const { return DecodeName(m_rootBytes); }
    QString Path(const QByteArray& relative) const { return DecodeName(m_rootBytes + relative); }
    QByteArray Bytes(const QByteArray& relative) const { return m_rootBytes + relative; }

    void Make(std::initializer_list<const char*> paths) {
        for (const char* path : paths) {
            const QByteArray relative(path);
            if (relative.endsWith('/'))
                MakeFolder(relative.chopped(1));
            else
                MakeFile(relative);
        }
    }

    void MakeFolder(const QByteArray& relative) {
        if (::mkdir(Bytes(relative).constData(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("mkdir failed: " + Bytes(relative).toStdString());
    }

    // A file whose content is its own relative path unless told otherwise, so that a test can
    // see which entry ended up where.
    void MakeFile(const QByteArray& relative, const QByteArray* content = nullptr) {
        const int fd = ::open(Bytes(relative).constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (fd < 0)
            throw std::runtime_error("create failed: " + Bytes(relative).toStdString());
        const QByteArray& data = content ? *content : relative;
        const bool written = ::write(fd, data.constData(), size_t(data.size())) == data.size();
        ::close(fd);
        if (!written)
            throw std::runtime_error("write failed: " + Bytes(relative).toStdString());
    }
    void WriteFile(const QByteArray& relative, const QByteArray& content) {
        ::unlink(Bytes(relative).constData());
        MakeFile(relative, &content);
    }

    void MakeLink(const QByteArray& relative, const QByteArray& target) {
        if (::symlink(target.constData(), Bytes(relative).constData()) != 0)
            throw std::runtime_error("symlink failed: " + Bytes(relative).toStdString());
    }

    bool Exists(const QByteArray& relative) const {
        struct stat st;
        return ::lstat(Bytes(relative).constData(), &st) == 0;
    }
    bool IsFolder(const QByteArray& relative) const {
        struct stat st;
        return ::lstat(Bytes(relative).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    QByteArray Read(const QByteArray& relative) const {
        QByteArray data;
        const int fd = ::open(Bytes(relative).constData(), O_RDONLY);
        if (fd < 0)
            return data;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            data.append(buffer, n);
        ::close(fd);
        return data;
    }

    // Every name in a folder ("" for the root), hidden ones too, sorted bytewise.
    QList<QByteArray> Names(const QByteArray& relativeFolder = {}) const {
        return NamesIn(Bytes(relativeFolder));
    }

    // Every entry below a folder with its content, folders with a closing "/": what a test
    // compares to show that an operation changed nothing, or only what it should.
    QList<QByteArray> Snapshot(const QByteArray& relativeFolder = {}) const {
        QList<QByteArray> all;
        for (const QByteArray& name : Names(relativeFolder)) {
            const QByteArray path = relativeFolder + name;
            if (IsFolder(path)) {
                all.append(path + '/');
                all.append(Snapshot(path + '/'));
            } else {
                all.append(path + '=' + Read(path));
            }
        }
        return all;
    }

    // Every entry below the root, hidden ones too, as decoded relative paths, folders with a
    // closing "/", sorted. Symbolic links are listed, never followed.
    QStringList Entries(const QByteArray& relativeFolder = {}) const {
        QStringList out;
        for (const QByteArray& name : Names(relativeFolder)) {
            const QByteArray relative = relativeFolder + name;
            if (IsFolder(relative)) {
                out << DecodeName(relative + '/');
                out << Entries(relative + '/');
            } else {
                out << DecodeName(relative);
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_rootBytes;
};

// chattr +i for the life of the object: as root, the one way to make an entry refuse
// changes. Tests skip where the file system or the process cannot do it.
class Immutable {
public:
    explicit Immutable(QByteArray path) : m_path(std::move(path)) {
        m_set = std::system(("chattr +i '" + m_path + "' 2>/dev/null").constData()) == 0;
    }
    ~Immutable() {
        if (m_set && std::system(("chattr -i '" + m_path + "'").constData()) != 0)
            std::abort();
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool IsSet() const { return m_set; }

private:
    QByteArray m_path;
    bool m_set = false;
};
