// KeyboardNodes.h - the keyboard's hidraw nodes as sysfs lists them, whether
// or not this user may open them: what keytune-cli says when the device
// library finds no keyboard although one is plugged in.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct KeyboardNode {
    std::string name;        // "hidraw3"
    std::string devicePath;  // "/dev/hidraw3"
    bool openable = false;   // this user may read and write it
};

// Every hidraw node whose HID device is 0C45:5004, in name order.
std::vector<KeyboardNode> findKeyboardNodes();

// A line for "no keyboard attached" when a keyboard is plugged in but some of
// its nodes cannot be opened; empty otherwise.
std::string permissionHint(const std::vector<KeyboardNode>& nodes);

}  // namespace cli
