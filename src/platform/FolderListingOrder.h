// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The upper-casing listing order rests on, shared by the files of FolderListing; only they
// include it.

#include "platform/UnitCase.h"

#include <array>

namespace folderlisting {

using Latin1Units = std::array<char16_t, 256>;

// UpperUnit of every Latin-1 unit, looked up rather than worked out: nearly every unit of a
// name is one, and the comparisons of a listing upper-case each unit they reach.
inline Latin1Units MakeLatin1Upper() {
    Latin1Units upper{};
    for (unsigned u = 0; u < upper.size(); ++u)
        upper[u] = UpperUnit(QChar(char16_t(u))).unicode();
    return upper;
}

inline const Latin1Units kLatin1Upper = MakeLatin1Upper();

inline char16_t UpperCode(char16_t u) {
    return u < 0x100 ? kLatin1Upper[u] : QChar(u).toUpper().unicode();
}

} // namespace folderlisting
