// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer harness for the restore-file reader: any file either comes back as records, which
// are written and read back unchanged, or is refused with a failure that names its line.

#include "logs/FileCollection.h"
#include "logs/OriginalFile.h"
#include "logs/RestoreIniFile.h"
#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void WriteBytes(const QByteArray& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.constData(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
}

// The line a refusal names, 0 when it names none.
qsizetype NamedLine(const Failure& failure) {
    static const QRegularExpression line(QStringLiteral(", line (\\d+): "));
    const QRegularExpressionMatch m = line.match(failure.Text);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/restore.ini");
    const QString copy = dir.path() + QStringLiteral("/copy.ini");
    WriteBytes(QFile::encodeName(file), data, size);

    LinuxFileSystem fs;
    FileCollection records;
    try {
        ReadRestoreFile(fs, records, file);
    } catch (const Failure& failure) {
        const qsizetype lines =
            QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).count('\n') + 1;
        const qsizetype named = NamedLine(failure);
        if (named < 1 || named > lines || !failure.Text.contains(file) || records.Count() != 0)
            std::abort();
        return 0;
    }

    // What was read is what the writer would write: the records (newest first, as read)
    // handed to the writer oldest first, as a run holds them, are written in the file's own
    // order and read once more as the same records in the same order. (Written in the
    // opposite order, a valid file need not stay valid: which entry holds a path depends on
    // the order the renames were made in.)
    if (records.Count() == 0)
        return 0;
    const int count = int(records.Count());
    FileCollection oldestFirst;
    for (int i = count; i >= 1; --i)
        oldestFirst.Append(*records.Item(i));
    WriteRestoreFile(fs, oldestFirst, copy);
    FileCollection again;
    ReadRestoreFile(fs, again, copy);
    if (again.Count() != records.Count())
        std::abort();
    for (int i = 1; i <= count; ++i) {
        const OriginalFile& read = *records.Item(i);
        const OriginalFile& reread = *again.Item(i);
        if (reread.OriginalFileName != read.OriginalFileName ||
            reread.CurrentFileName != read.CurrentFileName)
            std::abort();
    }
    return 0;
}
