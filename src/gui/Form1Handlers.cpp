// SPDX-License-Identifier: GPL-3.0-or-later
// What the window does when a control changes: each handler writes its control's value into
// the settings and keeps contradictory choices out of reach.
#include "gui/Form1.h"
#include "gui/DirListBox.h"
#include "gui/DriveListBox.h"
#include "gui/ElidedPathLabel.h"
#include "gui/Form1WrappedCheckBox.h"
#include "gui/Form2.h"
#include "gui/FormMoreOptions.h"
#include "gui/WidgetKeyHook.h"
#include "gui/WindowSettings.h"
#include "platform/Failure.h"
#include "run/RunDriver.h"
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"
#include "settings/TargetPresets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace {

constexpr int kNoFiles = 0;
constexpr int kNoChange = 5;

qint16 Flag(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

// The digits a text starts with, after any leading white space: what is left of a pasted
// text that is not a plain number.
QString LeadingDigits(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    qsizetype end = start;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
        ++end;
    return text.mid(start, end - start);
}

bool IsPlainNumber(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

int LastIndexOf(const QComboBox* list, const QString& text) {
    for (int i = list->count() - 1; i >= 0; --i) {
        if (list->itemText(i) == text)
            return i;
    }
    return -1;
}

constexpr const char* kFolderKey = "folder";

} // namespace

void Form1::ConnectHandlers() {
    // Value changes by code and by the user alike run the handlers: toggled, textChanged and
    // currentIndexChanged, never the user-only clicked, textEdited and activated.
    connect(DriveListBox1, &DriveListBox::Changed, this, &Form1::DriveListBox1_Change);
    connect(DirListBox1, &DirListBox::Changed, this, &Form1::DirListBox1_Change);
    connect(TextBox1, &QLineEdit::textChanged, this, &Form1::TextBox1_Change);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &Form1::ComboBox1_Click);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &Form1::ComboBox2_Click);
    connect(CheckBox5, &QCheckBox::toggled, this, &Form1::CheckBox5_Click);
    connect(CheckBox3, &QCheckBox::toggled, this, &Form1::CheckBox3_Click);
    connect(CheckBox4, &QCheckBox::toggled, this, &Form1::CheckBox4_Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &Form1::CheckBox2_Click);
    connect(CheckBox10, &QCheckBox::toggled, this, &Form1::CheckBox10_Click);
    connect(CheckBox6, &QCheckBox::toggled, this, &Form1::CheckBox6_Click);
    connect(CheckBox9, &QCheckBox::toggled, this, &Form1::CheckBox9_Click);
    connect(CheckBox7, &QCheckBox::toggled, this, &Form1::CheckBox7_Click);
    connect(CheckBox1, &QCheckBox::toggled, this, &Form1::CheckBox1_Click);
    connect(CheckBox8, &QCheckBox::toggled, this, &Form1::CheckBox8_Click);
    connect(CheckBox11, &QCheckBox::toggled, this, &Form1::CheckBox11_Click);
    connect(Button1, &QPushButton::clicked, this, &Form1::Button1_Click);
    connect(Button2, &QPushButton::clicked, this, &Form1::Button2_Click);
    connect(Button3, &QPushButton::clicked, this, &Form1::Button3_Click);
    connect(PreviewButton, &QPushButton::clicked, this, &Form1::PreviewButton_Click);
    connect(DirListBox1, &DirListBox::Reopened, this, &Form1::UpdateRestoreBox);
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this,
            &Form1::Refresh);
    connect(MoreOptionsButton, &QPushButton::clicked, this, &Form1::MoreOptionsButton_Click);
    connect(CopyButton, &QPushButton::clicked, this, &Form1::CopyButton_Click);
    new WidgetKeyHook(TextBox1, [this](char32_t key) { return TextBox1_KeyPress(key); });
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, &Form1::ComboBox3_Click);
    connect(CheckBox12, &QCheckBox::toggled, this, &Form1::CheckBox12_Click);
    connect(CheckBox13, &QCheckBox::toggled, this, &Form1::CheckBox13_Click);
    connect(TextBox2, &QLineEdit::textChanged, this, &Form1::TextBox2_Change);
    new WidgetKeyHook(TextBox2, [this](char32_t key) { return TextBox1_KeyPress(key); });
    // Connected after every handler, so that it sees the value the handler wrote.
    for (QCheckBox* box : findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly))
        connect(box, &QCheckBox::toggled, this, &Form1::TargetFollowsSettings);
    for (QComboBox* list : {ComboBox1, ComboBox2})
        connect(list, &QComboBox::currentIndexChanged, this, &Form1::TargetFollowsSettings);
    for (QLineEdit* box : {TextBox1, TextBox2})
        connect(box, &QLineEdit::textChanged, this, &Form1::TargetFollowsSettings);
}

