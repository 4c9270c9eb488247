// SPDX-License-Identifier: GPL-3.0-or-later
// How well fitted names keep their meaning over a corpus of real names: cuts inside a word,
// dangling ends, open brackets, spaces before the extension, entries left with a long name
// after a whole run, dotted folders and compound extensions, and titles whose
// capitals a case rule loses. Each figure with the defaults and with every fitting option
// on, for a maximum of 42 and of 30.
//
//   fitting_corpus TREE [TITLES]
//   fitting_corpus --presets TREE [SAMPLES]
//
// TREE: a folder of entries to fit (never changed: the runs work on copies). TITLES: a file
// of published titles, one a line, for the case figures. With --presets, the flaws of every
// target preset's names instead, a table row a preset and the flawed names listed, and
// SAMPLES random before/after pairs a preset (40 when not given).

#include "settings/RenameSettings.h"
#include "settings/CharSetSnapshot.h"
#include "names/CaseConversion.h"
#include "platform/FileSystem.h"
#include "platform/LinuxFileSystem.h"
#include "run/LengthFitting.h"
#include "run/ProposeName.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"
#include "run/TargetRules.h"
#include "settings/TargetPresets.h"
#include "charset/Transliteration.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <QTextStream>

#include <QHash>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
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

qsizetype LettersOf(const QString& text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[i], text[i + 1]), ++i;
        n += QChar::isLetter(c);
    }
    return n;
}

bool IsBalanced(const QString& text) {
    int depth = 0;
    for (QChar c : text) {
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}') {
            if (depth == 0)
                return false;
            --depth;
        }
    }
    return depth == 0;
}

// Whether a capital of `reference` came out lower-cased: the output holds fewer of it and
// more of its small letter than the reference. `wanted` tells which capitals count.
template <typename Wanted>
bool LowersACapital(const QString& reference, const QString& output, Wanted wanted) {
    std::map<char16_t, int> in;
    std::map<char16_t, int> out;
    for (QChar c : reference)
        ++in[c.unicode()];
    for (QChar c : output)
        ++out[c.unicode()];
    for (const auto& [u, count] : in) {
        const QChar c(u);
        if (!c.isUpper() || !wanted(c))
            continue;
        const char16_t lower = c.toLower().unicode();
        if (out[u] < count && out[lower] > in[lower])
            return true;
    }
    return false;
}

struct PresetFlaws {
    std::vector<QString> NotAscii, LosingLetters, NoUsableName, WindowsInvalid, MidWordCuts,
        Dangling, SpaceBeforeExtension, CompoundLost, CapitalsLowered, OverLimit;
    long CaseTwins = 0;
    std::vector<QString> Twins;
};

// The sibling names of the finished tree that differ only in letter case.
void CountTwins(const QString& copy, PresetFlaws& flaws) {
    QDirIterator it(copy, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    std::vector<QString> folders{copy};
    while (it.hasNext())
        folders.push_back(it.next());
    for (const QString& folder : folders) {
        QHash<QString, QString> seen;
        const QStringList names =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& name : names) {
            const QString key = name.toUpper();
            if (seen.contains(key)) {
                ++flaws.CaseTwins;
                flaws.Twins.push_back(seen[key] + QStringLiteral("  /  ") + name);
            } else {
                seen.insert(key, name);
            }
        }
    }
}

