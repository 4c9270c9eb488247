// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven as a user drives it: clicks, typed keys, pasted text and chosen list
// entries, on the offscreen platform, with whole runs over small trees built for each test.

#include "gui/DirListBox.h"
#include "gui/DriveListBox.h"
#include "gui/ElidedPathLabel.h"
#include "gui/Form1.h"
#include "gui/Form1WrappedCheckBox.h"
#include "gui/Form2.h"
#include "gui/FormMoreOptions.h"
#include "gui/FormPreview.h"
#include "gui/RunProgressDialog.h"
#include "gui/StartFolder.h"
#include "gui/WidgetTwips.h"
#include "logs/Journal.h"
#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"
#include "support/CharSetChecks.h"
#include "support/IsolatedHome.h"
#include "support/LayoutChecks.h"
#include "support/ModalAnswer.h"
#include "support/PlannedDrives.h"
#include "support/TempTree.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QDeadlineTimer>
#include <QTimer>
#include <QTreeWidgetItem>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <functional>
#include <thread>
#include <memory>
#include <new>

using namespace Qt::StringLiterals;

namespace {

// The real file system, watched: how often the chosen folder is listed from its start (once
// per pass of a rename run) and what the window's pointer is meanwhile.
class WatchedFileSystem : public LinuxFileSystem {
public:
    // Compared letter by letter with the path the run passes in, closing separator included. The
    // tests assign tree.Root(), which ends in one; the same folder written without it would not be
    // counted.
    QString Root;
    int RootListings = 0;
    // Runs before the real listing of any folder, not just Root. A hook that throws therefore
    // stops the listing before the disk is read, which is how a test puts an exception into the
    // middle of a run.
    std::function<void()> OnListing;

    QString StartListing(const QString& folderPath) override {
        if (folderPath == Root)
            ++RootListings;
        if (OnListing)
            OnListing();
        return LinuxFileSystem::StartListing(folderPath);
    }
};

// A file system that must never be reached: every call is counted and refused.
class UntouchableFileSystem : public FileSystem {
public:
    // Kept besides the exception because the window may catch a Failure and turn it into a
    // message. A test that expects no access at all reads this count, which goes up before the
    // throw.
    int Calls = 0;

    QString StartListing(const QString&) override { Refuse(); }
    QString NextName() override { Refuse(); }
    int Attributes(const QString&) override { Refuse(); }
    QString FindPlainFile(const QString&) override { Refuse(); }
    void Rename(const QString&, const QString&) override { Refuse(); }
    void DeleteFile(const QString&) override { Refuse(); }
    QStringList ReadTextLines(const QString&) override { Refuse(); }
    void WriteTextLines(const QString&, const QStringList&) override { Refuse(); }
    QString RealPath(const QString&) override { Refuse(); }

private:
    // The attribute lets the overrides that return a value end in this call without a return
    // statement of their own.
    [[noreturn]] void Refuse() {
        ++Calls;
        throw Failure(FailureNumber::PathFileAccess, u"not to be touched"_s);
    }
};

// The real file system, with every rename it made listed in order, and a gate: the GateAt-th
// rename waits until Open (or twenty seconds), so that a test can act while a run is on.
class RecordingFileSystem : public LinuxFileSystem {
public:
    // A pair is added after the real rename has returned, so a rename that throws is not listed.
    // The order is the order of the renames on disk, which lets a test compare it with the rows of
    // a preview.
    QList<std::pair<QString, QString>> Renames;
    // Zero means no gate: m_calls is raised before the comparison, so its first value is 1 and
    // zero is not met.
    int GateAt = 0;
    // Set once the gate's rename has begun to wait, and polled by WhenAtGate. Both flags are
    // atomic because the wait blocks the calling thread while the timers that open the gate need
    // the event loop of the window's thread.
    std::atomic<bool> AtGate{false};
    std::atomic<bool> Open{false};

    // The gate comes before the real rename, so while it waits the entry still has its old name
    // and is not yet in Renames.
    void Rename(const QString& from, const QString& to) override {
        Gate();
        LinuxFileSystem::Rename(from, to);
        Renames.append({from, to});
    }
    // A rename held back for the next batch is the run's rename all the same.
    void HoldRename(const QString& from, const QString& to) override {
        // Shares the counter with Rename, so GateAt counts renames of both kinds together in the
        // order they are asked for.
        Gate();
        LinuxFileSystem::HoldRename(from, to);
        Renames.append({from, to});
    }

private:
    void Gate() {
        // With GateAt at 12, eleven renames go through, and the twelfth sets AtGate and waits.
        // Equality, not "at least", is compared, so later renames pass freely, also those of a
        // second run on the same object.
        if (++m_calls == GateAt) {
            AtGate = true;
            // Limits the wait, so a test whose callback did not run ends with a failed check
            // instead of hanging. After twenty seconds the rename simply goes on.
            const QDeadlineTimer deadline(20000);
            while (!Open && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Counts renames asked for, including ones that fail afterwards, and is not set back between
    // runs.
    int m_calls = 0;
};

// What the window remembers between starts, in the test's own home folder.
QSettings Remembered() {
    // QSettings can be neither copied nor moved. Returning it by value works because the object is
    // built directly in the caller.
    return QSettings(QSettings::UserScope, u"Dorvane"_s, u"dorvane"_s);
}

// One window with the settings, character set and file system it works on, and Form1's static
// hooks turned into recorders. The hooks belong to the class and not to one window: of two
// sessions alive together, the younger gets the messages of both, and its end clears the hooks for
// both.
struct Session {
    // startFolder: the folder given to the program; none chooses the home folder, as
    // nothing is remembered at the start of a test.
    explicit Session(FileSystem* files = nullptr, std::shared_ptr<const Drives> drives = {},
                     bool show = true, const QString& startFolder = {})
        : Files(files ? *files : OwnFiles) {
        // The hooks are set before the window exists, so a message raised while it is built or
        // loads is recorded. Otherwise it would open a modal box that nobody answers.
        Form1::MessageBoxSeam = [this](QWidget*, const QString& text) { Messages << text; };
        Form1::SummarySeam = [this](QWidget*, const QString& text) { Summaries << text; };
        // With the list of answers used up, -1 stands for a box closed without pressing a button,
        // so a question no test planned for chooses nothing.
        Form1::QuestionSeam = [this](QWidget*, const QString& text, const QStringList&) {
            Questions << text;
            return Answers.isEmpty() ? -1 : Answers.takeFirst();
        };
        // The question is recorded first, then BeforeStartAnswer runs, then the answer is taken. A
        // hook set there sees the run alone and not the preview that was made to count the
        // renames.
        Form1::StartQuestionSeam = [this](QWidget*, const Form1::StartQuestion& question) {
            StartQuestions << question;
            if (BeforeStartAnswer)
                BeforeStartAnswer();
            return StartAnswers.isEmpty() ? Form1::StartAnswer::Rename : StartAnswers.takeFirst();
        };
        Window = std::make_unique<Form1>(Settings, SavedCharSet, Files, std::move(drives));
        // Given before show, since the window picks its folder and loads its defaults when it is
        // shown. With show false the controls stay as they were constructed, which one test relies
        // on.
        Window->SetStartFolder(startFolder);
        if (show) {
            Window->show();
            // A failure here leaves the constructor, not the test that called it. Tests that must
            // not go on with a half-shown window ask QTest::currentTestFailed() afterwards.
            QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
        }
    }
    // Runs before the members are destroyed, so no hook that captured this object is left when its
    // lists go away.
    ~Session() {
        Form1::MessageBoxSeam = nullptr;
        Form1::SummarySeam = nullptr;
        Form1::QuestionSeam = nullptr;
        Form1::StartQuestionSeam = nullptr;
    }

    // The window holds on to the settings, the snapshot and the file system, so they are declared
    // before it. Members are destroyed in reverse order, and Window, the last one, goes first.
    RenameSettings Settings;
    CharSetSnapshot SavedCharSet;
    WatchedFileSystem OwnFiles;
    // Refers either to the file system a test passed in, which must outlive the session, or to
    // OwnFiles, which is declared just above and is the one the tests watch.
    FileSystem& Files;
    QStringList Messages;
    // The summaries the runs ended with, the questions asked, and the answers to give them
    // in turn (the index of a button; none left closes the box).
    QStringList Summaries;
    QStringList Questions;
    QList<int> Answers;
    // The questions Start asked before its rename runs, and the answers to give them in turn
    // ("&Rename" when none is left); BeforeStartAnswer runs as each is answered, once the
    // preview that counted the renames is over.
    QList<Form1::StartQuestion> StartQuestions;
    QList<Form1::StartAnswer> StartAnswers;
    // May stay set for several runs: it is called again at each Start question, so whatever it
    // installs is installed again.
    std::function<void()> BeforeStartAnswer;
    std::unique_ptr<Form1> Window;
};

// A click where a user aims at a check box: its indicator.
void Click(QAbstractButton* button) {
    // Eight pixels in from the left, or the middle of a button narrower than sixteen: a width of
    // 200 gives x = 8, a width of 10 gives x = 5. The centre of a box stretched far beyond its
    // caption could miss what reacts to a click.
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

// Opens the list and clicks the entry, as a user chooses one.
void Choose(QComboBox* list, const QString& entry) {
    // Gives -1 for an entry that is not listed, which is checked at once so that the failure names
    // the entry.
    const int row = list->findText(entry);
    QVERIFY2(row >= 0, qPrintable(entry));
    list->showPopup();
    QAbstractItemView* view = list->view();
    // The rectangle of a row is known for certain only when the list is laid out on the screen, so
    // the click waits for the popup's window.
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const QRect line = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, line.center());
    // The popup may close a little after the click, so its end is awaited. Keys sent while it is
    // open would go to the popup and not to the window.
    QTRY_VERIFY(!view->window()->isVisible());
    QCOMPARE(list->currentText(), entry);
}

// Types each character as a key of its own; "\b" stands for Backspace. Characters beyond
// ASCII come as a keyboard layout sends them: a key without a code of its own, with text.
void Type(QWidget* box, const QString& keys) {
    // Backspace is itself below 128, so it has to be tested before the branch for ASCII. Otherwise
    // it would be sent as a character to type.
    for (QChar key : keys) {
        if (key == u'\b')
            QTest::keyClick(box, Qt::Key_Backspace);
        else if (key.unicode() < 128)
            QTest::keyClicks(box, QString(key));
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(key), Qt::NoModifier);
    }
}

// Selects the whole length box and types over it.
void TypeOver(QLineEdit* box, const QString& keys) {
    // Only the selection is made here; the first key then replaces it. Typing "0" over "42" gives
    // "0", and keys that start with "\b" empty the box first, so "\b7" passes through an empty box
    // on its way to "7".
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    Type(box, keys);
}

void Paste(QLineEdit* box, const QString& text) {
    // Goes through the real clipboard and Ctrl+V, so the text reaches the box in one piece and not
    // as single digit keys. This exercises the cleaning of a whole text, where Type exercises the
    // handling of keys.
    QGuiApplication::clipboard()->setText(text);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// Reads the entries in list order, since the tests compare the position of an entry as well as its
// presence.
QStringList Entries(const QComboBox* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    return entries;
}

// The chosen folder as the folder list reports it: no closing separator.
// What a summary adds when restores failed: the records stay for a later restore.
const QString kFailedStay = QStringLiteral(
    "\n\nThe records that failed stay in the restore file, so that a later restore can try "
    "them again.");

QString Folder(const TempTree& tree) {
    // Root() ends in a separator and the folder list reports paths without one, so the last
    // character is cut.
    return tree.Root().chopped(1);
}

// Shows the dialog's answer as soon as the "Funny Chars" button has made it modal.
void WhenDialogShows(std::function<void(Form2&)> answer, int triesLeft = 200) {
    // Must be called before the click that opens the dialog: that click returns only when the
    // dialog is closed, and the timer fires in the dialog's own event loop. It looks again every
    // 10 ms, at most 201 times or about two seconds, and then stops without a word.
    QTimer::singleShot(10, qApp, [answer = std::move(answer), triesLeft]() mutable {
        // The cast gives null for no modal widget and for one of another class, and in both cases
        // the wait goes on. The answer is moved along from try to try, so what it captured by
        // reference must live until the click returns.
        auto* dialog = qobject_cast<Form2*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            answer(*dialog);
        else if (triesLeft > 0)
            WhenDialogShows(std::move(answer), triesLeft - 1);
    });
}

// Acts once the run is on: once the gate's rename waits.
void WhenAtGate(RecordingFileSystem& files, std::function<void()> act, int triesLeft = 2000) {
    // Polls from the window's thread while the run waits, so act may touch widgets directly. It
    // should end by setting Open, or the run stays put until the gate's own deadline. The file
    // system is held by reference and must outlive the timers.
    QTimer::singleShot(1, qApp, [&files, act = std::move(act), triesLeft]() mutable {
        if (files.AtGate)
            act();
        else if (triesLeft > 0)
            WhenAtGate(files, std::move(act), triesLeft - 1);
    });
}

// A rename as the preview shows it: folder, old name, new name, relative to the folder.
QStringList PreviewRow(const QString& from, const QString& to, const QString& folder) {
    // Cuts at the last separator: best_of/one_two.mp3 gives "best_of" and "one_two.mp3", while
    // a_b.txt, which lies in the chosen folder itself, gives "." and "a_b.txt".
    auto split = [&folder](const QString& path) {
        const QString relative = FormPreview::Relative(path, folder);
        const qsizetype slash = relative.lastIndexOf(u'/');
        return slash < 0 ? std::pair{u"."_s, relative}
                         : std::pair{relative.left(slash), relative.mid(slash + 1)};
    };
    // The folder is taken from the old path alone. A rename keeps an entry in its folder, so the
    // new path adds nothing but the new name.
    return {split(from).first, split(from).second, split(to).second};
}

QTreeWidgetItem* FolderLine(const DirListBox* list, const QString& name) {
    // Searches every level of the tree. No match and several matches both give null, so a test can
    // use the result as "this folder is listed exactly once".
    const QList<QTreeWidgetItem*> lines =
        list->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return lines.size() == 1 ? lines.front() : nullptr;
}

// Makes a folder refuse every change inside it for the life of the object: chattr +i as
// root (permission bits do not stop root), chmod 0555 otherwise.
class LockedFolder {
public:
    explicit LockedFolder(QByteArray path) : m_path(std::move(path)) {
        // The mode does not hold root back from writing, so root needs the immutable flag. A file
        // system without that flag leaves IsSet false, and the test can skip instead of failing.
        if (geteuid() == 0) {
            m_immutable = std::make_unique<Immutable>(m_path);
            m_locked = m_immutable->IsSet();
        } else {
            // Without write permission on the folder, entries in it can be neither renamed nor
            // created, while listing and reading still work.
            m_locked = ::chmod(m_path.constData(), 0555) == 0;
        }
    }
    ~LockedFolder() {
        // The flag has to go first, because the mode of an immutable folder cannot be changed.
        // Write permission is then given back so that the temporary tree can be deleted.
        m_immutable.reset();
        ::chmod(m_path.constData(), 0755);
    }
    bool IsLocked() const { return m_locked; }

private:
    QByteArray m_path;
    std::unique_ptr<Immutable> m_immutable;
    bool m_locked = false;
};

} // namespace

// What the controls hold with the defaults loaded, so that a failure names the control.
#define COMPARE_DEFAULTS_SHOWN(window)                                                             \
    do {                                                                                           \
        QCOMPARE((window).ComboBox1->currentText(), u"All Files"_s);                               \
        QCOMPARE((window).TextBox1->text(), u"42"_s);                                              \
        for (QCheckBox * ticked : {(window).CheckBox5, (window).CheckBox2, (window).CheckBox10,    \
                                   (window).CheckBox6, (window).CheckBox7, (window).CheckBox1}) {  \
            QVERIFY2(ticked->isChecked() && ticked->isEnabled(),                                   \
                     qPrintable(ticked->objectName()));                                            \
        }                                                                                          \
        for (QCheckBox * off : {(window).CheckBox3, (window).CheckBox4, (window).CheckBox9}) {     \
            QVERIFY2(!off->isChecked() && !off->isEnabled(), qPrintable(off->objectName()));       \
        }                                                                                          \
        QVERIFY(!(window).CheckBox8->isChecked());                                                 \
        QVERIFY((window).CheckBox8->isEnabled());                                                  \
        QCOMPARE((window).ComboBox2->currentText(), u"InitCaps, Lower itmes in ()"_s);             \
        QVERIFY((window).ComboBox2->isEnabled());                                                  \
        QVERIFY((window).Button2->isEnabled());                                                    \
        QVERIFY(!(window).CheckBox11->isChecked());                                                \
        QCOMPARE(Entries((window).ComboBox1),                                                      \
                 QStringList({u"No Files"_s, u"All Files"_s, u"Files that are too long"_s}));      \
        for (QCheckBox * off : {(window).MoreOptions->CheckBox1, (window).MoreOptions->CheckBox2,  \
                                (window).MoreOptions->CheckBox3, (window).MoreOptions->CheckBox4}) \
            QVERIFY2(!off->isChecked(), qPrintable(off->objectName()));                            \
    } while (false)

// A macro and not a function, so that a failed comparison names the line of the test and leaves
// the test itself. The argument is evaluated once per comparison and should be a plain object.
// Target, path limit and transliteration are not among the fields compared; the tests for targets
// look at those.
#define COMPARE_DEFAULT_SETTINGS(settings)                                                         \
    do {                                                                                           \
        QCOMPARE((settings).RestoreFileNames, 0);                                                  \
        QCOMPARE((settings).AffectedFiles, 1);                                                     \
        QCOMPARE((settings).ChangeBracket, 1);                                                     \
        QCOMPARE((settings).ChangeCase, 1);                                                        \
        QCOMPARE((settings).ChangeUnderscore, 1);                                                  \
        QCOMPARE((settings).EndBrace, 0);                                                          \
        QCOMPARE((settings).EndBracket, 0);                                                        \
        QCOMPARE((settings).EndParentheses, 1);                                                    \
        QCOMPARE((settings).EndNumbers, 1);                                                        \
        QCOMPARE((settings).MaxLengthOfFileName, 42);                                              \
        QCOMPARE((settings).IfLongRemoveSpaces, 0);                                                \
        QCOMPARE((settings).RemoveDoubleSpace, 1);                                                 \
        QCOMPARE((settings).RemoveDoubleUnderscore, 0);                                            \
        QCOMPARE((settings).RemoveFunnyChars, 1);                                                  \
        QCOMPARE((settings).CutAtWordBoundary, 0);                                                 \
        QCOMPARE((settings).TidyCuts, 0);                                                          \
        QCOMPARE((settings).NumberCollisions, 0);                                                  \
        QCOMPARE((settings).RealExtensions, 0);                                                    \
    } while (false)

// A typical test builds its tree, opens a Session on it, acts by clicks and keys, and then
// compares three things that have to agree: what the controls show, what the settings object
// holds, and which names are on disk. Functions ending in _data supply the rows for the test of
// the same name, which runs once per row with a fresh window.
class TestForm1 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void StartAsksBeforeARenameRun_data();
    void StartAsksBeforeARenameRun();
    void TheFolderGivenToTheProgramIsChosen_data();
    void TheFolderGivenToTheProgramIsChosen();
    void AFolderTheListsCannotShowLeavesTheHomeFolderChosen();
    void TheFolderChosenLastTimeIsChosenAgain();
    void TooltipsAndMnemonics();

    void LaysOutTheControlsAsDesigned();
    void NoCaptionOrEntryIsClippedAndNoControlsOverlap_data();
    void NoCaptionOrEntryIsClippedAndNoControlsOverlap();
    void EveryControlStandsAtItsDesignedPlaceInTabOrder_data();
    void EveryControlStandsAtItsDesignedPlaceInTabOrder();
    void StartsAsDesignedBeforeItLoads();
    void ShowsTheDefaultsAtStart();

    void ZeroInTheLengthBoxSwitchesTooLongOff();
    void TheTooLongEntryFollowsTheNumberAndNeverStandsTwice_data();
    void TheTooLongEntryFollowsTheNumberAndNeverStandsTwice();
    void DefaultConfigAfterZeroBringsTooLongBack();
    void TheLengthBoxTakesOnlyTypedDigits_data();
    void TheLengthBoxTakesOnlyTypedDigits();
    void PastedTextKeepsTheNumberItStartsWith_data();
    void PastedTextKeepsTheNumberItStartsWith();

    void ChangingBracketsTakesTheBracketBoxesAway_data();
    void ChangingBracketsTakesTheBracketBoxesAway();
    void ChangingUnderscoresTakesRemoveDoubleUnderscoreAway();
    void NoFilesTakesEveryRuleAway();
    void AnotherRulesEntryKeepsTheBoxesTheChangeRulesTookAway();
    void DefaultConfigKeepsTheFolderAndResetsEverythingElse();
    void RestoreTickedAndClearedLeavesTheRulesAtNoFiles_data();
    void RestoreTickedAndClearedLeavesTheRulesAtNoFiles();
    void TheRestoreBoxFollowsTheFolderList_data();
    void TheRestoreBoxFollowsTheFolderList();
    void ADriveThatIsNotReadyTakesTheListBack();
    void TheDialogIsReplacedAfterEveryShowing_data();
    void TheDialogIsReplacedAfterEveryShowing();
    void ClosingTheWindowTellsTheDialogItsCloseIsNoCancel();
    void MoreOptionsKeepsWhatOkTakesAndDefaultConfigClearsIt();
    void TitleCaseIsTheLastCaseChoice();

    void StartRenamesTheTreeAndRestoreGivesEveryNameBack();
    void ARunWritesBackIntoTheRestoreFileItFound();
    void TheCharacterSetEndsARunInTheFormItStartedIn_data();
    void TheCharacterSetEndsARunInTheFormItStartedIn();
    void AFailingRunShowsOneMessageAndKeepsTheRecords();
    void AnExceptionInARunShowsOneMessageAndTheWindowStays();
    void RestoreWithoutARestoreFileTouchesNothing();
    void StartWithoutAFolderTouchesNothing();

    void ChoosingATargetSetsItsControls_data();
    void ChoosingATargetSetsItsControls();
    void ChangingAControlOfTheTargetShowsCustom_data();
    void ChangingAControlOfTheTargetShowsCustom();
    void TheDialogsTransliterationBoxIsPutBackByCancel_data();
    void TheDialogsTransliterationBoxIsPutBackByCancel();
    void TheChosenFolderAndPreviewStandInTheBandBelow();
    void TheChosenFolderStandsApartFromTheHighlightedOne_data();
    void TheChosenFolderStandsApartFromTheHighlightedOne();
    void ThePreviewListsExactlyTheRenamesStartMakes_data();
    void ThePreviewListsExactlyTheRenamesStartMakes();
    void ARestorePreviewListsTheRecordsThatWouldFail();
    void CancelStopsTheRunAndTheRecordsRestoreEverythingRenamed_data();
    void CancelStopsTheRunAndTheRecordsRestoreEverythingRenamed();
    void TheWindowTakesNoInputDuringARun();
    void AShortRunShowsNoProgressDialog();
    void ASummaryEndsEveryRun_data();
    void ASummaryEndsEveryRun();
    void F5AndChoosingTheFolderAgainReadTheFolderList();
    void TheSystemsRootIsRefusedWithAMessage();
    void ChoosingAFolderRecoversAJournalLeftBehind();
};

// A window remembers its folder across starts, and the settings file outlives a single test.
// Without the clearing, a test that expects the home folder at start would depend on which test
// ran before it.
void TestForm1::init() {
    // Nothing remembered from an earlier test.
    Remembered().clear();
}

// Session clears the hooks too. Repeating it here keeps a hook set by a test itself from reaching
// into the next one.
void TestForm1::cleanup() {
    Form1::MessageBoxSeam = nullptr;
    Form1::SummarySeam = nullptr;
    Form1::QuestionSeam = nullptr;
    Form1::StartQuestionSeam = nullptr;
}

void TestForm1::StartAsksBeforeARenameRun_data() {
    // The first column says whether the chosen folder is made the home folder. That turns the
    // default button to Cancel, so the same Enter key renames in one row and does nothing in the
    // other.
    QTest::addColumn<bool>("home");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("Escape") << false << u"Escape"_s << false;
    QTest::newRow("Enter below the home folder") << false << u"Enter"_s << true;
    QTest::newRow("Enter in the home folder") << true << u"Enter"_s << false;
    QTest::newRow("Escape in the home folder") << true << u"Escape"_s << false;
    QTest::newRow("Show Preview, then Escape") << false << u"Preview"_s << false;
}

// The real question, answered by keys: it names the folder and the count of the renames
// the preview's plan holds, and only "&Rename" starts the run.
void TestForm1::StartAsksBeforeARenameRun() {
    QFETCH(bool, home);
    QFETCH(QString, key);
    QFETCH(bool, renamed);
    // Three of the four entries break the default rules: a_first.txt, x__y and the file in it.
    // Keep.txt fits already, so the question must speak of 3 entries.
    TempTree tree{"a_first.txt", "x__y/", "x__y/b_second.txt", "Keep.txt"};
    const QStringList before = tree.Entries();
    const QByteArray oldHome = qgetenv("HOME");
    // Set before the Session is made, because the window chooses the home folder while it loads.
    if (home)
        qputenv("HOME", tree.Root().toLocal8Bit());
    // Put back by a guard because a failed check returns from the middle of the test. The session
    // is declared later and so ends first, while the changed value still holds.
    const auto homeBack = qScopeGuard([&oldHome] { qputenv("HOME", oldHome); });
    Session session;
    // Taken out again after Session put its recorder in, so that the real message box opens. The
    // other hooks stay, and the summary is still recorded.
    Form1::StartQuestionSeam = nullptr;
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));

