#include "platform/TextEscapes.h"

#include <algorithm>

QString EscapeField(const QString& field) {
    const bool plain = std::none_of(field.cbegin(), field.cend(), [](QChar c) {
        return c == u'\\' || c == u'\t' || c == u'\r' || c == u'\n';
    });
    if (plain)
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
    // Paths hardly ever hold one of the four; a search for each is quicker than a look at
    // every unit.
    if (!field.contains(u'\\') && !field.contains(u'\t') && !field.contains(u'\n') &&
        !field.contains(u'\r')) {
        out += field;
        return;
    }
    qsizetype done = 0;
    for (qsizetype i = 0; i < field.size(); ++i) {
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
