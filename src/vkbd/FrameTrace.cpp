// FrameTrace.cpp - each line is flushed at once, so a reader sees it while the
// virtual keyboard runs.
#include "FrameTrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vkbd {

FrameTrace::~FrameTrace() {
    if (file_)
        std::fclose(file_);
}

bool FrameTrace::open(const std::string& path, std::string* problem) {
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    auto refuse = [&](const char* reason) {
        if (problem)
            *problem = reason;
        return false;
    };
    // Not truncated at open: whether the file may be emptied is known only
    // once it is open. O_NOFOLLOW refuses a link at the path itself;
    // O_NONBLOCK keeps a pipe without a reader from blocking the start.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return refuse(errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    struct stat info {};
    const char* reason = nullptr;
    if (::fstat(fd, &info) != 0)
        reason = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        reason = "not a regular file";
    else if (info.st_uid != ::geteuid())
        reason = "it belongs to another user";
    // Emptied at start, then appended to: a reader that empties the file
    // while the keyboard runs (": > FILE", a log rotation that copies and
    // truncates) gets the next line at the start instead of a run of NUL
    // bytes up to the old size.
    else if (::ftruncate(fd, 0) != 0)
        reason = std::strerror(errno);
    if (!reason)
        file_ = ::fdopen(fd, "a");
    if (!file_) {
        if (!reason)
            reason = std::strerror(errno);
        ::close(fd);
        return refuse(reason);
    }
    return true;
}

std::string FrameTrace::formatLine(char direction, const Frame& frame) {
    static const char kDigits[] = "0123456789abcdef";
    std::string line;
    line.reserve(2 + frame.size() * 3);
    line += direction;
    for (uint8_t byte : frame) {
        line += ' ';
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0x0F];
    }
    line += '\n';
    return line;
}

void FrameTrace::write(char direction, const Frame& frame) {
    if (!file_)
        return;
    const std::string line = formatLine(direction, frame);
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

}  // namespace vkbd
