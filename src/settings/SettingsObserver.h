// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the windows are told when the core changes the settings behind their backs:
// the main window refills its controls, the character-set dialog refills its own.
// The core never includes a widget; the windows register one of these.
class SettingsObserver {
public:
    virtual ~SettingsObserver() = default;
    virtual void ShowSettings() = 0;
    virtual void ShowCharSet() = 0;
};
