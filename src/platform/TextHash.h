#pragma once

#include <QString>

#include <functional>
#include <string_view>

// Hashes names and paths for the standard library's hash tables, which then keep each hash
// beside its entry: growing a table does not hash every key again, as QHash does. The text's
// UTF-16 units are hashed as they stand, so two keys hash alike exactly when they are equal.
// (Not noexcept on purpose: the standard tables keep the hash for a hasher that may throw.)
struct TextHash {
    size_t operator()(const QString& text) const {
        return std::hash<std::u16string_view>{}(std::u16string_view(
            reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
    }
};
