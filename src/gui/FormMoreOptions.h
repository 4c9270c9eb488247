// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class RenameSettings;

// "More Options": the fitting choices that keep a name's meaning, a box each. ShowSettings
// puts the settings into the boxes (the main window calls it with its own ShowSettings and
// before every showing); OK writes the boxes into the settings, and Cancel, Escape or the
// close box leave the settings as they were.
class FormMoreOptions : public QDialog {
    Q_OBJECT
public:
    explicit FormMoreOptions(RenameSettings& settings, QWidget* owner = nullptr);

    void ShowSettings();

    // The controls, in their tab order.
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox4;
    QPushButton* Button1;
    QPushButton* Button2;

private:
    void Button1_Click();

    RenameSettings& m_settings;
};
