// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/Journal.h"
#include "logs/RunFiles.h"
#include "logs/WordHash.h"
#include "platform/Failure.h"
#include "platform/NameCodec.h"
#include "platform/Paths.h"
#include "platform/TextEscapes.h"

#include <QVarLengthArray>

#include <utility>

namespace {

// Writes TAB, the checksum of line[0..end) in hex and LF at end, answering where they end.
char* PutChecksum(const char* line, char* end) {
    static const char digits[] = "0123456789abcdef";
    const quint32 hash = WordChecksum(line, end - line);
    *end++ = '\t';
    for (int shift = 28; shift >= 0; shift -= 4)
        *end++ = digits[(hash >> shift) & 0xf];
    *end++ = '\n';
    return end;
}

} // namespace

QString Journal::PathIn(const QString& folder) {
    return folder + u'/' + kJournalName.toString();
}

QString Journal::CreationProblem(const QString& folder) {
    const QString problem = AppendOnlyFile::CreationProblem(PathIn(folder));
    if (problem.isEmpty())
        return {};
    return QStringLiteral("The journal %1 cannot be created: %2").arg(PathIn(folder), problem);
}

Journal::Journal(const QString& folder, Purpose purpose) : m_file(PathIn(folder)) {
    if (purpose == Purpose::Restores)
        AppendLine({Magic, Version, folder, RestoreMark});
    else
        AppendLine({Magic, Version, folder});
    m_file.Sync();
}

void Journal::AppendLine(std::initializer_list<QStringView> fields) {
    // Straight to bytes, each field encoded and then escaped (see EscapeBytesAt), into room
    // made once for its longest form (three bytes a unit, each escaped to two, the tabs, the
    // checksum).
    qsizetype room = qsizetype(fields.size()) + 9;
    for (const QStringView field : fields)
        room += 6 * field.size();
    m_bytes.resize(room);
    char* out = m_bytes.data();
    QVarLengthArray<char, 1024> plain;
    bool first = true;
    for (const QStringView field : fields) {
        if (!first)
            *out++ = '\t';
        first = false;
        plain.resize(3 * field.size());
        const char* const end = EncodeNameAt(field, plain.data());
        if (!end)
            throw Failure(FailureNumber::BadFileName, FailureText(FailureNumber::BadFileName));
        out = EscapeBytesAt(plain.data(), end - plain.data(), out);
    }
    out = PutChecksum(m_bytes.constData(), out);
    m_bytes.truncate(out - m_bytes.constData());
    // Any line after a batch tells recovery that the batch was made: its renames must be on
    // stable storage before such a line can be, or a cut could keep the line and lose them.
    // Where the file system keeps its changes in order, the line cannot reach the disk first.
    if (m_batchMade) {
        if (!m_file.KeepsChangesInOrder())
            m_file.SyncFileSystem();
        m_batchMade = false;
    }
    // A batch's lines need be in the file only once it is made durable: they go out in one
    // write then.
    if (m_inBatch)
        m_file.AppendLater(m_bytes);
    else
        m_file.Append(m_bytes);
}

void Journal::MakeDurable() {
    m_file.MakeDurable();
    m_batchMade = m_batchMade || m_inBatch;
    m_inBatch = false;
}

void Journal::Intend(const QString& oldPath, const QString& newPath) {
    m_pendingOld = oldPath;
    m_pendingTemp.clear();
    // Nearly every rename keeps the entry in its folder: the line then gives the new name
    // alone, which leaves much of the bytes (and of the pages the kernel has to find for
    // them) out of a run's journal.
    const qsizetype folder = Paths::LastSlash(oldPath) + 1;
    if (folder > 0 && newPath.size() > folder && Paths::LastSlash(newPath) == folder - 1 &&
        QStringView(newPath).first(folder) == QStringView(oldPath).first(folder))
        AppendLine({u"N", oldPath, QStringView(newPath).sliced(folder)});
    else
        AppendLine({u"R", oldPath, newPath});
    MakeDurable();
}

void Journal::Hold(const QString& oldPath, const QString& newPath) {
    const qsizetype folder = Paths::LastSlash(oldPath) + 1;
    if (!m_inBatch) {
        m_inBatch = true;
        AppendLine({u"B"});
    }
    AppendLine({u"H", oldPath, QStringView(newPath).sliced(folder)});
}

void Journal::Unmade(const QString& oldPath, const QString& newPath) {
    AppendLine({u"U", oldPath, QStringView(newPath).sliced(Paths::LastSlash(oldPath) + 1)});
}

void Journal::IntendTemporary(const QString& oldPath, const QString& tempPath,
                              const QString& newPath) {
    m_pendingOld = oldPath;
    m_pendingTemp = tempPath;
    AppendLine({u"T", oldPath, tempPath, newPath});
    MakeDurable();
}

std::optional<OriginalFile> Journal::Refused() {
    if (!m_pendingTemp.isEmpty() && AppendOnlyFile::HoldsExactly(m_pendingTemp)) {
        OriginalFile made{m_pendingOld, m_pendingTemp};
        m_pendingTemp.clear();
        AppendLine({u"D", made.OriginalFileName, made.CurrentFileName});
        return made;
    }
    m_pendingTemp.clear();
    AppendLine({u"X"});
    return std::nullopt;
}
