// FolderWatch.h - wakes a thread blocked in poll() when something is created,
// moved in or changed in one folder (inotify), so that waiting for the
// virtual keyboard's socket costs no periodic wake-ups.
#pragma once

#include <string>

namespace hidserv {

class FolderWatch {
  public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches the folder that holds `path`. False while that folder cannot be
    // watched (it does not exist yet); call again later.
    bool watchFolderOf(const std::string& path);
    // True while the folder is watched; a removed folder ends the watch.
    bool active() const { return watch_ >= 0; }
    int fd() const { return fd_; }  // readable when the folder changed
    // Reads the pending events; ends the watch when the folder went away.
    void drain();

  private:
    int fd_ = -1;
    int watch_ = -1;
};

}  // namespace hidserv
