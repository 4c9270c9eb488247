// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Form1.h"
#include "settings/RenameSettings.h"
#include "settings/CharSetSnapshot.h"
#include "gui/Form2.h"
#include "gui/MainWindow.h"
#include "gui/StartFolder.h"
#include "gui/Translations.h"
#include "platform/LinuxFileSystem.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

constexpr const char* kHelp =
    "Usage: dorvane [Qt options] [FOLDER]\n"
    "Opens Dorvane's window: it renames every file and folder below a chosen folder so that\n"
    "each name fits a target file system, records every rename in the folder's restore.ini,\n"
    "and gives the names back on request. The window needs a display (X11 or Wayland);\n"
    "dorvane-cli does the same work without one, from a terminal or a script.\n"
    "\n"
    "FOLDER (a path or a file:// URL) is chosen when the window opens; without it, the\n"
    "folder chosen the last time, else the home folder. Start asks before it renames.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  --version      Show the version and exit.\n";

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether Qt has anything to open the window on: an X11 or Wayland display, or a platform
// chosen by name that needs neither (offscreen, vnc, ...).
bool HasDisplay(int argc, char** argv) {
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"))
        return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr)
        return false;
    const std::string_view name(platform);
    return !name.empty() && !name.starts_with("xcb") && !name.starts_with("wayland");
}

QtMessageHandler g_qtHandler = nullptr;
struct HeldMessage {
    QtMsgType Type;
    QString Text;
};
QList<HeldMessage> g_held;

// While the application object is made, a display that cannot be opened (a DISPLAY naming
// no server) ends the program with one line and status 1, not with Qt's abort and its
// several lines. What Qt says meanwhile is held back: the first thing it said names the
// cause; when the window can open, it is all passed on.
void ExitOnFatal(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        g_held.append({type, message});
        return;
    }
    const QString cause = g_held.isEmpty() ? message : g_held.front().Text;
    std::fprintf(stderr, "dorvane: cannot open the window: %s\n",
                 cause.section(u'\n', 0, 0).toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

void PassHeldMessagesOn() {
    qInstallMessageHandler(g_qtHandler);
    for (const HeldMessage& held : g_held) {
        switch (held.Type) {
        case QtDebugMsg:
            qDebug("%s", qUtf8Printable(held.Text));
            break;
        case QtInfoMsg:
            qInfo("%s", qUtf8Printable(held.Text));
            break;
        case QtCriticalMsg:
            qCritical("%s", qUtf8Printable(held.Text));
            break;
        default:
            qWarning("%s", qUtf8Printable(held.Text));
            break;
        }
    }
    g_held.clear();
}

} // namespace

// Main: the whole life of the process. The settings, the snapshot of the character set and
// the file system live here and are handed to the windows; the main window makes the dialog.
int main(int argc, char** argv) {
    // The options this program answers itself are read before Qt looks for a display.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--")
            break;
        if (arg == "-h" || arg == "--help" || arg == "-help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "--version" || arg == "-version") {
            std::puts("dorvane " DORVANE_VERSION);
            return 0;
        }
    }
    if (!HasDisplay(argc, argv)) {
        std::fputs("dorvane: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
                   "not set); dorvane-cli works without one\n",
                   stderr);
        return 1;
    }

    g_qtHandler = qInstallMessageHandler(ExitOnFatal);
    QApplication app(argc, argv);
    PassHeldMessagesOn();
    InstallTranslations(QLocale());

    // The desktop's icon theme first (the installed icon, or one a theme draws for us), the
    // built-in copy when the program runs from its build folder. DORVANE_APP_ID, the name of
    // the desktop entry and the icon, comes from packaging/CMakeLists.txt.
    QGuiApplication::setDesktopFileName(QStringLiteral(DORVANE_APP_ID));
    QIcon builtIn;
    builtIn.addFile(QStringLiteral(":/icons/" DORVANE_APP_ID "-48.png"));
    builtIn.addFile(QStringLiteral(":/icons/" DORVANE_APP_ID "-256.png"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(DORVANE_APP_ID), builtIn));
    auto settings = std::make_unique<RenameSettings>();
    auto savedCharSet = std::make_unique<CharSetSnapshot>();
    auto files = std::make_unique<LinuxFileSystem>();
    auto* form1 = new Form1(*settings, *savedCharSet, *files);
    form1->SetStartFolder(StartFolderArgument(QCoreApplication::arguments()));
    auto window = std::make_unique<MainWindow>(form1);

    window->show();
    const int result = QApplication::exec();

    // Closing the main window told the dialog that its coming close is no cancel; closing
    // the hidden dialog now runs its close handling, which then restores nothing unless an
    // empty list is in force.
    window->close();
    if (form1->Form2)
        form1->Form2->reject();

    window.reset();
    files.reset();
    savedCharSet.reset();
    settings.reset();
    return result;
}