    QString title;
    QString text;
    QStringList buttons;
    QString defaultButton;
    bool previewShown = false;
    // Queued before the click on Start, which does not return until the box is answered. The
    // values are copied out and compared afterwards, since a failed check inside the callback
    // would leave the box open and the click waiting.
    WhenModalShows<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        for (QAbstractButton* button : box.buttons())
            buttons << button->text();
        defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
        if (key == u"Preview"_s) {
            // The wait for the preview has to be queued before Alt+P, for the same reason as the
            // one around it. Leaving the preview with Escape must end in no run at all.
            WhenModalShows<FormPreview>([&](FormPreview& preview) {
                previewShown = true;
                QTest::keyClick(&preview, Qt::Key_Escape);
            });
            QTest::keyClick(&box, Qt::Key_P, Qt::AltModifier);
        } else {
            QTest::keyClick(&box, key == u"Enter"_s ? Qt::Key_Return : Qt::Key_Escape);
        }
    });
    QTest::mouseClick(window.Button1, Qt::LeftButton);

    QCOMPARE(title, u"Rename?"_s);
    QVERIFY2(text.contains(Folder(tree)) && text.contains(u"3 entries would be renamed"_s),
             qPrintable(text));
    // The order of the buttons depends on the style, so they are sorted. "&" comes before the
    // letters, which puts "&Rename" in front of "Cancel".
    buttons.sort();
    QCOMPARE(buttons, QStringList({u"&Rename"_s, u"Cancel"_s, u"Show &Preview"_s}));
    // In the home folder a hasty Enter must not rename everything the user has, so Cancel is the
    // default there.
    QCOMPARE(defaultButton, home ? u"Cancel"_s : u"&Rename"_s);
    QCOMPARE(previewShown, key == u"Preview"_s);
    QCOMPARE(session.Summaries.size(), renamed ? 1 : 0);
    if (renamed)
        QCOMPARE(tree.Entries(), QStringList({u"A First.txt"_s, u"Keep.txt"_s, u"X Y/"_s,
                                              u"X Y/B Second.txt"_s, u"restore.ini"_s}));
    else
        QCOMPARE(tree.Entries(), before);
    QVERIFY(session.Messages.isEmpty());
}

void TestForm1::TheFolderGivenToTheProgramIsChosen_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("a path") << QStringList{u"dorvane"_s, u"@/Car Music"_s} << u"Car Music"_s;
    QTest::newRow("a path with a closing separator")
        << QStringList{u"dorvane"_s, u"@/Car Music/"_s} << u"Car Music"_s;
    QTest::newRow("a path relative to the working folder")
        << QStringList{u"dorvane"_s, u"Car Music/sub"_s} << u"Car Music/sub"_s;
    QTest::newRow("a file URL") << QStringList{u"dorvane"_s, u"file://@/Car%20Music/sub"_s}
                                << u"Car Music/sub"_s;
    QTest::newRow("options before it")
        << QStringList{u"dorvane"_s, u"--unknown"_s, u"@/Car Music"_s} << u"Car Music"_s;
    // After "--" an argument that begins with a dash counts as a folder and no longer as an
    // option.
    QTest::newRow("after --") << QStringList{u"dorvane"_s, u"--"_s, u"-dash"_s} << u"-dash"_s;
    QTest::newRow("none") << QStringList{u"dorvane"_s} << QString();
    QTest::newRow("a file") << QStringList{u"dorvane"_s, u"@/a_file.txt"_s} << QString();
}

// "dorvane FOLDER", as a terminal or a file manager's "Open With" starts it, chooses FOLDER
// and nothing above it; without a folder (or given a file) the window chooses the home folder.
void TestForm1::TheFolderGivenToTheProgramIsChosen() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, chosen);
    TempTree tree{"Car Music/", "Car Music/sub/", "Car Music/sub/a_b.txt", "-dash/", "a_file.txt"};
    for (QString& argument : arguments)
        argument.replace(u"@"_s, Folder(tree));
    const QString working = QDir::currentPath();
    // The working folder is the tree only while the argument is read. It is changed back before
    // the window opens, so the relative row passes only if StartFolderArgument gives back a full
    // path.
    QVERIFY(QDir::setCurrent(Folder(tree)));
    const QString given = StartFolderArgument(arguments);
    QVERIFY(QDir::setCurrent(working));

    Session session(nullptr, {}, true, given);
    Form1& window = *session.Window;
    // An empty column means that the home folder is expected: for the row without an argument and
    // for the row that names a file.
    const QString expected = chosen.isEmpty() ? QDir::homePath() : tree.Path(chosen.toUtf8());
    QCOMPARE(window.DirListBox1->Path(), expected);
    QCOMPARE(session.Settings.Path, expected);
    QCOMPARE(window.ChosenFolderLabel->Path(), expected);
    // A file is not a folder to rename: the window says so.
    QCOMPARE(session.Messages.size(), given.endsWith(u"a_file.txt"_s) ? 1 : 0);
}

// A folder given on a drive that is not ready: the window falls back to the home folder,
// not to the folder it was started in (the drive's working folder).
void TestForm1::AFolderTheListsCannotShowLeavesTheHomeFolderChosen() {
    TempTree tree{"dead/", "dead/sub/", "working/"};
    auto drives = std::make_shared<PlannedDrives>();
    // The dead drive lies below "/", so the home folder and the working folder both belong to the
    // first drive. The working folder is not the home folder, which makes a fallback to the wrong
    // one of the two visible.
    drives->Entries = {{u"/"_s, {}}, {tree.Path("dead"), {}}};
    drives->Dead = {tree.Path("dead")};
    drives->Working = tree.Path("working");
    Session session(nullptr, drives, true, tree.Path("dead/sub"));
    QCOMPARE(session.Window->DirListBox1->Path(), QDir::homePath());
    QCOMPARE(session.Settings.Path, QDir::homePath());
}

void TestForm1::TheFolderChosenLastTimeIsChosenAgain() {
    TempTree tree{"one/", "one/two/", "gone/"};
    {
        Session session;
        QCOMPARE(session.Window->DirListBox1->Path(), QDir::homePath());
        session.Window->DirListBox1->SetPath(tree.Path("one/two"));
        // Closed as a user closes it before the session ends. The next session has nothing but the
        // stored settings to learn the folder from.
        session.Window->close();
    }
    {
        Session session;
        QCOMPARE(session.Window->DirListBox1->Path(), tree.Path("one/two"));
        // A folder given to the program goes first, and is the one remembered next.
        Session given(nullptr, {}, true, tree.Path("gone"));
        // Both windows are alive here. The younger one was given "gone" although "one/two" was the
        // folder remembered.
        QCOMPARE(given.Window->DirListBox1->Path(), tree.Path("gone"));
    }
    // A remembered folder that is gone leaves the home folder chosen.
    QVERIFY(QDir(tree.Path("gone")).removeRecursively());
    Session session;
    // This also shows that "gone" had replaced "one/two" in the memory: "one/two" still exists and
    // would have been chosen again.
    QCOMPARE(session.Window->DirListBox1->Path(), QDir::homePath());
}

