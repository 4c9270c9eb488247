// SPDX-License-Identifier: GPL-3.0-or-later
// dorvane-cli's manual page and bash completion, which the build writes from its --help: both
// must name every option the program prints, and the completion must offer exactly the
// values the program itself accepts.

#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString kManPage = QStringLiteral(DORVANE_DOCS_DIR "/dorvane-cli.1");
const QString kCompletion = QStringLiteral(DORVANE_DOCS_DIR "/dorvane-cli.bash");

struct Result {
    int Status = -1;
    QString Out;
    QString Err;
};

Result RunProgram(const QString& program, const QStringList& args,
                  const QString& folder = QString()) {
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, args);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Each option --help prints, in its order, as "-h --help" or "--case MODE": the names an
// option line starts with and the name of its value; "--[no-]cut-words" names the switch and
// its opposite, "--cut-words --no-cut-words".
QStringList HelpOptions() {
    const Result help = RunProgram(QStringLiteral(DORVANE_CLI_PATH), {QStringLiteral("--help")});
    static const QRegularExpression line(
        QStringLiteral("^  ((?:(?:-|--\\[no-\\])[A-Za-z0-9-]+, )*(?:-|--\\[no-\\])[A-Za-z0-9-]+)"
                       "(?: <([^>]+)>)?(?:  |$)"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression pair(QStringLiteral("--\\[no-\\]([A-Za-z0-9-]+)"));
    QStringList options;
    for (const QRegularExpressionMatch& m : line.globalMatch(help.Out)) {
        QString option = m.captured(1).remove(u',').replace(pair, QStringLiteral("--\\1 --no-\\1"));
        if (m.hasCaptured(2))
            option += u' ' + m.captured(2);
        options << option;
    }
    return options;
}

// The same for the manual page: the heading line after each .TP that names an option,
// "\fB\-h\fR, \fB\-\-help\fR" or "\fB\-\-case\fR \fIMODE\fR", with roff's markup taken off.
QStringList ManPageOptions() {
    static const QRegularExpression heading(QStringLiteral("^\\.TP\\n(\\\\fB\\\\-.*)$"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression fonts(QStringLiteral("\\\\f[BIR]"));
    QStringList options;
    for (const QRegularExpressionMatch& m : heading.globalMatch(ReadFile(kManPage)))
        options << m.captured(1)
                       .remove(fonts)
                       .replace(QStringLiteral("\\-"), QStringLiteral("-"))
                       .remove(u',');
    return options;
}

// The words the completion offers after `dorvane-cli <words...>` (the last one being the
// word under the cursor), run by bash in `folder`.
QStringList Complete(const QStringList& words, const QString& folder = QString()) {
    const QString script = QStringLiteral(
        "source \"$0\"; COMP_WORDS=(dorvane-cli \"$@\"); COMP_CWORD=$#; _dorvane_cli;"
        " (( ${#COMPREPLY[@]} )) && printf '%s\\n' \"${COMPREPLY[@]}\"; exit 0");
    const Result r =
        RunProgram(QStringLiteral("bash"),
                   QStringList{QStringLiteral("-c"), script, kCompletion} + words, folder);
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    QStringList offered = r.Out.split(u'\n', Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}

TEST(CliDocsTest, ManPageNamesEveryOptionHelpPrintsWithItsValue) {
    const QStringList help = HelpOptions();
    ASSERT_GT(help.size(), 10) << "--help printed too few options to be read right";
    EXPECT_EQ(ManPageOptions(), help);
}

// The manual page's entry of an option says what --help says of it: --json, which the copy
// takes too, as the example.
TEST(CliDocsTest, ManPageEntryHoldsTheHelpText) {
    const QString help =
        RunProgram(QStringLiteral(DORVANE_CLI_PATH), {QStringLiteral("--help")}).Out;
    static const QRegularExpression helpEntry(QStringLiteral("^  --json +(.*)$"),
                                              QRegularExpression::MultilineOption);
    const QString said = helpEntry.match(help).captured(1);
    EXPECT_TRUE(said.contains(QStringLiteral("--copy-to"))) << said.toStdString();
    static const QRegularExpression fonts(QStringLiteral("\\\\f[BIR]"));
    const QString man =
        ReadFile(kManPage).remove(fonts).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    EXPECT_TRUE(man.contains(QStringLiteral(".TP\n--json\n") + said)) << said.toStdString();
}

TEST(CliDocsTest, CompletionOffersEveryOptionHelpPrints) {
    QStringList names;
    for (const QString& option : HelpOptions())
        for (const QString& word : option.split(u' '))
            if (word.startsWith(u'-'))
                names << word;
    names.sort();
    EXPECT_EQ(Complete({QStringLiteral("-")}), names);
    EXPECT_EQ(Complete({QStringLiteral("--dry-run"), QStringLiteral("--ca")}),
              QStringList{QStringLiteral("--case")});
}

// For every option with a value: the values dorvane-cli names when given a wrong one
// ("is not one of none, all, too-long"), or none at all when it takes free text or a number.
TEST(CliDocsTest, CompletionOffersTheValuesTheProgramAccepts) {
    TempTree tree;
    static const QRegularExpression choices(QStringLiteral("is not one of (.*)$"),
                                            QRegularExpression::MultilineOption);
    int withChoices = 0;
    for (const QString& option : HelpOptions()) {
        if (option.section(u' ', -1).startsWith(u'-'))
            continue; // takes no value
        const QString name = option.section(u' ', -2, -2);
        const Result wrong = RunProgram(QStringLiteral(DORVANE_CLI_PATH),
                                        {QStringLiteral("--dry-run"), name,
                                         QStringLiteral("no-such-value"), tree.Root().chopped(1)});
        const QRegularExpressionMatch m = choices.match(wrong.Err);
        QStringList accepted =
            m.hasMatch() ? m.captured(1).split(QStringLiteral(", ")) : QStringList();
        accepted.sort();
        withChoices += m.hasMatch() ? 1 : 0;
        EXPECT_EQ(Complete({name, QString()}), accepted) << name.toStdString();
        for (const QString& value : accepted) {
            const Result r =
                RunProgram(QStringLiteral(DORVANE_CLI_PATH),
                           {QStringLiteral("--dry-run"), name, value, tree.Root().chopped(1)});
            EXPECT_EQ(r.Status, 0)
                << name.toStdString() << ' ' << value.toStdString() << ": " << r.Err.toStdString();
        }
        EXPECT_EQ(Complete({name, QStringLiteral("="), QString()}), accepted)
            << name.toStdString() << "=";
    }
    EXPECT_GE(withChoices, 2) << "no option with a list of values found (--case, --apply)";
    EXPECT_EQ(Complete({QStringLiteral("--apply"), QStringLiteral("t")}),
              QStringList{QStringLiteral("too-long")});
}

TEST(CliDocsTest, CompletionOffersFoldersForTheFolderArgument) {
    TempTree tree{"Music/", "Movies/", "notes.txt"};
    EXPECT_EQ(Complete({QStringLiteral("--restore"), QStringLiteral("M")}, tree.Root()),
              (QStringList{QStringLiteral("Movies"), QStringLiteral("Music")}));
    EXPECT_EQ(Complete({QStringLiteral("--case"), QStringLiteral("lower"), QString()}, tree.Root()),
              (QStringList{QStringLiteral("Movies"), QStringLiteral("Music")}));
}

} // namespace
