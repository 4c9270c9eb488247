#include "gui/Form1.h"
#include "gui/Form1WrappedCheckBox.h"
#include "settings/RenameSettings.h"
#include "settings/CharSetSnapshot.h"
#include "gui/Form2.h"
#include "gui/FormMoreOptions.h"
#include "logs/FindRestoreIni.h"
#include "gui/DirListBox.h"
#include "gui/DriveListBox.h"
#include "platform/Failure.h"
#include "gui/WidgetKeyHook.h"
#include "gui/WidgetTwips.h"
#include "run/RunDriver.h"
#include "settings/TargetPresets.h"
#include "run/RunPreview.h"
#include "run/RunProgress.h"
#include "gui/BackgroundRun.h"
#include "gui/ElidedPathLabel.h"
#include "gui/FormPreview.h"
#include "gui/RunSummary.h"
#include "gui/WindowSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QThread>
#include <QAbstractScrollArea>

#include <algorithm>
#include <cmath>

namespace {

// The client area of the layout, in twips.
constexpr int kClientWidth = 5880;
// The band below the designed controls holds the chosen folder's path and "&Preview".
constexpr int kClientHeight = 5460;

// The target presets' captions, for the translations: the core holds them untranslated.
[[maybe_unused]] constexpr const char* kTargetCaptions[] = {
    QT_TRANSLATE_NOOP("TargetPresets", "Custom"),
    QT_TRANSLATE_NOOP("TargetPresets", "FAT32 / exFAT (USB stick)"),
    QT_TRANSLATE_NOOP("TargetPresets", "NTFS (Windows)"),
    QT_TRANSLATE_NOOP("TargetPresets", "Joliet (CD)"),
    QT_TRANSLATE_NOOP("TargetPresets", "ISO 9660 level 2"),
    QT_TRANSLATE_NOOP("TargetPresets", "Car stereo / old player (ASCII, 32)")};

constexpr int kNoFiles = 0;
constexpr int kNoChange = 5;

qint16 Flag(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

// The digits a text starts with, after any leading white space: what is left of a pasted
// text that is not a plain number.
QString LeadingDigits(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    qsizetype end = start;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
        ++end;
    return text.mid(start, end - start);
}

bool IsPlainNumber(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

int LastIndexOf(const QComboBox* list, const QString& text) {
    for (int i = list->count() - 1; i >= 0; --i) {
        if (list->itemText(i) == text)
            return i;
    }
    return -1;
}

// The height a control needs at its width to show all it holds.
int NeededHeight(const QWidget* control) {
    if (control->hasHeightForWidth())
        return control->heightForWidth(control->width());
    return control->sizeHint().height();
}

// The layout stacks its controls 15 twips closer than they are high, so a box reaches a
// little into the one below (or beside) it, though its content never does. Each such box ends where
// its neighbour begins, as long as its content still fits, so that a click always lands on the
// control it seems to.
void EndBoxesAtTheirNeighbours(const QList<QWidget*>& controls) {
    for (QWidget* control : controls) {
        for (const QWidget* other : controls) {
            const QRect box = control->geometry();
            const QRect next = other->geometry();
            if (other == control || !box.intersects(next))
                continue;
            if (next.y() > box.y()) {
                const int height = next.y() - box.y();
                if (NeededHeight(control) <= height)
                    control->resize(box.width(), height);
            } else if (next.x() > box.x() && !control->hasHeightForWidth()) {
                const int width = next.x() - box.x();
                if (control->sizeHint().width() <= width)
                    control->resize(width, box.height());
            }
        }
    }
}

// A wheel turned over a list that does not have the focus scrolls the window (the scroll
// area it is in on a small screen), rather than change the choice under the pointer.
class WheelScrollsPast : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* list = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Wheel || !list || list->hasFocus())
            return false;
        for (QWidget* above = list->parentWidget(); above; above = above->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(above)) {
                QCoreApplication::sendEvent(area->viewport(), event);
                break;
            }
        }
        return true;
    }
};

// Sets a flag for as long as it lives, however the scope ends.
class WhileRunning {
public:
    explicit WhileRunning(bool& flag) : m_flag(flag) { m_flag = true; }
    ~WhileRunning() { m_flag = false; }
    WhileRunning(const WhileRunning&) = delete;
    WhileRunning& operator=(const WhileRunning&) = delete;

private:
    bool& m_flag;
};

constexpr const char* kFolderKey = "folder";

} // namespace

