// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

class CharSetSnapshot;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class RenameSettings;

// "Funny Characters": edits the live character set in place. Every control writes its value
// into the set at once; OK brings both lists into their normal form, and a cancelled close
// (Cancel, the close box, or OK with an empty list in force) puts the snapshot back and asks
// the owner to switch funny-character removal off. Between two showings a hidden instance
// holds the live set in its controls, and the program changes the set through them (the run
// driver clears CheckBox1 to bring the lists into literal form).
class Form2 : public QDialog {
    Q_OBJECT
public:
    Form2(RenameSettings& settings, CharSetSnapshot& savedCharSet, QWidget* owner = nullptr);

    // Puts the five fields of the live set into the controls; afterwards the live set holds
    // what it held before the call.
    void ShowCharSet();

    // True: the coming close counts as cancelling. Set whenever the instance loads; cleared
    // by OK and by the main window when the program shuts down.
    bool DoRestore = true;

    // The controls, in their tab order.
    QPushButton* Button1;
    QPushButton* Button2;
    QCheckBox* CheckBox2;
    QRadioButton* RadioButton1;
    QCheckBox* CheckBox1;
    QRadioButton* RadioButton2;
    QLineEdit* TextBox1;
    QLineEdit* TextBox2;
    QLabel* LinkLabel1;
    // In the free area right of the buttons: letters brought to ASCII before the filter.
    QCheckBox* CheckBox3;

    // The colour the address takes once it has been clicked.
    static inline const QColor LabelTest{128, 0, 128};
    static inline const QColor LinkColor{0, 0, 255};
    static inline const QString LinkAddress = QStringLiteral("www.asciitable.com");

Q_SIGNALS:
    // The close counted as cancelling: the owner clears its "Remove funny characters from
    // filename" box. A signal, so that the dialog never needs to know the main window.
    void RemoveFunnyCharsCleared();

public Q_SLOTS:
    // Every close ends here (OK, Cancel, Escape, the close box). At shut-down the owner closes
    // the hidden instance with close() or reject(); either runs the same handling. A closed
    // instance is unloaded: closing it again runs nothing, and it loads again (DoRestore
    // true) when it is shown or shows a set.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs Form_Load the first time the instance is used after creation or after a close.
    void Load();
    // Runs the close handling once per close; false when the instance was closed already.
    bool Unload();

    void Form_Load();
    void Form_Unload();
    void RadioButton1_Click(bool selected);
    void RadioButton2_Click(bool selected);
    void CheckBox2_Click();
    void CheckBox1_Click();
    void TextBox1_Change();
    void TextBox2_Change();
    char32_t TextBox1_KeyPress(char32_t keyAscii) const;
    char32_t TextBox2_KeyPress(char32_t keyAscii) const;
    void Button1_Click();
    void Button2_Click();
    void LinkLabel1_Click();
    void CheckBox3_Click();

    char32_t FilterKey(char32_t keyAscii) const;

    RenameSettings& m_settings;
    CharSetSnapshot& m_savedCharSet;
    bool m_loaded = false;
    bool m_unloading = false;
};
