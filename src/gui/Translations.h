// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QLocale;

// The folders the window's translations are looked for in, in turn: where the package
// installs them (share/dorvane/translations beside the program's bin folder), then the
// program's own folder (a build).
QStringList TranslationFolders();

// Installs Qt's own translation (its standard buttons) and the windows' translation for
// locale, found in folders, into the application. Answers whether the windows' one was found.
bool InstallTranslations(const QLocale& locale, const QStringList& folders = TranslationFolders());
