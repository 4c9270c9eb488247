// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "charset/CharSet.h"

#include <optional>

class RenameSettings;

// The one snapshot of the live character set: taken when the dialog opens and when a run
// starts, put back when the dialog is cancelled and when the run ends.
class CharSetSnapshot {
public:
    void SaveCharSet(const RenameSettings& settings);
    // Copies the snapshot into the live set and has the dialog show it. Does nothing when
    // no snapshot was ever taken.
    void RestoreCharSet(RenameSettings& settings) const;

    const std::optional<CharSet>& Saved() const { return m_saved; }

private:
    std::optional<CharSet> m_saved;
};
