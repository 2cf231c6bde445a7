// EmulatedKeyboard.h - Velkor TX20 keyboards that exist only for the process
// that made them (and the programs it starts), so that libHidServ's hidraw
// backend runs end to end through hidapi, libudev and /dev/hidrawN without a
// keyboard and without kernel help.
//
// An umockdev testbed stands in for /sys and /dev: each keyboard is a USB
// device 0C45:5004 with four HID interfaces, each with a report descriptor and
// a hidraw node. The nodes are pseudo-terminals: whatever a program writes to
// /dev/hidrawN arrives on this side, and what this side writes is what the
// program reads. The control node is answered by the keyboard's firmware model
// (vkbd::Firmware), so the whole command set runs over the real path.
//
// The process must run with umockdev's preload library (under
// umockdev-wrapper); programs it starts inherit the preload and the testbed.
// Removing a keyboard closes its nodes, which the program sees as a hang-up,
// and sends the "remove" uevents a real unplug would.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vkbd/Firmware.h"

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace hidrawtest {

// The keyboard's interfaces, in the order of its USB interfaces, and one
// interface of another kind that a keyboard may carry besides them.
enum class Node { Keyboard = 0, Consumer = 1, Control = 2, Status = 3, Foreign = 4 };

// Report descriptors of our own making, each one top-level application
// collection with the usage page and usage that tell the interfaces apart.
std::vector<uint8_t> reportDescriptor(Node node);

struct KeyboardOptions {
    bool foreignNode = false;  // a fifth interface with a usage Keytune does not use
    // Interfaces whose node opens but does not answer the report descriptor's
    // ioctls (as a node of a keyboard being pulled out).
    std::vector<Node> silentDescriptor;
    vkbd::FirmwareConfig firmware;
};

class EmulatedKeyboards;

class EmulatedKeyboard {
  public:
    ~EmulatedKeyboard();
    EmulatedKeyboard(const EmulatedKeyboard&) = delete;
    EmulatedKeyboard& operator=(const EmulatedKeyboard&) = delete;

    // "/dev/hidrawN" of one interface; empty for a node the keyboard lacks.
    std::string devicePath(Node node) const;
    bool pluggedIn() const { return pluggedIn_; }

    // Runs `use` with the firmware model while no request is being answered.
    void withFirmware(const std::function<void(vkbd::Firmware&)>& use);
    // Requests read from the control node so far.
    int requestCount() const { return requests_; }
    // Every report written to the status node, in order.
    std::vector<std::vector<uint8_t>> statusWrites() const;

    // From now on the keyboard reads requests and answers none.
    void staySilent() { silent_ = true; }
    // The Nth request from now (1 = the next) is read and not answered: the
    // keyboard is pulled out instead.
    void pullOutOnRequest(int n) { pullOutAt_ = requests_ + n; }
    // Writes one 4-byte consumer report (code little-endian, two zero bytes)
    // and waits a little for the program to read it. A pty is a byte stream:
    // reports that wait there together arrive as one read, so a test that
    // sends several in a row waits for each to arrive. False when the
    // keyboard is not plugged in.
    bool sendConsumer(uint16_t code);
    // Takes read and write permission on one node away from everyone but root
    // (and from root too, once it gives up CAP_DAC_OVERRIDE).
    void deny(Node node);

  private:
    friend class EmulatedKeyboards;
    struct NodeState {
        Node node = Node::Keyboard;
        std::string sysfsHid;     // the HID device below the USB interface
        std::string sysfsHidraw;  // its hidraw child
        std::string devicePath;   // /dev/hidrawN
        int fd = -1;              // the keyboard's side of the pty
        std::vector<uint8_t> pending;
    };
    explicit EmulatedKeyboard(EmulatedKeyboards& owner) : owner_(owner) {}
    NodeState* state(Node node);
    const NodeState* state(Node node) const;

    EmulatedKeyboards& owner_;
    std::string sysfsUsb;
    std::vector<std::string> sysfsInterfaces;
    std::vector<NodeState> nodes_;
    std::unique_ptr<vkbd::Firmware> firmware_;
    mutable std::mutex firmwareMutex_;
    std::vector<std::vector<uint8_t>> statusWrites_;  // guarded by firmwareMutex_
    std::atomic<bool> pluggedIn_{false};
    std::atomic<bool> silent_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> pullOutAt_{0};
};

class EmulatedKeyboards {
  public:
    // Makes the testbed. From here on /sys and /dev of this process (and its
    // children) are the testbed's.
    EmulatedKeyboards();
    ~EmulatedKeyboards();
    EmulatedKeyboards(const EmulatedKeyboards&) = delete;
    EmulatedKeyboards& operator=(const EmulatedKeyboards&) = delete;

    // True when the process runs with umockdev's preload library, which
    // everything here needs.
    static bool available();
    // Why not, for a skipped test.
    static std::string unavailableReason();

    // Plugs a keyboard in: adds its devices (the testbed sends their "add"
    // uevents).
    EmulatedKeyboard& plugIn(const KeyboardOptions& options = {});
    // Pulls it out: "remove" uevents, then the devices go and their nodes
    // hang up. The keyboard object stays (unplugged) until the testbed goes.
    void pullOut(EmulatedKeyboard& keyboard);

    // The testbed's root folder.
    std::string root() const;

  private:
    friend class EmulatedKeyboard;
    void serve();
    void handleReadable(EmulatedKeyboard& keyboard, EmulatedKeyboard::NodeState& node);
    void removeLocked(EmulatedKeyboard& keyboard);
    void wakeServer();

    UMockdevTestbed* testbed_ = nullptr;
    std::recursive_mutex mutex_;  // the testbed and the keyboard list
    std::vector<std::unique_ptr<EmulatedKeyboard>> keyboards_;
    int nextHidraw_ = 0;   // node names are never reused within one testbed
    int nextUsbPort_ = 1;  // each keyboard on a port of its own
    int nextHidId_ = 1;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::thread server_;
};

}  // namespace hidrawtest
