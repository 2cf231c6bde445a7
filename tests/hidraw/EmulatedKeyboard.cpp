#include "EmulatedKeyboard.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace hidrawtest {

namespace {

constexpr size_t kControlReportSize = 64;  // report id 0x04 and 63 bytes
constexpr size_t kConsumerReportSize = 4;

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char pair[3];
    for (uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// The HID name of each interface as the kernel would show it.
const char* interfaceName(Node node) {
    switch (node) {
        case Node::Keyboard:
            return "Keyboard";
        case Node::Consumer:
            return "Consumer Control";
        case Node::Control:
            return "Control";
        case Node::Status:
            return "Status";
        case Node::Foreign:
            return "Vendor";
    }
    return "";
}

// The kernel's HIDIOCGRDESC answer is a 4-byte size and a 4096-byte buffer;
// umockdev matches a record by the size encoded in the ioctl number, so the
// record must carry all 4100 bytes.
std::string ioctlRecord(const std::string& devicePath, const std::vector<uint8_t>& descriptor) {
    auto u32 = [](uint32_t value) {
        return std::vector<uint8_t>{uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                    uint8_t(value >> 24)};
    };
    std::vector<uint8_t> full = u32(static_cast<uint32_t>(descriptor.size()));
    full.insert(full.end(), descriptor.begin(), descriptor.end());
    full.resize(4 + 4096, 0);
    // struct hidraw_devinfo: bus type (USB = 3), vendor, product.
    std::vector<uint8_t> info = u32(3);
    info.insert(info.end(), {0x45, 0x0C, 0x04, 0x50});
    return "@DEV " + devicePath + "\n" + "HIDIOCGRDESCSIZE 0 " +
           hex(u32(static_cast<uint32_t>(descriptor.size()))) + "\n" + "HIDIOCGRDESC 0 " +
           hex(full) + "\n" + "HIDIOCGRAWINFO 0 " + hex(info) + "\n";
}

// A pty normally edits what passes through it (line buffering, echo,
// newline translation); a hidraw node passes every byte unchanged.
void makeRaw(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(fd, TCSANOW, &settings);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Programs this process starts must not inherit the keyboard's side of a pty:
// an inherited copy would keep the node from hanging up when the keyboard is
// pulled out. umockdev opens its files without close-on-exec.
void closeOnExecEverything() {
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return;
    while (dirent* entry = readdir(folder)) {
        int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != dirfd(folder))
            fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    closedir(folder);
}

// The testbed keeps the keyboard's side of a removed node's pty open, so the
// program would never see the node go. Putting /dev/null in its place closes
// the pty (the program's reads and writes then fail, as on a real unplug)
// while the descriptor the testbed closes at its end stays a valid one.
void hangUp(const std::string& root, int fd) {
    // The testbed files each pty under its name; the kernel hands the name
    // out again once the pty is closed, and the testbed refuses a name it
    // still has on file.
    char name[64] = {};
    if (ptsname_r(fd, name, sizeof name) == 0) {
        std::string entry = name;
        for (char& c : entry)
            if (c == '/')
                c = '_';
        ::unlink((root + "/dev/.ptymap/" + entry).c_str());
    }
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup3(null, fd, O_CLOEXEC);
        ::close(null);
    }
}

}  // namespace

std::vector<uint8_t> reportDescriptor(Node node) {
    switch (node) {
        case Node::Keyboard:
            // Generic Desktop / Keyboard: modifier bits, a reserved byte, six keys.
            return {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29,
                    0xE7, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,
                    0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x19, 0x00, 0x29, 0x65, 0x15,
                    0x00, 0x25, 0x65, 0x75, 0x08, 0x95, 0x06, 0x81, 0x00, 0xC0};
        case Node::Consumer:
            // Consumer / Consumer Control: one 16-bit code and 16 padding bits.
            return {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x19, 0x00, 0x2A, 0xFF,
                    0x3F, 0x15, 0x00, 0x26, 0xFF, 0x3F, 0x75, 0x10, 0x95, 0x01,
                    0x81, 0x00, 0x75, 0x10, 0x95, 0x01, 0x81, 0x01, 0xC0};
        case Node::Control:
            // Vendor page 0xFF1C / 0x92: report 4 with 63 bytes each way.
            return {0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01, 0x85, 0x04,
                    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F,
                    0x09, 0x01, 0x81, 0x02, 0x09, 0x02, 0x91, 0x02, 0xC0};
        case Node::Status:
            // LED page / 0x89: report 5 with one byte out (two with the id).
            return {0x05, 0x08, 0x09, 0x89, 0xA1, 0x01, 0x85, 0x05, 0x15, 0x00, 0x26,
                    0xFF, 0x00, 0x75, 0x08, 0x95, 0x01, 0x09, 0x01, 0x91, 0x02, 0xC0};
        case Node::Foreign:
            // Vendor page 0xFF00 / 0x01: an interface of some other tool.
            return {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
                    0x00, 0x75, 0x08, 0x95, 0x08, 0x09, 0x01, 0x81, 0x02, 0xC0};
    }
    return {};
}

// --- EmulatedKeyboard ---------------------------------------------------------

EmulatedKeyboard::~EmulatedKeyboard() = default;

EmulatedKeyboard::NodeState* EmulatedKeyboard::state(Node node) {
    for (auto& entry : nodes_)
        if (entry.node == node)
            return &entry;
    return nullptr;
}

const EmulatedKeyboard::NodeState* EmulatedKeyboard::state(Node node) const {
    return const_cast<EmulatedKeyboard*>(this)->state(node);
}

std::string EmulatedKeyboard::devicePath(Node node) const {
    const NodeState* entry = state(node);
    return entry ? entry->devicePath : "";
}

void EmulatedKeyboard::withFirmware(const std::function<void(vkbd::Firmware&)>& use) {
    std::lock_guard lock(firmwareMutex_);
    use(*firmware_);
}

std::vector<std::vector<uint8_t>> EmulatedKeyboard::statusWrites() const {
    std::lock_guard lock(firmwareMutex_);
    return statusWrites_;
}

bool EmulatedKeyboard::sendConsumer(uint16_t code) {
    std::lock_guard lock(owner_.mutex_);
    NodeState* node = state(Node::Consumer);
    if (!pluggedIn_ || !node || node->fd < 0)
        return false;
    uint8_t report[kConsumerReportSize] = {uint8_t(code), uint8_t(code >> 8), 0, 0};
    if (::write(node->fd, report, sizeof report) != static_cast<ssize_t>(sizeof report))
        return false;
    // The program reads the node's other side; waiting until nothing is left
    // unread there keeps two reports from running together in one read.
    char name[64] = {};
    if (ptsname_r(node->fd, name, sizeof name) != 0)
        return true;
    int other = ::open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // The bytes reach the other side a moment after the write (later still
    // on a busy machine, which a test that needs the order must allow for by
    // waiting for each report to arrive); a reader may also take them before
    // they are ever seen waiting there.
    bool seenWaiting = false;
    for (int waited = 0; other >= 0 && waited < 2000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int unread = 0;
        if (ioctl(other, FIONREAD, &unread) != 0)
            break;
        if (unread > 0)
            seenWaiting = true;
        else if (seenWaiting || waited >= 50)
            break;
    }
    if (other >= 0)
        ::close(other);
    return true;
}

void EmulatedKeyboard::deny(Node node) {
    std::lock_guard lock(owner_.mutex_);
    if (NodeState* entry = state(node))
        ::chmod((owner_.root() + entry->devicePath).c_str(), 0);
}

// --- EmulatedKeyboards --------------------------------------------------------

bool EmulatedKeyboards::available() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload");
}

