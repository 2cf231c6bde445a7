/*
 * Runs a Unix-socket listener in a forked child that may switch to another user, and lets the
 * parent count the bytes clients send to it. start makes two close-on-exec pipes and waits up to
 * five seconds for the ready pipe. The child writes one byte on the ready pipe once it listens,
 * and a four-byte length on the report pipe for each read from a client. bytesReceived drains the
 * non-blocking report pipe into the running total received_. The destructor kills and reaps the
 * child and closes the report pipe.
 */
#include "support/ForeignServer.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <thread>

namespace testsupport {
namespace {

// The child's side: only system calls from here on, as befits a child forked
// from a process that may run threads.
[[noreturn]] void serve(const std::string& path, uid_t user, int readyFd, int reportFd) {
    // setgroups and setgid must come before setuid, since after setuid the process can no longer
    // change its groups. Exit codes 2 to 5 are the ones start's message names.
    if (user != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0))
        ::_exit(2);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener < 0 ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0)
        ::_exit(3);
    const char ready = 'r';
    if (::write(readyFd, &ready, 1) != 1)
        ::_exit(4);
    ::close(readyFd);
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0)
            continue;
        char buffer[512];
        ssize_t got = 0;
        while ((got = ::read(client, buffer, sizeof buffer)) > 0) {
            const uint32_t size = static_cast<uint32_t>(got);
            if (::write(reportFd, &size, sizeof size) != sizeof size)
                ::_exit(5);
        }
        ::close(client);
    }
}

}  // namespace

ForeignServer::~ForeignServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (reportFd_ >= 0)
        ::close(reportFd_);
}

bool ForeignServer::start(const std::string& path, uid_t user) {
    sockaddr_un address{};
    if (pid_ > 0 || path.size() >= sizeof address.sun_path) {
        why_ = "already running, or the path is too long";
        return false;
    }
    int ready[2], report[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(report, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return false;
    }
    pid_ = ::fork();
    if (pid_ == 0)
        serve(path, user, ready[1], report[1]);
    ::close(ready[1]);
    ::close(report[1]);
    reportFd_ = report[0];
    ::fcntl(reportFd_, F_SETFL, O_NONBLOCK);
    char byte = 0;
    pollfd waitFor{ready[0], POLLIN, 0};
    // A failed fork leaves pid_ at -1, which stops this before poll. A child that exits early
    // closes the ready pipe, so read returns 0 rather than 1.
    const bool up = pid_ > 0 && ::poll(&waitFor, 1, 5000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!up) {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            why_ = "the server ended with status " +
                   std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                   " (2: cannot change user, 3: cannot listen)";
        } else {
            why_ = "the server did not come up";
        }
    }
    return up;
}

size_t ForeignServer::bytesReceived(std::chrono::milliseconds settle) {
    std::this_thread::sleep_for(settle);
    uint32_t size = 0;
    // The pipe is non-blocking, so the loop ends when read finds no full four-byte record, and
    // received_ keeps totals across calls.
    while (reportFd_ >= 0 && ::read(reportFd_, &size, sizeof size) == sizeof size)
        received_ += size;
    return received_;
}

}  // namespace testsupport
