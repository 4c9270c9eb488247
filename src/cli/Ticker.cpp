// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Ticker.h"

// Waits on a condition variable between ticks, so that Stop ends the wait at once rather than
// after the interval.
void Ticker::Start(std::chrono::milliseconds interval, std::function<void()> tick) {
    m_thread = std::thread([this, interval, tick = std::move(tick)] {
        std::unique_lock lock(m_mutex);
        // tick runs with m_mutex held, so it must not call Stop.
        while (!m_wake.wait_for(lock, interval, [this] { return m_stop; }))
            tick();
    });
}

bool Ticker::Stop() {
    if (!m_thread.joinable())
        return false;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    return true;
}
