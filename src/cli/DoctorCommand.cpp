// DoctorCommand.cpp - keytune-cli doctor: what a person whose keyboard "does
// nothing" needs to know, in one command. The keyboard's hidraw nodes and the
// interface each serves, whether this user may open each and why not, whether
// Keytune's udev rule is where udev reads it and udev runs, whether a Keytune
// window runs, the library and the firmware, and a verdict with the fix.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliCommand.h"
#include "DeviceSession.h"
#include "KeyboardNodes.h"
#include "device/DeviceCommands.h"
#include "device/ResultCodes.h"
#include "settings/PrivateFolder.h"

namespace {

namespace fs = std::filesystem;

// Exit statuses: usable, not usable.
constexpr int kUsable = 0;
constexpr int kNotUsable = 1;

constexpr const char* kRuleName = "60-keytune.rules";
constexpr const char* kReloadCommands =
    "sudo udevadm control --reload-rules && sudo udevadm trigger --subsystem-match=hidraw";

// The usage page and usage of a report descriptor's first top-level
// collection: what tells the keyboard's four interfaces apart.
struct Usage {
    unsigned page = 0;
    unsigned usage = 0;
};

Usage firstUsage(const fs::path& descriptor) {
    std::ifstream in(descriptor, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    Usage found;
    bool page = false;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char prefix = bytes[i];
        if (prefix == 0xFE)  // a long item: skip it whole
            return found;
        const size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (i + 1 + size > bytes.size())
            break;
        unsigned value = 0;
        for (size_t b = 0; b < size; ++b) value |= unsigned(bytes[i + 1 + b]) << (8 * b);
        const unsigned tag = prefix & 0xFC;
        if (tag == 0x04 && !page) {  // Usage Page
            found.page = value;
            page = true;
        } else if (tag == 0x08 && page) {  // Usage
            found.usage = value;
            return found;
        }
        i += 1 + size;
    }
    return found;
}

std::string interfaceName(const Usage& u) {
    if (u.page == 0x0001 && u.usage == 0x0006)
        return "keyboard";
    if (u.page == 0x000C && u.usage == 0x0001)
        return "consumer";
    if (u.page == 0xFF1C && u.usage == 0x0092)
        return "control";
    if (u.page == 0x0008 && u.usage == 0x0089)
        return "status";
    return "other";
}

std::string userName(uid_t uid) {
    const passwd* entry = getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

std::string groupName(gid_t gid) {
    const group* entry = getgrgid(gid);
    return entry ? entry->gr_name : std::to_string(gid);
}

// Why this user may not open a node: its owner, group and mode, and whether
// an access list (udev's "uaccess" for the person at the seat) is set.
std::string whyNot(const std::string& node) {
    struct stat info {};
    if (::stat(node.c_str(), &info) != 0)
        return "it cannot be looked at";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
    const bool acl = ::getxattr(node.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
    return "owner " + userName(info.st_uid) + ", group " + groupName(info.st_gid) + ", mode " +
           mode +
           (acl ? ", an access list that leaves this user out" : ", no access list for this user");
}

// Where udev reads rules; a rule under another prefix is never read.
std::string installedRule() {
    for (const char* folder :
         {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"}) {
        const fs::path rule = fs::path(folder) / kRuleName;
        std::error_code error;
        if (fs::is_regular_file(rule, error))
            return rule.string();
    }
    return "";
}

// The process id of a running Keytune window (its single-instance lock), 0
// when none runs.
long runningInstance() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder =
        runtime && *runtime ? std::string(runtime) : settings::privateTemporaryFolder();
    std::ifstream lock(folder + "/RX47P20C.lock");
    long pid = 0;
    if (!(lock >> pid) || pid <= 0)
        return 0;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM ? pid : 0;
}

int doctorCommand(cli::CliContext& context) {
    if (!context.args.empty())
        return cli::fail("usage: keytune-cli doctor");

    const std::vector<cli::KeyboardNode> nodes = cli::findKeyboardNodes();
    std::printf("keyboard nodes (HID_ID 0C45:5004):\n");
    bool denied = false;
    for (const cli::KeyboardNode& node : nodes) {
        const Usage usage =
            firstUsage(fs::path("/sys/class/hidraw") / node.name / "device" / "report_descriptor");
        std::printf("  %-14s %-9s (usage page 0x%04X, usage 0x%04X)  %s\n", node.devicePath.c_str(),
                    interfaceName(usage).c_str(), usage.page, usage.usage,
                    node.openable
                        ? "this user may open it"
                        : ("this user may not open it: " + whyNot(node.devicePath)).c_str());
        denied = denied || !node.openable;
    }
    if (nodes.empty())
        std::printf("  none\n");

    const std::string rule = installedRule();
    std::printf("udev rule:       %s\n",
                rule.empty() ? "not installed where udev reads it" : rule.c_str());
    std::error_code error;
    const bool udevRuns = fs::exists("/run/udev/control", error);
    std::printf("udev:            %s\n", udevRuns ? "running" : "not running");
    const long instance = runningInstance();
    if (instance > 0)
        std::printf("Keytune window:  running (process %ld)\n", instance);
    else
        std::printf("Keytune window:  not running\n");

    cli::DeviceSession session;
    const bool opened = session.openQuietly(context) == 0;
    std::printf("library:         %s\n", (context.programFolder + "/libHidServ.so").c_str());
    if (opened) {
        uint8_t info[device::kDeviceInfoSize] = {};
        const int result = session.commands().ReadDeviceInfo(info);
        if (result == device::RESULT_OK) {
            const unsigned version =
                info[device::kDeviceInfoVersionAt] | info[device::kDeviceInfoVersionAt + 1] << 8;
            std::printf("firmware:        %u.%02u\n", version >> 8, version & 0xFF);
            std::printf("verdict:         the keyboard is usable\n");
            return kUsable;
        }
        std::printf("firmware:        no answer (%s)\n", device::resultReason(result));
        std::printf(
            "verdict:         the keyboard is attached but does not answer: plug it in "
            "again, into another port\n");
        return kNotUsable;
    }
    if (nodes.empty()) {
        std::printf(
            "verdict:         no Velkor TX20 is plugged in: plug it in (a keyboard on "
            "a hub or KVM switch may not show)\n");
        return kNotUsable;
    }
    if (denied) {
        std::printf(
            "verdict:         this user may not use the keyboard: %s%s, then plug the "
            "keyboard in again\n",
            rule.empty() ? "install Keytune's udev rule (data/60-keytune.rules) into "
                           "/etc/udev/rules.d, then run "
                         : "run ",
            kReloadCommands);
        return kNotUsable;
    }
    std::printf(
        "verdict:         the keyboard's nodes can be opened but it is not found: "
        "plug it in again\n");
    return kNotUsable;
}

cli::CliCommandRegistration doctorRegistration(
    "doctor",
    "  keytune-cli doctor               why the keyboard is not usable, and the fix (exit 0 "
    "when it is usable)",
    &doctorCommand);

}  // namespace
