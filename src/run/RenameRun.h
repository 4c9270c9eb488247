#pragma once

#include <QString>

#include <functional>

class RenameSettings;
class FileSystem;
class FileCollection;

// What one rename run works with: the settings it reads, the file system it renames on, the
// records it adds to and the chosen folder it walks.
struct RenameRun {
    const RenameSettings& Settings;
    FileSystem& Files;
    FileCollection& RenamedFiles;
    // The chosen folder's path as the walk's root is given (ending in the separator); its own
    // restore and error files are left out of the walk.
    QString RootFolder;
    // Told of every rename made, old and new full path, in the order made.
    std::function<void(const QString&, const QString&)> Renamed;
};
