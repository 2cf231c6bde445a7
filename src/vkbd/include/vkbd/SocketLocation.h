// SocketLocation.h - where the virtual keyboard's socket lies, and the checks
// both ends make so that no other account can stand in for either of them.
//
// $KEYTUNE_VKBD_SOCKET, else $XDG_RUNTIME_DIR/keytune-vkbd.sock, else the
// fallback: keytune-vkbd.sock in "keytune-<uid>" of the temporary folder
// ($TMPDIR when it is absolute, /tmp otherwise). Such a shared folder is open
// to everyone, so the fallback lives in a folder of the user's own that only
// the user may enter: keytune-vkbd makes it with mode 0700 and both ends check
// its owner. Whatever the place, a client talks only to a keyboard process
// running as the same user or as root (SO_PEERCRED).
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vkbd::wire {

struct SocketLocation {
    std::string path;
    std::string privateFolder;  // the fallback's own folder; empty for the other places
};

inline std::string fallbackSocketFolder() {
    const char* temporary = std::getenv("TMPDIR");
    std::string base = temporary && temporary[0] == '/' ? temporary : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + (base == "/" ? "" : "/") + "keytune-" + std::to_string(geteuid());
}

inline SocketLocation defaultSocketLocation() {
    if (const char* path = std::getenv("KEYTUNE_VKBD_SOCKET"); path && *path)
        return {path, {}};
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return {std::string(runtime) + "/keytune-vkbd.sock", {}};
    const std::string folder = fallbackSocketFolder();
    return {folder + "/keytune-vkbd.sock", folder};
}

// True when folder is a folder (not a link to one) owned by this user that
// nobody else may enter; otherwise false with the reason in *problem.
inline bool isPrivateFolder(const std::string& folder, std::string* problem = nullptr) {
    struct stat info {};
    const char* reason = nullptr;
    if (::lstat(folder.c_str(), &info) != 0)
        reason = std::strerror(errno);
    else if (!S_ISDIR(info.st_mode))
        reason = "not a folder";
    else if (info.st_uid != ::geteuid())
        reason = "it belongs to another user";
    else if ((info.st_mode & 077) != 0)
        reason = "other users may enter it";
    if (reason && problem)
        *problem = folder + ": " + reason;
    return reason == nullptr;
}

// Makes the private folder with mode 0700, or takes the one that is there when
// it is this user's (closing it to others); a folder of another user, or
// anything that is not a folder, is refused.
inline bool preparePrivateFolder(const std::string& folder, std::string* problem = nullptr) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (problem)
            *problem = folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
        ::chmod(folder.c_str(), 0700);
    return isPrivateFolder(folder, problem);
}

// True when the process at the other end of a connected Unix socket runs as
// this user or as root.
inline bool peerIsTrusted(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer)
        return false;
    return peer.uid == ::geteuid() || peer.uid == 0;
}

}  // namespace vkbd::wire
