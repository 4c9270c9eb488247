// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Builds the list of folders and loads two translators, Qt's and the program's own. The
// application object must exist first, since it supplies the program's folder and owns both
// translators.
QStringList TranslationFolders() {
    const QString program = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(program + QStringLiteral("/../share/dorvane/translations")), program};
}

bool InstallTranslations(const QLocale& locale, const QStringList& folders) {
    // Owned by the application, which keeps them for its whole life.
    auto* qt = new QTranslator(QCoreApplication::instance());
    // A failure here leaves Qt's own texts untranslated and does not affect the answer.
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    // Installed after Qt's, so it is searched first.
    auto* own = new QTranslator(QCoreApplication::instance());
    for (const QString& folder : folders) {
        if (own->load(locale, QStringLiteral("dorvane"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(own);
            return true;
        }
    }
    return false;
}
