// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/FormMoreOptions.h"
#include "settings/RenameSettings.h"
#include "gui/WidgetTwips.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// The client area of the layout, in twips.
constexpr int kClientWidth = 5280;
constexpr int kClientHeight = 1935;

// The settings hold numbers, not booleans. ShowSettings ticks a box for any nonzero value, so a
// stored 5 comes back from here as 1.
qint16 Flag(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

} // namespace

// The boxes start unticked and the settings are not read here: ShowSettings has to run before the
// dialog is shown, or OK would write zeros over all four settings.
FormMoreOptions::FormMoreOptions(RenameSettings& settings, QWidget* owner)
    : QDialog(owner), CheckBox1(new QCheckBox(tr("Cut long names at a word boundary"), this)),
      CheckBox2(new QCheckBox(tr("Tidy the end of a cut name"), this)),
      CheckBox3(new QCheckBox(tr("Number names already taken: (2), (3), …"), this)),
      CheckBox4(new QCheckBox(tr("Real extensions only (folders have none)"), this)),
      Button1(new QPushButton(tr("OK"), this)), Button2(new QPushButton(tr("Cancel"), this)),
      m_settings(settings) {
    setObjectName(QStringLiteral("FormMoreOptions"));
    setWindowTitle(tr("More Options"));
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1->setDefault(true);

    // The client area grows with any control that had to grow to show its caption.
    setFixedSize(PlaceInTwips({{CheckBox1, 120, 120, 5040, 255},
                               {CheckBox2, 120, 420, 5040, 255},
                               {CheckBox3, 120, 720, 5040, 255},
                               {CheckBox4, 120, 1020, 5040, 255},
                               {Button1, 2520, 1440, 1215, 375},
                               {Button2, 3840, 1440, 1215, 375}},
                              QSize(kClientWidth, kClientHeight)));

    // Each call places its second control right after its first, so the calls form a chain and a
    // new control has to be linked in at its place.
    setTabOrder(CheckBox1, CheckBox2);
    setTabOrder(CheckBox2, CheckBox3);
    setTabOrder(CheckBox3, CheckBox4);
    setTabOrder(CheckBox4, Button1);
    setTabOrder(Button1, Button2);

    // OK goes through Button1_Click, which stores the boxes before accepting; Cancel goes straight
    // to reject and touches no setting.
    connect(Button1, &QPushButton::clicked, this, &FormMoreOptions::Button1_Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// Overwrites whatever the boxes hold. After a cancelled showing they still carry the discarded
// ticks, and this call is what brings them back in line with the settings.
void FormMoreOptions::ShowSettings() {
    CheckBox1->setChecked(m_settings.CutAtWordBoundary != 0);
    CheckBox2->setChecked(m_settings.TidyCuts != 0);
    CheckBox3->setChecked(m_settings.NumberCollisions != 0);
    CheckBox4->setChecked(m_settings.RealExtensions != 0);
}

// The settings are written before accept(), so code that reacts to the accepted dialog already
// reads the new values.
void FormMoreOptions::Button1_Click() {
    m_settings.CutAtWordBoundary = Flag(CheckBox1);
    m_settings.TidyCuts = Flag(CheckBox2);
    m_settings.NumberCollisions = Flag(CheckBox3);
    m_settings.RealExtensions = Flag(CheckBox4);
    accept();
}