// Every control whose caption does not tell all it does has a tooltip; Alt and a caption's
// underlined letter press the button, as a click does.
void TestForm1::TooltipsAndMnemonics() {
    TempTree tree{"a_b.txt"};
    Session session(nullptr, {}, true, Folder(tree));
    Form1& window = *session.Window;
    // The controls that need no tooltip. A control added to the window must either have one or be
    // entered here, or the loop below names it and fails.
    const QList<QWidget*> selfExplaining = {
        window.CheckBox6, window.CheckBox7, window.Label1, window.Label2,           window.Label3,
        window.Label4,    window.Label5,    window.Label6, window.ChosenFolderLabel};
    for (QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Dialogs are direct children of the window as well, but windows in their own right, so
        // they are passed over.
        if (!control->isWindow() && !selfExplaining.contains(control))
            QVERIFY2(!control->toolTip().isEmpty(), qPrintable(control->objectName()));
    }

    Click(window.CheckBox6);
    // The box is ticked by default. It is cleared first so that the tick coming back shows that
    // Alt+D pressed "Default Config".
    QVERIFY(!window.CheckBox6->isChecked());
    window.activateWindow();
    // Mnemonics are shortcuts, and Qt gives those to the active window, so the keys would be lost
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // A mnemonic presses its button as it shows a click: a moment later.
    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(window.CheckBox6->isChecked());
    // Alt+S has to reach the question and go no further: the answer Cancel keeps the one file
    // under its old name.
    session.StartAnswers = {Form1::StartAnswer::Cancel};
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(session.StartQuestions.size(), 1);
    QCOMPARE(tree.Entries(), QStringList{u"a_b.txt"_s});
}

void TestForm1::LaysOutTheControlsAsDesigned() {
    Session session;
    Form1& window = *session.Window;
    QCOMPARE(window.windowTitle(), u"Dorvane"_s);
    // A null caption marks a control that has no fixed text to compare, such as a list or an edit
    // box.
    struct Expected {
        QWidget* control;
        const char16_t* name;
        const char16_t* caption;
    };
    // In the order of their tab positions.
    const Expected controls[] = {
        {window.Label3, u"Label3", u"Select location of files to rename"},
        {window.DriveListBox1, u"DriveListBox1", nullptr},
        {window.DirListBox1, u"DirListBox1", nullptr},
        {window.Label2, u"Label2", u"Maxium length of filename (Enter 0 for no maxium)"},
        {window.TextBox1, u"TextBox1", nullptr},
        {window.CheckBox11, u"CheckBox11", u"Restore original filenames"},
        {window.Label1, u"Label1", u"The following rules apply to"},
        {window.ComboBox1, u"ComboBox1", nullptr},
        {window.CheckBox5, u"CheckBox5", u"Change [] or {} to ()"},
        {window.CheckBox3, u"CheckBox3", u"Do not remove items in [] at end of file"},
        {window.CheckBox4, u"CheckBox4", u"Do not remove items in {} at end of file"},
        {window.CheckBox2, u"CheckBox2", u"Do not remove items in () at end of file"},
        {window.CheckBox10, u"CheckBox10", u"Do not remove lone numbers"},
        {window.CheckBox6, u"CheckBox6", u"Change _ to space"},
        {window.CheckBox9, u"CheckBox9", u"Remove double _"},
        {window.CheckBox7, u"CheckBox7", u"Remove double spaces"},
        {window.Label4, u"Label4", u"Choose Case:"},
        {window.ComboBox2, u"ComboBox2", nullptr},
        {window.CheckBox1, u"CheckBox1", u"Remove funny characters from filename"},
        {window.CheckBox8, u"CheckBox8",
         u"If filename is to long remove all spaces before losing characters"},
        {window.Button2, u"Button2", u"&Funny Chars"},
        {window.Button1, u"Button1", u"&Start"},
        {window.Button3, u"Button3", u"&Default Config"},
    };
    QWidget* previous = nullptr;
    for (const Expected& e : controls) {
        const QString name = QString::fromUtf16(e.name);
        QCOMPARE(e.control->objectName(), name);
        // The lookup by name must lead to the same object as the member, so a name given to two
        // controls shows up here.
        QCOMPARE(window.findChild<QWidget*>(name), e.control);
        if (e.caption) {
            const QString caption = QString::fromUtf16(e.caption);
            if (auto* label = qobject_cast<QLabel*>(e.control))
                QCOMPARE(label->text(), caption);
            else
                QCOMPARE(qobject_cast<QAbstractButton*>(e.control)->text(), caption);
        }
        // Labels are in the table for their captions but take no focus. They are skipped before
        // previous is set, so the chain is checked from one focusable control to the next.
        if (e.control->focusPolicy() == Qt::NoFocus)
            continue;
        // Each control that takes focus follows the one before it in the focus chain.
        if (previous) {
            QVERIFY2(NextTakingFocus(previous) == e.control, qPrintable(name));
        }
        previous = e.control;
    }
    // Four digits, so 9999 is the largest limit that can be entered.
    QCOMPARE(window.TextBox1->maxLength(), 4);
    QVERIFY(!window.ComboBox1->isEditable());
    QVERIFY(!window.ComboBox2->isEditable());
    // The order matters as much as the texts, since the position of an entry is the number stored
    // in ChangeCase: "No Change" is 5 and "Title Case" is 6.
    QCOMPARE(Entries(window.ComboBox2),
             QStringList({u"InitCaps"_s, u"InitCaps, Lower itmes in ()"_s,
                          u"InitCaps, Upper itmes in ()"_s, u"All Caps"_s, u"All Lowercase"_s,
                          u"No Change"_s, u"Title Case"_s}));
    // A twip is 1/1440 inch, so at 96 dots per inch the 5880 by 4635 twips come to 392 by 309
    // pixels. The window may be larger, as the font can stretch it, but not smaller.
    QVERIFY(window.width() >= TwipsToPixels(5880, window.logicalDpiX()));
    QVERIFY(window.height() >= TwipsToPixels(4635, window.logicalDpiY()));
    // As much room right of the controls as left of them.
    for (QWidget* control :
         QList<QWidget*>{window.ComboBox2, window.CheckBox1, window.CheckBox8, window.Button2})
        QVERIFY2(window.width() - control->geometry().right() - 1 >= window.Label3->x(),
                 qPrintable(control->objectName()));

    // The arrangement: two columns whose controls share their left edge, top to bottom in
    // the designed order, the buttons in a row below the length box.
    const QList<QWidget*> left = {window.Label3,    window.DriveListBox1, window.DirListBox1,
                                  window.Label2,    window.TextBox1,      window.Button1,
                                  window.CheckBox11};
    const QList<QWidget*> right = {
        window.Label1,    window.ComboBox1,  window.CheckBox5, window.CheckBox3, window.CheckBox4,
        window.CheckBox2, window.CheckBox10, window.CheckBox6, window.CheckBox9, window.CheckBox7,
        window.Label4,    window.CheckBox1,  window.CheckBox8};
    // Within a column the left edges must be equal and each control must start lower than the one
    // before it. The lists above therefore have to stay in order from top to bottom.
    for (const QList<QWidget*>& column : {left, right}) {
        for (qsizetype i = 1; i < column.size(); ++i) {
            QCOMPARE(column[i]->x(), column[0]->x());
            QVERIFY2(column[i]->y() > column[i - 1]->y(), qPrintable(column[i]->objectName()));
        }
    }
    // Compares the folder list with the first label of the right column. As each column shares one
    // left edge, this keeps the two columns apart.
    QVERIFY(window.DirListBox1->geometry().right() < window.Label1->x());
    QCOMPARE(window.Button3->y(), window.Button1->y());
    QVERIFY(window.Button1->geometry().right() < window.Button3->x());
    QCOMPARE(window.ComboBox2->y(), window.Label4->y());
    QVERIFY(window.Label4->geometry().right() < window.ComboBox2->x());
    QCOMPARE(window.Button2->y(), window.Label1->y());
    QVERIFY(window.ComboBox1->geometry().right() < window.Button2->x());
    // "More Options…" in the band below both columns, under the case list, and last in the
    // focus chain, after "&Preview" to its left.
    QCOMPARE(window.MoreOptionsButton->objectName(), u"MoreOptionsButton"_s);
    QCOMPARE(window.MoreOptionsButton->text(), u"&More Options\u2026"_s);
    // The direct neighbour in the chain is meant here, not just the next control that takes focus,
    // so nothing may be put between these three.
    QCOMPARE(window.CheckBox13->nextInFocusChain(), window.PreviewButton);
    QCOMPARE(window.PreviewButton->nextInFocusChain(), window.MoreOptionsButton);
    QVERIFY(window.PreviewButton->geometry().right() < window.MoreOptionsButton->x());
    QCOMPARE(window.MoreOptionsButton->x(), window.ComboBox2->x());
    for (QWidget* above : QList<QWidget*>{window.CheckBox11, window.CheckBox8, window.Button1})
        QVERIFY2(window.MoreOptionsButton->y() > above->geometry().bottom(),
                 qPrintable(above->objectName()));
}

void TestForm1::NoCaptionOrEntryIsClippedAndNoControlsOverlap_data() {
    AddFontSizeRows();
}

void TestForm1::NoCaptionOrEntryIsClippedAndNoControlsOverlap() {
    QFETCH(int, pointSize);
    // Set before the Session so that the window is built and laid out in this size.
    AppFontSize font(pointSize);
    Session session;
    font.Restore();
    // A failed check inside Session's constructor has only left the constructor, so the test has
    // to stop itself here.
    if (QTest::currentTestFailed())
        return;
    Form1& window = *session.Window;
    QList<QWidget*> controls = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Hidden children, such as the dialogs kept ready, take no part in the layout and would be
    // reported as overlapping.
    controls.removeIf([](const QWidget* control) { return !control->isVisible(); });
    VerifyInsideAndApart(window, controls);
    if (QTest::currentTestFailed())
        return;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // CheckBox8 wraps its caption, so the width of the text in one line says nothing about it;
        // it is measured by height further down. Buttons that belong to a dialog are left to that
        // dialog.
        if (button == window.CheckBox8 || button->window() != &window)
            continue;
        // The caption as shown: a mnemonic's ampersand is not drawn.
        const QString shown = QString(button->text()).remove(u'&');
        // Measured in the font the button really uses. The whole caption has to be narrower than
        // the button, which also leaves something for the indicator.
        const int textWidth = button->fontMetrics().horizontalAdvance(shown);
        QVERIFY2(textWidth < button->width(), qPrintable(button->objectName()));
        QVERIFY2(button->height() >= button->sizeHint().height(), qPrintable(button->objectName()));
    }
    // The long caption takes two lines of the two-line box, not more.
    QVERIFY(window.CheckBox8->height() >=
            window.CheckBox8->heightForWidth(window.CheckBox8->width()));
    QVERIFY(window.CheckBox8->width() >= window.CheckBox8->sizeHint().width());
    for (QLabel* label :
         {window.Label1, window.Label3, window.Label4, window.Label5, window.Label6})
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
    // Label2 wraps as well, so it has to be high enough for its lines at the width it was given.
    QVERIFY(window.Label2->height() >= window.Label2->heightForWidth(window.Label2->width()));
    // Every entry of the rule lists shows whole when chosen.
    for (QComboBox* list : {window.ComboBox1, window.ComboBox2})
        QVERIFY2(list->width() >= list->sizeHint().width(), qPrintable(list->objectName()));
    // The target list drops down wide enough for its longest entry, as the drive list does.
    window.ComboBox3->showPopup();
    // The width is measured while the list is open, because the view gets its size when it drops
    // down.
    QAbstractItemView* targets = window.ComboBox3->view();
    QVERIFY(targets->width() >= targets->sizeHintForColumn(0));
    window.ComboBox3->hidePopup();
}

void TestForm1::EveryControlStandsAtItsDesignedPlaceInTabOrder_data() {
    AddFontSizeRows();
}

// Every control of the window with its object name, caption, tooltip and designed place in
// twips, in tab order. The window stretches its design by one factor across and one down
// (taken from the controls farthest right and lowest), so each control must stand where its
// twips put it at those factors, give or take the rounding; a size may grow for a caption or
// give up a sliver where the design stacks boxes into their neighbours.
void TestForm1::EveryControlStandsAtItsDesignedPlaceInTabOrder() {
    QFETCH(int, pointSize);
    AppFontSize font(pointSize);
    Session session;
    font.Restore();
    if (QTest::currentTestFailed())
        return;
    Form1& window = *session.Window;
    // Places and sizes are in twips, as the window was designed. A null caption is not compared,
    // while a null tooltip means that the tooltip must be empty, apart from the rows whose text is
    // worked out in the loop.
    struct Designed {
        const char16_t* name;
        const char16_t* caption;
        const char16_t* toolTip;
        int left, top, width, height;
    };
    // The pair of brackets is put in for %1. Three rows differ in nothing else, so their tooltips
    // are built from this one sentence.
    const QString endItem =
        u"An item in %1 at the end of a name stays whole when the name is shortened"_s;
    // The rows stand in tab order, which is checked after the loop, so a new control has to be
    // entered at its place in the chain and not at the end.
    const Designed designed[] = {
        {u"Label3", u"Select location of files to rename", nullptr, 120, 120, 2415, 255},
        {u"DriveListBox1", nullptr, u"The drive (mounted file system) that holds the folder", 120,
         480, 2415, 315},
        {u"DirListBox1", nullptr,
         u"Double-click a folder, or press Enter on it, to choose it: the chosen folder is in "
         u"bold, and Start renames everything below it",
         120, 840, 2415, 1890},
        {u"Label2", u"Maxium length of filename (Enter 0 for no maxium)", nullptr, 120, 2880, 1935,
         495},
        {u"TextBox1", nullptr,
         u"The longest name a file or folder may have, extension included (0: no limit)", 120, 3360,
         2415, 285},
        {u"CheckBox11", u"Restore original filenames",
         u"Start gives every entry the name it had before, from the chosen folder's restore.ini",
         120, 4320, 2415, 195},
        {u"Label1", u"The following rules apply to", nullptr, 2760, 120, 1935, 255},
        {u"ComboBox1", nullptr,
         u"Which names the rules below change: none, all, or only those longer than the maximum "
         u"length",
         2760, 360, 1935, 315},
        {u"CheckBox5", u"Change [] or {} to ()",
         u"Square brackets and braces in a name become parentheses", 2760, 720, 3015, 255},
        {u"CheckBox3", u"Do not remove items in [] at end of file", nullptr, 2760, 960, 3015, 255},
        {u"CheckBox4", u"Do not remove items in {} at end of file", nullptr, 2760, 1200, 3015, 255},
        {u"CheckBox2", u"Do not remove items in () at end of file", nullptr, 2760, 1440, 3015, 255},
        {u"CheckBox10", u"Do not remove lone numbers",
         u"A number standing alone in a name (a track number) stays when the name is shortened",
         2760, 1680, 3015, 255},
        {u"CheckBox6", u"Change _ to space", nullptr, 2760, 1920, 3015, 255},
        {u"CheckBox9", u"Remove double _", u"Two or more underscores in a row become one", 2760,
         2160, 3015, 255},
        {u"CheckBox7", u"Remove double spaces", nullptr, 2760, 2400, 3015, 255},
        {u"Label4", u"Choose Case:", nullptr, 2760, 2640, 1095, 255},
        {u"ComboBox2", nullptr,
         u"How the new names are capitalised; \"items in ()\" are the items in parentheses", 3840,
         2640, 2055, 315},
        {u"CheckBox1", u"Remove funny characters from filename",
         u"Characters outside the allowed set (Funny Chars) are removed", 2760, 3000, 3135, 255},
        {u"CheckBox8", u"If filename is to long remove all spaces before losing characters",
         u"A name that is too long loses its spaces before it loses any other character", 2760,
         4200, 3135, 375},
        {u"Button2", u"&Funny Chars", u"Choose the characters a name may hold", 4800, 120, 975,
         495},
        {u"Button1", u"&Start",
         u"Rename everything below the chosen folder (it asks first), or give the names back "
         u"when \"Restore original filenames\" is ticked",
         120, 3840, 975, 375},
        {u"Button3", u"&Default Config", u"Set every option back to its default", 1200, 3840, 1335,
         375},
        {u"Label5", u"Target:", nullptr, 2760, 3300, 615, 255},
        {u"ComboBox3", nullptr, u"Set the options for a target file system at once", 3390, 3270,
         2505, 315},
        {u"CheckBox12", u"Windows-safe names",
         u"No reserved device names (CON, NUL, COM1, \u2026) and no name that ends in a dot or a "
         u"space",
         2760, 3630, 1695, 255},
        {u"Label6", u"Max path:", nullptr, 4470, 3630, 780, 255},
        {u"TextBox2", nullptr, u"Longest path below the chosen folder (0: no limit)", 5280, 3600,
         615, 285},
        {u"CheckBox13", u"Case-insensitive names",
         u"Names that differ only in case count as the same name", 2760, 3915, 3135, 255},
        {u"ChosenFolderLabel", nullptr, nullptr, 120, 4680, 5775, 255},
        {u"PreviewButton", u"&Preview", u"List what Start would do, without touching anything",
         2760, 5000, 975, 375},
        {u"MoreOptionsButton", u"&More Options\u2026", u"Further choices for fitting long names",
         3840, 5000, 1335, 375},
        {u"CopyButton", u"&Copy to\u2026",
         u"Copy everything below the chosen folder into another folder (a USB stick, a card) "
         u"with fitted names; the chosen folder stays as it is",
         120, 5000, 1335, 375},
    };
    const QStringList endItemTips = {endItem.arg(u"[]"_s), endItem.arg(u"{}"_s),
                                     endItem.arg(u"()"_s)};

    // Pixels per twip across and down, as the window stretched its design.
    auto control = [&](const char16_t* name) {
        return window.findChild<QWidget*>(QString::fromUtf16(name), Qt::FindDirectChildrenOnly);
    };
    // The stretch is read off the window instead of being computed from fonts. If TextBox2 stands
    // at x = 352, the factor is 352 / 5280, or one pixel for 15 twips, and a control designed at
    // 2760 twips must then be at 184.
    const double across = control(u"TextBox2")->x() / 5280.0;
    const double down = control(u"PreviewButton")->y() / 5000.0;
    QVERIFY(across > 0 && down > 0);
    // The rounding of each step, and the 15 twips a box may give up to its neighbour.
    const int slackX = 2 + static_cast<int>(std::ceil(15 * across));
    const int slackY = 2 + static_cast<int>(std::ceil(15 * down));

    QList<QWidget*> inTabOrder;
    // Counts the end-of-name boxes met so far. Their tooltips are taken in the order [], {}, (),
    // which must match the order of CheckBox3, CheckBox4 and CheckBox2 in the table.
    int endItemRow = 0;
    for (const Designed& d : designed) {
        const QString name = QString::fromUtf16(d.name);
        QWidget* widget = control(d.name);
        QVERIFY2(widget, qPrintable(name));
        if (d.caption) {
            const QString caption = QString::fromUtf16(d.caption);
            if (auto* label = qobject_cast<QLabel*>(widget))
                QCOMPARE(label->text(), caption);
            else
                QCOMPARE(qobject_cast<QAbstractButton*>(widget)->text(), caption);
        }
        QString toolTip = d.toolTip ? QString::fromUtf16(d.toolTip) : QString();
        if (name == u"CheckBox3" || name == u"CheckBox4" || name == u"CheckBox2")
            toolTip = endItemTips[endItemRow++];
        // The chosen folder's path shows whole in its tooltip.
        if (name == u"ChosenFolderLabel")
            toolTip = window.DirListBox1->Path();
        // Compared for every row, so a control without a tooltip in the table fails if it gains
        // one.
        QCOMPARE(widget->toolTip(), toolTip);

        const QRect place = widget->geometry();
        // Put together in advance so that a failed check tells the name, position and size found,
        // for example "Button1 8,256 65x25".
        const QString where = name + u' ' + QString::number(place.x()) + u',' +
                              QString::number(place.y()) + u' ' + QString::number(place.width()) +
                              u'x' + QString::number(place.height());
        // Only two pixels are allowed for a position, whatever the stretch. A size has more room,
        // since it may follow the text it holds.
        QVERIFY2(std::abs(place.x() - d.left * across) <= 2, qPrintable(where));
        QVERIFY2(std::abs(place.y() - d.top * down) <= 2, qPrintable(where));
        // A control grows only to show its caption or its lines of text.
        const int neededHeight = widget->hasHeightForWidth() ? widget->heightForWidth(place.width())
                                                             : widget->sizeHint().height();
        // The lower limit holds without exception. A control may be wider than designed only as
        // far as its size hint asks, so the next check accepts either reason.
        QVERIFY2(place.width() >= d.width * across - slackX, qPrintable(where));
        QVERIFY2(place.width() <= d.width * across + slackX ||
                     place.width() <= widget->sizeHint().width(),
                 qPrintable(where));
        QVERIFY2(place.height() >= d.height * down - slackY, qPrintable(where));
        QVERIFY2(place.height() <= d.height * down + slackY || place.height() <= neededHeight,
                 qPrintable(where));
        // Collected in the order of the table for the comparison of the focus chain after the
        // loop.
        if (widget->focusPolicy() != Qt::NoFocus)
            inTabOrder.append(widget);
    }
    // The table holds every control of the window.
    QList<QWidget*> controls = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    controls.removeIf([](const QWidget* c) { return c->isWindow(); });
    // The loop has found each row's control; equal counts now show that the window has no further
    // control without a row.
    QCOMPARE(controls.size(), static_cast<qsizetype>(std::size(designed)));
    // Tab goes through the controls that take focus in the table's order.
    for (qsizetype i = 1; i < inTabOrder.size(); ++i)
        QVERIFY2(NextTakingFocus(inTabOrder[i - 1]) == inTabOrder[i],
                 qPrintable(inTabOrder[i]->objectName()));
}

