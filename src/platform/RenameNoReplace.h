// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// renameat2 with RENAME_NOREPLACE, from relative to fromFolder and to relative to toFolder
// (AT_FDCWD for full paths); answers 0 or the errno. File systems that cannot refuse a replace
// themselves (FUSE ones among them) answer EINVAL: the target is then checked first and a
// plain rename made only when there is none.
int RenameNoReplace(int fromFolder, const char* from, int toFolder, const char* to);