std::string EmulatedKeyboards::unavailableReason() {
    return "needs umockdev's preload library: run under umockdev-wrapper";
}

EmulatedKeyboards::EmulatedKeyboards() {
    testbed_ = umockdev_testbed_new();
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
    server_ = std::thread([this] { serve(); });
}

EmulatedKeyboards::~EmulatedKeyboards() {
    stopping_ = true;
    wakeServer();
    if (server_.joinable())
        server_.join();
    {
        std::lock_guard lock(mutex_);
        for (auto& keyboard : keyboards_)
            if (keyboard->pluggedIn_)
                removeLocked(*keyboard);
    }
    if (testbed_)
        g_object_unref(testbed_);
    for (int fd : wakePipe_)
        if (fd >= 0)
            close(fd);
}

std::string EmulatedKeyboards::root() const {
    gchar* dir = umockdev_testbed_get_root_dir(testbed_);
    std::string path = dir ? dir : "";
    g_free(dir);
    return path;
}

void EmulatedKeyboards::wakeServer() {
    char one = 1;
    [[maybe_unused]] ssize_t written = ::write(wakePipe_[1], &one, 1);
}

EmulatedKeyboard& EmulatedKeyboards::plugIn(const KeyboardOptions& options) {
    std::lock_guard lock(mutex_);
    auto owned = std::unique_ptr<EmulatedKeyboard>(new EmulatedKeyboard(*this));
    EmulatedKeyboard& keyboard = *owned;
    keyboard.firmware_ = std::make_unique<vkbd::Firmware>(options.firmware);

    const int port = nextUsbPort_++;
    const std::string usbName = "1-" + std::to_string(port);
    keyboard.sysfsUsb = "/devices/pci0000:00/0000:00:14.0/usb1/" + usbName;
    GError* error = nullptr;
    std::string usb = "P: " + keyboard.sysfsUsb +
                      "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: PRODUCT=c45/5004/105\n"
                      "A: idVendor=0c45\nA: idProduct=5004\nA: bcdDevice=0105\n"
                      "A: manufacturer=Velkor\nA: product=TX20 Gaming Keyboard\n"
                      "A: serial=\nA: busnum=1\nA: devnum=" +
                      std::to_string(port + 1) + "\n";
    umockdev_testbed_add_from_string(testbed_, usb.c_str(), &error);
    g_clear_error(&error);

    std::vector<Node> nodes = {Node::Keyboard, Node::Consumer, Node::Control, Node::Status};
    if (options.foreignNode)
        nodes.push_back(Node::Foreign);
    std::vector<std::string> added;
    for (size_t i = 0; i < nodes.size(); ++i) {
        EmulatedKeyboard::NodeState node;
        node.node = nodes[i];
        char number[24];
        std::snprintf(number, sizeof number, "%02zx", i);
        const std::string interface = keyboard.sysfsUsb + "/" + usbName + ":1." + std::to_string(i);
        char hidName[32];
        std::snprintf(hidName, sizeof hidName, "0003:0C45:5004.%04X", nextHidId_++);
        node.sysfsHid = interface + "/" + hidName;
        const std::string rawName = "hidraw" + std::to_string(nextHidraw_++);
        node.sysfsHidraw = node.sysfsHid + "/hidraw/" + rawName;
        node.devicePath = "/dev/" + rawName;

        std::string record = "P: " + interface +
                             "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: INTERFACE=3/" +
                             std::string(nodes[i] == Node::Keyboard ? "1/1" : "0/0") +
                             "\nA: bInterfaceNumber=" + number + "\nA: bInterfaceClass=03\n\n";
        record += "P: " + node.sysfsHid +
                  "\nE: SUBSYSTEM=hid\nE: HID_ID=0003:00000C45:00005004\n"
                  "E: HID_NAME=Velkor TX20 Gaming Keyboard " +
                  interfaceName(nodes[i]) + "\nE: HID_PHYS=usb-0000:00:14.0-" +
                  std::to_string(port) + "/input" + std::to_string(i) +
                  "\nE: HID_UNIQ=\nE: MODALIAS=hid:b0003g0001v00000C45p00005004\n"
                  "H: report_descriptor=" +
                  hex(reportDescriptor(nodes[i])) + "\n\n";
        // A node given no contents becomes a pty.
        record += "P: " + node.sysfsHidraw + "\nN: " + node.devicePath.substr(5) +
                  "\nL: device=../../../" + hidName +
                  "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=" + node.devicePath +
                  "\nE: MAJOR=240\nE: MINOR=" + std::to_string(nextHidraw_ - 1) +
                  "\nA: dev=240:" + std::to_string(nextHidraw_ - 1) + "\n";
        if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
            std::fprintf(stderr, "emulated keyboard: %s\n", error ? error->message : "?");
            g_clear_error(&error);
        }
        const std::string ioctls = root() + "/" + rawName + ".ioctl";
        std::ofstream(ioctls) << ioctlRecord(node.devicePath, reportDescriptor(nodes[i]));
        const bool silent =
            std::find(options.silentDescriptor.begin(), options.silentDescriptor.end(), nodes[i]) !=
            options.silentDescriptor.end();
        if (!silent && !umockdev_testbed_load_ioctl(testbed_, node.devicePath.c_str(),
                                                    ioctls.c_str(), &error)) {
            std::fprintf(stderr, "emulated keyboard: %s\n", error ? error->message : "?");
            g_clear_error(&error);
        }
        node.fd = umockdev_testbed_get_dev_fd(testbed_, node.devicePath.c_str());
        if (node.fd >= 0)
            makeRaw(node.fd);
        keyboard.sysfsInterfaces.push_back(interface);
        keyboard.nodes_.push_back(std::move(node));
    }
    closeOnExecEverything();

    // The testbed sends the "add" uevents of the new nodes itself.
    keyboard.pluggedIn_ = true;
    keyboards_.push_back(std::move(owned));
    wakeServer();
    return keyboard;
}

