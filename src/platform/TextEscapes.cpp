#include "platform/TextEscapes.h"

namespace {

bool IsEscaped(char16_t unit) {
    return unit == u'\\' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

// The place of the first unit that is escaped, -1 when there is none. A search four units at
// a time gained nothing measurable on BM_WriteRestoreFile (bench/bm_FileCollection: 312 ms
// with it, 323 without, within the runs' spread) and was taken out.
qsizetype FirstEscaped(QStringView field) {
    const char16_t* units = field.utf16();
    const qsizetype n = field.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (IsEscaped(units[i]))
            return i;
    }
    return -1;
}

} // namespace

QString EscapeField(const QString& field) {
    if (FirstEscaped(field) < 0)
        return field;
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void AppendEscapedField(QString& out, QStringView field) {
    const qsizetype first = FirstEscaped(field);
    if (first < 0) {
        out += field;
        return;
    }
    qsizetype done = 0;
    for (qsizetype i = first; i < field.size(); ++i) {
        const char16_t unit = field[i].unicode();
        // Every unit that is escaped sorts at or before the backslash.
        if (unit > u'\\')
            continue;
        char16_t escaped;
        switch (unit) {
        case u'\\':
            escaped = u'\\';
            break;
        case u'\t':
            escaped = u't';
            break;
        case u'\r':
            escaped = u'r';
            break;
        case u'\n':
            escaped = u'n';
            break;
        default:
            continue;
        }
        out += field.mid(done, i - done);
        out += u'\\';
        out += QChar(escaped);
        done = i + 1;
    }
    out += field.mid(done);
}

std::optional<QString> UnescapeField(const QString& text, qsizetype* errorPosition) {
    const qsizetype firstEscape = text.indexOf(u'\\');
    if (firstEscape < 0)
        return text;

    QString out;
    out.reserve(text.size());
    out += QStringView(text).left(firstEscape);
    for (qsizetype i = firstEscape; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\') {
            out += c;
            continue;
        }
        const char16_t next = i + 1 < text.size() ? text.at(i + 1).unicode() : u'\0';
        switch (next) {
        case u'\\':
            out += u'\\';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'n':
            out += u'\n';
            break;
        default:
            if (errorPosition)
                *errorPosition = i + 1;
            return std::nullopt;
        }
        ++i;
    }
    return out;
}
