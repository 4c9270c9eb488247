// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A thread of its own that calls a function at every interval until it is stopped: what
// writes the command line's progress lines, so that the run never waits for the terminal.
class Ticker {
public:
    Ticker() = default;
    ~Ticker() { Stop(); }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    // Calls tick every interval, the first time one interval from now.
    void Start(std::chrono::milliseconds interval, std::function<void()> tick);
    // Ends the calls, waiting for one under way; answers whether they had been started.
    bool Stop();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
