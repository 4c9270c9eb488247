// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One restore that failed: the failure's number and text, the path under which the entry was
// to be found and the path it was to get back. A new record holds "" and 0.
struct OriginalError {
    QString ErrorDesc;
    qint16 ErrorNumber = 0;
    QString CurrentFileName;
    QString OriginalFileName;
};
