// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Included by the window tests: before anything else runs, HOME and XDG_CONFIG_HOME name a
// fresh folder of the test's own, so that what the window remembers (QSettings) is written
// there, and a window that falls back to the home folder chooses that one, never the user's.

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

class IsolatedHome {
public:
    IsolatedHome() {
        const QByteArray home = m_dir.path().toLocal8Bit();
        const QByteArray config = home + "/.config";
        QDir().mkpath(QString::fromLocal8Bit(config));
        ::setenv("HOME", home.constData(), 1);
        ::setenv("XDG_CONFIG_HOME", config.constData(), 1);
    }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/dorvane-test-home-XXXXXX")};
};

inline IsolatedHome g_isolatedHome;