Form1::Form1(RenameSettings& settings, CharSetSnapshot& savedCharSet, FileSystem& files,
             std::shared_ptr<const Drives> drives, QWidget* parent)
    : QWidget(parent), Settings(settings), SavedCharSet(savedCharSet), m_files(files) {
    if (!drives)
        drives = std::make_shared<const Drives>();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Dorvane"));

    const QList<DesignedControl> controls = MakeControls(drives);
    for (const DesignedControl& row : controls) {
        row.Control->setObjectName(QString::fromLatin1(row.Name));
        if (!row.ToolTip.isEmpty())
            row.Control->setToolTip(row.ToolTip);
    }

    // The state before any code runs; the handlers are connected afterwards, so none of this
    // runs one.
    Label2->setWordWrap(true);
    TextBox1->setMaxLength(4);
    CheckBox11->setEnabled(false);
    ComboBox1->addItems({tr("No Files"), tr("All Files"), tr("Files that are too long")});
    ComboBox2->addItems({tr("InitCaps"), tr("InitCaps, Lower itmes in ()"),
                         tr("InitCaps, Upper itmes in ()"), tr("All Caps"), tr("All Lowercase"),
                         tr("No Change"), tr("Title Case")});
    for (int target = 0; target < kTargetCount; ++target)
        ComboBox3->addItem(QCoreApplication::translate(
            "TargetPresets", QString::fromUtf16(PresetOf(static_cast<qint16>(target)).Caption)
                                 .toUtf8()
                                 .constData()));
    TextBox2->setMaxLength(4);
    // Filling a list chooses its first entry; all start with none chosen.
    ComboBox1->setCurrentIndex(-1);
    ComboBox2->setCurrentIndex(-1);
    ComboBox3->setCurrentIndex(-1);

    PlaceControls(controls);
    // The rows stand in tab order; labels take no focus and keep out of it.
    QWidget* previous = nullptr;
    for (const DesignedControl& row : controls) {
        if (row.Control->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            setTabOrder(previous, row.Control);
        previous = row.Control;
    }

    NewForm2();
    MoreOptions = new FormMoreOptions(Settings, this);

    auto* wheel = new WheelScrollsPast(this);
    for (QComboBox* list :
         {static_cast<QComboBox*>(DriveListBox1), ComboBox1, ComboBox2, ComboBox3}) {
        list->setFocusPolicy(Qt::StrongFocus);
        list->installEventFilter(wheel);
    }

    // Value changes by code and by the user alike run the handlers: toggled, textChanged and
    // currentIndexChanged, never the user-only clicked, textEdited and activated.
    connect(DriveListBox1, &DriveListBox::Changed, this, &Form1::DriveListBox1_Change);
    connect(DirListBox1, &DirListBox::Changed, this, &Form1::DirListBox1_Change);
    connect(TextBox1, &QLineEdit::textChanged, this, &Form1::TextBox1_Change);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &Form1::ComboBox1_Click);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &Form1::ComboBox2_Click);
    connect(CheckBox5, &QCheckBox::toggled, this, &Form1::CheckBox5_Click);
    connect(CheckBox3, &QCheckBox::toggled, this, &Form1::CheckBox3_Click);
    connect(CheckBox4, &QCheckBox::toggled, this, &Form1::CheckBox4_Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &Form1::CheckBox2_Click);
    connect(CheckBox10, &QCheckBox::toggled, this, &Form1::CheckBox10_Click);
    connect(CheckBox6, &QCheckBox::toggled, this, &Form1::CheckBox6_Click);
    connect(CheckBox9, &QCheckBox::toggled, this, &Form1::CheckBox9_Click);
    connect(CheckBox7, &QCheckBox::toggled, this, &Form1::CheckBox7_Click);
    connect(CheckBox1, &QCheckBox::toggled, this, &Form1::CheckBox1_Click);
    connect(CheckBox8, &QCheckBox::toggled, this, &Form1::CheckBox8_Click);
    connect(CheckBox11, &QCheckBox::toggled, this, &Form1::CheckBox11_Click);
    connect(Button1, &QPushButton::clicked, this, &Form1::Button1_Click);
    connect(Button2, &QPushButton::clicked, this, &Form1::Button2_Click);
    connect(Button3, &QPushButton::clicked, this, &Form1::Button3_Click);
    connect(PreviewButton, &QPushButton::clicked, this, &Form1::PreviewButton_Click);
    connect(DirListBox1, &DirListBox::Reopened, this, &Form1::UpdateRestoreBox);
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this,
            &Form1::Refresh);
    connect(MoreOptionsButton, &QPushButton::clicked, this, &Form1::MoreOptionsButton_Click);
    new WidgetKeyHook(TextBox1, [this](char32_t key) { return TextBox1_KeyPress(key); });
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, &Form1::ComboBox3_Click);
    connect(CheckBox12, &QCheckBox::toggled, this, &Form1::CheckBox12_Click);
    connect(CheckBox13, &QCheckBox::toggled, this, &Form1::CheckBox13_Click);
    connect(TextBox2, &QLineEdit::textChanged, this, &Form1::TextBox2_Change);
    new WidgetKeyHook(TextBox2, [this](char32_t key) { return TextBox1_KeyPress(key); });
    // Connected after every handler, so that it sees the value the handler wrote.
    for (QCheckBox* box : findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly))
        connect(box, &QCheckBox::toggled, this, &Form1::TargetFollowsSettings);
    for (QComboBox* list : {ComboBox1, ComboBox2})
        connect(list, &QComboBox::currentIndexChanged, this, &Form1::TargetFollowsSettings);
    for (QLineEdit* box : {TextBox1, TextBox2})
        connect(box, &QLineEdit::textChanged, this, &Form1::TargetFollowsSettings);

    m_driver = std::make_unique<RunDriver>(Settings, m_files, SavedCharSet, *this);
    Settings.Views = this;
}

Form1::~Form1() {
    if (Settings.Views == this)
        Settings.Views = nullptr;
}

