// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Form1.h"
#include "gui/DirListBox.h"
#include "gui/DriveListBox.h"
#include "gui/Form1WrappedCheckBox.h"
#include "gui/Form2.h"
#include "gui/FormMoreOptions.h"
#include "gui/WheelScrollsPast.h"
#include "platform/Failure.h"
#include "run/RunDriver.h"
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"
#include "settings/TargetPresets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace {

// The target presets' captions, for the translations: the core holds them untranslated.
[[maybe_unused]] constexpr const char* kTargetCaptions[] = {
    QT_TRANSLATE_NOOP("TargetPresets", "Custom"),
    QT_TRANSLATE_NOOP("TargetPresets", "FAT32 / exFAT (USB stick)"),
    QT_TRANSLATE_NOOP("TargetPresets", "NTFS (Windows)"),
    QT_TRANSLATE_NOOP("TargetPresets", "Joliet (CD)"),
    QT_TRANSLATE_NOOP("TargetPresets", "ISO 9660 level 2"),
    QT_TRANSLATE_NOOP("TargetPresets", "Car stereo / old player (ASCII, 32)")};

} // namespace

// Builds the window in steps that rely on each other: the controls are made, given their first
// state, placed and put in tab order, then the dialogs are made, and the handlers are connected
// after that. The run driver and the settings' view pointer come last, when the window can already
// answer them. Form_Load does not run here but in Load().
Form1::Form1(RenameSettings& settings, CharSetSnapshot& savedCharSet, FileSystem& files,
             std::shared_ptr<const Drives> drives, QWidget* parent)
    : QWidget(parent), Settings(settings), SavedCharSet(savedCharSet), m_files(files) {
    // A caller that passes no drives gets the default set, shared by the controls made below.
    if (!drives)
        drives = std::make_shared<const Drives>();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Dorvane"));

    const QList<DesignedControl> controls = MakeControls(drives);
    for (const DesignedControl& row : controls) {
        row.Control->setObjectName(QString::fromLatin1(row.Name));
        if (!row.ToolTip.isEmpty())
            row.Control->setToolTip(row.ToolTip);
    }

    // The state before any code runs; the handlers are connected afterwards, so none of this
    // runs one.
    Label2->setWordWrap(true);
    TextBox1->setMaxLength(4);
    CheckBox11->setEnabled(false);
    // An entry's place is the value kept in Settings.AffectedFiles, and likewise ChangeCase for
    // the next list: ShowSettings sets the index straight from the setting, so reordering the
    // entries would change what stored settings mean.
    ComboBox1->addItems({tr("No Files"), tr("All Files"), tr("Files that are too long")});
    ComboBox2->addItems({tr("InitCaps"), tr("InitCaps, Lower itmes in ()"),
                         tr("InitCaps, Upper itmes in ()"), tr("All Caps"), tr("All Lowercase"),
                         tr("No Change"), tr("Title Case")});
    // Added in number order, so that an entry's index is its target's number.
    for (int target = 0; target < kTargetCount; ++target)
        ComboBox3->addItem(QCoreApplication::translate(
            "TargetPresets", QString::fromUtf16(PresetOf(static_cast<qint16>(target)).Caption)
                                 .toUtf8()
                                 .constData()));
    TextBox2->setMaxLength(4);
    // Filling a list chooses its first entry; all start with none chosen.
    ComboBox1->setCurrentIndex(-1);
    ComboBox2->setCurrentIndex(-1);
    ComboBox3->setCurrentIndex(-1);

    PlaceControls(controls);
    // The rows stand in tab order; labels take no focus and keep out of it.
    QWidget* previous = nullptr;
    for (const DesignedControl& row : controls) {
        if (row.Control->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            setTabOrder(previous, row.Control);
        previous = row.Control;
    }

    NewForm2();
    MoreOptions = new FormMoreOptions(Settings, this);

    auto* wheel = new WheelScrollsPast(this);
    for (QComboBox* list :
         {static_cast<QComboBox*>(DriveListBox1), ComboBox1, ComboBox2, ComboBox3}) {
        // StrongFocus takes the focus by Tab and click but not by the wheel, so scrolling over a
        // list does not move the focus into it.
        list->setFocusPolicy(Qt::StrongFocus);
        list->installEventFilter(wheel);
    }

    ConnectHandlers();

    m_driver = std::make_unique<RunDriver>(Settings, m_files, SavedCharSet, *this);
    Settings.Views = this;
}

Form1::~Form1() {
    // Withdrawn only if the settings still point here; a window that registered later keeps its
    // place.
    if (Settings.Views == this)
        Settings.Views = nullptr;
}

void Form1::NewForm2() {
    // Inside this class Form2 names the member, so the dialog's class needs the leading "::".
    Form2 = new ::Form2(Settings, SavedCharSet, this);
    connect(Form2, &::Form2::RemoveFunnyCharsCleared, this,
            [this] { CheckBox1->setChecked(false); });
}

void Form1::Load() {
    if (m_loaded)
        return;
    // Set before Form_Load runs, so that a show event or a second Load() arising from it does not
    // load twice.
    m_loaded = true;
    Form_Load();
}

void Form1::showEvent(QShowEvent* event) {
    // Comes with each showing of the window; Load() does its work at the first one, or not at all
    // if it was called before.
    Load();
    QWidget::showEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    // The run on the worker thread needs the window until it ends.
    if (m_running) {
        event->ignore();
        return;
    }
    if (m_loaded) {
        // Pairs with Form_Load: it runs once for each load, and with the flag cleared a window
        // shown again after closing loads afresh.
        Form_Unload();
        m_loaded = false;
    }
    QWidget::closeEvent(event);
}

void Form1::SetStartFolder(const QString& folder) {
    m_startFolder = folder;
}

// True for the home folder itself and for those above it. With the home "/home/u", "/home" and "/"
// give true and "/home/u/Music" gives false.
bool Form1::HoldsTheHomeFolder(const QString& folder) {
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString chosen = QDir::cleanPath(folder);
    // The added separator keeps "/ho" from matching "/home/u". The root is tested apart, because
    // with a separator added it would read "//" and match nothing.
    return chosen == home || chosen == u'/' || home.startsWith(chosen + u'/');
}

// Lets a method be called from the worker. There it runs call on the window thread, waits for it
// and returns true, so the caller has nothing left to do; on the window thread it returns false
// and the caller goes on itself. Callers pass a call to themselves, which takes the second way
// when it arrives.
bool Form1::OnWindowThread(const std::function<void()>& call) {
    if (QThread::currentThread() == thread())
        return false;
    // Blocks until the window thread has run the call, so that thread must be serving its events,
    // as the loop in RunInBackground does. On the window thread itself this would wait for ever,
    // hence the test above.
    QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
    return true;
}

void Form1::ShowSettings() {
    if (OnWindowThread([this] { ShowSettings(); }))
        return;
    // The handlers write the values back one by one; the preset is judged once all are in.
    const bool outerShowing = m_showing;
    m_showing = true;
    // A drive or folder that went away since it was chosen leaves the lists as they are.
    if (!Settings.Drive.isEmpty()) {
        try {
            DriveListBox1->SetDrive(Settings.Drive);
        } catch (const Failure&) {
        }
    }
    if (!Settings.Path.isEmpty()) {
        try {
            DirListBox1->SetPath(Settings.Path);
        } catch (const Failure&) {
        }
    }
    CheckBox11->setChecked(Settings.RestoreFileNames != 0);
    TextBox1->setText(QString::number(Settings.MaxLengthOfFileName));
    // A value past the end of the list leaves the choice as it was.
    if (Settings.AffectedFiles < ComboBox1->count())
        ComboBox1->setCurrentIndex(Settings.AffectedFiles);
    CheckBox5->setChecked(Settings.ChangeBracket != 0);
    CheckBox6->setChecked(Settings.ChangeUnderscore != 0);
    CheckBox1->setChecked(Settings.RemoveFunnyChars != 0);
    CheckBox3->setChecked(Settings.EndBracket != 0);
    CheckBox4->setChecked(Settings.EndBrace != 0);
    CheckBox2->setChecked(Settings.EndParentheses != 0);
    CheckBox10->setChecked(Settings.EndNumbers != 0);
    CheckBox9->setChecked(Settings.RemoveDoubleUnderscore != 0);
    CheckBox7->setChecked(Settings.RemoveDoubleSpace != 0);
    ComboBox2->setCurrentIndex(Settings.ChangeCase);
    CheckBox8->setChecked(Settings.IfLongRemoveSpaces != 0);
    CheckBox12->setChecked(Settings.WindowsSafeNames != 0);
    CheckBox13->setChecked(Settings.CaseInsensitiveNames != 0);
    TextBox2->setText(QString::number(Settings.MaxPathLength));
    // A number outside the presets is shown as Custom.
    ComboBox3->setCurrentIndex(Settings.Target >= 0 && Settings.Target < kTargetCount
                                   ? Settings.Target
                                   : static_cast<int>(Custom));
    MoreOptions->ShowSettings();
    // Put back rather than cleared: a ShowSettings that runs inside another must not end the outer
    // one's showing early.
    m_showing = outerShowing;
    TargetFollowsSettings();
}

void Form1::ShowCharSet() {
    if (OnWindowThread([this] { ShowCharSet(); }))
        return;
    if (Form2)
        Form2->ShowCharSet();
}

QString Form1::FolderListPath() {
    QString path;
    // The lambda may write to this local from the other thread because the call blocks until it is
    // done.
    if (OnWindowThread([&] { path = FolderListPath(); }))
        return path;
    return DirListBox1->Path();
}

void Form1::SetBusy(bool busy) {
    if (OnWindowThread([&] { SetBusy(busy); }))
        return;
    // A second SetBusy(true) would otherwise save the wait cursor as the previous one, and it
    // would stay after the run.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        // cursor() also answers when the window has none of its own, so the attribute is kept as
        // well: it decides between setting the old cursor again and going back to the inherited
        // one.
        m_hadCursor = testAttribute(Qt::WA_SetCursor);
        m_previousCursor = cursor();
        setCursor(Qt::WaitCursor);
    } else if (m_hadCursor) {
        setCursor(m_previousCursor);
    } else {
        unsetCursor();
    }
}

