// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Failure.h"

#include <functional>

// The number of the Failure that f throws, 0 when it throws none.
inline int FailureNumberOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& failure) {
        return failure.Number;
    }
    return 0;
}