QList<Form1::DesignedControl> Form1::MakeControls(const std::shared_ptr<const Drives>& drives) {
    const QString endItem = tr("An item in %1 at the end of a name stays whole when the name is "
                               "shortened");
    // Each control is made in its row: the rows' order is the order the controls are made in.
    return {
        {"Label3", 120, 120, 2415, 255,
         Label3 = new QLabel(tr("Select location of files to rename"), this)},
        {"DriveListBox1", 120, 480, 2415, 315, DriveListBox1 = new DriveListBox(drives, this),
         tr("The drive (mounted file system) that holds the folder")},
        {"DirListBox1", 120, 840, 2415, 1890, DirListBox1 = new DirListBox(drives, this),
         tr("Double-click a folder, or press Enter on it, to choose it: the chosen folder is in "
            "bold, and Start renames everything below it")},
        {"Label2", 120, 2880, 1935, 495,
         Label2 = new QLabel(tr("Maxium length of filename (Enter 0 for no maxium)"), this)},
        {"TextBox1", 120, 3360, 2415, 285, TextBox1 = new QLineEdit(this),
         tr("The longest name a file or folder may have, extension included (0: no limit)")},
        {"CheckBox11", 120, 4320, 2415, 195,
         CheckBox11 = new QCheckBox(tr("Restore original filenames"), this),
         tr("Start gives every entry the name it had before, from the chosen folder's "
            "restore.ini")},
        {"Label1", 2760, 120, 1935, 255,
         Label1 = new QLabel(tr("The following rules apply to"), this)},
        {"ComboBox1", 2760, 360, 1935, 315, ComboBox1 = new QComboBox(this),
         tr("Which names the rules below change: none, all, or only those longer than the "
            "maximum length")},
        {"CheckBox5", 2760, 720, 3015, 255,
         CheckBox5 = new QCheckBox(tr("Change [] or {} to ()"), this),
         tr("Square brackets and braces in a name become parentheses")},
        {"CheckBox3", 2760, 960, 3015, 255,
         CheckBox3 = new QCheckBox(tr("Do not remove items in [] at end of file"), this),
         endItem.arg(QStringLiteral("[]"))},
        {"CheckBox4", 2760, 1200, 3015, 255,
         CheckBox4 = new QCheckBox(tr("Do not remove items in {} at end of file"), this),
         endItem.arg(QStringLiteral("{}"))},
        {"CheckBox2", 2760, 1440, 3015, 255,
         CheckBox2 = new QCheckBox(tr("Do not remove items in () at end of file"), this),
         endItem.arg(QStringLiteral("()"))},
        {"CheckBox10", 2760, 1680, 3015, 255,
         CheckBox10 = new QCheckBox(tr("Do not remove lone numbers"), this),
         tr("A number standing alone in a name (a track number) stays when the name is "
            "shortened")},
        {"CheckBox6", 2760, 1920, 3015, 255,
         CheckBox6 = new QCheckBox(tr("Change _ to space"), this)},
        {"CheckBox9", 2760, 2160, 3015, 255, CheckBox9 = new QCheckBox(tr("Remove double _"), this),
         tr("Two or more underscores in a row become one")},
        {"CheckBox7", 2760, 2400, 3015, 255,
         CheckBox7 = new QCheckBox(tr("Remove double spaces"), this)},
        {"Label4", 2760, 2640, 1095, 255, Label4 = new QLabel(tr("Choose Case:"), this)},
        {"ComboBox2", 3840, 2640, 2055, 315, ComboBox2 = new QComboBox(this),
         tr("How the new names are capitalised; \"items in ()\" are the items in parentheses")},
        {"CheckBox1", 2760, 3000, 3135, 255,
         CheckBox1 = new QCheckBox(tr("Remove funny characters from filename"), this),
         tr("Characters outside the allowed set (Funny Chars) are removed")},
        // Laid out two lines high: the caption is far longer than the column is wide.
        {"CheckBox8", 2760, 4200, 3135, 375,
         CheckBox8 = new Form1WrappedCheckBox(
             tr("If filename is to long remove all spaces before losing characters"), 2, this),
         tr("A name that is too long loses its spaces before it loses any other character")},
        {"Button2", 4800, 120, 975, 495, Button2 = new QPushButton(tr("&Funny Chars"), this),
         tr("Choose the characters a name may hold")},
        {"Button1", 120, 3840, 975, 375, Button1 = new QPushButton(tr("&Start"), this),
         tr("Rename everything below the chosen folder (it asks first), or give the names back "
            "when \"Restore original filenames\" is ticked")},
        {"Button3", 1200, 3840, 1335, 375, Button3 = new QPushButton(tr("&Default Config"), this),
         tr("Set every option back to its default")},
        // The target row and its options, in the gap between CheckBox1 and CheckBox8, follow
        // the designed controls in tab order as well.
        {"Label5", 2760, 3300, 615, 255, Label5 = new QLabel(tr("Target:"), this)},
        {"ComboBox3", 3390, 3270, 2505, 315, ComboBox3 = new QComboBox(this),
         tr("Set the options for a target file system at once")},
        {"CheckBox12", 2760, 3630, 1695, 255,
         CheckBox12 = new QCheckBox(tr("Windows-safe names"), this),
         tr("No reserved device names (CON, NUL, COM1, …) and no name that ends in a dot or a "
            "space")},
        {"Label6", 4470, 3630, 780, 255, Label6 = new QLabel(tr("Max path:"), this)},
        {"TextBox2", 5280, 3600, 615, 285, TextBox2 = new QLineEdit(this),
         tr("Longest path below the chosen folder (0: no limit)")},
        {"CheckBox13", 2760, 3915, 3135, 255,
         CheckBox13 = new QCheckBox(tr("Case-insensitive names"), this),
         tr("Names that differ only in case count as the same name")},
        // The band below the design: "&Preview" and "More Options…" in the right column,
        // above them the chosen folder's path. The path is made last, so that the focus chain,
        // which starts in the order the controls were made, runs from CheckBox13 straight on to
        // "&Preview".
        {"PreviewButton", 2760, 5000, 975, 375,
         PreviewButton = new QPushButton(tr("&Preview"), this),
         tr("List what Start would do, without touching anything")},
        {"MoreOptionsButton", 3840, 5000, 1335, 375,
         MoreOptionsButton = new QPushButton(tr("&More Options…"), this),
         tr("Further choices for fitting long names")},
        {"ChosenFolderLabel", 120, 4680, 5775, 255,
         ChosenFolderLabel = new ElidedPathLabel(tr("Chosen folder: "), this)},
    };
}

