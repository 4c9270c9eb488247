// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/WidgetKeyHook.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Puts a callback between the keyboard and a line edit. Key presses and committed input-method
// text are turned into codes and shown to the hook; a changed key press is swallowed and its
// replacement applied to the box directly, while committed text is rewritten inside the event
// before the box handles it.
QString TextOf(char32_t code) {
    return QString::fromUcs4(&code, 1);
}

} // namespace

WidgetKeyHook::WidgetKeyHook(QLineEdit* box, Hook hook)
    : QObject(box), m_box(box), m_hook(std::move(hook)) {
    box->installEventFilter(this);
}

bool WidgetKeyHook::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_box || m_box->isReadOnly())
        return false;

    if (event->type() == QEvent::InputMethod) {
        // Text composed through an input method (dead keys, compose sequences) is typed too.
        auto* ime = static_cast<QInputMethodEvent*>(event);
        const QString typed = ime->commitString();
        if (typed.isEmpty())
            return false;
        QString text;
        // Going by code points hands the hook a character beyond U+FFFF as one code, not two
        // surrogates.
        for (uint code : typed.toUcs4()) {
            const char32_t result = m_hook(code);
            if (result != 0 && result != Backspace && result != Enter)
                text += TextOf(result);
        }
        if (text != typed)
            ime->setCommitString(text, ime->replacementStart(), ime->replacementLength());
        // The box still gets the event when every character was dropped, so its composing text is
        // brought up to date.
        return false;
    }

    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    char32_t code = 0;
    if (key->key() == Qt::Key_Backspace) {
        code = Backspace;
    } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        code = Enter;
    } else {
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return false;
        const QList<uint> codes = key->text().toUcs4();
        if (codes.size() != 1 || !QChar::isPrint(codes.front()))
            return false;
        code = codes.front();
    }

    const char32_t result = m_hook(code);
    // An unchanged key is left to the box itself, which keeps its normal handling of Enter and
    // Backspace.
    if (result == code)
        return false;
    if (result == 0)
        return true;
    if (result == Backspace) {
        m_box->backspace();
    } else if (result != Enter && QChar::isPrint(result)) {
        // The box takes the replacement as it would take the typed character: over the
        // selection, within its maximum length.
        m_box->insert(TextOf(result));
    }
    return true;
}
