// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's window as main() builds it, over the real file system, its folder chosen
// from a small tree of the test's own.

#include "gui/Form1.h"
#include "gui/MainWindow.h"
#include "platform/LinuxFileSystem.h"
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"
#include "support/TempTree.h"

#include <QTest>

#include <memory>

struct Shell {
    explicit Shell(const QString& folder, bool show = true) {
        Form1::MessageBoxSeam = [this](QWidget*, const QString& text) { Messages << text; };
        Form = new Form1(Settings, SavedCharSet, Files);
        Form->SetStartFolder(folder);
        Window = std::make_unique<MainWindow>(Form);
        if (show) {
            Window->show();
            QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
        }
    }
    ~Shell() {
        Window.reset();
        Form1::MessageBoxSeam = nullptr;
    }

    RenameSettings Settings;
    CharSetSnapshot SavedCharSet;
    LinuxFileSystem Files;
    QStringList Messages;
    Form1* Form = nullptr;
    std::unique_ptr<MainWindow> Window;
};
