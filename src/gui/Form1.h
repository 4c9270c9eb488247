// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/SettingsObserver.h"
#include "run/RunHost.h"

#include <QCursor>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CharSetSnapshot;
struct CopyOutcome;
struct CopyProgress;
class DirListBox;
class ElidedPathLabel;
class Drives;
class DriveListBox;
class FileSystem;
class Form1WrappedCheckBox;
class Form2;
class FormMoreOptions;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RenameSettings;
struct RunPreview;
class RunDriver;

// "Dorvane", the main window. Every handler writes its control's value into the settings at
// once and keeps contradictory choices out of reach by enabling, disabling, ticking and
// unticking other controls; ShowSettings puts the settings back into the controls, and the
// handlers then run as if the user had made each change. The window is a thin host for the
// run driver: it gives the driver its folder list, pointer and restore box, and the dialog's
// "Use Ascii value ranges" box, runs it on a worker thread behind a progress dialog, and
// tells the user how every run ended. "&Preview" shows what Start would do first, and Start
// asks before a rename run. It grows with its window: the folder list and the band below the
// columns take what the window has beyond the designed size.
class Form1 : public QWidget, public SettingsObserver, public RunHost {
    Q_OBJECT
public:
    // drives: where the drive and folder lists learn the machine's drives (planned ones in
    // tests). The window registers itself as the settings' views for its whole life.
    Form1(RenameSettings& settings, CharSetSnapshot& savedCharSet, FileSystem& files,
          std::shared_ptr<const Drives> drives = {}, QWidget* parent = nullptr);
    ~Form1() override;

    // Runs Form_Load once: when the window is first shown, or earlier when called.
    void Load();

    void ShowSettings() override;
    // The current "Funny Characters" instance shows the live set.
    void ShowCharSet() override;

    // RunHost: what a run touches in the windows.
    QString FolderListPath() override;
    void SetBusy(bool busy) override;
    void SetRestoreBoxEnabled(bool enabled) override;
    void ClearAsciiRanges(RenameSettings& settings) override;

    // Every message the window shows goes through here; tests put a recorder in its place.
    // Unset, a modal message box owned by the window shows the text.
    using MessageBox = std::function<void(QWidget* owner, const QString& text)>;
    static inline MessageBox MessageBoxSeam;
    // The summary every run ends with, likewise.
    static inline MessageBox SummarySeam;
    // Every question the window asks: answers the index of the button chosen, -1 when the
    // box was closed. Unset, a modal message box with those buttons asks.
    using Question =
        std::function<int(QWidget* owner, const QString& text, const QStringList& buttons)>;
    static inline Question QuestionSeam;
    // The question Start asks before a rename run: the chosen folder, how many entries the
    // preview's plan would rename, and whether Cancel is the default answer (the home folder
    // or a folder above it). Unset, a modal message box asks it.
    enum class StartAnswer { Rename, ShowPreview, Cancel };
    struct StartQuestion {
        QString Folder;
        qint64 Count = 0;
        bool CancelIsDefault = false;
        QString Text;
    };
    using StartAsker = std::function<StartAnswer(QWidget* owner, const StartQuestion& question)>;
    static inline StartAsker StartQuestionSeam;
    // The folder "Copy to…" copies into, asked with the folder the dialog opens at; "" when
    // the user cancelled. Unset, a folder dialog asks.
    using FolderChooser = std::function<QString(QWidget* owner, const QString& start)>;
    static inline FolderChooser CopyDestSeam;
    // Called on the copy's worker thread before each of its steps, with how far it has come;
    // tests hold the copy here to act while it is on.
    static inline std::function<void(const CopyProgress& progress)> CopyStepSeam;

    // The folder chosen when the window loads, in place of the one remembered from the last
    // time (or the home folder). Set before the window is first shown.
    void SetStartFolder(const QString& folder);
    // Whether Cancel is the default answer to the question Start asks for folder: the home
    // folder and every folder above it.
    static bool HoldsTheHomeFolder(const QString& folder);

    // The controls, in their tab order.
    QLabel* Label3;
    DriveListBox* DriveListBox1;
    DirListBox* DirListBox1;
    QLabel* Label2;
    QLineEdit* TextBox1;
    QCheckBox* CheckBox11;
    QLabel* Label1;
    QComboBox* ComboBox1;
    QCheckBox* CheckBox5;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox4;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox10;
    QCheckBox* CheckBox6;
    QCheckBox* CheckBox9;
    QCheckBox* CheckBox7;
    QLabel* Label4;
    QComboBox* ComboBox2;
    QCheckBox* CheckBox1;
    Form1WrappedCheckBox* CheckBox8;
    QPushButton* Button2;
    QPushButton* Button1;
    QPushButton* Button3;
    // The target row and its options, in the right column below CheckBox1.
    QLabel* Label5;
    QComboBox* ComboBox3;
    QCheckBox* CheckBox12;
    QLabel* Label6;
    QLineEdit* TextBox2;
    QCheckBox* CheckBox13;
    // The chosen folder's full path, in a line of its own below the other controls.
    ElidedPathLabel* ChosenFolderLabel;
    QPushButton* PreviewButton;
    // "More Options…" in the band below the buttons: opens MoreOptions.
    QPushButton* MoreOptionsButton;
    QPushButton* CopyButton;

