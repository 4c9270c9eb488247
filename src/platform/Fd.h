// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <unistd.h>

#include <utility>

// A file descriptor, closed when done with unless it is lent (owned false): the caller keeps
// a lent one open and closes it itself.
class Fd {
public:
    explicit Fd(int fd = -1, bool owned = true) : m_fd(fd), m_owned(owned) {}
    ~Fd() { Close(); }
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_owned(other.m_owned) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        std::swap(m_owned, other.m_owned);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Hands the descriptor over to the caller, which closes it; this one holds none after.
    int Release() { return std::exchange(m_fd, -1); }
    void Close() {
        if (m_owned && m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_owned;
};
