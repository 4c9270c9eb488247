// SPDX-License-Identifier: GPL-3.0-or-later
// The German translation, loaded as the program loads it: the windows' texts, the designed
// captions among them, show in German, and so do the question Start asks and the preview.

#include "gui/Form1.h"
#include "gui/Form1WrappedCheckBox.h"
#include "gui/FormPreview.h"
#include "gui/MainWindow.h"
#include "gui/RunSummary.h"
#include "gui/Translations.h"
#include "platform/LinuxFileSystem.h"
#include "run/RunPreview.h"
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"
#include "support/IsolatedHome.h"
#include "support/TempTree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// Installs the German texts once, then builds the real main window over a small temporary tree and
// compares captions, menus, the question behind the Start button and the preview with their German
// wording. QTest runs initTestCase first, and that order matters because the widgets take their
// texts while they are built. The question is caught by a replaceable function that records it and
// answers Cancel, so no dialog waits for a user. The preview is made from settings of its own,
// independent of the form.
class TestTranslation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void TheWindowsSpeakGerman();
};

void TestTranslation::initTestCase() {
    // The locale is given outright, so the result does not depend on the language of the machine.
    // If this check fails, QTest does not run the tests that follow.
    QVERIFY(InstallTranslations(QLocale(u"de_DE"_s), {QStringLiteral(DORVANE_QM_DIR)}));
}

void TestTranslation::TheWindowsSpeakGerman() {
    // Just one of these two entries gets a new name, which is why the question and the preview
    // below both speak of "1 Eintrag" in the singular.
    TempTree tree{"a_b.txt", "Sub/"};
    RenameSettings settings;
    CharSetSnapshot saved;
    LinuxFileSystem files;
    QList<Form1::StartQuestion> asked;
    // The function holds a reference to the local list, so it must be taken out again before this
    // test returns.
    Form1::StartQuestionSeam = [&asked](QWidget*, const Form1::StartQuestion& question) {
        asked << question;
        return Form1::StartAnswer::Cancel;
    };
    // The settings, the character sets and the file system are declared before the window, so they
    // are destroyed after it.
    auto* form = new Form1(settings, saved, files);
    form->SetStartFolder(tree.Root().chopped(1));
    MainWindow window(form);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The designed captions, typos and all in the source, and the new ones.
    QCOMPARE(form->Label3->text(), u"Ort der umzubenennenden Dateien wählen"_s);
    QCOMPARE(form->Label2->text(), u"Höchstlänge des Dateinamens (0 für keine Grenze)"_s);
    QCOMPARE(form->Button1->text(), u"&Start"_s);
    QCOMPARE(form->Button2->text(), u"Sonder&zeichen"_s);
    QCOMPARE(form->Button3->text(), u"Stan&dardwerte"_s);
    QCOMPARE(form->PreviewButton->text(), u"&Vorschau"_s);
    QCOMPARE(form->MoreOptionsButton->text(), u"&Weitere Optionen…"_s);
    QCOMPARE(form->CheckBox8->text(),
             u"Ist der Name zu lang, erst alle Leerzeichen entfernen, dann Zeichen kürzen"_s);
    QCOMPARE(form->ComboBox2->itemText(1), u"Anfänge groß, () klein"_s);
    QCOMPARE(form->ComboBox1->currentText(), u"Alle Dateien"_s);
    QCOMPARE(form->ComboBox3->itemText(1), u"FAT32 / exFAT (USB-Stick)"_s);
    QVERIFY(!form->Button1->toolTip().isEmpty());
    QCOMPARE(window.menuBar()->actions().at(1)->text(), u"&Hilfe"_s);
    // The mnemonics stay apart: no two of the window's keys are one letter.
    QStringList keys;
    // The letter after the first "&" is the key: "Sonder&zeichen" gives "z". Lower case makes "&S"
    // and "&s" count as the same key, and buttons without a mnemonic are passed over.
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        const qsizetype amp = button->text().indexOf(u'&');
        if (amp >= 0)
            keys << button->text().mid(amp + 1, 1).toLower();
    }
    for (QAction* menu : window.menuBar()->actions())
        keys << menu->text().mid(menu->text().indexOf(u'&') + 1, 1).toLower();
    // A set drops repeated letters, so it is as long as the list only if no letter occurs twice.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());

    // The click is handled before mouseClick returns, so the question is already in the list on
    // the next line.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(asked.size(), 1);
    // The path of the temporary folder stands between these two parts and differs from run to run,
    // so the text is not compared as a whole.
    QVERIFY2(asked[0].Text.startsWith(u"Die Dateien und Ordner unter\n"_s) &&
                 asked[0].Text.contains(u"1 Eintrag würde umbenannt"_s),
             qPrintable(asked[0].Text));
    Form1::StartQuestionSeam = nullptr;

    RenameSettings previewed;
    SetDefaultConfig(previewed);
    // Set after the defaults, so that they cannot replace it.
    previewed.Path = tree.Root().chopped(1);
    FormPreview preview(PreviewRun(previewed, files), previewed.Path);
    QCOMPARE(preview.windowTitle(), u"Vorschau"_s);
    QCOMPARE(preview.ShownLabel->text(), u"1 von 1 Eintrag gezeigt"_s);
    // The plural form, beside the singular seen in the label above.
    QCOMPARE(EntryCount(3), u"3 Einträge"_s);
}

QTEST_MAIN(TestTranslation)
#include "tst_Translation.moc"
