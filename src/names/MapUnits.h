#pragma once

#include <QString>

// Maps every 16-bit unit of text on its own, one unit to one. Most names hold none of the
// units a mapping changes; such a text is handed back shared rather than copied.
template <typename MapUnit> QString MapUnits(const QString& text, MapUnit map) {
    const QChar* units = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && map(units[i]) == units[i])
        ++i;
    if (i == n)
        return text;
    QString result = text;
    QChar* out = result.data();
    for (; i < n; ++i)
        out[i] = map(out[i]);
    return result;
}
