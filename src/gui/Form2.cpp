// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Form2.h"
#include "settings/RenameSettings.h"
#include "charset/CharSet.h"
#include "settings/CharSetSnapshot.h"
#include "gui/WidgetKeyHook.h"
#include "gui/WidgetTwips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include <climits>

namespace {

// The client area of the layout, in twips.
constexpr int kClientWidth = 8280;
constexpr int kClientHeight = 1815;

// A list the program writes is shown from its start, as a newly filled text box shows it.
void WriteList(QLineEdit* box, const QString& text) {
    box->setText(text);
    box->setCursorPosition(0);
}

void SetTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

Form2::Form2(RenameSettings& settings, CharSetSnapshot& savedCharSet, QWidget* owner)
    : QDialog(owner), Button1(new QPushButton(tr("OK"), this)),
      Button2(new QPushButton(tr("Cancel"), this)),
      CheckBox2(new QCheckBox(tr("Ignore case when checking characters"), this)),
      RadioButton1(new QRadioButton(tr("Include the following characters"), this)),
      CheckBox1(new QCheckBox(tr("Use Ascii value ranges"), this)),
      RadioButton2(new QRadioButton(tr("Exclude the following characters"), this)),
      TextBox1(new QLineEdit(this)), TextBox2(new QLineEdit(this)),
      LinkLabel1(new QLabel(LinkAddress, this)),
      CheckBox3(new QCheckBox(tr("Transliterate letters to ASCII"), this)), m_settings(settings),
      m_savedCharSet(savedCharSet) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(tr("Funny Characters"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    TextBox1->setObjectName(QStringLiteral("TextBox1"));
    TextBox2->setObjectName(QStringLiteral("TextBox2"));
    LinkLabel1->setObjectName(QStringLiteral("LinkLabel1"));
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox3->setToolTip(tr("Before the filter: é to e, ß to ss, Мир to Mir"));

    // The state at creation; the handlers are connected afterwards, so none of this runs one.
    RadioButton2->setChecked(true);
    TextBox1->setEnabled(false);
    // Neither list has a length limit (setText would cut a longer text to the limit).
    TextBox1->setMaxLength(INT_MAX);
    TextBox2->setMaxLength(INT_MAX);

    // The address is only shown: plain text, so that nothing can open it.
    LinkLabel1->setTextFormat(Qt::PlainText);
    LinkLabel1->setCursor(Qt::PointingHandCursor);
    LinkLabel1->setFocusPolicy(Qt::StrongFocus);
    QFont linkFont = LinkLabel1->font();
    linkFont.setUnderline(true);
    LinkLabel1->setFont(linkFont);
    SetTextColor(LinkLabel1, LinkColor);
    LinkLabel1->installEventFilter(this);

    // The client area grows with any control that had to grow to show its caption.
    setFixedSize(PlaceInTwips({{Button1, 120, 1320, 1215, 375},
                               {Button2, 1440, 1320, 1215, 375},
                               {CheckBox2, 120, 120, 4455, 255},
                               {RadioButton1, 120, 480, 4455, 255},
                               {CheckBox1, 4680, 120, 3615, 255},
                               {RadioButton2, 4680, 480, 3615, 255},
                               {TextBox1, 120, 840, 4455, 315},
                               {TextBox2, 4680, 840, 3495, 315},
                               {LinkLabel1, 6000, 1560, 2295, 255},
                               {CheckBox3, 2760, 1320, 3135, 255}},
                              QSize(kClientWidth, kClientHeight)));

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, CheckBox2);
    setTabOrder(CheckBox2, RadioButton1);
    setTabOrder(RadioButton1, CheckBox1);
    setTabOrder(CheckBox1, RadioButton2);
    setTabOrder(RadioButton2, TextBox1);
    setTabOrder(TextBox1, TextBox2);
    setTabOrder(TextBox2, LinkLabel1);
    setTabOrder(LinkLabel1, CheckBox3);

    // Value changes by code and by the user alike run the handlers: toggled and textChanged,
    // never the user-only clicked and textEdited.
    connect(RadioButton1, &QRadioButton::toggled, this, &Form2::RadioButton1_Click);
    connect(RadioButton2, &QRadioButton::toggled, this, &Form2::RadioButton2_Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &Form2::CheckBox2_Click);
    connect(CheckBox1, &QCheckBox::toggled, this, &Form2::CheckBox1_Click);
    connect(TextBox1, &QLineEdit::textChanged, this, &Form2::TextBox1_Change);
    connect(TextBox2, &QLineEdit::textChanged, this, &Form2::TextBox2_Change);
    connect(CheckBox3, &QCheckBox::toggled, this, &Form2::CheckBox3_Click);
    connect(Button1, &QPushButton::clicked, this, &Form2::Button1_Click);
    connect(Button2, &QPushButton::clicked, this, &Form2::Button2_Click);
    new WidgetKeyHook(TextBox1, [this](char32_t key) { return TextBox1_KeyPress(key); });
    new WidgetKeyHook(TextBox2, [this](char32_t key) { return TextBox2_KeyPress(key); });

    Load();
}

void Form2::Load() {
    if (m_loaded || m_unloading)
        return;
    m_loaded = true;
    Form_Load();
}

bool Form2::Unload() {
    // Once per close, even when the owner's answer to the close closes the dialog again.
    if (!m_loaded || m_unloading)
        return false;
    m_unloading = true;
    Form_Unload();
    m_unloading = false;
    m_loaded = false;
    return true;
}

void Form2::ShowCharSet() {
    Load();
    // Read everything first: the handlers run while the controls are written, and the
    // conversion of CheckBox1 changes the lists in between.
    const CharSet shown = m_settings.GoodCharSet();
    CheckBox2->setChecked(shown.IgnoreCase != 0);
    CheckBox1->setChecked(shown.Ascii != 0);
    if (shown.OnlyInclude)
        RadioButton1->setChecked(true);
    else
        RadioButton2->setChecked(true);
    WriteList(TextBox1, shown.OnlyIncludeChars);
    WriteList(TextBox2, shown.ExcludeChars);
    CheckBox3->setChecked(m_settings.Transliterate != 0);
}

void Form2::done(int result) {
    if (Unload() && DoRestore)
        result = Rejected;
    QDialog::done(result);
}

void Form2::closeEvent(QCloseEvent* event) {
    if (isVisible()) {
        // QDialog rejects a visible dialog, which ends in done().
        QDialog::closeEvent(event);
        return;
    }
    // Closing the hidden instance (the program's shut-down) is a close all the same.
    Unload();
    event->accept();
}

void Form2::showEvent(QShowEvent* event) {
    Load();
    QDialog::showEvent(event);
}

bool Form2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LinkLabel1) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            LinkLabel1->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            LinkLabel1_Click();
            return true;
        }
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            LinkLabel1_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Form2::Form_Load() {
    DoRestore = true;
}

