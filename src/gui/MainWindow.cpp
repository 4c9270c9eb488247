// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/MainWindow.h"
#include "gui/Form1.h"
#include "gui/WindowSettings.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds the main window around a form handed to it, with a menu bar above and a scroll area in
// between, and carries the window's geometry from one start to the next. The constructor chooses a
// first size, which remembered geometry then overrides. If that is missing or cannot be restored,
// the first show opens a short period in which FitToScreen runs from the event loop and again on
// moves. Closing asks the form first, and the geometry is written only when the close goes ahead.
// The help window is built on first use and then reused.
constexpr const char* kGeometryKey = "window/geometry";
// How long after it is first shown the window keeps fitting itself to the screen.
constexpr int kFitMilliseconds = 2000;

} // namespace

MainWindow::MainWindow(Form1* form, QWidget* parent) : QMainWindow(parent), Form(form) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(form->windowTitle());

    Scroll = new QScrollArea(this);
    Scroll->setObjectName(QStringLiteral("Scroll"));
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setWidgetResizable(true);
    // The scroll area takes ownership of the form here, so the form is destroyed with this window
    // and must not be deleted elsewhere.
    Scroll->setWidget(form);
    setCentralWidget(Scroll);

    QMenu* file = menuBar()->addMenu(tr("Fi&le"));
    QuitAction = file->addAction(tr("&Quit"), this, &QWidget::close);
    QuitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Application-wide context lets the key work while another of the program's windows, such as
    // the non-modal help window, has the focus.
    QuitAction->setShortcutContext(Qt::ApplicationShortcut);
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    HelpAction = help->addAction(tr("Dorvane &Help"), this, &MainWindow::ShowHelp);
    HelpAction->setShortcut(QKeySequence(Qt::Key_F1));
    HelpAction->setShortcutContext(Qt::ApplicationShortcut);
    AboutAction = help->addAction(tr("&About Dorvane"), this, &MainWindow::ShowAbout);
    QuitAction->setObjectName(QStringLiteral("QuitAction"));
    HelpAction->setObjectName(QStringLiteral("HelpAction"));
    AboutAction->setObjectName(QStringLiteral("AboutAction"));

    // The designed size, or as much of it as the screen holds; the scroll area shows the rest.
    const QSize designed = form->DesignedSize();
    // The designed size covers the form alone, so the menu bar's height is added. The bar has not
    // been laid out yet, which is why its size hint stands in for its real height.
    QSize wanted(designed.width(), designed.height() + menuBar()->sizeHint().height());
    if (const QScreen* screen = this->screen()) {
        const QSize room = screen->availableGeometry().size();
        // boundedTo takes the smaller value in each direction: 900x1100 wanted on a 1280x1000
        // screen gives 900x1000.
        wanted = wanted.boundedTo(room);
    }
    resize(wanted);
    const QByteArray remembered = WindowSettings().value(QLatin1String(kGeometryKey)).toByteArray();
    // Must follow resize(), so that restored geometry replaces the default size. Empty data skips
    // restoreGeometry, and data it rejects returns false; both leave the default size in place and
    // ask for a fit at first show.
    m_fitWhenShown = remembered.isEmpty() || !restoreGeometry(remembered);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_fitWhenShown)
        return;
    // Cleared at once so that a later show, after the window was hidden, does not undo a size the
    // user has chosen.
    m_fitWhenShown = false;
    // The menu bar is known for certain once shown, the window manager's frame a moment
    // later (it comes with a move): until then each fits the window again.
    m_fitting.start();
    // A zero timer puts the fit off until control is back in the event loop, after this show event
    // has been handled.
    QTimer::singleShot(0, this, &MainWindow::FitToScreen);
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The timer is invalid until showEvent starts it, so moves before that, or in a window with
    // restored geometry, change nothing. After the period ends the user can place the window
    // freely.
    if (m_fitting.isValid() && !m_fitting.hasExpired(kFitMilliseconds))
        FitToScreen();
}

