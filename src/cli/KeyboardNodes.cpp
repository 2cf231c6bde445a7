/*
 * Scans sysfs for hidraw nodes whose HID device's uevent holds the keyboard's id line, and records
 * each node's /dev path and whether this user may read and write it. permissionHint only reads
 * that list, so it works on any list; it gives "" when the list is empty or every node is
 * openable.
 */
#include "KeyboardNodes.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cli {

namespace {

// The kernel writes the HID device's id as bus:vendor:product in 4, 8 and 8
// hex digits.
constexpr const char* kKeyboardHidId = "HID_ID=0003:00000C45:00005004";

bool isKeyboard(const std::filesystem::path& hidraw) {
    std::ifstream uevent(hidraw / "device" / "uevent");
    std::string line;
    while (std::getline(uevent, line)) {
        // Upper-casing each line lets lower-case hex digits match the constant; a missing uevent
        // file yields no lines, so the node is not counted.
        std::transform(line.begin(), line.end(), line.begin(), ::toupper);
        if (line == kKeyboardHidId)
            return true;
    }
    return false;
}

}  // namespace

std::vector<KeyboardNode> findKeyboardNodes() {
    std::vector<KeyboardNode> nodes;
    std::error_code error;
    // With the error_code overload, a missing /sys/class/hidraw gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/hidraw", error)) {
        if (!isKeyboard(entry.path()))
            continue;
        KeyboardNode node;
        node.name = entry.path().filename().string();
        node.devicePath = "/dev/" + node.name;
        node.openable = access(node.devicePath.c_str(), R_OK | W_OK) == 0;
        nodes.push_back(node);
    }
    // Names sort as text, so "hidraw10" comes before "hidraw2".
    std::sort(nodes.begin(), nodes.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return nodes;
}

std::string permissionHint(const std::vector<KeyboardNode>& nodes) {
    std::ostringstream denied;
    for (const KeyboardNode& node : nodes)
        if (!node.openable)
            denied << (denied.tellp() > 0 ? ", " : "") << node.devicePath;
    if (denied.tellp() == 0)
        return "";
    return "a Velkor TX20 is plugged in, but this user may not open " + denied.str() +
           ": Keytune's udev rule is missing or not applied yet (see the README's \"Using a "
           "real keyboard\")";
}

}  // namespace cli
