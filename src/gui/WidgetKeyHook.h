// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

class QLineEdit;

// The per-key hook of a one-line text box: sees the code of every typed character before the
// box takes it, and may let it pass, replace it or swallow it. Backspace comes as 8 and Enter
// as 13; shortcuts (Ctrl+V, Ctrl+A, ...) and keys without a character are not typed
// characters and never reach the hook. Text that reaches the box otherwise (pasted, or set by
// the program) is not filtered.
class WidgetKeyHook : public QObject {
    Q_OBJECT
public:
    // Returns the code the box takes instead of code, or 0 to swallow the key.
    using Hook = std::function<char32_t(char32_t code)>;

    // The hook lives as long as the box it watches.
    WidgetKeyHook(QLineEdit* box, Hook hook);

    static constexpr char32_t Backspace = 8;
    static constexpr char32_t Enter = 13;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_box;
    Hook m_hook;
};
