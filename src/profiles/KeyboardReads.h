// KeyboardReads.h - reading what the configuration model needs from the
// keyboard: the arrival reads and the whole configuration, with a check that
// what was read is whole.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "ConfigModel.h"
#include "KeyboardCommands.h"
#include "Prompts.h"

namespace profiles {

// At keyboard arrival: the factory key map (on failure "MAIN_DEFAULT_MATRIX_PROMPT"
// is shown and the previous map stays) and the macro capacity (kept when the
// read fails). True when both reads succeeded.
bool ReadArrivalData(keys::ConfigModel& model, keys::KeyboardCommands& keyboard,
                     keys::Prompts& prompts);

enum class ReadOutcome {
    Read,        // every region read and whole
    Damaged,     // read, but a region is not whole (see `damaged`)
    Unreadable,  // a read failed, or another program kept the keyboard
};

// A read of the keyboard's whole key configuration.
struct ConfigurationRead {
    ReadOutcome outcome = ReadOutcome::Unreadable;
    // The configuration as profile-file bytes (Read and Damaged; for Damaged
    // whatever decoded).
    std::vector<uint8_t> file;
    // Regions (device::REGION_* bits) whose bytes fail the checks of their
    // format: a macro image whose header, index or blocks do not add up, a
    // key-map entry of no known kind or one that plays a macro the image does
    // not hold.
    uint32_t damaged = 0;
    // Regions the journal marks as written by a write that did not finish,
    // and the process that made it.
    uint32_t unfinished = 0;
    pid_t unfinishedBy = 0;
    bool busy = false;  // another program kept the keyboard too long

    // Nothing is known to be wrong with what was read.
    bool whole() const { return outcome == ReadOutcome::Read && unfinished == 0; }
};

// Reads the three key maps and the macro memory as one operation on the
// keyboard (holding the keyboard lock) and turns them into profile-file
// bytes: areas 0..2 decoded against the current default key map, area 3 zero,
// the macros decoded from the image, no texts. Nothing is read when no
// default key map could be read from the keyboard
// (keys::EnsureKeyboardDefaultKeyMap).
ConfigurationRead ReadKeyboardConfiguration(keys::ConfigModel& model,
                                            keys::KeyboardCommands& keyboard,
                                            keys::Prompts& prompts);

// ReadKeyboardConfiguration written as a profile file (atomically); true only
// for a read that is whole.
bool ReadKeyboardIntoFile(keys::ConfigModel& model, keys::KeyboardCommands& keyboard,
                          keys::Prompts& prompts, const std::filesystem::path& path);

// The checks of ConfigurationRead::damaged on raw memories: `image` is the
// macro memory as far as its header's total (empty when the keyboard holds
// no macros), capacity 0 = unknown.
uint32_t DamagedRegions(const keys::KeyMap (&maps)[keys::kProfileCount],
                        const std::vector<uint8_t>& image, uint32_t capacity);

}  // namespace profiles