void Form1::SetRestoreBoxEnabled(bool enabled) {
    if (OnWindowThread([&] { SetRestoreBoxEnabled(enabled); }))
        return;
    // A disabled tick would hold every rule out of reach: unticking brings them back.
    if (!enabled)
        CheckBox11->setChecked(false);
    CheckBox11->setEnabled(enabled);
}

void Form1::ClearAsciiRanges(RenameSettings& settings) {
    if (OnWindowThread([&] { ClearAsciiRanges(settings); }))
        return;
    if (Form2)
        Form2->CheckBox1->setChecked(false);
    // The filter reads the live set as literal characters from here on: should the dialog
    // not have held the set, convert it without the dialog rather than filter by codes.
    if (settings.GoodCharSet().Ascii > 0)
        RunHost::ClearAsciiRanges(settings);
}

void Form1::ShowMessage(const QString& text) {
    // A seam that is set gets the text in place of the message box.
    if (MessageBoxSeam) {
        MessageBoxSeam(this, text);
        return;
    }
    QMessageBox::warning(this, windowTitle(), text);
}

void Form1::ShowSummary(const QString& text) {
    if (SummarySeam) {
        SummarySeam(this, text);
        return;
    }
    QMessageBox::information(this, windowTitle(), text);
}

// Returns the place in buttons of the one pressed. With "Yes" and "No" that is 0 for Yes and 1 for
// No, and also 1 when the box is closed or left with Escape. An empty list gives -1, since the
// button the box then supplies is not in added.
int Form1::Ask(const QString& text, const QStringList& buttons) {
    if (QuestionSeam)
        return QuestionSeam(this, text, buttons);
    QMessageBox box(QMessageBox::Question, windowTitle(), text, QMessageBox::NoButton, this);
    QList<QAbstractButton*> added;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const bool last = i + 1 == buttons.size();
        added.append(
            box.addButton(buttons[i], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    }
    if (!added.isEmpty()) {
        // Escape stands for the last button and Enter for the first, so callers list the choice
        // that declines last. A single button serves as both.
        box.setEscapeButton(added.back());
        box.setDefaultButton(qobject_cast<QPushButton*>(added.front()));
    }
    box.exec();
    // Looked up in added, because the box arranges its buttons by role and platform and not in the
    // order given.
    return static_cast<int>(added.indexOf(box.clickedButton()));
}