void Form1::PlaceControls(const QList<DesignedControl>& controls) {
    QList<TwipsPlacement> layout;
    for (const DesignedControl& row : controls)
        layout.append({row.Control, row.Left, row.Top, row.Width, row.Height});
    QSize client(kClientWidth, kClientHeight);
    // The rule lists must show their longest entry whole, as a caption must; the placement
    // widens the layout only for captions, so the lists widen it beforehand, every left
    // edge and width by the same factor. (The drive list is left out: a long mount path
    // shows whole when the list drops down.)
    double widen = 1.0;
    for (const TwipsPlacement& control : layout) {
        if (control.Widget != ComboBox1 && control.Widget != ComboBox2)
            continue;
        const int designed = TwipsToPixels(control.Width, logicalDpiX());
        widen = std::max(widen, static_cast<double>(control.Widget->sizeHint().width()) / designed);
    }
    if (widen > 1.0) {
        auto scaled = [widen](int twips) { return static_cast<int>(std::ceil(twips * widen)); };
        for (TwipsPlacement& control : layout) {
            control.Left = scaled(control.Left);
            control.Width = scaled(control.Width);
        }
        client.setWidth(scaled(client.width()));
    }
    // The client area grows with any control that had to grow to show its caption.
    const QSize area = PlaceInTwips(layout, client);
    // Three controls of the design end just past the client area's right edge; the window
    // keeps the margin of its left edge on its right as well.
    int right = 0;
    for (const TwipsPlacement& control : layout)
        right = std::max(right, control.Widget->geometry().right() + 1);
    m_designedSize = QSize(std::max(area.width(), right + Label3->x()), area.height());
    setMinimumSize(m_designedSize);
    resize(m_designedSize);
    QList<QWidget*> placed;
    for (const TwipsPlacement& control : layout)
        placed.append(control.Widget);
    EndBoxesAtTheirNeighbours(placed);
    for (QWidget* control : placed)
        m_designedPlaces.append({control, control->geometry()});
}

void Form1::NewForm2() {
    Form2 = new ::Form2(Settings, SavedCharSet, this);
    connect(Form2, &::Form2::RemoveFunnyCharsCleared, this,
            [this] { CheckBox1->setChecked(false); });
}

QList<QCheckBox*> Form1::RuleBoxes() const {
    return {CheckBox5, CheckBox3,  CheckBox4, CheckBox2, CheckBox6,
            CheckBox9, CheckBox10, CheckBox7, CheckBox1};
}

int Form1::LengthBoxNumber() const {
    const QString digits = LeadingDigits(TextBox1->text());
    return digits.isEmpty() ? 0 : digits.toInt();
}

void Form1::Load() {
    if (m_loaded)
        return;
    m_loaded = true;
    Form_Load();
}

void Form1::showEvent(QShowEvent* event) {
    Load();
    QWidget::showEvent(event);
}

QSize Form1::DesignedSize() const {
    return m_designedSize;
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The designed controls keep their places and sizes; what the window has beyond its
    // designed size goes to the folder list (downwards) and to the band below the columns,
    // and whatever lies below the folder list in its column moves down with its bottom.
    const int taller = std::max(0, height() - m_designedSize.height());
    const int wider = std::max(0, width() - m_designedSize.width());
    int listBottom = 0;
    int columnRight = 0;
    int bandTop = 0;
    for (const auto& [control, place] : m_designedPlaces) {
        if (control == DirListBox1) {
            listBottom = place.bottom();
            columnRight = place.right();
        } else if (control == ChosenFolderLabel) {
            bandTop = place.top();
        }
    }
    for (const auto& [control, place] : m_designedPlaces) {
        QRect now = place;
        if (control == DirListBox1) {
            now.setHeight(place.height() + taller);
        } else if (place.top() >= bandTop) {
            now.translate(0, taller);
            if (control == ChosenFolderLabel)
                now.setWidth(place.width() + wider);
        } else if (place.top() > listBottom && place.left() <= columnRight) {
            now.translate(0, taller);
        }
        if (control->geometry() != now)
            control->setGeometry(now);
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    // The run on the worker thread needs the window until it ends.
    if (m_running) {
        event->ignore();
        return;
    }
    if (m_loaded) {
        Form_Unload();
        m_loaded = false;
    }
    QWidget::closeEvent(event);
}

void Form1::SetStartFolder(const QString& folder) {
    m_startFolder = folder;
}

bool Form1::HoldsTheHomeFolder(const QString& folder) {
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString chosen = QDir::cleanPath(folder);
    return chosen == home || chosen == u'/' || home.startsWith(chosen + u'/');
}

void Form1::Form_Load() {
    // The folder given to the program, else the one chosen last time, else the home folder;
    // a machine that does not list its drive leaves the lists empty, and "Start" then
    // refuses to run.
    QString folder = m_startFolder;
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        ShowMessage(tr("%1 is not a folder: choose the folder to rename in the list.").arg(folder));
        folder.clear();
    }
    if (folder.isEmpty()) {
        const QString remembered = WindowSettings().value(QLatin1String(kFolderKey)).toString();
        folder =
            !remembered.isEmpty() && QFileInfo(remembered).isDir() ? remembered : QDir::homePath();
    }
    // A folder the lists cannot show leaves the home folder chosen, never the folder the
    // program was started in; only a home folder they cannot show leaves the drive's.
    const auto choose = [this](const QString& path) {
        try {
            DriveListBox1->SetDrive(path);
            DirListBox1->SetPath(path);
            return true;
        } catch (const Failure&) {
            return false;
        }
    };
    if (!choose(folder) && !choose(QDir::homePath())) {
        try {
            DirListBox1->SetDrive(DriveListBox1->Drive());
        } catch (const Failure&) {
        }
    }
    TooLongItemText = ComboBox1->itemText(ComboBox1->count() - 1);
    Settings.Drive = DriveListBox1->Drive();
    Settings.Path = DirListBox1->Path();
    SetDefaultConfig(Settings);
    ShowCharSet();
}

