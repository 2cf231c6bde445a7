// ConfigModel.h - the state the configuration operations share: the two
// stores, the keyboard's factory key map and its macro capacity.
#pragma once

#include <atomic>
#include <cstdint>

#include "AssignmentStore.h"
#include "DefaultKeyMap.h"

namespace keys {

struct ConfigModel {
    AssignmentStore working;  // what the user edits
    AssignmentStore device;   // what was last written to the keyboard
    DefaultKeyMap defaultKeyMap;
    // Bytes of macro memory (128 x device-information byte 11); 0 until the
    // keyboard has been read, and kept when it goes away.
    std::atomic<uint32_t> macroCapacity{0};
    // True while the working store's key maps and macros are what the
    // keyboard holds: read from it whole, or written to it whole. False while
    // defaults (or a damaged read) stand in for them: then nothing of the
    // store is written over the keyboard without the person's say-so.
    std::atomic<bool> storeFromKeyboard{false};
    // Edits in the working store that the keyboard does not have yet: the
    // main window's Apply is enabled while this is set, and a switch or a
    // reload asks first.
    std::atomic<bool> pendingChanges{false};
    // Counts the times an operation put another configuration in the working
    // store (read from the keyboard, a file, the cache) or switched the
    // profile it shows; a window that shows the store draws it again when
    // the count is not the one it last drew.
    std::atomic<uint64_t> storeGeneration{0};
};

}  // namespace keys