void Form1::Form_Load() {
    // The folder given to the program, else the one chosen last time, else the home folder;
    // a machine that does not list its drive leaves the lists empty, and "Start" then
    // refuses to run.
    QString folder = m_startFolder;
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        ShowMessage(tr("%1 is not a folder: choose the folder to rename in the list.").arg(folder));
        folder.clear();
    }
    if (folder.isEmpty()) {
        const QString remembered = WindowSettings().value(QLatin1String(kFolderKey)).toString();
        folder =
            !remembered.isEmpty() && QFileInfo(remembered).isDir() ? remembered : QDir::homePath();
    }
    // A folder the lists cannot show leaves the home folder chosen, never the folder the
    // program was started in; only a home folder they cannot show leaves the drive's.
    const auto choose = [this](const QString& path) {
        try {
            DriveListBox1->SetDrive(path);
            DirListBox1->SetPath(path);
            return true;
        } catch (const Failure&) {
            return false;
        }
    };
    if (!choose(folder) && !choose(QDir::homePath())) {
        try {
            DirListBox1->SetDrive(DriveListBox1->Drive());
        } catch (const Failure&) {
        }
    }
    TooLongItemText = ComboBox1->itemText(ComboBox1->count() - 1);
    Settings.Drive = DriveListBox1->Drive();
    Settings.Path = DirListBox1->Path();
    SetDefaultConfig(Settings);
    ShowCharSet();
}

void Form1::Form_Unload() {
    if (Form2)
        Form2->DoRestore = false;
}

void Form1::DriveListBox1_Change() {
    try {
        DirListBox1->SetDrive(DriveListBox1->Drive());
    } catch (const Failure& failure) {
        if (failure.Number == FailureNumber::DeviceUnavailable) {
            // Back to the drive of the folder still shown; this handler runs again for it.
            try {
                DriveListBox1->SetDrive(DirListBox1->Path());
            } catch (const Failure&) {
            }
        }
    }
    Settings.Drive = DriveListBox1->Drive();
}

void Form1::DirListBox1_Change() {
    UpdateRestoreBox();
    Settings.Path = DirListBox1->Path();
    ChosenFolderLabel->SetPath(DirListBox1->Path());
    if (m_loaded && !DirListBox1->Path().isEmpty())
        WindowSettings().setValue(QLatin1String(kFolderKey), DirListBox1->Path());
}

void Form1::UpdateRestoreBox() {
    // A journal left behind by a run that did not end normally is recovered first; a folder
    // that cannot be listed offers no restore file to use.
    const FolderState state = PrepareFolder(m_files, DirListBox1->Path());
    const QString restoreFile = state.RestoreFile;
    if (!state.RecoveryNote.isEmpty())
        ShowMessage(state.RecoveryNote);
    if (state.Error)
        ShowMessage(QString::number(state.Error->Number) + QStringLiteral(": ") +
                    state.Error->Text);
    // Kept under the name it is stored with, so that a rename run writes its records back
    // into that same file.
    Settings.RestoreIniFileName = restoreFile;
    SetRestoreBoxEnabled(!restoreFile.isEmpty());
}

