// VkbdBackend.h - the virtual keyboard (keytune-vkbd) as an attached device.
//
// The virtual keyboard listens on a Unix socket; one connection to it is one
// attached keyboard exposing all four interfaces. A thread watches for the
// socket (trying to connect every 100 ms while there is no connection), reads
// the keyboard's reports from the connection, and notices when it closes;
// after a disconnect it goes back to watching, so a restarted virtual keyboard
// is found again like a keyboard plugged in later.
//
// Everything the program writes goes to the keyboard, so only a keyboard
// process of the same user (or root) is taken; a fallback socket is only
// looked for in a private folder of the user's own (vkbd/SocketLocation.h).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "FolderWatch.h"
#include "Waker.h"
#include "vkbd/VkbdWire.h"

namespace hidserv {

class DeviceTable;
class Dispatcher;
class ReportTrace;
class VkbdConnection;

class VkbdBackend {
  public:
    VkbdBackend(vkbd::wire::SocketLocation location, DeviceTable& table, Dispatcher& dispatcher,
                ReportTrace& trace);
    // A socket at a path the caller chose (no private folder to check).
    VkbdBackend(std::string socketPath, DeviceTable& table, Dispatcher& dispatcher,
                ReportTrace& trace)
        : VkbdBackend(vkbd::wire::SocketLocation{std::move(socketPath), {}}, table, dispatcher,
                      trace) {}
    ~VkbdBackend();
    VkbdBackend(const VkbdBackend&) = delete;
    VkbdBackend& operator=(const VkbdBackend&) = delete;

    // One connection attempt on the calling thread (for the first scan in Init).
    void connectNow();
    void start();
    void stop();

    // How long an attempt waits after the socket's folder changed (and how
    // often the socket is looked for where the folder cannot be watched).
    static constexpr int kWatchIntervalMs = 100;
    // A look now and then even while the watched folder stays quiet.
    static constexpr int kIdleCheckMs = 60000;

  private:
    void run();
    // Reads whatever the connection has; false once it is closed or corrupt.
    bool readAvailable();
    void detach();

    const vkbd::wire::SocketLocation location_;
    DeviceTable& table_;
    Dispatcher& dispatcher_;
    ReportTrace& trace_;
    Waker waker_;
    FolderWatch folderWatch_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    // Owned by the backend's thread (or by the caller before start / after stop).
    std::shared_ptr<VkbdConnection> connection_;
    vkbd::wire::Decoder decoder_;
};

}  // namespace hidserv
