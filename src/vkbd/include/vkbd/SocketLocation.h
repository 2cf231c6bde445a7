// SocketLocation.h - where the virtual keyboard's socket lies, and the checks
// both ends make so that no other account can stand in for either of them.
//
// $KEYTUNE_VKBD_SOCKET, else $XDG_RUNTIME_DIR/keytune-vkbd.sock, else the
// fallback: keytune-vkbd.sock in "keytune-<uid>" of the temporary folder
// ($TMPDIR when it is absolute, /tmp otherwise). Such a shared folder is open
// to everyone, so the fallback lives in a folder of the user's own that only
// the user may enter: keytune-vkbd makes it with mode 0700 and both ends check
// its owner (settings/PrivateFolder.h). Whatever the place, a client talks only to a keyboard
// process running as the same user or as root (SO_PEERCRED).
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "settings/PrivateFolder.h"

namespace vkbd::wire {

struct SocketLocation {
    std::string path;
    std::string privateFolder;  // the fallback's own folder; empty for the other places
};

inline SocketLocation defaultSocketLocation() {
    if (const char* path = std::getenv("KEYTUNE_VKBD_SOCKET"); path && *path)
        return {path, {}};
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return {std::string(runtime) + "/keytune-vkbd.sock", {}};
    const std::string folder = settings::privateTemporaryFolder();
    return {folder + "/keytune-vkbd.sock", folder};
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