void EmulatedKeyboards::pullOut(EmulatedKeyboard& keyboard) {
    std::lock_guard lock(mutex_);
    if (keyboard.pluggedIn_)
        removeLocked(keyboard);
    wakeServer();
}

void EmulatedKeyboards::removeLocked(EmulatedKeyboard& keyboard) {
    keyboard.pluggedIn_ = false;
    // Children first, as the kernel announces them.
    for (const auto& node : keyboard.nodes_) {
        umockdev_testbed_uevent(testbed_, ("/sys" + node.sysfsHidraw).c_str(), "remove");
        umockdev_testbed_uevent(testbed_, ("/sys" + node.sysfsHid).c_str(), "remove");
    }
    umockdev_testbed_uevent(testbed_, ("/sys" + keyboard.sysfsUsb).c_str(), "remove");
    for (auto& node : keyboard.nodes_) {
        umockdev_testbed_remove_device(testbed_, ("/sys" + node.sysfsHidraw).c_str());
        umockdev_testbed_remove_device(testbed_, ("/sys" + node.sysfsHid).c_str());
        hangUp(root(), node.fd);
        node.fd = -1;
    }
    for (const auto& interface : keyboard.sysfsInterfaces)
        umockdev_testbed_remove_device(testbed_, ("/sys" + interface).c_str());
    umockdev_testbed_remove_device(testbed_, ("/sys" + keyboard.sysfsUsb).c_str());
}