void Form1::Form_Unload() {
    if (Form2)
        Form2->DoRestore = false;
}

void Form1::DriveListBox1_Change() {
    try {
        DirListBox1->SetDrive(DriveListBox1->Drive());
    } catch (const Failure& failure) {
        if (failure.Number == FailureNumber::DeviceUnavailable) {
            // Back to the drive of the folder still shown; this handler runs again for it.
            try {
                DriveListBox1->SetDrive(DirListBox1->Path());
            } catch (const Failure&) {
            }
        }
    }
    Settings.Drive = DriveListBox1->Drive();
}

void Form1::DirListBox1_Change() {
    UpdateRestoreBox();
    Settings.Path = DirListBox1->Path();
    ChosenFolderLabel->SetPath(DirListBox1->Path());
    if (m_loaded && !DirListBox1->Path().isEmpty())
        WindowSettings().setValue(QLatin1String(kFolderKey), DirListBox1->Path());
}

void Form1::UpdateRestoreBox() {
    // A journal left behind by a run that did not end normally is recovered first; a folder
    // that cannot be listed offers no restore file to use.
    const FolderState state = PrepareFolder(m_files, DirListBox1->Path());
    const QString restoreFile = state.RestoreFile;
    if (state.Recovered > 0)
        ShowMessage(RecoveredText(state.Recovered, restoreFile));
    if (state.Error)
        ShowMessage(QString::number(state.Error->Number) + QStringLiteral(": ") +
                    state.Error->Text);
    // Kept under the name it is stored with, so that a rename run writes its records back
    // into that same file.
    Settings.RestoreIniFileName = restoreFile;
    SetRestoreBoxEnabled(!restoreFile.isEmpty());
}

void Form1::Refresh() {
    DriveListBox1->Refresh();
    DirListBox1->Refresh();
    UpdateRestoreBox();
}

char32_t Form1::TextBox1_KeyPress(char32_t keyAscii) const {
    const bool passes = (keyAscii >= U'0' && keyAscii <= U'9') ||
                        keyAscii == WidgetKeyHook::Backspace || keyAscii == WidgetKeyHook::Enter;
    return passes ? keyAscii : 0;
}

void Form1::TextBox1_Change() {
    const QString text = TextBox1->text();
    if (!IsPlainNumber(text)) {
        // Only pasted text gets past the key filter: the box keeps the number it starts with,
        // and this handler runs again for that.
        TextBox1->setText(LeadingDigits(text));
        return;
    }
    // The entry "Files that are too long" and CheckBox8 follow the number in the box, so
    // neither can stand for a limit that is off, and the entry never stands twice. An empty
    // box is a length of 0 that leaves both alone: the user is still typing, and switching
    // the rules to "No Files" under them would throw away their choices.
    const int number = text.isEmpty() ? 0 : text.toInt();
    const int tooLong = LastIndexOf(ComboBox1, TooLongItemText);
    if (!text.isEmpty() && number == 0) {
        if (tooLong >= 0 || CheckBox8->isEnabled()) {
            if (ComboBox1->currentText() == TooLongItemText)
                ComboBox1->setCurrentIndex(kNoFiles);
            if (tooLong >= 0)
                ComboBox1->removeItem(tooLong);
            CheckBox8->setChecked(false);
            CheckBox8->setEnabled(false);
        }
    } else if (number != 0) {
        if (tooLong < 0)
            ComboBox1->addItem(TooLongItemText);
        // While restoring, the box stays disabled with the rest of the rules.
        if (!CheckBox11->isChecked())
            CheckBox8->setEnabled(true);
    }
    Settings.MaxLengthOfFileName = static_cast<qint16>(number);
}

void Form1::ComboBox1_Click(int index) {
    // Only clearing the list chooses no entry, and the settings hold no such choice.
    if (index < 0)
        return;
    const QList<QCheckBox*> rules = RuleBoxes();
    if (index == kNoFiles) {
        for (QCheckBox* box : rules)
            box->setChecked(false);
        ComboBox2->setCurrentIndex(kNoChange);
        for (QCheckBox* box : rules)
            box->setEnabled(false);
        ComboBox2->setEnabled(false);
    } else {
        for (QCheckBox* box : rules)
            box->setEnabled(true);
        ComboBox2->setEnabled(true);
        if (CheckBox5->isChecked()) {
            CheckBox3->setEnabled(false);
            CheckBox4->setEnabled(false);
        }
        if (CheckBox6->isChecked())
            CheckBox9->setEnabled(false);
    }
    Settings.AffectedFiles = static_cast<qint16>(index);
}

