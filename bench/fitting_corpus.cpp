// How well fitted names keep their meaning over a corpus of real names: cuts inside a word,
// dangling ends, open brackets, spaces before the extension, entries left with a long name
// after a whole run, dotted folders and compound extensions, and titles whose
// capitals a case rule loses. Each figure with the defaults and with every fitting option
// on, for a maximum of 42 and of 30.
//
//   fitting_corpus TREE [TITLES]
//
// TREE: a folder of entries to fit (never changed: the runs work on copies). TITLES: a file
// of published titles, one a line, for the case figures.

#include "settings/RenameSettings.h"
#include "settings/CharSetSnapshot.h"
#include "names/CaseConversion.h"
#include "platform/FileSystem.h"
#include "platform/LinuxFileSystem.h"
#include "run/LengthFitting.h"
#include "run/ProposeName.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Entry {
    QString Name;
    bool Folder;
};

bool IsWordUnit(QChar c) {
    return c.isLetterOrNumber() || c.isSurrogate() || c.isMark() || c == u'\'' || c == u'\u2019';
}

bool HoldsAnOpenGroup(const QString& text) {
    int depth = 0;
    for (QChar c : text) {
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if ((c == u')' || c == u']' || c == u'}') && depth > 0)
            --depth;
    }
    return depth > 0;
}

bool EndsDangling(const QString& stem) {
    QString s = stem;
    while (s.endsWith(u' '))
        s.chop(1);
    return s.endsWith(QStringLiteral(" -")) || s.endsWith(u'(') || s.endsWith(u'&') ||
           s.endsWith(u',') || s.endsWith(QStringLiteral(" feat."), Qt::CaseInsensitive) ||
           s.endsWith(QStringLiteral(" feat"), Qt::CaseInsensitive);
}

struct Figures {
    long Cut = 0;
    long InsideWord = 0;
    long Dangling = 0;
    long OpenBracket = 0;
    long SpaceBeforeExtension = 0;
    long FoldersWithExtension = 0;
    long CompoundBroken = 0;
    long CompoundSplit = 0;
    long SpaceInExtension = 0;
    long KeptLong = 0;
};

void Fit(const std::vector<Entry>& entries, const RenameSettings& s, Figures& f) {
    RenameSettings unlimited = s;
    unlimited.MaxLengthOfFileName = 0;
    for (const Entry& e : entries) {
        const EntryKind kind = e.Folder ? EntryKind::Folder : EntryKind::File;
        const NameProposal p = ProposeName(e.Name, s, kind);
        const NameProposal whole = ProposeName(e.Name, unlimited, kind);
        const QString& ext = p.Entry.NameEnds.Extension;
        if (e.Folder && !ext.isEmpty())
            ++f.FoldersWithExtension;
        const qsizetype compound = RealExtensionStart(e.Name);
        const bool twoParts = !e.Folder && compound >= 0 && e.Name.mid(compound).count(u'.') == 2;
        if (twoParts && ext.count(u'.') < 2)
            ++f.CompoundSplit;
        if (twoParts && !p.NewName.endsWith(e.Name.mid(compound), Qt::CaseInsensitive))
            ++f.CompoundBroken;
        f.SpaceInExtension += ext.contains(u' ');
        if (p.FittedBody.size() >= whole.FittedBody.size())
            continue;
        ++f.Cut;
        const QString& before = whole.FittedBody;
        const qsizetype k = p.FittedBody.size();
        if (before.startsWith(p.FittedBody) && k > 0 && IsWordUnit(before[k - 1]) &&
            IsWordUnit(before[k]))
            ++f.InsideWord;
        const QString stem = p.NewName.chopped(ext.size());
        f.Dangling += EndsDangling(stem);
        f.OpenBracket += HoldsAnOpenGroup(stem);
        f.SpaceBeforeExtension += !ext.isEmpty() && stem.endsWith(u' ');
    }
}

