// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls: one row each, and where they stand as the window is laid out and
// resized.
#include "gui/Form1.h"
#include "gui/DirListBox.h"
#include "gui/DriveListBox.h"
#include "gui/ElidedPathLabel.h"
#include "gui/Form1WrappedCheckBox.h"
#include "gui/WidgetTwips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// The client area of the layout, in twips.
constexpr int kClientWidth = 5880;
// The band below the designed controls holds the chosen folder's path and "&Preview".
constexpr int kClientHeight = 5460;

// The height a control needs at its width to show all it holds.
int NeededHeight(const QWidget* control) {
    if (control->hasHeightForWidth())
        return control->heightForWidth(control->width());
    return control->sizeHint().height();
}

// The layout stacks its controls 15 twips closer than they are high, so a box reaches a
// little into the one below (or beside) it, though its content never does. Each such box
// ends where its neighbour begins, as long as its content still fits, so that a click always
// lands on the control it seems to.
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

} // namespace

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
        // above them the chosen folder's path. The path is made after them, so that the focus
        // chain, which starts in the order the controls were made, runs from CheckBox13
        // straight on to "&Preview".
        {"PreviewButton", 2760, 5000, 975, 375,
         PreviewButton = new QPushButton(tr("&Preview"), this),
         tr("List what Start would do, without touching anything")},
        {"MoreOptionsButton", 3840, 5000, 1335, 375,
         MoreOptionsButton = new QPushButton(tr("&More Options…"), this),
         tr("Further choices for fitting long names")},
        {"ChosenFolderLabel", 120, 4680, 5775, 255,
         ChosenFolderLabel = new ElidedPathLabel(tr("Chosen folder: "), this)},
        // "Copy to…" in the band's free left part, below the path; last in the focus chain.
        {"CopyButton", 120, 5000, 1335, 375, CopyButton = new QPushButton(tr("&Copy to…"), this),
         tr("Copy everything below the chosen folder into another folder (a USB stick, a card) "
            "with fitted names; the chosen folder stays as it is")},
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
