// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Paths.h"

#include <QStringList>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Paths {

qsizetype LastSlash(QStringView text) {
    // Every rename splits both its paths and every record is packed by its folder: the name is
    // searched from the end, eight units at a time, rather than by the general search for a
    // text, which does much work of its own a call before it looks at a unit.
    const char16_t* const units = text.utf16();
    qsizetype end = text.size();
#ifdef __SSE2__
    const __m128i slash = _mm_set1_epi16(u'/');
    for (; end >= 8; end -= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + end - 8));
        // Two bits a unit; the highest set stands in the last '/' among the eight.
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, slash)))
            return end - 8 + (31 - __builtin_clz(unsigned(mask))) / 2;
    }
#endif
    while (end > 0 && units[end - 1] != u'/')
        --end;
    return end - 1;
}

FolderAndName Split(QStringView path) {
    const qsizetype end = LastSlash(path) + 1;
    return {path.first(end), path.sliced(end)};
}

QString Normal(const QString& path) {
    // Nearly every path a run hands over is spelled so already: it is shared, not copied.
    if (!path.contains(QStringLiteral("//")) && (path.size() <= 1 || !path.endsWith(u'/')))
        return path;
    QString out;
    out.reserve(path.size());
    for (QChar c : path) {
        if (c == u'/' && out.endsWith(u'/'))
            continue;
        out += c;
    }
    if (out.size() > 1 && out.endsWith(u'/'))
        out.chop(1);
    return out;
}

QString ParentOf(const QString& normal) {
    const qsizetype slash = LastSlash(normal);
    if (slash <= 0)
        return QStringLiteral("/");
    return normal.left(slash);
}

QString NameOf(const QString& path) {
    return Split(path).Name.toString();
}

namespace {

// The first '/' of units[from, size), or size.
qsizetype NextSlash(const char16_t* units, qsizetype from, qsizetype size) {
#ifdef __SSE2__
    const __m128i slash = _mm_set1_epi16(u'/');
    for (; from + 8 <= size; from += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + from));
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, slash)))
            return from + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    while (from < size && units[from] != u'/')
        ++from;
    return from;
}

// Whether path is absolute and holds no empty, "." or ".." component and no trailing
// separator ("/" alone included): such a path is its own normalised form. A restore asks this
// of two paths of every record, so it goes from separator to separator without a view or a
// comparison per component.
bool IsNormal(QStringView path) {
    const qsizetype size = path.size();
    if (size == 1)
        return path.front() == u'/';
    if (size == 0 || path.front() != u'/' || path.back() == u'/')
        return false;
    const char16_t* units = path.utf16();
    // Every separator has a unit after it, the last unit being none.
    for (qsizetype slash = 0; slash < size; slash = NextSlash(units, slash + 1, size)) {
        const char16_t first = units[slash + 1];
        if (first == u'/')
            return false;
        if (first == u'.') {
            const char16_t second = slash + 2 < size ? units[slash + 2] : u'/';
            if (second == u'/')
                return false;
            if (second == u'.' && (slash + 3 == size || units[slash + 3] == u'/'))
                return false;
        }
    }
    return true;
}

} // namespace

QString Normalised(const QString& path) {
    // A restore looks at two paths of every record, nearly always normal already.
    if (IsNormal(path))
        return path;
    QStringList parts;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return u'/' + parts.join(u'/');
}

bool IsHiddenName(QStringView name) {
    return name.startsWith(u'.');
}

} // namespace Paths
