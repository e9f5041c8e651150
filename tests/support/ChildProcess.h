#pragma once

// Runs a test body in a forked child. Root writes read-only files and folders, so a case about
// refused access must drop to an ordinary user first or it proves nothing.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tarvik::test {

inline constexpr uid_t kNobody = 65534;

// Runs `body` in a forked child (as nobody when `unprivileged` and we are root) and returns what
// it reported: empty means it passed.
inline std::string RunInChild(bool unprivileged, const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        close(fds[0]);
        std::string msg;
        if (unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            msg = "could not drop to nobody";
        } else {
            msg = body();
        }
        (void)!write(fds[1], msg.data(), msg.size());
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? out : "child died";
}

inline std::string RunAsNobody(const std::function<std::string()>& body) {
    return RunInChild(true, body);
}

}  // namespace tarvik::test