void Form1::ComboBox2_Click(int index) {
    if (index >= 0)
        Settings.ChangeCase = static_cast<qint16>(index);
}

void Form1::CheckBox5_Click() {
    if (CheckBox5->isChecked()) {
        CheckBox3->setChecked(false);
        CheckBox4->setChecked(false);
        CheckBox3->setEnabled(false);
        CheckBox4->setEnabled(false);
    } else {
        CheckBox3->setEnabled(true);
        CheckBox4->setEnabled(true);
    }
    Settings.ChangeBracket = Flag(CheckBox5);
}

void Form1::CheckBox3_Click() {
    Settings.EndBracket = Flag(CheckBox3);
}

void Form1::CheckBox4_Click() {
    Settings.EndBrace = Flag(CheckBox4);
}

void Form1::CheckBox2_Click() {
    Settings.EndParentheses = Flag(CheckBox2);
}

void Form1::CheckBox10_Click() {
    Settings.EndNumbers = Flag(CheckBox10);
}

void Form1::CheckBox6_Click() {
    if (CheckBox6->isChecked()) {
        CheckBox9->setChecked(false);
        CheckBox9->setEnabled(false);
    } else {
        CheckBox9->setEnabled(true);
    }
    Settings.ChangeUnderscore = Flag(CheckBox6);
}

void Form1::CheckBox9_Click() {
    Settings.RemoveDoubleUnderscore = Flag(CheckBox9);
}

void Form1::CheckBox7_Click() {
    Settings.RemoveDoubleSpace = Flag(CheckBox7);
}

void Form1::CheckBox1_Click() {
    Button2->setEnabled(CheckBox1->isChecked());
    Settings.RemoveFunnyChars = Flag(CheckBox1);
}

void Form1::CheckBox8_Click() {
    Settings.IfLongRemoveSpaces = Flag(CheckBox8);
}

void Form1::CheckBox11_Click() {
    // A restore run gives names back: no target to choose for it.
    ComboBox3->setEnabled(!CheckBox11->isChecked());
    if (CheckBox11->isChecked()) {
        TextBox1->setEnabled(false);
        CheckBox8->setEnabled(false);
        ComboBox1->setCurrentIndex(kNoFiles);
        ComboBox1->setEnabled(false);
    } else {
        TextBox1->setEnabled(true);
        if (LengthBoxNumber() != 0)
            CheckBox8->setEnabled(true);
        ComboBox1->setEnabled(true);
    }
    Settings.RestoreFileNames = Flag(CheckBox11);
}

// Nothing thrown may cross the slot into Qt's event loop: whatever the run driver itself did
// not turn into an outcome (the refresh of the folder list, say) is shown like a failure.
void Form1::Button1_Click() try {
    // Without a folder the walk would start at "/": nothing runs.
    if (DirListBox1->Path().isEmpty()) {
        ShowMessage(tr("No folder is chosen: nothing was renamed or restored."));
        return;
    }
    if (IsSystemRoot(DirListBox1->Path())) {
        ShowMessage(tr("The system's root folder \"/\" is never renamed or "
                       "restored: choose a folder below it."));
        return;
    }
    if (!ConfirmFolder())
        return;
    // A restore run gives names back and asks nothing; a rename run asks first.
    if (CheckBox11->isChecked())
        StartRun();
    else
        AskAndRename();
} catch (...) {
    ShowCaughtFailure();
}

void Form1::AskAndRename() {
    RunProgress progress;
    RunPreview preview;
    {
        const WhileRunning running(m_running);
        RunInBackground(this, tr("Preview"), progress,
                        [&] { preview = PreviewRun(Settings, m_files, &progress); });
    }
    if (progress.Cancelled())
        return;
    StartQuestion question;
    question.Folder = DirListBox1->Path();
    question.Count = WholeRunRenames(preview.Renames).size();
    question.CancelIsDefault = HoldsTheHomeFolder(question.Folder);
    question.Text =
        question.Count == 1
            ? tr("Rename the files and folders below\n%1?\n\n1 entry would be renamed.")
                  .arg(question.Folder)
            : tr("Rename the files and folders below\n%1?\n\n%2 entries would be renamed.")
                  .arg(question.Folder, QString::number(question.Count));
    switch (AskStart(question)) {
    case StartAnswer::Rename:
        StartRun();
        break;
    case StartAnswer::ShowPreview: {
        FormPreview dialog(preview, Settings.Path, this);
        if (dialog.exec() == QDialog::Accepted)
            StartRun();
        break;
    }
    case StartAnswer::Cancel:
        break;
    }
}