void Form2::Form_Unload() {
    // An empty list in force would let no character through, or stop none: never accepted.
    if ((RadioButton1->isChecked() && TextBox1->text().isEmpty()) ||
        (RadioButton2->isChecked() && TextBox2->text().isEmpty()))
        DoRestore = true;
    if (!DoRestore)
        return;
    m_savedCharSet.RestoreCharSet(m_settings);
    // The snapshot's values reach these controls even when no window is registered to show
    // them; when one is, this finds them in place already and runs nothing.
    ShowCharSet();
    Q_EMIT RemoveFunnyCharsCleared();
}

void Form2::RadioButton1_Click(bool selected) {
    if (!selected)
        return;
    TextBox1->setEnabled(true);
    TextBox2->setEnabled(false);
    m_settings.GoodCharSet().OnlyInclude = true;
}

void Form2::RadioButton2_Click(bool selected) {
    if (!selected)
        return;
    TextBox2->setEnabled(true);
    TextBox1->setEnabled(false);
    m_settings.GoodCharSet().OnlyInclude = false;
}

void Form2::CheckBox2_Click() {
    m_settings.GoodCharSet().IgnoreCase = CheckBox2->isChecked() ? 1 : 0;
}

void Form2::CheckBox1_Click() {
    // Both lists change form together; their change handlers carry the new texts into the
    // set before Ascii says which form they are in.
    if (CheckBox1->isChecked()) {
        WriteList(TextBox1, CharsToAsciiRanges(TextBox1->text()));
        WriteList(TextBox2, CharsToAsciiRanges(TextBox2->text()));
    } else {
        WriteList(TextBox1,
                  AsciiRangesToChars(TextBox1->text(), m_settings.GoodCharSet().IgnoreCase));
        WriteList(TextBox2,
                  AsciiRangesToChars(TextBox2->text(), m_settings.GoodCharSet().IgnoreCase));
    }
    m_settings.GoodCharSet().Ascii = CheckBox1->isChecked() ? 1 : 0;
}

void Form2::TextBox1_Change() {
    m_settings.GoodCharSet().OnlyIncludeChars = TextBox1->text();
}

void Form2::TextBox2_Change() {
    m_settings.GoodCharSet().ExcludeChars = TextBox2->text();
}

char32_t Form2::TextBox1_KeyPress(char32_t keyAscii) const {
    return FilterKey(keyAscii);
}

char32_t Form2::TextBox2_KeyPress(char32_t keyAscii) const {
    return FilterKey(keyAscii);
}

char32_t Form2::FilterKey(char32_t keyAscii) const {
    if (CheckBox1->isChecked()) {
        const bool passes = (keyAscii >= U'0' && keyAscii <= U'9') || keyAscii == U'-' ||
                            keyAscii == U';' || keyAscii == WidgetKeyHook::Backspace ||
                            keyAscii == WidgetKeyHook::Enter;
        return passes ? keyAscii : 0;
    }
    // Typed letters become capitals whatever IgnoreCase holds; a lowercase letter can still
    // be pasted.
    if (keyAscii >= U'a' && keyAscii <= U'z')
        return keyAscii - 32;
    return keyAscii;
}

void Form2::Button1_Click() {
    // Through both conversions and back to the form the dialog is in: the lists come out
    // sorted, each character once, without control characters, letters folded when
    // IgnoreCase is ticked.
    const bool rangeForm = CheckBox1->isChecked();
    if (CheckBox1->isChecked())
        CheckBox1->setChecked(false);
    if (!CheckBox1->isChecked())
        CheckBox1->setChecked(true);
    if (!rangeForm)
        CheckBox1->setChecked(false);
    DoRestore = false;
    accept();
}

void Form2::Button2_Click() {
    reject();
}

void Form2::CheckBox3_Click() {
    m_settings.Transliterate = CheckBox3->isChecked() ? 1 : 0;
}

void Form2::LinkLabel1_Click() {
    SetTextColor(LinkLabel1, LabelTest);
}
