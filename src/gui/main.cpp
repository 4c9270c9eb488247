#include "gui/Form1.h"
#include "settings/RenameSettings.h"
#include "settings/CharSetSnapshot.h"
#include "gui/Form2.h"
#include "platform/LinuxFileSystem.h"

#include <QApplication>
#include <QIcon>

#include <memory>

// Main: the whole life of the process. The settings, the snapshot of the character set and
// the file system live here and are handed to the windows; the main window makes the dialog.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
    auto form1 = std::make_unique<Form1>(*settings, *savedCharSet, *files);

    form1->show();
    const int result = QApplication::exec();

    // Closing the main window told the dialog that its coming close is no cancel; closing
    // the hidden dialog now runs its close handling, which then restores nothing unless an
    // empty list is in force.
    form1->close();
    if (form1->Form2)
        form1->Form2->reject();

    form1.reset();
    files.reset();
    savedCharSet.reset();
    settings.reset();
    return result;
}
