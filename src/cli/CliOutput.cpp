// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOutput.h"
#include "copy/CopyOutcome.h"
#include "logs/RunFiles.h"
#include "platform/Failure.h"
#include "platform/NameCodec.h"
#include "platform/TextEscapes.h"

#include <QJsonDocument>

#include <algorithm>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Turns the events of a rename, restore or copy run into output: data lines as tab-separated text
// or compact JSON on one stream, messages and a redrawn progress line on the other. The event
// methods only format; DataLine does the writing to the data stream. Data lines, messages and
// progress updates coordinate through one mutex and a flag that tells whether a progress line is
// showing. Apart from that, a tally follows entries through successive renames, which it must be
// told in the order they were made, and failures are put into words with the help of what the file
// system reports about the path.
QByteArray JsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A path with no slash, or with only the leading one, gives "/", so a caller that climbs with this
// ends at the root.
QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

// The nearest folder of path (path itself when it is one) that exists, as bytes.
QByteArray ExistingFolder(QString path) {
    // The path may name a file, or something not created yet, so this climbs until stat finds a
    // folder. Any stat error counts as not found, and the root is the answer when nothing else
    // fits.
    while (path.size() > 1) {
        struct stat st {};
        const QByteArray bytes = EncodeName(path);
        if (::stat(bytes.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            return bytes;
        path = FolderOf(path);
    }
    return QByteArrayLiteral("/");
}

// The folder the file system holding path is mounted on: the highest folder above path on
// the same device.
QString MountPointOf(const QString& path) {
    QByteArray folder = ExistingFolder(path);
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0)
        return DecodeName(folder);
    // With /media/usb/x on a stick mounted at /media/usb, the parent /media/usb has the same
    // device number and is taken, while /media has another and ends the climb: the result is
    // /media/usb. A parent that cannot be examined ends it too.
    while (folder.size() > 1) {
        const qsizetype slash = folder.lastIndexOf('/');
        const QByteArray parent = slash > 0 ? folder.left(slash) : QByteArrayLiteral("/");
        struct stat up {};
        if (::stat(parent.constData(), &up) != 0 || up.st_dev != st.st_dev)
            break;
        folder = parent;
    }
    return DecodeName(folder);
}

bool OnReadOnlyFileSystem(const QString& path) {
    // If statvfs fails the answer is false, and FailureMessage then says "permission denied".
    struct statvfs fs {};
    return ::statvfs(ExistingFolder(path).constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

// The run file path is, in words ("the restore file"), when it is one of the chosen folder's;
// "" otherwise.
QString RunFileWords(const QString& path, const QString& folder) {
    // The folders are compared as text, so folder must be spelled as it is in path, without a
    // trailing slash. A file of the same name in a subfolder does not count.
    if (path.isEmpty() || FolderOf(path) != folder)
        return QString();
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    if (name.compare(kRestoreFileName, Qt::CaseInsensitive) == 0)
        return QStringLiteral("the restore file");
    if (name == kJournalName)
        return QStringLiteral("the run's journal");
    if (name.startsWith(QStringLiteral("error"), Qt::CaseInsensitive) &&
        name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        return QStringLiteral("the error log");
    return QString();
}

} // namespace

QByteArray PathBytes(const QString& path) {
    return EncodeName(EscapeField(path));
}

QString PathText(const QString& path) {
    return EscapeFieldShowingBytes(path);
}

CliOutput::CliOutput(bool json, FILE* out, FILE* err)
    : m_json(json), m_out(out), m_err(err),
      m_outOnTerminal(::isatty(::fileno(out)) && ::isatty(::fileno(err))) {}

void CliOutput::DataLine(const QByteArray& bytes) {
    // Only the run's thread writes stdout; the progress line is in the way only where stdout
    // shares its terminal. A pipe that is not read holds the run here, not the progress line.
    std::unique_lock lock(m_mutex, std::defer_lock);
    // The lock is held until the line is written and flushed, so a progress update from another
    // thread cannot land between the clearing and the text. Elsewhere no lock is taken and the
    // line may stay in the stream's buffer.
    if (m_outOnTerminal) {
        lock.lock();
        ClearShownLocked();
    }
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_out);
    std::fputc('\n', m_out);
    if (m_outOnTerminal)
        std::fflush(m_out);
}

// In text form a tab can separate the paths without doubt, because PathBytes escapes any tab or
// line break within them.
void CliOutput::Renamed(const QString& oldPath, const QString& newPath) {
    if (m_json)
        DataLine(JsonLine({{QStringLiteral("old"), PathText(oldPath)},
                           {QStringLiteral("new"), PathText(newPath)}}));
    else
        DataLine(PathBytes(oldPath) + '\t' + PathBytes(newPath));
}

void CliOutput::Unfitted(const QString& why, const QString& path) {
    if (m_json)
        DataLine(
            JsonLine({{QStringLiteral("kept"), PathText(path)}, {QStringLiteral("why"), why}}));
    else
        DataLine(why.toUtf8() + '\t' + PathBytes(path));
}

void CliOutput::RestoreFailed(int number, const QString& text, const QString& current,
                              const QString& original) {
    // In text form the first field is "failed", the number and the text, separated by spaces. The
    // text is filled in last, so a "%1" within it is not taken for a placeholder.
    if (m_json)
        DataLine(JsonLine({{QStringLiteral("failed"), PathText(current)},
                           {QStringLiteral("original"), PathText(original)},
                           {QStringLiteral("number"), number},
                           {QStringLiteral("why"), text}}));
    else
        DataLine(QStringLiteral("failed %1 %2").arg(number).arg(text).toUtf8() + '\t' +
                 PathBytes(current) + '\t' + PathBytes(original));
}

void CliOutput::CopyTold(const QString& what, const QString& source, const QString& dest) {
    if (m_json)
        DataLine(JsonLine({{QStringLiteral("action"), what},
                           {QStringLiteral("source"), PathText(source)},
                           {QStringLiteral("dest"), PathText(dest)}}));
    else
        DataLine(what.toUtf8() + '\t' + PathBytes(source) + '\t' + PathBytes(dest));
}

void CliOutput::CopyLeftOut(const CopyOutcome& outcome) {
    if (!m_json)
        return;
    // side is the JSON key the path goes under, "source" or "dest", and so tells which tree the
    // entry is in.
    const auto line = [this](const char* action, const char* side, const QString& path,
                             const QString& why) {
        DataLine(JsonLine({{QStringLiteral("action"), QString::fromUtf8(action)},
                           {QString::fromUtf8(side), PathText(path)},
                           {QStringLiteral("why"), why}}));
    };
    for (const PlanSkip& skip : outcome.LeftOut.Unreadable)
        line("skip", "source", skip.Path, skip.Why);
    for (const QString& path : outcome.LeftOut.TooLarge)
        line("skip", "source", path, QStringLiteral("larger than the target takes"));
    for (const PlanSkip& skip : outcome.LeftOut.InTheWay)
        line("leave", "dest", skip.Path, skip.Why);
}

// "skipped" is the sum of "unreadable" and "too_large": 2 and 1 give 3. Entries in the way, links,
// specials and hidden ones are counted apart and are not in that sum.
QJsonObject CopyCounts(const CopyOutcome& o, bool dryRun) {
    QJsonObject counts{
        {QStringLiteral("copied"), o.Copied},
        {QStringLiteral("updated"), o.Updated},
        {QStringLiteral("deleted"), o.Deleted},
        {QStringLiteral("unchanged"), o.Kept},
        {QStringLiteral("folders_made"), o.FoldersMade},
        {QStringLiteral("bytes"), o.BytesCopied},
        {QStringLiteral("in_the_way"), qint64(o.LeftOut.InTheWay.size())},
        {QStringLiteral("skipped"),
         qint64(o.LeftOut.Unreadable.size()) + o.LeftOut.TooLarge.size()},
        {QStringLiteral("unreadable"), qint64(o.LeftOut.Unreadable.size())},
        {QStringLiteral("too_large"), o.LeftOut.TooLarge.size()},
        {QStringLiteral("links"), o.LeftOut.Links},
        {QStringLiteral("specials"), o.LeftOut.Specials},
        {QStringLiteral("hidden"), o.LeftOut.Hidden},
        {QStringLiteral("leftovers_removed"), o.LeftoversRemoved},
        {QStringLiteral("dry_run"), dryRun},
    };
    // The keys added here tell how the run ended; a completed run adds none, and a failed one adds
    // "failure" only when it carries an error.
    switch (o.Result) {
    case CopyOutcome::Kind::Done:
        break;
    case CopyOutcome::Kind::Failed:
        if (o.Error)
            counts.insert(QStringLiteral("failure"), o.Error->Number);
        break;
    case CopyOutcome::Kind::Stopped:
        counts.insert(QStringLiteral("stopped"), true);
        break;
    case CopyOutcome::Kind::NoRoom:
        counts.insert(QStringLiteral("no_room"), true);
        counts.insert(QStringLiteral("bytes_needed"), o.BytesNeeded);
        counts.insert(QStringLiteral("bytes_free"), o.BytesFree);
        break;
    }
    return counts;
}

void CliOutput::Counts(const QJsonObject& counts) {
    if (m_json)
        DataLine(JsonLine(counts));
}

void CliOutput::Message(const QString& text) {
    // Text may hold a decoded path, such as the mount point in a failure message, so it goes out
    // through EncodeName like a file name. The flush below comes before the lock because it can
    // block on a pipe nobody reads, and progress updates must not wait for that.
    const QByteArray bytes = EncodeName(text);
    // What stdout holds comes first, as the run made it.
    std::fflush(m_out);
    const std::lock_guard lock(m_mutex);
    ClearShownLocked();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_err);
    std::fputc('\n', m_err);
    std::fflush(m_err);
}

// line must hold no line break and fit in one terminal row, since the carriage return goes back
// only to the start of the current row.
void CliOutput::ShowProgress(const QString& line) {
    // Back to the line's start, the new text, the rest of the old line erased.
    const QByteArray bytes = '\r' + line.toUtf8() + "\x1b[K";
    const std::lock_guard lock(m_mutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_err);
    std::fflush(m_err);
    m_progressShown = true;
}

void CliOutput::ClearProgress() {
    const std::lock_guard lock(m_mutex);
    ClearShownLocked();
}

// The caller must already hold m_mutex, which is not recursive. When no progress line is showing
// nothing is written, which keeps the escape codes out of a stderr that never had one.
void CliOutput::ClearShownLocked() {
    if (!m_progressShown)
        return;
    std::fputs("\r\x1b[K", m_err);
    std::fflush(m_err);
    m_progressShown = false;
}

// After /r/a became /r/B, the map holds /r/B with the value /r/a. For /r/B/x the prefix /r/B is
// looked up and replaced by /r/a, and x is added: /r/a/x. Each lookup uses the prefix already
// translated, because keys are built on first paths.
QString EntryTally::FirstPathOf(const QString& path) const {
    // Down from the top: each folder's first path, then the entry's own name within it.
    QString first;
    qsizetype start = 0;
    while (start <= path.size()) {
        qsizetype slash = path.indexOf(u'/', start);
        if (slash < 0)
            slash = path.size();
        first += path.mid(start, slash - start);
        const auto it = m_firstPath.constFind(first);
        if (it != m_firstPath.constEnd())
            first = *it;
        if (slash == path.size())
            break;
        first += u'/';
        start = slash + 1;
    }
    return first;
}

QString EntryTally::KeyOf(const QString& path) const {
    const qsizetype slash = path.lastIndexOf(u'/');
    // For an entry directly under the root the folder part is "/", kept by the minimum length of
    // 1; the check below then avoids a double slash.
    QString key = FirstPathOf(path.left(std::max<qsizetype>(slash, 1)));
    if (!key.endsWith(u'/'))
        key += u'/';
    return key + path.mid(slash + 1);
}

void EntryTally::Renamed(const QString& oldPath, const QString& newPath) {
    ++m_renames;
    // Filed under its folder's first path and its current name: an entry met again is found
    // there, one met for the first time has that key as its first path.
    QString key = KeyOf(oldPath);
    // Keys rest on the folder's first path, so renaming a folder leaves the keys of its contents
    // valid. The old key has to go, or another entry that later takes the freed name would be
    // mistaken for this one. Swapping a and b through t (a to t, b to a, t to b) gives two entries
    // and three renames.
    const auto it = m_firstPath.find(key);
    if (it != m_firstPath.end()) {
        key = *it;
        m_firstPath.erase(it);
    } else {
        ++m_entries;
    }
    m_firstPath.insert(KeyOf(newPath), key);
}

QString FailureMessage(const Failure& failure, const QString& folder, bool plannedOnly) {
    const QString plainText = FailureText(failure.Number);
    QString text = failure.Text;
    QString path = failure.Path;
    // "Disk full (/media/usb/x)": the path in brackets after the short text is the failure's.
    if (text.startsWith(plainText)) {
        // The brackets are taken as the path only if the failure has none of its own or has the
        // same one; otherwise the text stays whole.
        const QString rest = text.mid(plainText.size()).trimmed();
        if (rest.startsWith(u'(') && rest.endsWith(u')') &&
            (path.isEmpty() || rest.mid(1, rest.size() - 2) == path)) {
            path = rest.mid(1, rest.size() - 2);
            text = plainText;
        }
    }
    const QString where = path.isEmpty() ? folder : path;
    QString cause;
    if (failure.Number == FailureNumber::DiskFull)
        cause = QStringLiteral("no space left on ") + MountPointOf(where);
    else if (failure.Number == FailureNumber::PermissionDenied)
        cause = OnReadOnlyFileSystem(where) ? QStringLiteral("read-only file system")
                                            : QStringLiteral("permission denied");
    // Only a failure with nothing beyond its short text is reworded around the run file; any
    // further detail in the text would be lost that way.
    const bool plain = text == plainText;
    const QString runFile = RunFileWords(path, folder);

    QString body;
    if (plain && !runFile.isEmpty()) {
        body = (plannedOnly ? QStringLiteral("a real run could not write ")
                            : QStringLiteral("cannot write ")) +
               runFile + QStringLiteral(" in ") + PathText(folder);
        struct stat st {};
        // lstat does not follow links, so only a real folder occupying the run file's name is
        // reported as the obstacle.
        if (::lstat(EncodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            body += QStringLiteral(": ") + PathText(path) + QStringLiteral(" is a folder");
    } else {
        // The cause in words stands for the failure's own short text.
        if (!cause.isEmpty() && text.startsWith(plainText)) {
            // What follows the short text is kept without its leading separator. If nothing
            // follows, the body is the path alone: "Disk full" for /media/usb/x ends up as "no
            // space left on /media/usb: /media/usb/x" and the failure number.
            text = text.mid(plainText.size());
            if (text.startsWith(QStringLiteral("; ")) || text.startsWith(QStringLiteral(": ")))
                text = text.mid(2);
        }
        if (!text.isEmpty() && !path.isEmpty())
            text += QStringLiteral(": ");
        body = text + (path.isEmpty() ? QString() : PathText(path));
        if (plannedOnly)
            body = QStringLiteral("a real run would fail: ") + body;
    }
    return (cause.isEmpty() ? QString() : cause + QStringLiteral(": ")) + body +
           QStringLiteral(" (failure ") + QString::number(failure.Number) + u')';
}