void TestForm1::StartsAsDesignedBeforeItLoads() {
    // The window is built but not shown, so its load step has not run, and what the controls hold
    // is what the constructor gave them.
    Session session(nullptr, {}, false);
    Form1& window = *session.Window;
    for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
        // The character dialog and the options dialog have boxes of their own, which findChildren
        // reaches too.
        if (box->window() != &window)
            continue;
        QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        // CheckBox11 alone starts disabled, because no folder has been searched for a restore file
        // yet.
        QCOMPARE(box->isEnabled(), box != window.CheckBox11);
    }
    QCOMPARE(window.ComboBox1->currentIndex(), -1);
    QCOMPARE(window.ComboBox2->currentIndex(), -1);
    QVERIFY(window.TextBox1->text().isEmpty());
    QVERIFY(window.TooLongItemText.isEmpty());
    // Nothing ran yet: the settings are as new.
    QCOMPARE(session.Settings.MaxLengthOfFileName, 0);
    QCOMPARE(session.Settings.AffectedFiles, 0);
    QVERIFY(session.Settings.Path.isEmpty());
}

void TestForm1::ShowsTheDefaultsAtStart() {
    Session session;
    Form1& window = *session.Window;
    COMPARE_DEFAULTS_SHOWN(window);
    COMPARE_DEFAULT_SETTINGS(session.Settings);
    QCOMPARE(window.TooLongItemText, u"Files that are too long"_s);
    // The lists start at the drive that holds the program's own file.
    QVERIFY(!window.DriveListBox1->Drive().isEmpty());
    // Checks by prefix, as the drive is the root of the file system that holds the program's
    // folder and can be as short as "/".
    QVERIFY(QCoreApplication::applicationDirPath().startsWith(window.DriveListBox1->Drive()));
    QCOMPARE(session.Settings.Drive, window.DriveListBox1->Drive());
    QVERIFY(!window.DirListBox1->Path().isEmpty());
    QCOMPARE(session.Settings.Path, window.DirListBox1->Path());
    // The hidden dialog holds the default set.
    QVERIFY(window.Form2);
    // The dialog exists from the start, not just when asked for: the settings and the dialog have
    // to hold the same set while it is hidden.
    QVERIFY(!window.Form2->isVisible());
    COMPARE_SET(session.Settings.GoodCharSet(), DefaultSet());
    COMPARE_CONTROLS(*window.Form2, DefaultSet());
    // The cast gives the address as the base class that Views points to. Without it the two
    // pointers have different types, and with several base classes they could differ in value.
    QCOMPARE(session.Settings.Views, static_cast<SettingsObserver*>(&window));
}

void TestForm1::ZeroInTheLengthBoxSwitchesTooLongOff() {
    Session session;
    Form1& window = *session.Window;
    // The entry that is about to vanish is chosen and CheckBox8 is ticked, so the zero has
    // something to take back in both places.
    Choose(window.ComboBox1, u"Files that are too long"_s);
    Click(window.CheckBox8);
    QVERIFY(window.CheckBox8->isChecked());

    TypeOver(window.TextBox1, u"0"_s);
    QCOMPARE(window.TextBox1->text(), u"0"_s);
    QCOMPARE(window.ComboBox1->currentText(), u"No Files"_s);
    // With no limit no name is too long, so the entry leaves the list and the choice falls to "No
    // Files".
    QCOMPARE(Entries(window.ComboBox1), QStringList({u"No Files"_s, u"All Files"_s}));
    for (QCheckBox* box :
         {window.CheckBox5, window.CheckBox3, window.CheckBox4, window.CheckBox2, window.CheckBox6,
          window.CheckBox9, window.CheckBox10, window.CheckBox7, window.CheckBox1}) {
        QVERIFY2(!box->isChecked() && !box->isEnabled(), qPrintable(box->objectName()));
    }
    // "No Change" is the sixth entry, which is why ChangeCase reads 5 below and not 0 like the
    // other rules.
    QCOMPARE(window.ComboBox2->currentText(), u"No Change"_s);
    QVERIFY(!window.ComboBox2->isEnabled());
    QVERIFY(!window.Button2->isEnabled());
    QVERIFY(!window.CheckBox8->isChecked());
    QVERIFY(!window.CheckBox8->isEnabled());
    // A reference, so the checks after the next key press read the value as it is then.
    const RenameSettings& s = session.Settings;
    QCOMPARE(s.MaxLengthOfFileName, 0);
    QCOMPARE(s.AffectedFiles, 0);
    QCOMPARE(s.IfLongRemoveSpaces, 0);
    QCOMPARE(s.ChangeCase, 5);
    for (qint16 flag :
         {s.ChangeBracket, s.EndBracket, s.EndBrace, s.EndParentheses, s.EndNumbers,
          s.ChangeUnderscore, s.RemoveDoubleUnderscore, s.RemoveDoubleSpace, s.RemoveFunnyChars})
        QCOMPARE(flag, 0);

    // "05": the limit is on again; the rules stay where "0" put them.
    QTest::keyClicks(window.TextBox1, u"5"_s);
    QCOMPARE(window.TextBox1->text(), u"05"_s);
    QCOMPARE(Entries(window.ComboBox1),
             QStringList({u"No Files"_s, u"All Files"_s, u"Files that are too long"_s}));
    QCOMPARE(window.ComboBox1->currentText(), u"No Files"_s);
    QVERIFY(window.CheckBox8->isEnabled());
    QVERIFY(!window.CheckBox8->isChecked());
    // The text is "05" and the setting is the number 5, so leading zeros do not count.
    QCOMPARE(s.MaxLengthOfFileName, 5);
}

void TestForm1::TheTooLongEntryFollowsTheNumberAndNeverStandsTwice_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("tooLongListed");
    QTest::addColumn<int>("length");
    // The expected choice where the number did not pass through zero. Every row begins with this
    // entry chosen.
    const QString tooLong = u"Files that are too long"_s;
    // Every row starts with "Files that are too long" chosen and types over "42".
    QTest::newRow("emptied: no limit, rules kept") << u"\b"_s << u""_s << tooLong << true << 0;
    // An empty box counts as 0 in the settings but leaves the rules alone, since the user may be
    // in the middle of typing. The chosen entry therefore survives the empty moment before the 7.
    QTest::newRow("emptied, then a digit") << u"\b7"_s << u"7"_s << tooLong << true << 7;
    QTest::newRow("emptied, then 0") << u"\b0"_s << u"0"_s << u"No Files"_s << false << 0;
    QTest::newRow("0") << u"0"_s << u"0"_s << u"No Files"_s << false << 0;
    QTest::newRow("00") << u"00"_s << u"00"_s << u"No Files"_s << false << 0;
    // The first key makes the text "0", which puts the rules at "No Files". The 5 that follows
    // brings the entry back into the list, but the lost choice does not return with it.
    QTest::newRow("05") << u"05"_s << u"05"_s << u"No Files"_s << true << 5;
    QTest::newRow("0, emptied, 5") << u"0\b5"_s << u"5"_s << u"No Files"_s << true << 5;
    QTest::newRow("four digits") << u"1234"_s << u"1234"_s << tooLong << true << 1234;
    // The box holds four characters, so the fifth key changes neither the text nor the number.
    QTest::newRow("a fifth digit") << u"12345"_s << u"1234"_s << tooLong << true << 1234;
}

void TestForm1::TheTooLongEntryFollowsTheNumberAndNeverStandsTwice() {
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QString, chosen);
    QFETCH(bool, tooLongListed);
    QFETCH(int, length);
    Session session;
    Form1& window = *session.Window;
    Choose(window.ComboBox1, u"Files that are too long"_s);

    TypeOver(window.TextBox1, keys);
    QCOMPARE(window.TextBox1->text(), text);
    QCOMPARE(window.ComboBox1->currentText(), chosen);
    QStringList expected = {u"No Files"_s, u"All Files"_s};
    if (tooLongListed)
        expected << u"Files that are too long"_s;
    // The whole list is compared, so an entry added twice on the way through zero would be
    // noticed.
    QCOMPARE(Entries(window.ComboBox1), expected);
    // CheckBox8 is about names that are too long, so it is enabled exactly when that entry is
    // listed.
    QCOMPARE(window.CheckBox8->isEnabled(), tooLongListed);
    QCOMPARE(int(session.Settings.MaxLengthOfFileName), length);
}

void TestForm1::DefaultConfigAfterZeroBringsTooLongBack() {
    Session session;
    Form1& window = *session.Window;
    // The hardest start for the defaults: the entry has to be back in the list, once, before the
    // length 42 and the rules are compared.
    TypeOver(window.TextBox1, u"0"_s);
    QVERIFY(!window.CheckBox8->isEnabled());
    QTest::mouseClick(window.Button3, Qt::LeftButton);
    COMPARE_DEFAULTS_SHOWN(window);
    COMPARE_DEFAULT_SETTINGS(session.Settings);
}

void TestForm1::TheLengthBoxTakesOnlyTypedDigits_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("letter") << u"a"_s << u"42"_s;
    QTest::newRow("capital") << u"X"_s << u"42"_s;
    QTest::newRow("space") << u" "_s << u"42"_s;
    QTest::newRow("signs") << u"-+.,"_s << u"42"_s;
    // The two characters beyond ASCII show that the filter takes 0 to 9 and not whatever Unicode
    // calls a letter or a digit: the Arabic three is a digit too and must be refused.
    QTest::newRow("accented letter") << u"é"_s << u"42"_s;
    QTest::newRow("digit of another script") << u"٣"_s << u"42"_s;
    QTest::newRow("digits pass") << u"7"_s << u"427"_s;
    // Each key is judged by itself: the letters drop out and the 1 between them is added to 42,
    // which gives 421.
    QTest::newRow("mixed") << u"a1b"_s << u"421"_s;
}

void TestForm1::TheLengthBoxTakesOnlyTypedDigits() {
    QFETCH(QString, typed);
    QFETCH(QString, text);
    Session session;
    Form1& window = *session.Window;
    window.TextBox1->setFocus();
    // The cursor goes to the end first, so that an accepted digit is appended: 7 gives 427 and not
    // 742.
    QTest::keyClick(window.TextBox1, Qt::Key_End);
    Type(window.TextBox1, typed);
    QCOMPARE(window.TextBox1->text(), text);
    // Compared as text, so the setting must have followed the box after the last key, without
    // waiting for the focus to leave it.
    QCOMPARE(QString::number(session.Settings.MaxLengthOfFileName), text);
    // Backspace passes the filter.
    QTest::keyClick(window.TextBox1, Qt::Key_Backspace);
    QCOMPARE(window.TextBox1->text(), text.chopped(1));
}

void TestForm1::PastedTextKeepsTheNumberItStartsWith_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::newRow("number, then letters") << u"12ab"_s << u"12"_s << 12;
    QTest::newRow("digits after a letter") << u"12a3"_s << u"12"_s << 12;
    // Nothing before the first letter is a number, so the box ends up empty, and empty stands for
    // 0 in the settings.
    QTest::newRow("letters only") << u"abc"_s << u""_s << 0;
    // Blanks in front are skipped, while a sign in the next row is not: "-5" leaves the box empty
    // instead of becoming 5.
    QTest::newRow("white space around") << u" 30 "_s << u"30"_s << 30;
    QTest::newRow("a sign") << u"-5"_s << u""_s << 0;
    QTest::newRow("digits of another script") << u"٣٤"_s << u""_s << 0;
    // Cut to the four characters the box can hold, and the setting is 1234 in step with what is
    // shown.
    QTest::newRow("longer than the box") << u"123456"_s << u"1234"_s << 1234;
    QTest::newRow("decimal point") << u"7.5"_s << u"7"_s << 7;
}

void TestForm1::PastedTextKeepsTheNumberItStartsWith() {
    QFETCH(QString, pasted);
    QFETCH(QString, text);
    QFETCH(int, length);
    Session session;
    Form1& window = *session.Window;
    Paste(window.TextBox1, pasted);
    QCOMPARE(window.TextBox1->text(), text);
    QCOMPARE(int(session.Settings.MaxLengthOfFileName), length);
}

void TestForm1::ChangingBracketsTakesTheBracketBoxesAway_data() {
    // CheckBox2 is the one bracket box that the change rule leaves alone, so it is tried in both
    // states.
    QTest::addColumn<bool>("parenthesesTicked");
    QTest::newRow("() box ticked") << true;
    QTest::newRow("() box unticked") << false;
}

