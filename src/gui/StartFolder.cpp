// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/StartFolder.h"

#include <QDir>
#include <QUrl>

// Walks the arguments after the program's name and returns the cleaned path of the first usable
// one, without checking that the folder exists.
QString StartFolderArgument(const QStringList& arguments) {
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (options && argument == QLatin1String("--")) {
            // From here on "-old" counts as a folder, and so does a second "--".
            options = false;
            continue;
        }
        if (argument.isEmpty() || (options && argument.startsWith(u'-')))
            continue;
        if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument);
            if (url.isLocalFile())
                return QDir::cleanPath(url.toLocalFile());
            // A "file:" argument that does not parse as a URL is passed over.
            continue;
        }
        return QDir::cleanPath(QDir::current().absoluteFilePath(argument));
    }
    return {};
}