void Form1::Refresh() {
    DriveListBox1->Refresh();
    DirListBox1->Refresh();
    UpdateRestoreBox();
}

char32_t Form1::TextBox1_KeyPress(char32_t keyAscii) const {
    const bool passes = (keyAscii >= U'0' && keyAscii <= U'9') ||
                        keyAscii == WidgetKeyHook::Backspace || keyAscii == WidgetKeyHook::Enter;
    return passes ? keyAscii : 0;
}

void Form1::TextBox1_Change() {
    const QString text = TextBox1->text();
    if (!IsPlainNumber(text)) {
        // Only pasted text gets past the key filter: the box keeps the number it starts with,
        // and this handler runs again for that.
        TextBox1->setText(LeadingDigits(text));
        return;
    }
    // The entry "Files that are too long" and CheckBox8 follow the number in the box, so
    // neither can stand for a limit that is off, and the entry never stands twice. An empty
    // box is a length of 0 that leaves both alone: the user is still typing, and switching
    // the rules to "No Files" under them would throw away their choices.
    const int number = text.isEmpty() ? 0 : text.toInt();
    const int tooLong = LastIndexOf(ComboBox1, TooLongItemText);
    if (!text.isEmpty() && number == 0) {
        if (tooLong >= 0 || CheckBox8->isEnabled()) {
            if (ComboBox1->currentText() == TooLongItemText)
                ComboBox1->setCurrentIndex(kNoFiles);
            if (tooLong >= 0)
                ComboBox1->removeItem(tooLong);
            CheckBox8->setChecked(false);
            CheckBox8->setEnabled(false);
        }
    } else if (number != 0) {
        if (tooLong < 0)
            ComboBox1->addItem(TooLongItemText);
        // While restoring, the box stays disabled with the rest of the rules.
        if (!CheckBox11->isChecked())
            CheckBox8->setEnabled(true);
    }
    Settings.MaxLengthOfFileName = static_cast<qint16>(number);
}

void Form1::ComboBox1_Click(int index) {
    // Only clearing the list chooses no entry, and the settings hold no such choice.
    if (index < 0)
        return;
    const QList<QCheckBox*> rules = RuleBoxes();
    if (index == kNoFiles) {
        for (QCheckBox* box : rules)
            box->setChecked(false);
        ComboBox2->setCurrentIndex(kNoChange);
        for (QCheckBox* box : rules)
            box->setEnabled(false);
        ComboBox2->setEnabled(false);
    } else {
        for (QCheckBox* box : rules)
            box->setEnabled(true);
        ComboBox2->setEnabled(true);
        if (CheckBox5->isChecked()) {
            CheckBox3->setEnabled(false);
            CheckBox4->setEnabled(false);
        }
        if (CheckBox6->isChecked())
            CheckBox9->setEnabled(false);
    }
    Settings.AffectedFiles = static_cast<qint16>(index);
}

void Form1::ComboBox2_Click(int index) {
    if (index >= 0)
        Settings.ChangeCase = static_cast<qint16>(index);
}

void Form1::CheckBox5_Click() {
    if (CheckBox5->isChecked()) {
        CheckBox3->setChecked(false);
        CheckBox4->setChecked(false);
        CheckBox3->setEnabled(false);
        CheckBox4->setEnabled(false);
    } else {
        CheckBox3->setEnabled(true);
        CheckBox4->setEnabled(true);
    }
    Settings.ChangeBracket = Flag(CheckBox5);
}

void Form1::CheckBox3_Click() {
    Settings.EndBracket = Flag(CheckBox3);
}

void Form1::CheckBox4_Click() {
    Settings.EndBrace = Flag(CheckBox4);
}

void Form1::CheckBox2_Click() {
    Settings.EndParentheses = Flag(CheckBox2);
}

void Form1::CheckBox10_Click() {
    Settings.EndNumbers = Flag(CheckBox10);
}