void TestForm1::ChangingBracketsTakesTheBracketBoxesAway() {
    QFETCH(bool, parenthesesTicked);
    Session session;
    Form1& window = *session.Window;
    // CheckBox5 is ticked by default, so this click clears it. That is what makes CheckBox3 and
    // CheckBox4 available to be ticked.
    Click(window.CheckBox5);
    QVERIFY(window.CheckBox3->isEnabled() && window.CheckBox4->isEnabled());
    Click(window.CheckBox3);
    Click(window.CheckBox4);
    if (!parenthesesTicked)
        Click(window.CheckBox2);
    QCOMPARE(session.Settings.EndBracket, 1);
    QCOMPARE(session.Settings.EndBrace, 1);
    QCOMPARE(session.Settings.ChangeBracket, 0);

    // Ticks the rule again: once [] and {} become (), no name can end in them, so both boxes lose
    // their tick and are disabled, and the settings follow.
    Click(window.CheckBox5);
    QVERIFY(!window.CheckBox3->isChecked() && !window.CheckBox3->isEnabled());
    QVERIFY(!window.CheckBox4->isChecked() && !window.CheckBox4->isEnabled());
    // Keeps whatever state the row gave it, ticked or not, and stays enabled.
    QCOMPARE(window.CheckBox2->isChecked(), parenthesesTicked);
    QVERIFY(window.CheckBox2->isEnabled());
    QCOMPARE(session.Settings.ChangeBracket, 1);
    QCOMPARE(session.Settings.EndBracket, 0);
    QCOMPARE(session.Settings.EndBrace, 0);
    QCOMPARE(session.Settings.EndParentheses, parenthesesTicked ? 1 : 0);
}

void TestForm1::ChangingUnderscoresTakesRemoveDoubleUnderscoreAway() {
    Session session;
    Form1& window = *session.Window;
    // Ticked by default, so the click clears it. Underscores then stay in the names, and "Remove
    // double _" has something to work on.
    Click(window.CheckBox6);
    QVERIFY(window.CheckBox9->isEnabled());
    Click(window.CheckBox9);
    QCOMPARE(session.Settings.RemoveDoubleUnderscore, 1);
    QCOMPARE(session.Settings.ChangeUnderscore, 0);

    // With underscores turned into spaces again, the box that depends on them must give up both
    // its tick and its setting, not just look disabled.
    Click(window.CheckBox6);
    QVERIFY(!window.CheckBox9->isChecked());
    QVERIFY(!window.CheckBox9->isEnabled());
    QCOMPARE(session.Settings.RemoveDoubleUnderscore, 0);
    QCOMPARE(session.Settings.ChangeUnderscore, 1);
}

void TestForm1::NoFilesTakesEveryRuleAway() {
    Session session;
    Form1& window = *session.Window;
    // Ticked beforehand to show that "No Files" leaves it as it is.
    Click(window.CheckBox8);
    Choose(window.ComboBox1, u"No Files"_s);
    const QList<QCheckBox*> rules = {window.CheckBox5,  window.CheckBox3, window.CheckBox4,
                                     window.CheckBox2,  window.CheckBox6, window.CheckBox9,
                                     window.CheckBox10, window.CheckBox7, window.CheckBox1};
    for (QCheckBox* box : rules)
        QVERIFY2(!box->isChecked() && !box->isEnabled(), qPrintable(box->objectName()));
    QCOMPARE(window.ComboBox2->currentText(), u"No Change"_s);
    QVERIFY(!window.ComboBox2->isEnabled());
    QVERIFY(!window.Button2->isEnabled());
    // The length, CheckBox8 and the restore box are not the rules list's.
    QVERIFY(window.CheckBox8->isChecked() && window.CheckBox8->isEnabled());
    QVERIFY(window.TextBox1->isEnabled());
    QCOMPARE(window.TextBox1->text(), u"42"_s);
    QCOMPARE(session.Settings.AffectedFiles, 0);
    QCOMPARE(session.Settings.ChangeCase, 5);
    QCOMPARE(session.Settings.RemoveFunnyChars, 0);
    QCOMPARE(session.Settings.IfLongRemoveSpaces, 1);

    // Going back makes the boxes available but does not tick them again: the earlier choices are
    // not remembered. Only "Default Config" or a target brings rules back.
    Choose(window.ComboBox1, u"All Files"_s);
    for (QCheckBox* box : rules)
        QVERIFY2(!box->isChecked() && box->isEnabled(), qPrintable(box->objectName()));
    QVERIFY(window.ComboBox2->isEnabled());
    QCOMPARE(window.ComboBox2->currentText(), u"No Change"_s);
    // "Funny Chars" follows its own box, which is still clear.
    QVERIFY(!window.Button2->isEnabled());
    QCOMPARE(session.Settings.AffectedFiles, 1);
}

void TestForm1::AnotherRulesEntryKeepsTheBoxesTheChangeRulesTookAway() {
    Session session;
    Form1& window = *session.Window;
    Choose(window.ComboBox1, u"Files that are too long"_s);
    // These three are off because of CheckBox5 and CheckBox6, which are still ticked. Choosing
    // another group of files must not enable them by the way.
    for (QCheckBox* box : {window.CheckBox3, window.CheckBox4, window.CheckBox9})
        QVERIFY2(!box->isEnabled(), qPrintable(box->objectName()));
    for (QCheckBox* box : {window.CheckBox5, window.CheckBox2, window.CheckBox10, window.CheckBox6,
                           window.CheckBox7, window.CheckBox1})
        QVERIFY2(box->isChecked() && box->isEnabled(), qPrintable(box->objectName()));
    // The number is the position of the entry in the list: "No Files" 0, "All Files" 1, "Files
    // that are too long" 2.
    QCOMPARE(session.Settings.AffectedFiles, 2);
}

void TestForm1::DefaultConfigKeepsTheFolderAndResetsEverythingElse() {
    // A restore file lies in the folder, so the restore box is enabled and its state after
    // "Default Config" can be compared.
    TempTree tree{"restore.ini"};
    Session session;
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));
    const QString drive = session.Settings.Drive;
    // The order is needed: CheckBox3 can be ticked only once CheckBox5 is clear, and CheckBox9
    // only once CheckBox6 is.
    Click(window.CheckBox5);
    Click(window.CheckBox3);
    Click(window.CheckBox6);
    Click(window.CheckBox9);
    Click(window.CheckBox8);
    Click(window.CheckBox7);
    Choose(window.ComboBox2, u"All Caps"_s);
    Choose(window.ComboBox1, u"Files that are too long"_s);
    TypeOver(window.TextBox1, u"17"_s);
    // Queued before "Funny Chars" is clicked, because that click waits for the dialog to close.
    WhenDialogShows([](Form2& dialog) {
        Click(dialog.CheckBox1);
        Click(dialog.RadioButton2);
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    QTest::mouseClick(window.Button2, Qt::LeftButton);
    // Makes sure that the changed set was really taken; otherwise the comparison with the default
    // set below would prove nothing.
    QCOMPARE(session.Settings.GoodCharSet().Ascii, 0);
    QCOMPARE(session.Settings.GoodCharSet().OnlyInclude, false);

    QTest::mouseClick(window.Button3, Qt::LeftButton);
    COMPARE_DEFAULTS_SHOWN(window);
    COMPARE_DEFAULT_SETTINGS(session.Settings);
    COMPARE_SET(session.Settings.GoodCharSet(), DefaultSet());
    COMPARE_CONTROLS(*window.Form2, DefaultSet());
    QCOMPARE(session.Settings.Path, Folder(tree));
    QCOMPARE(window.DirListBox1->Path(), Folder(tree));
    QCOMPARE(session.Settings.Drive, drive);
    QCOMPARE(session.Settings.RestoreIniFileName, tree.Path("restore.ini"));
    // The folder was kept, so its restore file is still known, and the box stays available though
    // it is not ticked.
    QVERIFY(window.CheckBox11->isEnabled());
}

void TestForm1::RestoreTickedAndClearedLeavesTheRulesAtNoFiles_data() {
    QTest::addColumn<QString>("length");
    QTest::addColumn<bool>("checkBox8Enabled");
    // The two rows differ in CheckBox8 alone: with a limit it comes back when the restore box is
    // cleared, and without one it stays disabled.
    QTest::newRow("length 42") << u"42"_s << true;
    QTest::newRow("length 0") << u"0"_s << false;
}

void TestForm1::RestoreTickedAndClearedLeavesTheRulesAtNoFiles() {
    QFETCH(QString, length);
    QFETCH(bool, checkBox8Enabled);
    TempTree tree{"restore.ini"};
    Session session;
    Form1& window = *session.Window;
    // Typed before the restore box is ticked, because ticking disables the length box.
    TypeOver(window.TextBox1, length);
    window.DirListBox1->SetPath(Folder(tree));
    QVERIFY(window.CheckBox11->isEnabled());

    Click(window.CheckBox11);
    QVERIFY(window.CheckBox11->isChecked());
    QCOMPARE(session.Settings.RestoreFileNames, 1);
    QVERIFY(!window.TextBox1->isEnabled());
    QVERIFY(!window.CheckBox8->isEnabled());
    QVERIFY(!window.ComboBox1->isEnabled());
    // Ticking does not just disable the rules, it puts them at "No Files". That is why clearing
    // the tick cannot show the earlier choice.
    QCOMPARE(window.ComboBox1->currentText(), u"No Files"_s);
    QVERIFY(!window.ComboBox2->isEnabled());
    QVERIFY(!window.Button2->isEnabled());

    Click(window.CheckBox11);
    QCOMPARE(session.Settings.RestoreFileNames, 0);
    QVERIFY(window.TextBox1->isEnabled());
    QVERIFY(window.ComboBox1->isEnabled());
    QCOMPARE(window.CheckBox8->isEnabled(), checkBox8Enabled);
    QCOMPARE(window.ComboBox1->currentText(), u"No Files"_s);
    for (QCheckBox* box :
         {window.CheckBox5, window.CheckBox3, window.CheckBox4, window.CheckBox2, window.CheckBox6,
          window.CheckBox9, window.CheckBox10, window.CheckBox7, window.CheckBox1}) {
        QVERIFY2(!box->isChecked() && !box->isEnabled(), qPrintable(box->objectName()));
    }
    QVERIFY(!window.ComboBox2->isEnabled());
    // The rules have to be chosen afresh after the restore box is cleared, so a Start at this
    // point would change no name.
    QCOMPARE(session.Settings.AffectedFiles, 0);
}

void TestForm1::TheRestoreBoxFollowsTheFolderList_data() {
    // An entry that ends in a slash is made as a folder. An empty second column means that the
    // window must not take the entry for a restore file.
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("found");
    QTest::newRow("restore.ini") << "restore.ini"_ba
                                 << "restore.ini"_ba;
    // Used under the name it is stored with, so the records never split over two files.
    QTest::newRow("RESTORE.INI") << "RESTORE.INI"_ba
                                 << "RESTORE.INI"_ba;
    // Letter case does not matter for finding the file, but the spelling on disk is kept.
    QTest::newRow("Restore.Ini") << "Restore.Ini"_ba
                                 << "Restore.Ini"_ba;
    QTest::newRow("a folder of that name") << "restore.ini/"_ba
                                           << ""_ba;
    QTest::newRow("hidden") << ".restore.ini"_ba
                            << ""_ba;
    QTest::newRow("a longer name") << "restore.ini.bak"_ba
                                   << ""_ba;
}

void TestForm1::TheRestoreBoxFollowsTheFolderList() {
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, found);
    TempTree tree{"with/", "without/", "without/song.mp3"};
    // The closing slash is cut off again, since MakeFolder is given the bare name.
    if (entry.endsWith('/'))
        tree.MakeFolder("with/" + entry.chopped(1));
    else
        tree.MakeFile("with/" + entry);
    const QString with = tree.Path("with");
    Session session;
    Form1& window = *session.Window;

    window.DirListBox1->SetPath(with);
    QCOMPARE(session.Settings.Path, with);
    QCOMPARE(window.CheckBox11->isEnabled(), !found.isEmpty());
    // The full path with the spelling found on disk. On a file system that tells case apart, a
    // path in lower case would name a second file.
    QCOMPARE(session.Settings.RestoreIniFileName,
             found.isEmpty() ? QString() : with + u'/' + QString::fromUtf8(found));
    // The rest is about a tick that loses its folder, and these rows have a box that cannot be
    // ticked.
    if (found.isEmpty())
        return;

    // Moving on to a folder without one disables the box and unticks it: the rules come
    // back as unticking brings them back, and no disabled tick holds them out of reach.
    Click(window.CheckBox11);
    QVERIFY(window.CheckBox11->isChecked());
    QVERIFY(!window.ComboBox1->isEnabled());
    window.DirListBox1->SetPath(tree.Path("without"));
    QVERIFY(!window.CheckBox11->isEnabled());
    QVERIFY(!window.CheckBox11->isChecked());
    QCOMPARE(session.Settings.RestoreFileNames, 0);
    QVERIFY(window.ComboBox1->isEnabled());
    QVERIFY(window.TextBox1->isEnabled());
    // Shows that the rules can really be reached again and not just that the list looks enabled.
    Choose(window.ComboBox1, u"All Files"_s);
    QVERIFY(window.CheckBox5->isEnabled());
    QVERIFY(session.Settings.RestoreIniFileName.isEmpty());
    QCOMPARE(session.Settings.Path, tree.Path("without"));
}

void TestForm1::ADriveThatIsNotReadyTakesTheListBack() {
    TempTree tree{"dead/", "alive/", "home/"};
    auto drives = std::make_shared<PlannedDrives>();
    // "home" is no drive of its own, so it belongs to "/", and the working folder makes "/" open
    // there.
    drives->Entries = {{u"/"_s, {}}, {tree.Path("dead"), {}}, {tree.Path("alive"), {}}};
    drives->Dead = {tree.Path("dead")};
    drives->Working = tree.Path("home");
    Session session(nullptr, drives, true, tree.Path("home"));
    Form1& window = *session.Window;
    QCOMPARE(window.DriveListBox1->Drive(), u"/"_s);
    QCOMPARE(window.DirListBox1->Path(), tree.Path("home"));

    Choose(window.DriveListBox1, tree.Path("alive"));
    QCOMPARE(session.Settings.Drive, tree.Path("alive"));
    // The working folder does not lie on this drive, so the drive opens at its root.
    QCOMPARE(window.DirListBox1->Path(), tree.Path("alive"));
    QCOMPARE(session.Settings.Path, tree.Path("alive"));

    // The folder list refuses the dead drive; the drive list goes back to the drive of the
    // folder still shown, and nothing is reported.
    window.DriveListBox1->showPopup();
    // Done by hand and not through Choose, which ends by checking that the clicked entry stayed
    // chosen. Here the point is that it does not.
    const int dead = window.DriveListBox1->findText(tree.Path("dead"));
    QAbstractItemView* view = window.DriveListBox1->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(dead, 0)).center());
    QTRY_VERIFY(!view->window()->isVisible());
    QCOMPARE(window.DriveListBox1->Drive(), tree.Path("alive"));
    QCOMPARE(window.DriveListBox1->currentText(), tree.Path("alive"));
    QCOMPARE(session.Settings.Drive, tree.Path("alive"));
    // The folder list kept its folder when it refused, and that folder tells the window which
    // drive to go back to.
    QCOMPARE(window.DirListBox1->Path(), tree.Path("alive"));
    QVERIFY(session.Messages.isEmpty());
}

void TestForm1::TheDialogIsReplacedAfterEveryShowing_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestForm1::TheDialogIsReplacedAfterEveryShowing() {
    QFETCH(bool, ok);
    Session session;
    Form1& window = *session.Window;
    // Turns null when the dialog is deleted, so it can show that a new dialog took the old one's
    // place. A plain pointer could not tell.
    const QPointer<Form2> shown = window.Form2;
    bool wasModal = false;
    QWidget* owner = nullptr;
    // An edit in the dialog: ignore case off, and one more code in the include list.
    WhenDialogShows([&](Form2& dialog) {
        // Copied out while the dialog is open, since the object is gone by the time the checks
        // run.
        wasModal = dialog.isModal();
        owner = dialog.parentWidget();
        Click(dialog.CheckBox2);
        dialog.TextBox1->setFocus();
        QTest::keyClick(dialog.TextBox1, Qt::Key_End);
        // Typed at the end of the list, out of order. The closing semicolon completes the entry.
        QTest::keyClicks(dialog.TextBox1, u"124;"_s);
        QTest::mouseClick(ok ? dialog.Button1 : dialog.Button2, Qt::LeftButton);
    });
    QTest::mouseClick(window.Button2, Qt::LeftButton);

    QVERIFY(wasModal);
    QCOMPARE(owner, static_cast<QWidget*>(&window));
    QVERIFY(shown.isNull());
    QVERIFY(window.Form2);
    QVERIFY(!window.Form2->isVisible());
    // The new dialog starts ready to treat a close as Cancel, whichever way the old one was left.
    QVERIFY(window.Form2->DoRestore);
    CharSet expected = DefaultSet();
    if (ok) {
        // The code 124 is taken up into the range 123-126 instead of standing at the end. 44, the
        // comma, lies between 35-41 and 45-46 and so stays outside the set.
        expected.IgnoreCase = 0;
        // OK brings the list into its normal form.
        expected.OnlyIncludeChars = u"32-33;35-41;45-46;48-57;64-91;93-96;123-126;"_s;
    }
    COMPARE_SET(session.Settings.GoodCharSet(), expected);
    COMPARE_CONTROLS(*window.Form2, expected);
    // A cancelled close switches funny-character removal off.
    QCOMPARE(window.CheckBox1->isChecked(), ok);
    QCOMPARE(window.Button2->isEnabled(), ok);
    // After Cancel the set is as before but the rule that uses it is off, so both have to be
    // checked.
    QCOMPARE(session.Settings.RemoveFunnyChars, ok ? 1 : 0);
}

