// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A program started in the background, for tests that stop it by a signal at a moment of
// their choosing.
struct Child {
    pid_t Pid = -1;
    // The exit status, or 128 + the signal that ended it.
    int Wait() const {
        int status = 0;
        while (::waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    bool Running() const {
        int status = 0;
        return ::waitpid(Pid, &status, WNOHANG) == 0;
    }
};

// Starts program with args, its standard output and error going nowhere. Pid is -1 when it
// could not be started.
inline Child SpawnQuiet(const QByteArray& program, QList<QByteArray> args) {
    args.prepend(program);
    std::vector<char*> argv;
    for (QByteArray& b : args)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Child child;
    if (posix_spawn(&child.Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        child.Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}