Form1::StartAnswer Form1::AskStart(const StartQuestion& question) {
    if (StartQuestionSeam)
        return StartQuestionSeam(this, question);
    QMessageBox box(QMessageBox::Question, tr("Rename?"), question.Text, QMessageBox::NoButton,
                    this);
    box.setObjectName(QStringLiteral("StartQuestion"));
    box.setTextFormat(Qt::PlainText);
    QPushButton* rename = box.addButton(tr("&Rename"), QMessageBox::AcceptRole);
    QPushButton* preview = box.addButton(tr("Show &Preview"), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    rename->setObjectName(QStringLiteral("RenameButton"));
    preview->setObjectName(QStringLiteral("ShowPreviewButton"));
    box.setEscapeButton(cancel);
    box.setDefaultButton(question.CancelIsDefault ? cancel : rename);
    box.exec();
    if (box.clickedButton() == rename)
        return StartAnswer::Rename;
    if (box.clickedButton() == preview)
        return StartAnswer::ShowPreview;
    return StartAnswer::Cancel;
}

void Form1::ShowCaughtFailure() {
    const Failure failure = CaughtFailure();
    ShowMessage(QString::number(failure.Number) + QStringLiteral(": ") + failure.Text);
}

void Form1::PreviewButton_Click() try {
    if (DirListBox1->Path().isEmpty()) {
        ShowMessage(tr("No folder is chosen: there is nothing to preview."));
        return;
    }
    if (!ConfirmFolder())
        return;
    RunProgress progress;
    RunPreview preview;
    {
        const WhileRunning running(m_running);
        RunInBackground(this, tr("Preview"), progress,
                        [&] { preview = PreviewRun(Settings, m_files, &progress); });
    }
    if (progress.Cancelled())
        return;
    FormPreview dialog(preview, Settings.Path, this);
    if (dialog.exec() == QDialog::Accepted)
        StartRun();
} catch (...) {
    ShowCaughtFailure();
}

bool Form1::ConfirmFolder() {
    const QTreeWidgetItem* line = DirListBox1->currentItem();
    const QString highlighted = line ? DirListBox::LinePath(line) : QString();
    const QString chosen = DirListBox1->Path();
    if (highlighted.isEmpty() || highlighted == chosen)
        return true;
    const int answer = Ask(tr("The highlighted folder is not the chosen one. Which folder do you "
                              "mean?\n\nHighlighted: %1\nChosen: %2")
                               .arg(highlighted, chosen),
                           {tr("The &highlighted folder"), tr("The &chosen folder"), tr("Cancel")});
    if (answer == 1)
        return true;
    if (answer != 0)
        return false;
    const bool restoring = CheckBox11->isChecked();
    try {
        DirListBox1->SetPath(highlighted);
    } catch (const Failure& failure) {
        ShowMessage(QString::number(failure.Number) + QStringLiteral(": ") + failure.Text + u'\n' +
                    highlighted);
        DirListBox1->Refresh();
        return false;
    }
    // A restore meant for a folder without a restore file must not turn into a rename run.
    if (restoring && !CheckBox11->isChecked()) {
        ShowMessage(tr("%1 holds no restore file: nothing was restored.").arg(Settings.Path));
        return false;
    }
    return true;
}

void Form1::StartRun() {
    const bool restore = Settings.RestoreFileNames > 0;
    RunProgress progress;
    RunOutcome outcome;
    {
        const WhileRunning running(m_running);
        m_driver->Progress = &progress;
        const std::unique_ptr<RunDriver, void (*)(RunDriver*)> unhooked(
            m_driver.get(), [](RunDriver* driver) { driver->Progress = nullptr; });
        RunInBackground(this, restore ? tr("Restoring") : tr("Renaming"), progress,
                        [&] { outcome = m_driver->Button1_Click(); });
    }
    // The run renamed folders the list still shows under their old names.
    DirListBox1->Refresh();
    // What the run has to tell about its records (renames recovered from a journal, records
    // of a tree that moved, failed restores kept) goes with its message.
    const QString notes = UndoNotes(outcome);
    const QString more = notes.isEmpty() ? QString() : QStringLiteral("\n\n") + notes;
    if (outcome.Result == RunOutcome::Kind::Failed && outcome.Error)
        ShowMessage(RunFailureText(outcome, restore) + more);
    else if (outcome.Result == RunOutcome::Kind::NoRestoreFile)
        ShowMessage(tr("%1 holds no restore file: nothing was restored.").arg(Settings.Path) +
                    more);
    else
        ShowSummary(RunSummaryText(outcome, restore, Settings.Path) + more);
}

void Form1::Button2_Click() {
    SavedCharSet.SaveCharSet(Settings);
    // The dialog's transliteration box writes a setting outside the character set, which a
    // cancelled close puts back here.
    const qint16 transliterate = Settings.Transliterate;
    if (Form2->exec() != QDialog::Accepted)
        Settings.Transliterate = transliterate;
    // The closed instance is done with; the next showing starts from a new one that holds
    // the live set.
    ::Form2* shown = Form2;
    NewForm2();
    delete shown;
    ShowCharSet();
    TargetFollowsSettings();
}

void Form1::Button3_Click() {
    SetDefaultConfig(Settings);
}

bool Form1::OnWindowThread(const std::function<void()>& call) {
    if (QThread::currentThread() == thread())
        return false;
    QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
    return true;
}

void Form1::MoreOptionsButton_Click() {
    MoreOptions->ShowSettings();
    MoreOptions->exec();
}

void Form1::ShowSettings() {
    if (OnWindowThread([this] { ShowSettings(); }))
        return;
    // The handlers write the values back one by one; the preset is judged once all are in.
    const bool outerShowing = m_showing;
    m_showing = true;
    // A drive or folder that went away since it was chosen leaves the lists as they are.
    if (!Settings.Drive.isEmpty()) {
        try {
            DriveListBox1->SetDrive(Settings.Drive);
        } catch (const Failure&) {
        }
    }
    if (!Settings.Path.isEmpty()) {
        try {
            DirListBox1->SetPath(Settings.Path);
        } catch (const Failure&) {
        }
    }
    CheckBox11->setChecked(Settings.RestoreFileNames != 0);
    TextBox1->setText(QString::number(Settings.MaxLengthOfFileName));
    if (Settings.AffectedFiles < ComboBox1->count())
        ComboBox1->setCurrentIndex(Settings.AffectedFiles);
    CheckBox5->setChecked(Settings.ChangeBracket != 0);
    CheckBox6->setChecked(Settings.ChangeUnderscore != 0);
    CheckBox1->setChecked(Settings.RemoveFunnyChars != 0);
    CheckBox3->setChecked(Settings.EndBracket != 0);
    CheckBox4->setChecked(Settings.EndBrace != 0);
    CheckBox2->setChecked(Settings.EndParentheses != 0);
    CheckBox10->setChecked(Settings.EndNumbers != 0);
    CheckBox9->setChecked(Settings.RemoveDoubleUnderscore != 0);
    CheckBox7->setChecked(Settings.RemoveDoubleSpace != 0);
    ComboBox2->setCurrentIndex(Settings.ChangeCase);
    CheckBox8->setChecked(Settings.IfLongRemoveSpaces != 0);
    CheckBox12->setChecked(Settings.WindowsSafeNames != 0);
    CheckBox13->setChecked(Settings.CaseInsensitiveNames != 0);
    TextBox2->setText(QString::number(Settings.MaxPathLength));
    ComboBox3->setCurrentIndex(Settings.Target >= 0 && Settings.Target < kTargetCount
                                   ? Settings.Target
                                   : static_cast<int>(Custom));
    MoreOptions->ShowSettings();
    m_showing = outerShowing;
    TargetFollowsSettings();
}

void Form1::ComboBox3_Click(int index) {
    // Showing the settings chooses the entry they already hold: nothing to set then.
    if (index < 0 || index == Settings.Target)
        return;
    ApplyTargetPreset(Settings, static_cast<qint16>(index));
    if (index == Custom)
        return;
    // The preset's values go into the controls, where the user can change them.
    ShowSettings();
    ShowCharSet();
}

void Form1::CheckBox12_Click() {
    Settings.WindowsSafeNames = Flag(CheckBox12);
}

void Form1::CheckBox13_Click() {
    Settings.CaseInsensitiveNames = Flag(CheckBox13);
}

void Form1::TextBox2_Change() {
    const QString text = TextBox2->text();
    if (!IsPlainNumber(text)) {
        TextBox2->setText(LeadingDigits(text));
        return;
    }
    Settings.MaxPathLength = static_cast<qint16>(text.isEmpty() ? 0 : text.toInt());
}

void Form1::TargetFollowsSettings() {
    if (m_showing || Settings.Target == Custom || MatchesTargetPreset(Settings, Settings.Target))
        return;
    Settings.Target = Custom;
    ComboBox3->setCurrentIndex(Custom);
}

void Form1::ShowCharSet() {
    if (OnWindowThread([this] { ShowCharSet(); }))
        return;
    if (Form2)
        Form2->ShowCharSet();
}

QString Form1::FolderListPath() {
    QString path;
    if (OnWindowThread([&] { path = FolderListPath(); }))
        return path;
    return DirListBox1->Path();
}

void Form1::SetBusy(bool busy) {
    if (OnWindowThread([&] { SetBusy(busy); }))
        return;
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        m_hadCursor = testAttribute(Qt::WA_SetCursor);
        m_previousCursor = cursor();
        setCursor(Qt::WaitCursor);
    } else if (m_hadCursor) {
        setCursor(m_previousCursor);
    } else {
        unsetCursor();
    }
}