int Presets(const QString& root, int samples) {
    std::vector<Entry> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries.push_back({it.fileName(), it.fileInfo().isDir()});
    }
    std::printf("%zu entries\n", entries.size());
    TargetRules windows;
    windows.Checked = true;
    windows.MaxUnits = 255;
    windows.Forbidden = QStringLiteral("\"*/:<>?\\|");
    std::printf("| preset | losing letters | kept: no usable name | Windows-invalid | case twins "
                "left | mid-word cuts | dangling or unbalanced | space before ext. | compound "
                "ext. lost | capitals lowered | over the limit |\n|---|---|---|---|---|---|---|"
                "---|---|---|---|\n");
    std::vector<std::pair<QString, PresetFlaws>> all;
    std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>> pairs;
    for (qint16 target = Fat; target < kTargetCount; ++target) {
        RenameSettings s;
        SetDefaultConfig(s);
        ApplyTargetPreset(s, target);
        RenameSettings runSettings = s;
        RangesToChars(s.GoodCharSet());
        RenameSettings unlimited = s;
        unlimited.MaxLengthOfFileName = 0;
        const bool ascii = s.Transliterate > 0;
        const int limit = s.MaxLengthOfFileName;
        PresetFlaws f;
        std::vector<std::pair<QString, QString>> made;
        for (const Entry& e : entries) {
            const EntryKind kind = e.Folder ? EntryKind::Folder : EntryKind::File;
            const NameProposal p = ProposeName(e.Name, s, kind);
            const NameProposal whole = ProposeName(e.Name, unlimited, kind);
            // What the run keeps as it was: a name of no letter, or one the disk cannot take.
            const bool kept =
                LosesEveryLetter(p.NewName, e.Name) || !IsUsableName(p.NewName, e.Name);
            const QString result = kept ? e.Name : p.NewName;
            made.push_back({e.Name, result});
            const QString line = e.Name + QStringLiteral("  ->  ") + result;
            // On the ASCII targets, what ICU cannot bring to ASCII is lost to the target itself.
            QString reference = ascii ? TransliterateToAscii(e.Name) : e.Name;
            if (ascii) {
                const qsizetype before = LettersOf(reference);
                reference.removeIf([](QChar c) { return c.unicode() >= 0x80; });
                if (LettersOf(reference) < before)
                    f.NotAscii.push_back(line);
            }
            if (kept)
                f.NoUsableName.push_back(line);
            else if (LettersOf(whole.NewName) < LettersOf(reference))
                f.LosingLetters.push_back(line);
            // Why a name stays invalid or too long: kept as it was for want of a letter the
            // target stores, end items and extension alone over the limit, or neither.
            const QString why = kept ? QStringLiteral("[kept] ")
                                : p.Entry.NameEnds.TotalLength() + 1 > limit
                                    ? QStringLiteral("[end items] ")
                                    : QStringLiteral("[other] ");
            if (!IsValidForTarget(result, windows))
                f.WindowsInvalid.push_back(why + line);
            if (result.size() > limit)
                f.OverLimit.push_back(why + line);
            const QString& ext = p.Entry.NameEnds.Extension;
            const QString stem = kept ? QString() : p.NewName.chopped(ext.size());
            const qsizetype compound = RealExtensionStart(e.Name);
            const bool twoParts =
                !e.Folder && compound >= 0 && e.Name.mid(compound).count(u'.') == 2;
            if (twoParts && !result.endsWith(e.Name.mid(compound), Qt::CaseInsensitive))
                f.CompoundLost.push_back(line);
            if (!ext.isEmpty() && (stem.endsWith(u' ') || stem.endsWith(u'.')))
                f.SpaceBeforeExtension.push_back(line);
            // What the name already had is no fault of the fitting.
            const qsizetype oldExt = e.Folder ? -1 : RealExtensionStart(e.Name);
            const QString oldStem = oldExt > 0 ? e.Name.left(oldExt) : e.Name;
            const QString oldEnd = QString(oldStem).replace(u'[', u'(').replace(u'{', u'(');
            if ((EndsDangling(stem) && !EndsDangling(oldEnd)) ||
                (IsBalanced(e.Name) && !IsBalanced(result)))
                f.Dangling.push_back(line);
            // Shouting is judged as the rules judge it, after underscores became spaces; the
            // extension is lowered by every case rule.
            const bool shouted = IsShouted(QString(oldStem).replace(u'_', u' '));
            const QString madeStem = kept ? result : stem;
            if (!shouted && s.ChangeCase == 6 &&
                LowersACapital(ascii ? TransliterateToAscii(oldStem) : oldStem, madeStem,
                               [&](QChar c) { return ascii || c.unicode() >= 0x80; }))
                f.CapitalsLowered.push_back(line);
            if (p.FittedBody.size() < whole.FittedBody.size()) {
                const QString& before = whole.FittedBody;
                const qsizetype k = p.FittedBody.size();
                QTextBoundaryFinder words(QTextBoundaryFinder::Word, before);
                words.setPosition(k);
                if (before.startsWith(p.FittedBody) && k > 0 && IsWordUnit(before[k - 1]) &&
                    IsWordUnit(before[k]) && !words.isAtBoundary()) {
                    // A cut with no word boundary before it: the first word is longer than
                    // the room the end items and the extension leave.
                    const auto first =
                        std::find_if(p.FittedBody.begin(), p.FittedBody.end(), IsWordUnit);
                    const bool noBoundary = std::all_of(first, p.FittedBody.end(), IsWordUnit);
                    f.MidWordCuts.push_back((noBoundary ? QStringLiteral("[first word] ")
                                                        : QStringLiteral("[other] ")) +
                                            line);
                }
            }
        }
        {
            QTemporaryDir scratch;
            const QString copy = scratch.path() + QStringLiteral("/tree");
            std::filesystem::copy(root.toStdString(), copy.toStdString(),
                                  std::filesystem::copy_options::recursive);
            LinuxFileSystem disk;
            runSettings.Path = copy;
            runSettings.Drive = copy;
            FolderHost host(copy);
            CharSetSnapshot snapshot;
            RunDriver driver(runSettings, disk, snapshot, host);
            const RunOutcome outcome = driver.Button1_Click();
            if (outcome.Result == RunOutcome::Kind::Failed)
                std::fprintf(stderr, "the run failed: %s\n",
                             outcome.Error->Text.toUtf8().constData());
            CountTwins(copy, f);
        }
        const QString caption = QString::fromUtf16(PresetOf(target).CliName);
        std::printf("| %s | %zu (%zu) | %zu | %zu | %ld | %zu | %zu | %zu | %zu | %zu | %zu |\n",
                    qPrintable(caption), f.LosingLetters.size(), f.NotAscii.size(),
                    f.NoUsableName.size(), f.WindowsInvalid.size(), f.CaseTwins,
                    f.MidWordCuts.size(), f.Dangling.size(), f.SpaceBeforeExtension.size(),
                    f.CompoundLost.size(), f.CapitalsLowered.size(), f.OverLimit.size());
        std::fflush(stdout);
        all.push_back({caption, std::move(f)});
        std::mt19937 random(33);
        std::vector<std::pair<QString, QString>> chosen;
        std::sample(made.begin(), made.end(), std::back_inserter(chosen), samples, random);
        pairs.push_back({caption, std::move(chosen)});
    }
    for (const auto& [caption, f] : all) {
        const auto list = [&](const char* what, const std::vector<QString>& lines) {
            for (size_t i = 0; i < lines.size(); ++i)
                std::printf("%s\t%s\t%s\n", qPrintable(caption), what,
                            lines[i].toUtf8().constData());
        };
        list("not ascii", f.NotAscii);
        list("losing letters", f.LosingLetters);
        list("no usable name", f.NoUsableName);
        list("windows-invalid", f.WindowsInvalid);
        list("case twin", f.Twins);
        list("mid-word cut", f.MidWordCuts);
        list("dangling", f.Dangling);
        list("space before ext", f.SpaceBeforeExtension);
        list("compound lost", f.CompoundLost);
        list("capital lowered", f.CapitalsLowered);
        list("over limit", f.OverLimit);
    }
    for (const auto& [caption, chosen] : pairs) {
        for (const auto& [before, after] : chosen)
            std::printf("sample\t%s\t%s\t%s\n", qPrintable(caption), before.toUtf8().constData(),
                        after.toUtf8().constData());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--presets")
        return Presets(QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath(),
                       argc >= 4 ? std::atoi(argv[3]) : 40);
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
