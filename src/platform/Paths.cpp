#include "platform/Paths.h"

#include <QStringList>

namespace Paths {

FolderAndName Split(QStringView path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return {path.left(slash + 1), path.mid(slash + 1)};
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
    const qsizetype slash = normal.lastIndexOf(u'/');
    if (slash <= 0)
        return QStringLiteral("/");
    return normal.left(slash);
}

QString NameOf(const QString& path) {
    return Split(path).Name.toString();
}

namespace {

// Whether path is absolute and holds no empty, "." or ".." component and no trailing
// separator ("/" alone included): such a path is its own normalised form.
bool IsNormal(QStringView path) {
    if (path.size() == 1)
        return path.front() == u'/';
    if (path.isEmpty() || path.front() != u'/' || path.back() == u'/')
        return false;
    qsizetype start = 1;
    for (;;) {
        const qsizetype end = path.indexOf(u'/', start);
        const QStringView part = path.mid(start, end < 0 ? -1 : end - start);
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
        if (end < 0)
            return true;
        start = end + 1;
    }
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
