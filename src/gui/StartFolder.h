// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The folder the program was asked to open, from its arguments (those Qt left, the program's
// name first): the first one that is no option, a path (relative to the working folder) or
// a "file://" URL as a file manager passes it. Empty when no folder was given.
QString StartFolderArgument(const QStringList& arguments);