void Form1::CheckBox6_Click() {
    if (CheckBox6->isChecked()) {
        CheckBox9->setChecked(false);
        CheckBox9->setEnabled(false);
    } else {
        CheckBox9->setEnabled(true);
    }
    Settings.ChangeUnderscore = Flag(CheckBox6);
}

void Form1::CheckBox9_Click() {
    Settings.RemoveDoubleUnderscore = Flag(CheckBox9);
}

void Form1::CheckBox7_Click() {
    Settings.RemoveDoubleSpace = Flag(CheckBox7);
}

void Form1::CheckBox1_Click() {
    Button2->setEnabled(CheckBox1->isChecked());
    Settings.RemoveFunnyChars = Flag(CheckBox1);
}

void Form1::CheckBox8_Click() {
    Settings.IfLongRemoveSpaces = Flag(CheckBox8);
}

void Form1::CheckBox11_Click() {
    // A restore run gives names back: no target to choose for it.
    ComboBox3->setEnabled(!CheckBox11->isChecked());
    if (CheckBox11->isChecked()) {
        TextBox1->setEnabled(false);
        CheckBox8->setEnabled(false);
        ComboBox1->setCurrentIndex(kNoFiles);
        ComboBox1->setEnabled(false);
    } else {
        TextBox1->setEnabled(true);
        if (LengthBoxNumber() != 0)
            CheckBox8->setEnabled(true);
        ComboBox1->setEnabled(true);
    }
    Settings.RestoreFileNames = Flag(CheckBox11);
}

void Form1::Button2_Click() {
    SavedCharSet.SaveCharSet(Settings);
    // The dialog's transliteration box writes a setting outside the character set, which a
    // cancelled close puts back here.
    const qint16 transliterate = Settings.Transliterate;
    if (Form2->exec() != QDialog::Accepted)
        Settings.Transliterate = transliterate;
    // The closed instance is done with; the next showing starts from a new one that holds
    // the live set.
    ::Form2* shown = Form2;
    NewForm2();
    delete shown;
    ShowCharSet();
    TargetFollowsSettings();
}

void Form1::Button3_Click() {
    SetDefaultConfig(Settings);
}

void Form1::MoreOptionsButton_Click() {
    MoreOptions->ShowSettings();
    MoreOptions->exec();
}

void Form1::ComboBox3_Click(int index) {
    // Showing the settings chooses the entry they already hold: nothing to set then.
    if (index < 0 || index == Settings.Target)
        return;
    ApplyTargetPreset(Settings, static_cast<qint16>(index));
    if (index == Custom)
        return;
    // The preset's values go into the controls, where the user can change them.
    ShowSettings();
    ShowCharSet();
}

void Form1::CheckBox12_Click() {
    Settings.WindowsSafeNames = Flag(CheckBox12);
}

void Form1::CheckBox13_Click() {
    Settings.CaseInsensitiveNames = Flag(CheckBox13);
}

void Form1::TextBox2_Change() {
    const QString text = TextBox2->text();
    if (!IsPlainNumber(text)) {
        TextBox2->setText(LeadingDigits(text));
        return;
    }
    Settings.MaxPathLength = static_cast<qint16>(text.isEmpty() ? 0 : text.toInt());
}

void Form1::TargetFollowsSettings() {
    if (m_showing || Settings.Target == Custom || MatchesTargetPreset(Settings, Settings.Target))
        return;
    Settings.Target = Custom;
    ComboBox3->setCurrentIndex(Custom);
}

QList<QCheckBox*> Form1::RuleBoxes() const {
    return {CheckBox5, CheckBox3,  CheckBox4, CheckBox2, CheckBox6,
            CheckBox9, CheckBox10, CheckBox7, CheckBox1};
}

int Form1::LengthBoxNumber() const {
    const QString digits = LeadingDigits(TextBox1->text());
    return digits.isEmpty() ? 0 : digits.toInt();
}
