// ForeignServer.h - a Unix-socket server run by another account, for tests
// that show a client refusing to talk to it.
//
// A child process drops to the given user (setgroups/setgid/setuid, which
// needs root), listens on a path and counts every byte its clients send. It
// answers nothing and runs until the object goes away.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace testsupport {

inline constexpr uid_t kNobody = 65534;

class ForeignServer {
  public:
    ForeignServer() = default;
    ~ForeignServer();
    ForeignServer(const ForeignServer&) = delete;
    ForeignServer& operator=(const ForeignServer&) = delete;

    // Starts the server as `user` (root keeps its own identity when `user` is
    // 0) on `path`, whose folder that user must be able to write into, and
    // waits until it listens. False, with why(), when it did not come up.
    bool start(const std::string& path, uid_t user);
    // The bytes clients have sent so far, after waiting `settle` for more.
    size_t bytesReceived(std::chrono::milliseconds settle = std::chrono::milliseconds(100));
    const std::string& why() const { return why_; }

  private:
    pid_t pid_ = -1;
    int reportFd_ = -1;  // the child writes the size of every read here
    size_t received_ = 0;
    std::string why_;
};

}  // namespace testsupport
