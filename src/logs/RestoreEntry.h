#pragma once

#include <QString>

class ErrorCollection;
class FileSystem;
struct OriginalFile;

// Gives one recorded entry its earlier name back: renames rec.CurrentFileName to
// rec.OriginalFileName, never replacing an entry (an earlier name taken gives 58 and both
// entries stay as they are). No failure leaves it: a refused restore becomes an error record
// under the earlier name as its key, and only the first error for an earlier name is kept.
//
// The restore file comes from outside (anyone can leave one in a folder that is opened
// later), so a record is restored only when both of its paths lie inside chosenFolder, judged
// after "." and ".." are resolved and the real path of each path's parent folder is taken: a
// symbolic link inside the tree cannot lead a rename outside it. Any other record is left
// alone on disk and becomes an error record with number 75.
// Answers whether the entry got its earlier name back.
bool RestoreFile(FileSystem& fs, const OriginalFile& rec, ErrorCollection& restoreErrors,
                 const QString& chosenFolder);
