// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// Maps every 16-bit unit of text on its own, one unit to one, in the text's own buffer when
// no other string shares it. A shared text is looked at first: most names hold none of the
// units a mapping changes, and such a text is left shared rather than copied.
template <typename MapUnit> void MapUnitsInPlace(QString& text, MapUnit map) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (!text.isDetached()) {
        const QChar* units = text.constData();
        while (i < n && map(units[i]) == units[i])
            ++i;
        if (i == n)
            return;
    }
    QChar* out = text.data();
    for (; i < n; ++i)
        out[i] = map(out[i]);
}

template <typename MapUnit> QString MapUnits(QString text, MapUnit map) {
    MapUnitsInPlace(text, map);
    return text;
}