void TestForm1::ClosingTheWindowTellsTheDialogItsCloseIsNoCancel() {
    Session session;
    Form1& window = *session.Window;
    Form2* dialog = window.Form2;
    QVERIFY(dialog->DoRestore);
    window.close();
    // The flag has to be off as soon as the window closes, before anything closes the dialog.
    QVERIFY(!dialog->DoRestore);
    // What the program's shut-down does next: the hidden dialog's close restores nothing.
    dialog->reject();
    // A Cancel by the user would have cleared this box and put the set back; with DoRestore off,
    // the same call leaves both alone.
    QVERIFY(window.CheckBox1->isChecked());
    COMPARE_SET(session.Settings.GoodCharSet(), DefaultSet());
}

void TestForm1::MoreOptionsKeepsWhatOkTakesAndDefaultConfigClearsIt() {
    Session session;
    Form1& window = *session.Window;
    // Set at the end of the callback. It stays false if the dialog did not open or if a check
    // inside failed, since such a check leaves the callback only.
    bool answered = false;
    WhenModalShows<FormMoreOptions>([&](FormMoreOptions& dialog) {
        for (QCheckBox* box :
             {dialog.CheckBox1, dialog.CheckBox2, dialog.CheckBox3, dialog.CheckBox4})
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        Click(dialog.CheckBox1);
        Click(dialog.CheckBox3);
        Click(dialog.CheckBox4);
        // Nothing is taken before OK.
        QCOMPARE(session.Settings.CutAtWordBoundary, 0);
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        answered = true;
    });
    QTest::mouseClick(window.MoreOptionsButton, Qt::LeftButton);
    QVERIFY(answered);
    QVERIFY(!window.MoreOptions->isVisible());
    // The second choice was not ticked and has to stay 0 next to three that changed, so a mix-up
    // between boxes and settings would show.
    QCOMPARE(session.Settings.CutAtWordBoundary, 1);
    QCOMPARE(session.Settings.TidyCuts, 0);
    QCOMPARE(session.Settings.NumberCollisions, 1);
    QCOMPARE(session.Settings.RealExtensions, 1);

    // Shown again it holds the settings; Cancel and the Escape key take nothing.
    answered = false;
    // Both directions are tried before Cancel: one box is ticked and one cleared, and the settings
    // compared below must show neither.
    WhenModalShows<FormMoreOptions>([&](FormMoreOptions& dialog) {
        QVERIFY(dialog.CheckBox1->isChecked() && !dialog.CheckBox2->isChecked());
        QVERIFY(dialog.CheckBox3->isChecked() && dialog.CheckBox4->isChecked());
        Click(dialog.CheckBox2);
        Click(dialog.CheckBox1);
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
        answered = true;
    });
    QTest::mouseClick(window.MoreOptionsButton, Qt::LeftButton);
    QVERIFY(answered);
    answered = false;
    WhenModalShows<FormMoreOptions>([&](FormMoreOptions& dialog) {
        QVERIFY(dialog.CheckBox1->isChecked() && !dialog.CheckBox2->isChecked());
        Click(dialog.CheckBox2);
        // Escape is tested apart from the Cancel button, after another look that the dialog was
        // filled from the settings and not from the boxes last clicked.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        answered = true;
    });
    QTest::mouseClick(window.MoreOptionsButton, Qt::LeftButton);
    QVERIFY(answered);
    QCOMPARE(session.Settings.CutAtWordBoundary, 1);
    QCOMPARE(session.Settings.TidyCuts, 0);

    // "Default Config" clears them, and the dialog shows them cleared.
    QTest::mouseClick(window.Button3, Qt::LeftButton);
    COMPARE_DEFAULT_SETTINGS(session.Settings);
    COMPARE_DEFAULTS_SHOWN(window);
}

void TestForm1::TitleCaseIsTheLastCaseChoice() {
    // The name covers a word in capitals, an ordinal and text in parentheses. Its result has 41
    // characters, one below the default limit of 42, so nothing is cut.
    TempTree tree{"ABBA - the 21st century (feat. jay-z).MP3"};
    Session session;
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));
    Choose(window.ComboBox2, u"Title Case"_s);
    QCOMPARE(window.ComboBox2->currentIndex(), window.ComboBox2->count() - 1);
    // Being last, it gets the next free number, 6, and the entries before it keep theirs.
    QCOMPARE(session.Settings.ChangeCase, 6);
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QVERIFY2(session.Messages.isEmpty(), qPrintable(session.Messages.join(u'\n')));
    // InitCaps would give «Abba - The 21St Century (feat. jay-z).mp3».
    QCOMPARE(tree.Entries(),
             QStringList({u"ABBA - The 21st Century (feat. jay-z).mp3"_s, u"restore.ini"_s}));

    QTest::mouseClick(window.Button3, Qt::LeftButton);
    QCOMPARE(window.ComboBox2->currentText(), u"InitCaps, Lower itmes in ()"_s);
    QCOMPARE(session.Settings.ChangeCase, 1);
}

void TestForm1::StartRenamesTheTreeAndRestoreGivesEveryNameBack() {
    // Four entries need a new name: the song, the folder x__y, the file in it, and a,b.txt.
    // Keep.txt is there to be left alone.
    TempTree tree{"my_song (live).MP3", "x__y/", "x__y/a__b.txt", "a,b.txt", "Keep.txt"};
    const QStringList before = tree.Entries();
    Session session;
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));
    QCOMPARE(window.FolderListPath(), Folder(tree));
    QVERIFY(!window.CheckBox11->isEnabled());
    // The closing separator belongs to it: the watcher compares the path as the run writes it.
    session.OwnFiles.Root = tree.Root();
    // The listings of the run itself, not of the preview that counts its renames first.
    session.BeforeStartAnswer = [&session] { session.OwnFiles.RootListings = 0; };

    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QVERIFY2(session.Messages.isEmpty(), qPrintable(session.Messages.join(u'\n')));
    QCOMPARE(session.StartQuestions.size(), 1);
    QCOMPARE(session.StartQuestions[0].Folder, Folder(tree));
    QCOMPARE(session.StartQuestions[0].Count, 4);
    QVERIFY(!session.StartQuestions[0].CancelIsDefault);
    // One listing from the start of the chosen folder for each of the three passes of a rename
    // run.
    QCOMPARE(session.OwnFiles.RootListings, 3);
    // The comma is not in the default set: the filter read the set as literal characters.
    QCOMPARE(tree.Entries(), QStringList({u"Ab.txt"_s, u"Keep.txt"_s, u"My Song (live).mp3"_s,
                                          u"X Y/"_s, u"X Y/A B.txt"_s, u"restore.ini"_s}));
    // One line for each renamed entry, so Keep.txt has no record.
    QCOMPARE(QString::fromUtf8(tree.Read("restore.ini")).count(u"\r\n"_s), 4);
    // The folder list shows the folders under their new names.
    QCOMPARE(window.DirListBox1->findItems(u"X Y"_s, Qt::MatchExactly | Qt::MatchRecursive).size(),
             1);
    QVERIFY(
        window.DirListBox1->findItems(u"x__y"_s, Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    QVERIFY(window.CheckBox11->isEnabled());
    QCOMPARE(session.Settings.RestoreIniFileName, tree.Path("restore.ini"));
    // The run itself must not leave traces in the controls, although it works on the character set
    // in another form meanwhile.
    COMPARE_DEFAULTS_SHOWN(window);
    COMPARE_SET(session.Settings.GoodCharSet(), DefaultSet());

    // Restore: only the recorded entries are touched, and the settings end at the defaults.
    Click(window.CheckBox11);
    QCOMPARE(window.ComboBox1->currentText(), u"No Files"_s);
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QVERIFY2(session.Messages.isEmpty(), qPrintable(session.Messages.join(u'\n')));
    // A restore run gives names back without asking.
    QCOMPARE(session.StartQuestions.size(), 1);
    QCOMPARE(tree.Entries(), before);
    QCOMPARE(window.DirListBox1->findItems(u"x__y"_s, Qt::MatchExactly | Qt::MatchRecursive).size(),
             1);
    // With every record restored, the file has served its purpose and is gone, and no error list
    // was written either.
    QVERIFY(!tree.Exists("restore.ini"));
    QVERIFY(!tree.Exists("error.txt"));
    QVERIFY(!window.CheckBox11->isEnabled());
    QVERIFY(!window.CheckBox11->isChecked());
    QVERIFY(session.Settings.RestoreIniFileName.isEmpty());
    // Ticking the restore box had put the rules at "No Files". After the restore run the defaults
    // stand there again, not that leftover.
    COMPARE_DEFAULTS_SHOWN(window);
    COMPARE_DEFAULT_SETTINGS(session.Settings);
    QVERIFY(window.TextBox1->isEnabled());
    QVERIFY(window.ComboBox1->isEnabled());
    QCOMPARE(session.Settings.Path, Folder(tree));
}

void TestForm1::ARunWritesBackIntoTheRestoreFileItFound() {
    TempTree tree{"first_one.txt", "RESTORE.INI"};
    // Emptied, so that what it holds after the run is this run's record and nothing else.
    tree.WriteFile("RESTORE.INI", {});
    Session session;
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));
    QVERIFY(window.CheckBox11->isEnabled());

    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QVERIFY2(session.Messages.isEmpty(), qPrintable(session.Messages.join(u'\n')));
    // There is one restore file after the run: no second one in lower case was made beside it.
    QCOMPARE(tree.Entries(), QStringList({u"First One.txt"_s, u"RESTORE.INI"_s}));
    // A record is the old full path, a tab, the new full path and a line end of two characters.
    QCOMPARE(QString::fromUtf8(tree.Read("RESTORE.INI")),
             tree.Path("first_one.txt") + u'\t' + tree.Path("First One.txt") + u"\r\n"_s);
    QCOMPARE(session.Settings.RestoreIniFileName, tree.Path("RESTORE.INI"));

    Click(window.CheckBox11);
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QVERIFY2(session.Messages.isEmpty(), qPrintable(session.Messages.join(u'\n')));
    // After a full restore the file is removed under the name it was found with.
    QCOMPARE(tree.Entries(), QStringList({u"first_one.txt"_s}));
}

void TestForm1::TheCharacterSetEndsARunInTheFormItStartedIn_data() {
    // The default set is written as code ranges. The second row switches it to literal characters
    // before the run starts.
    QTest::addColumn<bool>("rangeForm");
    QTest::newRow("code ranges") << true;
    QTest::newRow("literal characters") << false;
}

void TestForm1::TheCharacterSetEndsARunInTheFormItStartedIn() {
    QFETCH(bool, rangeForm);
    TempTree tree{"a,b.txt"};
    Session session;
    Form1& window = *session.Window;
    if (!rangeForm) {
        // Through the dialog, as a user switches the form.
        WhenDialogShows([](Form2& dialog) {
            Click(dialog.CheckBox1);
            QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        });
        QTest::mouseClick(window.Button2, Qt::LeftButton);
        QVERIFY(!window.Form2->CheckBox1->isChecked());
    }
    const CharSet before = session.Settings.GoodCharSet();
    QCOMPARE(before.Ascii, rangeForm ? 1 : 0);
    // Fetched only now, because a shown dialog is replaced when it closes; a pointer taken earlier
    // would be dead in the second row.
    Form2* dialog = window.Form2;
    const QString includeShown = dialog->TextBox1->text();
    const QString excludeShown = dialog->TextBox2->text();
    // The run changes the form through the dialog's own box, so its toggles tell how often the
    // form was switched.
    QSignalSpy formChanges(dialog->CheckBox1, &QCheckBox::toggled);
    window.DirListBox1->SetPath(Folder(tree));

    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QVERIFY(session.Messages.isEmpty());
    QCOMPARE(tree.Entries(), QStringList({u"Ab.txt"_s, u"restore.ini"_s}));
    // Range form went to literal characters for the run and came back.
    QCOMPARE(formChanges.size(), rangeForm ? 2 : 0);
    if (rangeForm) {
        // Off for the run, on again after it. In the other order the set would have ended in the
        // wrong form.
        QCOMPARE(formChanges[0][0].toBool(), false);
        QCOMPARE(formChanges[1][0].toBool(), true);
    }
    // The run uses the hidden dialog without showing it, so it must not have been replaced.
    QCOMPARE(window.Form2, dialog);
    COMPARE_SET(session.Settings.GoodCharSet(), before);
    COMPARE_CONTROLS(*dialog, before);
    QCOMPARE(dialog->TextBox1->text(), includeShown);
    QCOMPARE(dialog->TextBox2->text(), excludeShown);
}

void TestForm1::AFailingRunShowsOneMessageAndKeepsTheRecords() {
    // "Locked" fits the rules already; only what lies inside it must be renamed.
    TempTree tree{"a_first.txt", "Locked/", "Locked/a_b.txt"};
    // Declared after the tree and so released before it, which lets the tree delete its files.
    const LockedFolder lock(tree.Bytes("Locked"));
    if (!lock.IsLocked())
        QSKIP("this file system cannot make a folder refuse changes");
    Session session;
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));
    // Any shape that is neither the default arrow nor the busy pointer will do; it makes a pointer
    // that was not put back visible.
    window.setCursor(Qt::CrossCursor);
    QList<Qt::CursorShape> pointers;
    // The hook goes in when the question is answered, so listings made for the count, before the
    // run, are not recorded.
    session.BeforeStartAnswer = [&] {
        session.OwnFiles.OnListing = [&] { pointers << window.cursor().shape(); };
    };

    QTest::mouseClick(window.Button1, Qt::LeftButton);
    // Taken out at once, since it refers to variables that are destroyed before the session is.
    session.OwnFiles.OnListing = nullptr;
    QCOMPARE(session.Messages.size(), 1);
    QVERIFY2(session.Messages[0].startsWith(u"70: Permission denied"_s),
             qPrintable(session.Messages[0]));
    // The message has to name the restore file, as that is where the user finds the way back for
    // what was renamed.
    QVERIFY2(session.Messages[0].contains(tree.Path("restore.ini")),
             qPrintable(session.Messages[0]));
    // The rename made before the failure is recorded, and can be restored.
    QCOMPARE(QString::fromUtf8(tree.Read("restore.ini")),
             tree.Path("a_first.txt") + u'\t' + tree.Path("A First.txt") + u"\r\n"_s);
    QVERIFY(tree.Exists("Locked/a_b.txt"));
    QVERIFY(window.CheckBox11->isEnabled());
    QCOMPARE(session.Settings.RestoreIniFileName, tree.Path("restore.ini"));
    // The busy pointer while it ran, then the pointer as it was; the set in range form again.
    QVERIFY(!pointers.isEmpty());
    // all_of is true for an empty list, which is why the list is checked first.
    QVERIFY(std::all_of(pointers.begin(), pointers.end(),
                        [](Qt::CursorShape shape) { return shape == Qt::WaitCursor; }));
    QCOMPARE(window.cursor().shape(), Qt::CrossCursor);
    COMPARE_SET(session.Settings.GoodCharSet(), DefaultSet());
    COMPARE_CONTROLS(*window.Form2, DefaultSet());
    QVERIFY(window.isVisible());
}

