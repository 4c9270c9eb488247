#include "platform/FileSystem.h"

int FileSystem::EntryAttributes(const QString& folderPath, const QString& name) {
    return Attributes(folderPath + name);
}

bool FileSystem::SeekPastFolder(const QString& folderPath, int count) {
    int seen = 0;
    for (QString name = StartListing(folderPath); !name.isEmpty(); name = NextName()) {
        if (name == u"." || name == u"..")
            continue;
        if ((Attributes(folderPath + name) & DirectoryBit) && ++seen == count)
            return true;
    }
    return false;
}

void FileSystem::WriteTextLinesFrom(const QString& path, const LineSource& next) {
    QStringList lines;
    QString line;
    while (next(line)) {
        lines.append(line);
        line = QString();
    }
    WriteTextLines(path, lines);
}