void EmulatedKeyboards::serve() {
    while (!stopping_) {
        std::vector<pollfd> waitFor{{wakePipe_[0], POLLIN, 0}};
        std::vector<std::pair<EmulatedKeyboard*, EmulatedKeyboard::NodeState*>> owners{
            {nullptr, nullptr}};
        {
            std::lock_guard lock(mutex_);
            for (auto& keyboard : keyboards_) {
                if (!keyboard->pluggedIn_)
                    continue;
                for (auto& node : keyboard->nodes_) {
                    if (node.fd < 0)
                        continue;
                    waitFor.push_back({node.fd, POLLIN, 0});
                    owners.emplace_back(keyboard.get(), &node);
                }
            }
        }
        // A pty whose other side nobody holds open reports a hang-up at once;
        // the short timeout keeps that from becoming a busy loop.
        if (poll(waitFor.data(), waitFor.size(), 20) <= 0)
            continue;
        if (waitFor[0].revents) {
            char drained[64];
            while (::read(wakePipe_[0], drained, sizeof drained) > 0) {
            }
        }
        std::lock_guard lock(mutex_);
        for (size_t i = 1; i < waitFor.size(); ++i) {
            if (!(waitFor[i].revents & POLLIN))
                continue;
            auto [keyboard, node] = owners[i];
            if (keyboard->pluggedIn_ && node->fd >= 0)
                handleReadable(*keyboard, *node);
        }
    }
}

void EmulatedKeyboards::handleReadable(EmulatedKeyboard& keyboard,
                                       EmulatedKeyboard::NodeState& node) {
    uint8_t buffer[4096];
    ssize_t got = ::read(node.fd, buffer, sizeof buffer);
    if (got <= 0)
        return;
    if (node.node == Node::Status) {
        std::lock_guard lock(keyboard.firmwareMutex_);
        keyboard.statusWrites_.emplace_back(buffer, buffer + got);
        keyboard.firmware_->writeStatus(buffer, static_cast<size_t>(got));
        return;
    }
    if (node.node != Node::Control)
        return;  // writes to the other interfaces have no effect here
    // Requests are whole 64-byte reports; a pty may hand over several at once
    // or one in parts.
    node.pending.insert(node.pending.end(), buffer, buffer + got);
    while (node.pending.size() >= kControlReportSize && keyboard.pluggedIn_) {
        vkbd::Frame request{};
        std::copy_n(node.pending.begin(), kControlReportSize, request.begin());
        node.pending.erase(node.pending.begin(), node.pending.begin() + kControlReportSize);
        const int number = ++keyboard.requests_;
        if (keyboard.pullOutAt_ > 0 && number >= keyboard.pullOutAt_) {
            removeLocked(keyboard);
            return;
        }
        if (keyboard.silent_)
            continue;
        std::optional<vkbd::Frame> response;
        {
            std::lock_guard lock(keyboard.firmwareMutex_);
            response = keyboard.firmware_->handleRequest(request);
        }
        if (response) [[maybe_unused]]
            ssize_t written = ::write(node.fd, response->data(), response->size());
    }
}

}  // namespace hidrawtest
