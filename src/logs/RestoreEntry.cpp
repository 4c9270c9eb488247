#include "logs/RestoreEntry.h"
#include "logs/ErrorCollection.h"
#include "logs/OriginalFile.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <QStringList>

#include <limits>
#include <optional>

namespace {

const QString OutsideText = QStringLiteral("Path lies outside the chosen folder");

bool LiesWithin(const QString& path, const QString& folder) {
    if (folder == u"/")
        return path.startsWith(u'/');
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == u'/');
}

using Paths::Normalised;

struct ChosenFolder {
    QString Spelled;
    QString Real;
};

// A path names an entry strictly inside the chosen folder when it is absolute, its last
// component is a name, and its parent folder lies within the folder. This first look goes by
// the text alone (against the folder as spelled and as resolved), so a record that points
// elsewhere is turned away before anything outside is even looked at.
bool LooksInside(const QString& path, const ChosenFolder& chosen) {
    if (!path.startsWith(u'/'))
        return false;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QStringView name = QStringView(path).mid(slash + 1);
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    const QString parent = Normalised(path.left(slash + 1));
    return LiesWithin(parent, chosen.Spelled) || LiesWithin(parent, chosen.Real);
}

// The path with its parent folder's real path in front of its name, when that real path lies
// within the chosen folder's; nothing otherwise. A parent folder that cannot be resolved (it
// is missing, say) throws that failure, as the rename would have.
std::optional<QString> ResolvedInside(FileSystem& fs, const QString& path,
                                      const ChosenFolder& chosen) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString parent = fs.RealPath(path.left(slash + 1));
    if (!LiesWithin(parent, chosen.Real))
        return std::nullopt;
    const QString name = path.mid(slash + 1);
    return parent == u"/" ? parent + name : parent + u'/' + name;
}

qint16 ToErrorNumber(int number) {
    if (number < std::numeric_limits<qint16>::min() || number > std::numeric_limits<qint16>::max())
        return FailureNumber::PathFileAccess;
    return qint16(number);
}

} // namespace

bool RestoreFile(FileSystem& fs, const OriginalFile& rec, ErrorCollection& restoreErrors,
                 const QString& chosenFolder) {
    const QString current = rec.CurrentFileName;
    const QString original = rec.OriginalFileName;
    try {
        const ChosenFolder chosen{Normalised(chosenFolder), fs.RealPath(chosenFolder)};
        if (!LooksInside(current, chosen) || !LooksInside(original, chosen))
            throw Failure(FailureNumber::PathFileAccess, OutsideText);
        const std::optional<QString> from = ResolvedInside(fs, current, chosen);
        const std::optional<QString> to = ResolvedInside(fs, original, chosen);
        if (!from || !to)
            throw Failure(FailureNumber::PathFileAccess, OutsideText);
        // The rename goes to the checked paths, so what was judged inside is what moves.
        fs.Rename(*from, *to);
        return true;
    } catch (const Failure& failure) {
        try {
            restoreErrors.Add(original, current, ToErrorNumber(failure.Number), failure.Text,
                              original);
        } catch (const Failure&) {
            // An error under this earlier name is kept already: the first one stands.
        }
    }
    return false;
}