void Form1::SetRestoreBoxEnabled(bool enabled) {
    if (OnWindowThread([&] { SetRestoreBoxEnabled(enabled); }))
        return;
    // A disabled tick would hold every rule out of reach: unticking brings them back.
    if (!enabled)
        CheckBox11->setChecked(false);
    CheckBox11->setEnabled(enabled);
}

void Form1::ClearAsciiRanges(RenameSettings& settings) {
    if (OnWindowThread([&] { ClearAsciiRanges(settings); }))
        return;
    if (Form2)
        Form2->CheckBox1->setChecked(false);
    // The filter reads the live set as literal characters from here on: should the dialog
    // not have held the set, convert it without the dialog rather than filter by codes.
    if (settings.GoodCharSet().Ascii > 0)
        RunHost::ClearAsciiRanges(settings);
}

void Form1::ShowMessage(const QString& text) {
    if (MessageBoxSeam) {
        MessageBoxSeam(this, text);
        return;
    }
    QMessageBox::warning(this, windowTitle(), text);
}

void Form1::ShowSummary(const QString& text) {
    if (SummarySeam) {
        SummarySeam(this, text);
        return;
    }
    QMessageBox::information(this, windowTitle(), text);
}

int Form1::Ask(const QString& text, const QStringList& buttons) {
    if (QuestionSeam)
        return QuestionSeam(this, text, buttons);
    QMessageBox box(QMessageBox::Question, windowTitle(), text, QMessageBox::NoButton, this);
    QList<QAbstractButton*> added;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const bool last = i + 1 == buttons.size();
        added.append(
            box.addButton(buttons[i], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    }
    if (!added.isEmpty()) {
        box.setEscapeButton(added.back());
        box.setDefaultButton(qobject_cast<QPushButton*>(added.front()));
    }
    box.exec();
    return static_cast<int>(added.indexOf(box.clickedButton()));
}