// No memory (or any exception that is not a refusal of the file system) ends the run as a
// failure does: one message that says so, the pointer and the set back, the window open.
void TestForm1::AnExceptionInARunShowsOneMessageAndTheWindowStays() {
    TempTree tree{"a_first.txt", "b_second.txt"};
    Session session;
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));
    window.setCursor(Qt::CrossCursor);
    // Counted outside the hook. The second Start installs the hook again, but the count goes on
    // from where it was, so nothing is thrown a second time.
    int listings = 0;
    session.BeforeStartAnswer = [&] {
        session.OwnFiles.OnListing = [&] {
            if (++listings == 1)
                throw std::bad_alloc();
        };
    };

    QTest::mouseClick(window.Button1, Qt::LeftButton);
    session.OwnFiles.OnListing = nullptr;
    // One message: the failure, then what was done before it.
    QCOMPARE(session.Messages,
             QStringList{u"7: Out of memory\n\n0 entries renamed before the failure."_s});
    QCOMPARE(window.cursor().shape(), Qt::CrossCursor);
    COMPARE_SET(session.Settings.GoodCharSet(), DefaultSet());
    QVERIFY(window.isVisible());
    // The first listing failed before a single rename, which agrees with the 0 entries in the
    // message.
    QVERIFY(tree.Exists("a_first.txt"));

    // The next run goes as if nothing had happened.
    session.Messages.clear();
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QVERIFY2(session.Messages.isEmpty(), qPrintable(session.Messages.join(u'\n')));
    QVERIFY(tree.Exists("A First.txt"));
}

void TestForm1::RestoreWithoutARestoreFileTouchesNothing() {
    // The restore file goes away after the box was ticked (another program deleted it).
    TempTree tree{"with/", "with/restore.ini", "with/my_file.txt"};
    Session session;
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(tree.Path("with"));
    Click(window.CheckBox11);
    ::unlink(tree.Bytes("with/restore.ini").constData());

    // Start looks for the restore file again: it is gone, so nothing is restored (and no
    // rename run is made in its place).
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QCOMPARE(session.Messages.size(), 1);
    QCOMPARE(session.Messages[0],
             tree.Path("with") + u" holds no restore file: nothing was restored."_s);
    QVERIFY(session.Summaries.isEmpty());
    QCOMPARE(tree.Entries(), QStringList({u"with/"_s, u"with/my_file.txt"_s}));
    // A run that finds no restore file changes no control: the tick stays until the folder is read
    // again.
    QVERIFY(window.CheckBox11->isChecked());
    QCOMPARE(session.Settings.RestoreFileNames, 1);

    // F5 reads the folder again: no restore file, so the box is unticked and disabled.
    QTest::keyClick(&window, Qt::Key_F5);
    // Reading the folder again finds no restore file, and the window goes through the same steps
    // as when the user clears the box.
    QVERIFY(!window.CheckBox11->isChecked());
    QVERIFY(!window.CheckBox11->isEnabled());
    QCOMPARE(session.Settings.RestoreFileNames, 0);
    QVERIFY(window.ComboBox1->isEnabled());
}

void TestForm1::StartWithoutAFolderTouchesNothing() {
    // No drive holds the program's folder: the lists stay empty at load.
    UntouchableFileSystem files;
    // No entries at all, so no drive can hold a path and the window has no folder to start with.
    auto drives = std::make_shared<PlannedDrives>();
    Session session(&files, drives);
    Form1& window = *session.Window;
    QVERIFY(window.DirListBox1->Path().isEmpty());

    QCOMPARE(window.ChosenFolderLabel->text(), u"Chosen folder: none"_s);

    // Start has to stop with a message before it asks its question or counts anything.
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QCOMPARE(session.Messages.size(), 1);
    QCOMPARE(session.Messages[0], u"No folder is chosen: nothing was renamed or restored."_s);
    QTest::mouseClick(window.PreviewButton, Qt::LeftButton);
    QCOMPARE(session.Messages.size(), 2);
    QCOMPARE(session.Messages[1], u"No folder is chosen: there is nothing to preview."_s);
    // Covers loading the window as well as Start and Preview, since the same file system was
    // passed in from the beginning.
    QCOMPARE(files.Calls, 0);
}

void TestForm1::ChoosingATargetSetsItsControls_data() {
    QTest::addColumn<QString>("entry");
    // The number stored as Target, which is the position in the list, with "Custom" as 0.
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("maxPath");
    QTest::addColumn<bool>("transliterate");
    QTest::newRow("fat") << u"FAT32 / exFAT (USB stick)"_s << 1 << u"255"_s << u"0"_s << false;
    QTest::newRow("ntfs") << u"NTFS (Windows)"_s << 2 << u"255"_s << u"260"_s << false;
    QTest::newRow("joliet") << u"Joliet (CD)"_s << 3 << u"64"_s << u"255"_s << false;
    // The last two targets allow ASCII only, so letters have to be transliterated; the other three
    // keep Unicode.
    QTest::newRow("iso") << u"ISO 9660 level 2"_s << 4 << u"31"_s << u"0"_s << true;
    QTest::newRow("car") << u"Car stereo / old player (ASCII, 32)"_s << 5 << u"32"_s << u"0"_s
                         << true;
}

void TestForm1::ChoosingATargetSetsItsControls() {
    QFETCH(QString, entry);
    QFETCH(int, target);
    QFETCH(QString, length);
    QFETCH(QString, maxPath);
    QFETCH(bool, transliterate);
    Session session;
    Form1& window = *session.Window;
    QCOMPARE(Entries(window.ComboBox3),
             QStringList({u"Custom"_s, u"FAT32 / exFAT (USB stick)"_s, u"NTFS (Windows)"_s,
                          u"Joliet (CD)"_s, u"ISO 9660 level 2"_s,
                          u"Car stereo / old player (ASCII, 32)"_s}));
    QCOMPARE(window.ComboBox3->currentText(), u"Custom"_s);
    // From "No Files", which takes the filter away: the preset brings the rules back.
    Choose(window.ComboBox1, u"No Files"_s);
    // Besides the limits a target sets the rules: "All Files" comes back and funny characters are
    // removed again, though "No Files" had cleared both.
    Choose(window.ComboBox3, entry);
    QCOMPARE(window.ComboBox3->currentText(), entry);
    QCOMPARE(session.Settings.Target, target);
    QCOMPARE(window.TextBox1->text(), length);
    QCOMPARE(window.TextBox2->text(), maxPath);
    QVERIFY(window.CheckBox12->isChecked());
    QVERIFY(window.CheckBox13->isChecked());
    QVERIFY(window.CheckBox1->isChecked());
    QCOMPARE(window.ComboBox1->currentText(), u"All Files"_s);
    QCOMPARE(window.Form2->CheckBox3->isChecked(), transliterate);
    QCOMPARE(session.Settings.MaxLengthOfFileName, length.toInt());
    QCOMPARE(session.Settings.Transliterate, transliterate ? 1 : 0);
    // The dialog shows the target's set: an exclude list for the Unicode targets.
    QCOMPARE(window.Form2->RadioButton2->isChecked(), target <= 3);

    // "Default Config" is the custom setting of today.
    QTest::mouseClick(window.Button3, Qt::LeftButton);
    // Choosing "Default Config" also undoes the values that the defaults macro does not compare,
    // so they are looked at one by one here.
    QCOMPARE(window.ComboBox3->currentText(), u"Custom"_s);
    QVERIFY(!window.CheckBox12->isChecked());
    QVERIFY(!window.CheckBox13->isChecked());
    QCOMPARE(window.TextBox2->text(), u"0"_s);
    QVERIFY(!window.Form2->CheckBox3->isChecked());
    COMPARE_DEFAULT_SETTINGS(session.Settings);
    COMPARE_SET(session.Settings.GoodCharSet(), DefaultSet());
}

void TestForm1::ChangingAControlOfTheTargetShowsCustom_data() {
    QTest::addColumn<int>("change");
    // The number picks one change in the switch of the test. In each row a single control is
    // touched.
    QTest::newRow("length") << 0;
    QTest::newRow("windows-safe") << 1;
    QTest::newRow("case-insensitive") << 2;
    QTest::newRow("max path") << 3;
    QTest::newRow("another rule") << 4;
}

void TestForm1::ChangingAControlOfTheTargetShowsCustom() {
    QFETCH(int, change);
    Session session;
    Form1& window = *session.Window;
    Choose(window.ComboBox3, u"NTFS (Windows)"_s);
    // A control the preset leaves alone keeps the choice.
    Click(window.CheckBox7);
    // A target does not set the rule for double spaces, so changing it is no departure from the
    // target.
    QCOMPARE(window.ComboBox3->currentText(), u"NTFS (Windows)"_s);
    switch (change) {
    case 0:
        TypeOver(window.TextBox1, u"100"_s);
        break;
    case 1:
        Click(window.CheckBox12);
        break;
    case 2:
        Click(window.CheckBox13);
        break;
    case 3:
        TypeOver(window.TextBox2, u"200"_s);
        break;
    default:
        // A target ticks this box, so the click clears it, and the choice no longer describes the
        // target.
        Click(window.CheckBox1);
        break;
    }
    QCOMPARE(window.ComboBox3->currentText(), u"Custom"_s);
    QCOMPARE(session.Settings.Target, 0);
    // The other values of the preset stay where it put them.
    QCOMPARE(session.Settings.MaxPathLength, change == 3 ? 200 : 260);
    // Just the value that was typed over differs from the target: 100 with the limit still 260 for
    // the path, or 200 with 255 for the name.
    QCOMPARE(session.Settings.MaxLengthOfFileName, change == 0 ? 100 : 255);
    // The target's set of characters stays too: it is an exclude list, unlike the default set.
    QVERIFY(!session.Settings.GoodCharSet().OnlyInclude);
}

void TestForm1::TheDialogsTransliterationBoxIsPutBackByCancel_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestForm1::TheDialogsTransliterationBoxIsPutBackByCancel() {
    QFETCH(bool, ok);
    Session session;
    Form1& window = *session.Window;
    WhenDialogShows([&](Form2& dialog) {
        QVERIFY(!dialog.CheckBox3->isChecked());
        Click(dialog.CheckBox3);
        // The box writes into the settings when it is clicked, before OK. Cancel therefore has to
        // take the change back actively.
        QCOMPARE(session.Settings.Transliterate, 1);
        QTest::mouseClick(ok ? dialog.Button1 : dialog.Button2, Qt::LeftButton);
    });
    QTest::mouseClick(window.Button2, Qt::LeftButton);
    QCOMPARE(session.Settings.Transliterate, ok ? 1 : 0);
    // Read from the new dialog that replaced the one just closed, so it shows what was handed on
    // to it.
    QCOMPARE(window.Form2->CheckBox3->isChecked(), ok);
}

void TestForm1::TheChosenFolderAndPreviewStandInTheBandBelow() {
    // A path far longer than the window is wide.
    TempTree tree;
    // Each step adds 35 characters to the path and makes the folder, one inside the other. Six
    // steps give 210, or 209 without the closing slash, and the tree's own path comes before that.
    QByteArray deep;
    for (int i = 0; i < 6; ++i) {
        deep += "a_rather_long_folder_name_number_" + QByteArray::number(i) + '/';
        tree.MakeFolder(deep.chopped(1));
    }
    Session session;
    Form1& window = *session.Window;
    // 5460 twips are 364 pixels at 96 dots per inch: the height with the band for the folder and
    // the buttons.
    QVERIFY(window.height() >= TwipsToPixels(5460, window.logicalDpiY()));
    QCOMPARE(window.PreviewButton->text(), u"&Preview"_s);
    QCOMPARE(window.PreviewButton->x(), window.Label1->x());
    QCOMPARE(window.ChosenFolderLabel->x(), window.Label3->x());
    QVERIFY(window.ChosenFolderLabel->y() > window.CheckBox11->geometry().bottom());
    QVERIFY(window.ChosenFolderLabel->y() > window.CheckBox8->geometry().bottom());
    QVERIFY(window.PreviewButton->y() > window.ChosenFolderLabel->geometry().bottom());
    QCOMPARE(window.ChosenFolderLabel->Path(), window.DirListBox1->Path());
    // After the rest of the tab order.
    QCOMPARE(NextTakingFocus(window.CheckBox13), static_cast<QWidget*>(window.PreviewButton));

    const QString path = tree.Path(deep.chopped(1));
    window.DirListBox1->SetPath(path);
    QCOMPARE(window.ChosenFolderLabel->Path(), path);
    QCOMPARE(window.ChosenFolderLabel->toolTip(), path);
    const QString shown = window.ChosenFolderLabel->text();
    // The path is shortened in the middle. Its start and the name of the folder itself are what a
    // user needs to recognise it.
    QVERIFY2(shown.startsWith(u"Chosen folder: /"_s), qPrintable(shown));
    QVERIFY2(shown.contains(u'…'), qPrintable(shown));
    QVERIFY2(shown.endsWith(u"number_5"_s), qPrintable(shown));
    // Measured against the inner width, since a frame or margin takes away from the room for text.
    QVERIFY(window.ChosenFolderLabel->fontMetrics().horizontalAdvance(shown) <=
            window.ChosenFolderLabel->contentsRect().width());
}

void TestForm1::TheChosenFolderStandsApartFromTheHighlightedOne_data() {
    QTest::addColumn<bool>("byKey");
    // The index of the button pressed: 0 takes the highlighted folder, 1 the chosen one, and -1
    // closes the question.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("the highlighted folder")
        << false << 0
        << QStringList({u"in_root.txt"_s, u"sub/"_s, u"sub/In Sub.txt"_s, u"sub/restore.ini"_s});
    QTest::newRow("the highlighted folder, reached by the arrow keys")
        << true << 0
        << QStringList({u"in_root.txt"_s, u"sub/"_s, u"sub/In Sub.txt"_s, u"sub/restore.ini"_s});
    QTest::newRow("the chosen folder")
        << false << 1
        << QStringList({u"In Root.txt"_s, u"Sub/"_s, u"Sub/In Sub.txt"_s, u"restore.ini"_s});
    QTest::newRow("closed") << false << -1
                            << QStringList({u"in_root.txt"_s, u"sub/"_s, u"sub/in_sub.txt"_s});
}

void TestForm1::TheChosenFolderStandsApartFromTheHighlightedOne() {
    QFETCH(bool, byKey);
    QFETCH(int, answer);
    QFETCH(QStringList, after);
    TempTree tree{"in_root.txt", "sub/", "sub/in_sub.txt"};
    Session session;
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));
    QTreeWidgetItem* chosen = window.DirListBox1->currentItem();
    QTreeWidgetItem* sub = FolderLine(window.DirListBox1, u"sub"_s);
    QVERIFY(chosen && sub);
    QVERIFY(chosen->font(0).bold());
    QVERIFY(!sub->font(0).bold());

    // A single click or an arrow key highlights the line; the chosen folder stays.
    if (byKey) {
        window.DirListBox1->setFocus();
        // The chosen folder is the current line and "sub" is its one subfolder, so one step down
        // reaches it.
        QTest::keyClick(window.DirListBox1, Qt::Key_Down);
    } else {
        QTest::mouseClick(window.DirListBox1->viewport(), Qt::LeftButton, {},
                          window.DirListBox1->visualItemRect(sub).center());
    }
    // Highlight and choice now differ, which is the situation Start has to ask about.
    QCOMPARE(window.DirListBox1->currentItem(), sub);
    QCOMPARE(window.DirListBox1->Path(), Folder(tree));
    QCOMPARE(window.ChosenFolderLabel->Path(), Folder(tree));
    QVERIFY(!sub->font(0).bold());

    // One answer is planned. A second question would find none left and get -1, the same as
    // closing the box.
    session.Answers = {answer};
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QCOMPARE(session.Questions.size(), 1);
    QVERIFY2(session.Questions[0].contains(tree.Path("sub")) &&
                 session.Questions[0].contains(Folder(tree)),
             qPrintable(session.Questions[0]));
    QCOMPARE(tree.Entries(), after);
    // Closing the question ends everything before the run, so there is no summary either.
    QCOMPARE(session.Summaries.size(), answer < 0 ? 0 : 1);
    // The folder that was picked is also the chosen one afterwards, in the list, in the settings
    // and in the label. Closing the question leaves the choice as it was.
    const QString meant = answer == 0 ? tree.Path("sub") : Folder(tree);
    QCOMPARE(window.DirListBox1->Path(), meant);
    QCOMPARE(session.Settings.Path, meant);
    QCOMPARE(window.ChosenFolderLabel->Path(), meant);
    QVERIFY(session.Messages.isEmpty());

    // With the chosen line highlighted, Start asks nothing; while another one is, every
    // Start asks once.
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    // After an answer the highlight stands on the chosen folder, so the second Start asks nothing.
    // After a closed question the two still differ, and it asks again.
    QCOMPARE(session.Questions.size(), answer < 0 ? 2 : 1);
}

void TestForm1::ThePreviewListsExactlyTheRenamesStartMakes_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("Rename") << u"rename"_s;
    QTest::newRow("Close") << u"close"_s;
    QTest::newRow("Escape") << u"escape"_s;
}

