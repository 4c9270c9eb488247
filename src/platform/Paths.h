// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// Path text: splitting a path into its folder and name, and the spellings paths are compared
// in. These go by the text alone and never ask the disk.
namespace Paths {

// A path's folder part, up to and with its last "/" ("" when there is none), and the name
// after it ("" when the path ends in "/"). Views into the path, which must outlive them.
struct FolderAndName {
    QStringView Folder;
    QStringView Name;
};
FolderAndName Split(QStringView path);

// The place of the last "/" in text, -1 where there is none.
qsizetype LastSlash(QStringView text);

// One spelling per path: repeated separators collapsed into one, no closing separator except
// for the root "/". "." and ".." stay as they are.
QString Normal(const QString& path);

// The folder holding a path in Normal() spelling, itself in that spelling: "/" for an entry of
// the root and for a path without a separator.
QString ParentOf(const QString& normal);

// The last component of a path, after its last "/" ("" when it ends in "/").
QString NameOf(const QString& path);

// An absolute path with "." and ".." taken out by their text alone (".." above the root stays
// at the root), repeated separators collapsed, without a closing separator (except for the
// root "/"). A relative path is taken as starting at the root.
QString Normalised(const QString& path);

// Hidden entries are those whose names start with ".".
bool IsHiddenName(QStringView name);

} // namespace Paths
