// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"
#include "settings/SettingsObserver.h"

// Keeps one copy of the live character set, replaced by each save, and writes it back on restore.
void CharSetSnapshot::SaveCharSet(const RenameSettings& settings) {
    m_saved = settings.GoodCharSet();
}

void CharSetSnapshot::RestoreCharSet(RenameSettings& settings) const {
    if (!m_saved)
        return;
    // Overwrites the live object rather than replacing it, so references already held see the
    // restored set.
    settings.GoodCharSet() = *m_saved;
    if (settings.Views)
        settings.Views->ShowCharSet();
}
