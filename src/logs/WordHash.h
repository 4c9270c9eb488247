// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <cstring>

// The hash of the run's own byte checks: the checksum that closes every journal line, and the
// hashes of path components the restore file's path check keeps. Eight bytes a step, each word
// mixed in by a multiply, the length and the tail bytes too. Its values are written into
// journals: a journal an earlier run left must still check, so it never changes.
inline quint64 WordHash(const char* data, qsizetype size) {
    quint64 hash = 0x9E3779B97F4A7C15ull ^ quint64(size);
    const auto mix = [&hash](const char* at) {
        quint64 word;
        std::memcpy(&word, at, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    };
    qsizetype i = 0;
    // Four words a round, the same steps in the same order, so that the loop's own count and
    // jump weigh little on a line of some hundreds of bytes.
    for (; i + 32 <= size; i += 32) {
        mix(data + i);
        mix(data + i + 8);
        mix(data + i + 16);
        mix(data + i + 24);
    }
    for (; i + 8 <= size; i += 8)
        mix(data + i);
    quint64 tail = 0;
    if (i < size)
        std::memcpy(&tail, data + i, size_t(size - i));
    return (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
}

// WordHash folded to the 32 bits a journal line carries.
inline quint32 WordChecksum(const char* data, qsizetype size) {
    quint64 hash = WordHash(data, size);
    hash ^= hash >> 29;
    return quint32(hash ^ (hash >> 32));
}
