// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>

class Form1;
class QScrollArea;

// The program's top-level window: the main form in a scroll area, under a menu bar with
// "Quit" (Ctrl+Q), the help (F1) and "About Dorvane". It opens at the form's designed size,
// or as large as the screen allows when the screen is smaller, and then scrolls, so that
// every control can be reached at any scale. Its size is remembered between starts.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Takes form as its content.
    explicit MainWindow(Form1* form, QWidget* parent = nullptr);

    Form1* Form;
    QScrollArea* Scroll;
    QAction* QuitAction;
    QAction* HelpAction;
    QAction* AboutAction;

    // The short help F1 shows, and the text "About Dorvane" shows.
    static QString HelpText();
    static QString AboutText();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void ShowHelp();
    void ShowAbout();
    // Gives the window as much of the designed size as the screen holds, and puts it wholly
    // on the screen.
    void FitToScreen();

    // Nothing remembered gave the window its size: it is made to fit the form once shown.
    bool m_fitWhenShown = true;
    // Since the window was first shown, while it fits itself.
    QElapsedTimer m_fitting;
};