// Grows the window by what the viewport lacks; negative differences count as zero. With a designed
// size of 800x600 and a viewport of 780x620, the window gains 20 in width and nothing in height. A
// maximised or full-screen window is left as it is. The move() below can bring another moveEvent
// and so another call, which finds nothing to change once the window fits.
void MainWindow::FitToScreen() {
    const QScreen* screen = this->screen();
    if (!screen || isMaximized() || isFullScreen())
        return;
    // What the scroll area still lacks of the designed size, as far as the screen has room
    // for it frame and all; then on to the screen wherever the window stands out.
    const QSize lacking =
        (Form->DesignedSize() - Scroll->viewport()->size()).expandedTo(QSize(0, 0));
    const QRect room = screen->availableGeometry();
    // The frame is what the window manager adds around the window. resize() counts without it,
    // while the screen's room must hold both.
    const QSize frame = frameGeometry().size() - size();
    const QSize wanted = (size() + lacking).boundedTo(room.size() - frame);
    if (wanted != size())
        resize(wanted);
    // Computed from the wanted size, because the window manager may not have applied the resize
    // yet.
    QRect placed(frameGeometry().topLeft(), wanted + frame);
    if (!room.contains(placed)) {
        // Right and bottom are corrected first, left and top last, so a window too large for the
        // room still shows its top left corner. In a room 1000 wide starting at 0, a window at 300
        // with width 800 ends at 1099; it is moved to end at 999 and so starts at 200.
        placed.moveRight(std::min(placed.right(), room.right()));
        placed.moveBottom(std::min(placed.bottom(), room.bottom()));
        placed.moveLeft(std::max(placed.left(), room.left()));
        placed.moveTop(std::max(placed.top(), room.top()));
        move(placed.topLeft());
    }
}

// A successful close() hides the form, so the visibility test keeps a form that is already closed
// from being asked again. When the form refuses, the event is ignored, the window stays open and
// no geometry is stored.
void MainWindow::closeEvent(QCloseEvent* event) {
    // The form refuses while a run goes on.
    if (Form->isVisible() && !Form->close()) {
        event->ignore();
        return;
    }
    WindowSettings().setValue(QLatin1String(kGeometryKey), saveGeometry());
    QMainWindow::closeEvent(event);
}

// The text is HTML for the browser in ShowHelp. It is a single translatable string and the source
// text is the lookup key, so any edit here also needs its translations updated.
QString MainWindow::HelpText() {
    return tr("<h3>Dorvane</h3>"
              "<p>Dorvane renames every file and folder below the chosen folder so that each "
              "name fits a target file system: a maximum length, the allowed characters, "
              "clean-up rules and a choice of capitalisation. The extension and the items at "
              "the end of a name (a year in parentheses, a track number) are never cut.</p>"
              "<p><b>Choosing the folder:</b> pick the drive, then double-click a folder in "
              "the list (or press Enter on it). The chosen folder is shown in bold and below "
              "the columns. <code>dorvane FOLDER</code> and a file manager's \"Open With\" "
              "choose that folder.</p>"
              "<p><b>Preview</b> lists what Start would do, one row per entry, without "
              "touching anything. <b>Start</b> asks before it renames, then renames and "
              "records every rename in <i>restore.ini</i> in the chosen folder.</p>"
              "<p><b>Restore original filenames</b> (ticked, then Start) gives every name back "
              "from <i>restore.ini</i>; restores that fail are listed in <i>error.txt</i>.</p>"
              "<p><b>Target</b> sets the options for a target file system at once; "
              "<b>More Options…</b> holds further fitting choices, <b>Funny Chars</b> the "
              "allowed characters, <b>Default Config</b> puts every option back.</p>"
              "<p>F5 reads the drives and folders again; F1 shows this help; Ctrl+Q quits. "
              "<code>dorvane-cli</code> does the same work from a terminal "
              "(<code>man dorvane-cli</code>).</p>");
}

QString MainWindow::AboutText() {
    return tr("<h3>Dorvane %1</h3>"
              "<p>Renames files and folders so that their names fit a target file system, and "
              "gives the names back on request.</p>")
        .arg(QStringLiteral(DORVANE_VERSION));
}

void MainWindow::ShowHelp() {
    // The object name is the only link to a help window made earlier, so it must match the name
    // set below.
    auto* window = findChild<QDialog*>(QStringLiteral("HelpWindow"));
    if (!window) {
        window = new QDialog(this);
        window->setObjectName(QStringLiteral("HelpWindow"));
        window->setWindowTitle(tr("Dorvane Help"));
        auto* text = new QTextBrowser(window);
        text->setObjectName(QStringLiteral("HelpText"));
        text->setHtml(HelpText());
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
        // The Close button has the reject role. Hiding keeps the dialog and its contents for the
        // next call; as a child of this window it is destroyed with it.
        connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::hide);
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(text);
        layout->addWidget(buttons);
        const int line = window->fontMetrics().height();
        // Sized in text lines so that it follows the font: a line height of 16 gives 544 by 448.
        window->resize(line * 34, line * 28);
    }
    window->show();
    // Needed when the window is already open behind another one, where show() alone would change
    // nothing.
    window->raise();
    window->activateWindow();
}

void MainWindow::ShowAbout() {
    QMessageBox::about(this, tr("About Dorvane"), AboutText());
}