    // The one "Funny Characters" dialog, replaced by a new one after every showing. Hidden
    // between showings, it holds the live character set in its controls.
    ::Form2* Form2 = nullptr;

    // The "More Options" dialog, hidden between showings; ShowSettings refills its boxes.
    FormMoreOptions* MoreOptions = nullptr;

    // The text of the last entry of ComboBox1's list as the window was loaded.
    QString TooLongItemText;

    // The size the controls were laid out for: the least the window takes.
    QSize DesignedSize() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // One control of the window: made in its row with its caption, then given its object
    // name and tooltip, and placed at its designed rectangle in twips. The rows stand in tab
    // order.
    struct DesignedControl {
        const char* Name;
        int Left;
        int Top;
        int Width;
        int Height;
        QWidget* Control;
        QString ToolTip = {};
    };
    // Makes every control of the window, one row each.
    QList<DesignedControl> MakeControls(const std::shared_ptr<const Drives>& drives);
    // Places the controls at their designed rectangles, stretched as the fonts need, and
    // takes the result as the window's designed size and places.
    void PlaceControls(const QList<DesignedControl>& controls);

    // Connects every control to its handler: value changes by code and by the user alike.
    void ConnectHandlers();
    void Form_Load();
    void Form_Unload();
    void DriveListBox1_Change();
    void DirListBox1_Change();
    char32_t TextBox1_KeyPress(char32_t keyAscii) const;
    void TextBox1_Change();
    void ComboBox1_Click(int index);
    void ComboBox2_Click(int index);
    void CheckBox5_Click();
    void CheckBox3_Click();
    void CheckBox4_Click();
    void CheckBox2_Click();
    void CheckBox10_Click();
    void CheckBox6_Click();
    void CheckBox9_Click();
    void CheckBox7_Click();
    void CheckBox1_Click();
    void CheckBox8_Click();
    void CheckBox11_Click();
    void Button1_Click();
    void Button2_Click();
    void Button3_Click();
    void ComboBox3_Click(int index);
    void CheckBox12_Click();
    void CheckBox13_Click();
    void TextBox2_Change();
    // After any control changed a value: the target list shows "Custom" once the settings
    // no longer hold every value of the chosen preset.
    void TargetFollowsSettings();
    void PreviewButton_Click();
    // F5: the drives, the folder list and its restore file read afresh.
    void Refresh();

    // Finds the restore file of the folder list's folder; the restore box follows it, and is
    // unticked when it is disabled, so that the rules never stay out of reach.
    void UpdateRestoreBox();
    // With no folder chosen, shows noFolder and answers false. When a line other than the
    // chosen folder's is highlighted, asks which one is meant and chooses the highlighted one if
    // that is the answer. Answers whether to go on.
    bool ConfirmFolder(const QString& noFolder);
    // Runs the run driver on a worker thread behind the progress dialog, then refreshes the
    // folder list and tells how the run ended.
    void StartRun();
    // Shows what the exception in flight says, as a failure: nothing may cross a slot into Qt.
    void ShowCaughtFailure();
    void ShowSummary(const QString& text);
    // Works out on a worker thread, behind the progress dialog, what Start would do; none
    // when the user cancelled it.
    std::optional<RunPreview> PreviewInBackground();
    // Works out what a rename run would do, asks before it, and runs it when so answered.
    void AskAndRename();
    StartAnswer AskStart(const StartQuestion& question);
    int Ask(const QString& text, const QStringList& buttons);
    // Off the window's thread (a run on its worker calling back), runs call on the window's
    // thread and waits for it; answers whether it did.
    bool OnWindowThread(const std::function<void()>& call);
    void MoreOptionsButton_Click();
    // "Copy to…": asks for the destination folder, shows what the copy would do there and,
    // when so answered, copies behind the progress dialog and tells how it ended.
    void CopyButton_Click();
    // The copy into dest, dry (only told) or real, on a worker thread behind the progress
    // dialog; told hears of every entry (on the worker thread). Answers none when the user
    // cancelled a dry run.
    std::optional<CopyOutcome> CopyInBackground(
        const QString& dest, bool dryRun,
        const std::function<void(const QString& what, const QString& source, const QString& dest)>&
            told);

    // Makes a new dialog instance the current one, wired to this window.
    void NewForm2();
    // The nine boxes that "No Files" unticks and disables, in that order.
    QList<QCheckBox*> RuleBoxes() const;
    // The number the length box holds; an empty box holds 0.
    int LengthBoxNumber() const;
    void ShowMessage(const QString& text);

    RenameSettings& Settings;
    CharSetSnapshot& SavedCharSet;
    FileSystem& m_files;
    std::unique_ptr<RunDriver> m_driver;
    bool m_loaded = false;
    QString m_startFolder;
    QSize m_designedSize;
    // Every designed control and the place it was laid out at.
    QList<std::pair<QWidget*, QRect>> m_designedPlaces;
    // While the controls are filled from the settings, which they match at the end.
    bool m_showing = false;
    bool m_busy = false;
    // A run (or a preview's run) is on a worker thread.
    bool m_running = false;
    bool m_hadCursor = false;
    QCursor m_previousCursor;
};