void TestForm1::ThePreviewListsExactlyTheRenamesStartMakes() {
    QFETCH(QString, action);
    // Collisions in the chosen folder and below it, a folder renamed with what it holds, and
    // an entry whose every candidate is taken.
    TempTree tree{
        "a_b.txt", "A B.txt", "a__b.txt", "best_of/", "best_of/one_two.mp3", "best_of/One Two.mp3",
        "x_y",     "X Y",     "X ",       "X"};
    // Taken before the preview opens and compared after it is closed without renaming, to show
    // that looking changed nothing on disk.
    const QList<QByteArray> before = tree.Snapshot();
    RecordingFileSystem files;
    Session session(&files);
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));

    QString title;
    QString folderLine;
    QList<QStringList> rows;
    QStringList kept;
    QString count;
    bool modal = false;
    WhenModalShows<FormPreview>([&](FormPreview& dialog) {
        title = dialog.windowTitle();
        modal = dialog.isModal();
        folderLine = dialog.FolderLabel->text();
        // Copied out before a button is pressed, because the rows are needed after the dialog has
        // closed.
        rows = dialog.ShownRows();
        kept = dialog.ShownKept();
        count = dialog.CountLabel->text();
        QCOMPARE(dialog.RenameButton->text(), u"&Rename"_s);
        if (action == u"rename")
            QTest::mouseClick(dialog.RenameButton, Qt::LeftButton);
        else if (action == u"close")
            QTest::mouseClick(dialog.CloseButton, Qt::LeftButton);
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(window.PreviewButton, Qt::LeftButton);
    QCOMPARE(title, u"Preview"_s);
    QVERIFY(modal);
    QCOMPARE(folderLine, u"Chosen folder: "_s + Folder(tree));
    // x_y would become "X Y", and the shorter forms "X " and "X" are taken as well, so it keeps
    // its name and is listed apart from the renames.
    QCOMPARE(kept, QStringList{u"x_y"_s});
    QVERIFY(rows.contains(QStringList({u"."_s, u"best_of"_s, u"Best Of"_s})));
    QCOMPARE(count, QString::number(rows.size()) + u" entries would be renamed."_s);
    QVERIFY(session.Messages.isEmpty());

    if (action != u"rename") {
        QCOMPARE(tree.Snapshot(), before);
        QVERIFY(files.Renames.isEmpty());
        QVERIFY(session.Summaries.isEmpty());
        COMPARE_DEFAULT_SETTINGS(session.Settings);
        // Close and Escape end here; what follows compares a run that was made.
        return;
    }
    QList<QStringList> made;
    for (const auto& [from, to] : files.Renames)
        made.append(PreviewRow(from, to, Folder(tree)));
    // Both the names and their order have to agree: the plan behind the preview and the run must
    // settle each collision in the same way.
    QCOMPARE(made, rows);
    QCOMPARE(session.Summaries.size(), 1);
    QVERIFY2(session.Summaries[0].startsWith(u"Renamed "_s + QString::number(rows.size())),
             qPrintable(session.Summaries[0]));
}

void TestForm1::ARestorePreviewListsTheRecordsThatWouldFail() {
    TempTree tree{"a_a.txt", "b_b.txt"};
    Session session;
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));
    // Makes the records that the restore preview will read. The file deleted next then leaves one
    // record without its entry.
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    ::unlink(tree.Bytes("B B.txt").constData());
    Click(window.CheckBox11);
    const QList<QByteArray> before = tree.Snapshot();

    QList<QStringList> rows;
    QString button;
    WhenModalShows<FormPreview>([&](FormPreview& dialog) {
        rows = dialog.ShownRows();
        button = dialog.RenameButton->text();
        QTest::mouseClick(dialog.RenameButton, Qt::LeftButton);
    });
    QTest::mouseClick(window.PreviewButton, Qt::LeftButton);
    QCOMPARE(button, u"&Restore"_s);
    // A row of a restore has a fourth column, the reason why the record would fail. It is empty
    // for the one that can be restored.
    QCOMPARE(rows,
             QList<QStringList>({{u"."_s, u"B B.txt"_s, u"b_b.txt"_s, u"53: File not found"_s},
                                 {u"."_s, u"A A.txt"_s, u"a_a.txt"_s, QString()}}));
    // One failing record does not stop the others: a_a.txt has its name back.
    QVERIFY(before != tree.Snapshot());
    // The record that failed stays in the restore file for a later restore.
    QCOMPARE(tree.Entries(), QStringList({u"a_a.txt"_s, u"error.txt"_s, u"restore.ini"_s}));
    // The first summary belongs to the rename run at the start of the test.
    QCOMPARE(session.Summaries.size(), 2);
    QCOMPARE(session.Summaries[1],
             u"Restored 1 entry.\n1 entry could not be restored; it is listed in "_s +
                 tree.Path("error.txt") + u'.' + kFailedStay);
}

void TestForm1::CancelStopsTheRunAndTheRecordsRestoreEverythingRenamed_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << u"escape"_s;
    QTest::newRow("Cancel") << u"cancel"_s;
    QTest::newRow("close box") << u"close"_s;
}

void TestForm1::CancelStopsTheRunAndTheRecordsRestoreEverythingRenamed() {
    QFETCH(QString, how);
    TempTree tree;
    // With the folder and its two tracks there are 43 entries to rename, so plenty are left when
    // the run is stopped at the twelfth.
    for (int i = 0; i < 40; ++i)
        tree.MakeFile("song_" + QByteArray::number(i) + ".txt");
    tree.Make({"disc_one/", "disc_one/track_1.mp3", "disc_one/track_2.mp3"});
    const QStringList before = tree.Entries();
    RecordingFileSystem files;
    // Holds the run long enough for the progress dialog to appear, and at a known point, so the
    // numbers it shows can be compared.
    files.GateAt = 12;
    Session session(&files);
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));

    QString title;
    bool modal = false;
    bool stopping = false;
    QStringList shown;
    WhenModalShows<RunProgressDialog>([&](RunProgressDialog& dialog) {
        title = dialog.windowTitle();
        modal = dialog.isModal();
        // The run waits in its twelfth rename.
        dialog.Update();
        // Eleven are done, as the twelfth is still waiting. The folder is read from the tooltip
        // because the label itself may shorten it.
        shown = {dialog.PassLabel->text(), dialog.EntriesLabel->text(),
                 dialog.FolderLabel->toolTip(), dialog.ElapsedLabel->text()};
        if (how == u"escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (how == u"cancel")
            QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
        else
            dialog.close();
        // A cancel is a request: the dialog stays up with its button disabled until the run has
        // really stopped.
        stopping = dialog.isVisible() && !dialog.CancelButton->isEnabled();
        // Opened after the cancel has been given, so the run is sure to see it once the twelfth
        // rename is finished.
        files.Open = true;
    });
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QCOMPARE(title, u"Renaming"_s);
    QVERIFY(modal);
    QVERIFY(stopping);
    QCOMPARE(shown.mid(0, 3), QStringList({u"Pass 1 of 3"_s, u"Entries done: 11"_s, Folder(tree)}));
    QVERIFY2(shown[3].startsWith(u"Elapsed: 0:0"_s), qPrintable(shown[3]));
    // The entry at hand was finished, and nothing after it was started.
    QCOMPARE(files.Renames.size(), 12);
    QCOMPARE(session.Summaries.size(), 1);
    QCOMPARE(session.Summaries[0],
             u"The run was cancelled: 12 entries renamed before it stopped.\nThe renames are "
             "recorded in "_s +
                 tree.Path("restore.ini") + u'.');
    // One record for each rename that was made, the one finished after the cancel included.
    QCOMPARE(QString::fromUtf8(tree.Read("restore.ini")).count(u"\r\n"_s), 12);
    QVERIFY(window.CheckBox11->isEnabled());
    QVERIFY(session.Messages.isEmpty());

    // The restore run uses the same file system object. Its renames are counted from 13 on, so the
    // gate at 12 does not stop it.
    Click(window.CheckBox11);
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QCOMPARE(tree.Entries(), before);
    QCOMPARE(session.Summaries.size(), 2);
    // What was renamed before the cancel is complete again: twelve records, twelve names back.
    QCOMPARE(session.Summaries[1], u"Restored 12 entries."_s);
}

void TestForm1::TheWindowTakesNoInputDuringARun() {
    TempTree tree;
    for (int i = 0; i < 20; ++i)
        tree.MakeFile("song_" + QByteArray::number(i) + ".txt");
    RecordingFileSystem files;
    files.GateAt = 5;
    Session session(&files);
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));
    // Set to a value of its own, so that a key that got through would show: the 5 typed later
    // would make it 305 or 5.
    TypeOver(window.TextBox1, u"30"_s);
    // Watches whether "Default Config" or a close got as far as replacing the dialog.
    const QPointer<Form2> dialog = window.Form2;

    bool acted = false;
    WhenAtGate(files, [&] {
        // Typed, clicked and closed while the run is on, before its dialog shows.
        QTest::keyClicks(window.TextBox1, u"5"_s);
        // Pressing "Default Config" would set the length back to 42, so the later checks on 30
        // cover this click too.
        QTest::mouseClick(window.Button3, Qt::LeftButton);
        QTest::mouseClick(window.CheckBox11, Qt::LeftButton);
        window.close();
        acted = true;
        files.Open = true;
    });
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QVERIFY(acted);
    // Gives events that were held back during the run a chance to arrive. Input that had been put
    // off instead of dropped would act now.
    QTest::qWait(50);
    // Nothing of it was done, then or afterwards.
    QVERIFY(window.isVisible());
    QCOMPARE(window.TextBox1->text(), u"30"_s);
    QCOMPARE(session.Settings.MaxLengthOfFileName, 30);
    QVERIFY(!window.CheckBox11->isChecked());
    QCOMPARE(window.Form2, dialog.data());
    // The attempt to close the window did not cut the run short: all twenty files were renamed.
    QCOMPARE(files.Renames.size(), 20);
    QCOMPARE(session.Summaries.size(), 1);
}

void TestForm1::AShortRunShowsNoProgressDialog() {
    class ShowWatch : public QObject {
    public:
        int Shown = 0;
        bool eventFilter(QObject* receiver, QEvent* event) override {
            // The cast picks out the one kind of window that matters. Show events of other
            // widgets, the window's own included, are not counted.
            if (event->type() == QEvent::Show && qobject_cast<RunProgressDialog*>(receiver))
                ++Shown;
            // False passes the event on, so the filter watches without changing what happens.
            return false;
        }
    } watch;
    TempTree tree{"a_b.txt"};
    Session session;
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));
    // Installed on the application, it sees the events of all objects, so the dialog is noticed
    // without a pointer to it.
    qApp->installEventFilter(&watch);
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    qApp->removeEventFilter(&watch);
    QCOMPARE(tree.Entries(), QStringList({u"A B.txt"_s, u"restore.ini"_s}));
    QCOMPARE(watch.Shown, 0);
}

void TestForm1::ASummaryEndsEveryRun_data() {
    // Paths in the expected texts are written as %1 and filled in by the test. tree.Root() ends in
    // a separator, so "%1restore.ini" becomes a full path.
    QTest::addColumn<QByteArrayList>("entries");
    // Entries deleted by another program before the restore run; none: no restore run.
    QTest::addColumn<QByteArrayList>("deleted");
    QTest::addColumn<QStringList>("summaries");
    // "X Y", "X " and "X" are taken, so x_y has no name left to get, while the other two files are
    // renamed: 2 renamed and 1 kept.
    QTest::newRow("renamed and kept")
        << QByteArrayList{"x_y", "X Y", "X ", "X", "a_b.txt", "c_d.txt"} << QByteArrayList{}
        << QStringList{u"Renamed 2 entries.\n1 entry kept its name: no usable name was found.\n"
                       "The renames are recorded in %1restore.ini.\n\n"
                       "Names that could not be made to fit:\n"
                       "    x_y (kept: no usable name was found)"_s};
    QTest::newRow("nothing to rename")
        << QByteArrayList{"Keep.txt"} << QByteArrayList{}
        << QStringList{u"No entry needed a new name: nothing was renamed."_s};
    // Two of the three renamed files are deleted before the restore, so 1 is restored and 2 fail.
    // The row expects two summaries, one for each run.
    QTest::newRow("restored, some failed")
        << QByteArrayList{"a_a.txt", "b_b.txt", "c_c.txt"} << QByteArrayList{"B B.txt", "C C.txt"}
        << QStringList{u"Renamed 3 entries.\nThe renames are recorded in %1restore.ini."_s,
                       u"Restored 1 entry.\n2 entries could not be restored; they are listed "
                       "in %1error.txt."_s +
                           kFailedStay};
}

void TestForm1::ASummaryEndsEveryRun() {
    QFETCH(QByteArrayList, entries);
    QFETCH(QByteArrayList, deleted);
    QFETCH(QStringList, summaries);
    TempTree tree;
    for (const QByteArray& entry : entries)
        tree.MakeFile(entry);
    Session session;
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    if (!deleted.isEmpty()) {
        for (const QByteArray& entry : deleted)
            ::unlink(tree.Bytes(entry).constData());
        // Ticking the box turns the next Start into a restore run. Rows with nothing to delete end
        // after the rename run.
        Click(window.CheckBox11);
        QTest::mouseClick(window.Button1, Qt::LeftButton);
    }
    QVERIFY(session.Messages.isEmpty());
    for (QString& summary : summaries)
        summary = summary.arg(tree.Root());
    // The whole list is compared, so a run that ended without a summary or with two of them would
    // fail as well.
    QCOMPARE(session.Summaries, summaries);
}

void TestForm1::F5AndChoosingTheFolderAgainReadTheFolderList() {
    TempTree tree{"one/"};
    Session session;
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Made behind the window's back. The next check shows that the list does not notice by itself.
    tree.MakeFolder("two");
    QVERIFY(!FolderLine(window.DirListBox1, u"two"_s));

    QTest::keyClick(&window, Qt::Key_F5);
    QVERIFY(FolderLine(window.DirListBox1, u"two"_s));

    // Enter on the chosen folder's own line chooses it again: read afresh, restore file too.
    tree.MakeFolder("three");
    tree.MakeFile("restore.ini");
    // The restore file is already on disk, but the folder has not been read since, so the box is
    // still disabled.
    QVERIFY(!window.CheckBox11->isEnabled());
    window.DirListBox1->setFocus();
    window.DirListBox1->setCurrentItem(window.DirListBox1->currentItem());
    QTest::keyClick(window.DirListBox1, Qt::Key_Return);
    QVERIFY(FolderLine(window.DirListBox1, u"three"_s));
    QVERIFY(window.CheckBox11->isEnabled());
    QCOMPARE(session.Settings.RestoreIniFileName, tree.Path("restore.ini"));
    // Choosing the folder again leaves the path as it was; only its contents are read afresh.
    QCOMPARE(window.DirListBox1->Path(), Folder(tree));
}

void TestForm1::TheSystemsRootIsRefusedWithAMessage() {
    Session session;
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(u"/"_s);
    QCOMPARE(window.DirListBox1->Path(), u"/"_s);
    // Choosing "/" may have reported something already, so the count starts here with Start alone.
    session.Messages.clear();
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QCOMPARE(session.Messages.size(), 1);
    // Looks for one word and not the whole sentence, so the wording can change without touching
    // the test.
    QVERIFY2(session.Messages[0].contains(u"root"_s), qPrintable(session.Messages[0]));
}

// A run killed in the middle left its journal: choosing the folder adds its renames to the
// restore file and says how many, and the restore box can be ticked at once.
void TestForm1::ChoosingAFolderRecoversAJournalLeftBehind() {
    TempTree tree{"a"};
    {
        // The journal object ends with this block, before the window looks at the folder. Its file
        // stays behind because the run it belongs to was not brought to an end.
        Journal journal(Folder(tree));
        // The intention is written before the rename, in the order a run keeps, so a rename that
        // happened can be found in the journal.
        journal.Intend(tree.Path("a"), tree.Path("b"));
        // Called directly and not through the program's file system, with nothing noted
        // afterwards: the state that a run killed right after the rename leaves.
        QCOMPARE(::rename(tree.Bytes("a").constData(), tree.Bytes("b").constData()), 0);
    }
    Session session;
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));
    QCOMPARE(session.Messages.size(), 1);
    QVERIFY2(session.Messages[0].startsWith(u"1 renames"_s), qPrintable(session.Messages[0]));
    QVERIFY(window.CheckBox11->isEnabled());
    // Once its renames are in the restore file the journal is removed, so they are not added again
    // the next time.
    QVERIFY(!tree.Exists(".dorvane-journal"));
    QCOMPARE(QString::fromUtf8(tree.Read("restore.ini")),
             tree.Path("a") + u'\t' + tree.Path("b") + u"\r\n"_s);
}

// Creates the application object and runs the private slots in the order of their declaration,
// with init before and cleanup after each test or data row.
QTEST_MAIN(TestForm1)
#include "tst_Form1.moc"