// A whole run as "Start" makes it, on a copy of the tree (the planned view of a dry run is
// too slow for a tree of this size), and the entries whose names are still longer than the
// maximum afterwards.
long RunOnACopy(const QString& root, const RenameSettings& base) {
    QTemporaryDir scratch;
    const QString copy = scratch.path() + QStringLiteral("/tree");
    std::filesystem::copy(root.toStdString(), copy.toStdString(),
                          std::filesystem::copy_options::recursive);
    LinuxFileSystem disk;
    RenameSettings s = base;
    s.Path = copy;
    s.Drive = copy;
    FolderHost host(copy);
    CharSetSnapshot snapshot;
    RunDriver driver(s, disk, snapshot, host);
    const RunOutcome outcome = driver.Button1_Click();
    if (outcome.Result == RunOutcome::Kind::Failed)
        std::fprintf(stderr, "the run failed: %s\n", outcome.Error->Text.toUtf8().constData());
    long count = 0;
    QDirIterator it(copy, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        count += it.fileName().size() > s.MaxLengthOfFileName && it.fileName() != u"restore.ini";
    }
    return count;
}

// A title comes out wrong when a letter changes other than the first letter of a word going
// from lower to upper case: capitals lost (ABBA, McCartney, II), or gained inside a word (21St).
// A word's first letter is the first letter or digit after a space.
bool ComesOutWrong(const QString& title, const QString& converted) {
    bool wordStart = true;
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title[i];
        if (c == u' ') {
            wordStart = true;
            continue;
        }
        const bool first = wordStart && c.isLetterOrNumber();
        if (c.isLetterOrNumber())
            wordStart = false;
        if (c != converted[i] && !(first && c.isLower() && converted[i].isUpper()))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fitting_corpus TREE [TITLES]\n");
        return 2;
    }
    const QString root = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    std::vector<Entry> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries.push_back({it.fileName(), it.fileInfo().isDir()});
    }
    std::printf("%zu entries\n", entries.size());

    for (int maxLength : {42, 30}) {
        RenameSettings defaults;
        SetDefaultConfig(defaults);
        RangesToChars(defaults.GoodCharSet());
        defaults.MaxLengthOfFileName = static_cast<qint16>(maxLength);
        RenameSettings options = defaults;
        options.CutAtWordBoundary = options.TidyCuts = 1;
        options.NumberCollisions = options.RealExtensions = 1;
        options.ChangeCase = 6;
        Figures before;
        Figures after;
        Fit(entries, defaults, before);
        Fit(entries, options, after);
        RenameSettings runDefaults;
        SetDefaultConfig(runDefaults);
        runDefaults.MaxLengthOfFileName = defaults.MaxLengthOfFileName;
        RenameSettings runOptions = runDefaults;
        runOptions.CutAtWordBoundary = runOptions.TidyCuts = 1;
        runOptions.NumberCollisions = runOptions.RealExtensions = 1;
        runOptions.ChangeCase = 6;
        before.KeptLong = RunOnACopy(root, runDefaults);
        after.KeptLong = RunOnACopy(root, runOptions);
        std::printf("maximum %d                          defaults  options on\n", maxLength);
        auto row = [](const char* what, long a, long b) {
            std::printf("  %-34s %8ld  %8ld\n", what, a, b);
        };
        row("bodies cut", before.Cut, after.Cut);
        row("cut inside a word", before.InsideWord, after.InsideWord);
        row("dangling \" -\", \"(\", \"&\", \",\", \"feat.\"", before.Dangling, after.Dangling);
        row("unbalanced bracket", before.OpenBracket, after.OpenBracket);
        row("space before the extension", before.SpaceBeforeExtension, after.SpaceBeforeExtension);
        row("entries longer than max after run", before.KeptLong, after.KeptLong);
        row("folders given an extension", before.FoldersWithExtension, after.FoldersWithExtension);
        row("extension holding a space", before.SpaceInExtension, after.SpaceInExtension);
        row("compound extension split apart", before.CompoundSplit, after.CompoundSplit);
        row("compound extension lost in name", before.CompoundBroken, after.CompoundBroken);
    }

    if (argc >= 3) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 1;
        }
        QTextStream in(&file);
        long titles = 0;
        long initCapsWrong = 0;
        long titleCaseWrong = 0;
        while (!in.atEnd()) {
            const QString title = in.readLine();
            if (title.isEmpty())
                continue;
            ++titles;
            initCapsWrong += ComesOutWrong(title, InitCaps(title));
            titleCaseWrong += ComesOutWrong(title, TitleCase(title));
        }
        std::printf("titles %ld: wrong with InitCaps %ld, with Title Case %ld\n", titles,
                    initCapsWrong, titleCaseWrong);
    }
    return 0;
}
