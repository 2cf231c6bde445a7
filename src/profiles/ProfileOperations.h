// ProfileOperations.h - moving the working store between the keyboard, the
// cache file, the user's profile files and memory, and switching the
// keyboard's current profile.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "ConfigModel.h"
#include "KeyboardCommands.h"
#include "ProfileLocations.h"
#include "Prompts.h"

namespace profiles {

// Everything an operation works with.
struct ConfigSession {
    keys::ConfigModel& model;
    keys::KeyboardCommands& keyboard;
    keys::Prompts& prompts;
    ProfileLocations locations;
    std::atomic<bool> switchPromptOpen{false};
    // An import whose keyboard write failed: the next Apply writes every
    // profile, not only the current one, so that none of the imported
    // profiles is left behind.
    std::atomic<bool> writeAllProfiles{false};
    // The last Apply did not reach the keyboard.
    std::atomic<bool> lastApplyFailed{false};
    // What the last read of the keyboard found not whole (device::REGION_*
    // bits): regions that fail their checks, and regions a write that did not
    // finish left behind, with that writer's process id.
    std::atomic<uint32_t> damagedRegions{0};
    std::atomic<uint32_t> unfinishedRegions{0};
    std::atomic<int> unfinishedBy{0};
};

// Rebuilds the working store from the keyboard. A read that is whole becomes
// the store and the cache file (the last configuration known complete on
// this keyboard); a damaged one is shown as far as it decodes, and the cache
// keeps what it had; when the keyboard cannot be read the default profile
// stands in and "KEYBOARD_READ_FAILED" says so ("KEYBOARD_BUSY" when another
// program kept the keyboard). In the last two cases the store is marked as
// not the keyboard's (ConfigModel::storeFromKeyboard), so that no write
// puts it over the keyboard unasked. A cache file that cannot be written is
// told as what it is ("CACHE_WRITE_FAILED" with its path). Unless keepApply,
// the pending-changes mark is cleared. Returns 1.
int ReloadWorkingStore(ConfigSession& session, bool keepApply);

// The keyboard arrived: as ReloadWorkingStore, except that pending changes (a
// write that did not reach the keyboard before it went away) are kept in the
// working store, with the mark, for the next Apply; only the cache file is
// read from the keyboard then. Returns 1.
int ReloadOnArrival(ConfigSession& session);

// The main window's Apply: with pending changes, write the current profile
// (every profile after a failed import) and the macros to the keyboard, then
// save the cache; the mark is cleared when the keyboard took them. A keyboard
// write that failed without a message of its own says so
// ("KEYBOARD_WRITE_FAILED"); the changes stay pending for the next Apply.
//
// The store is written only over what it was read from. When the keyboard
// could not be read, the person is asked first ("KEYBOARD_UNREAD_OVERWRITE",
// No preselected) and Yes writes every profile; when another program changed
// the keyboard since it was read, nothing is written and the person is asked
// whether to read it again ("KEYBOARD_CHANGED_ELSEWHERE"; Yes drops the
// pending changes).
bool ApplyChanges(ConfigSession& session);

// The key-configuration regions another program wrote since this one last
// read or wrote them (device::REGION_* bits); 0 when none, or when the
// keyboard has no journal.
uint32_t ChangedElsewhere(ConfigSession& session);

// Another program changed the keyboard: without pending changes the working
// store is read again at once; with them the person is asked
// ("KEYBOARD_CHANGED_ELSEWHERE") and Yes reads it again, dropping them. True
// when the store was read again.
bool FollowChangesElsewhere(ConfigSession& session);

// After the arrival reads: a key configuration that is not whole (a write
// that did not finish, a region that fails its checks) is told once, with the
// regions named, and the choice to restore the last configuration known
// complete on this keyboard ("KEYBOARD_DAMAGED_RESTORE", No preselected), or,
// without one, "KEYBOARD_DAMAGED_NO_COPY". Not asked while this program's own
// pending changes are about to write the same regions again. The unfinished
// mark is forgotten once told. True when a restore was written.
bool OfferRepair(ConfigSession& session);

// Writes the last configuration known complete on this keyboard (the cache
// file) back to it: every profile and the macros. False when there is
// none; a failed write tells itself as an import does.
bool RestoreLastComplete(ConfigSession& session);

// The regions of `regions` as words for a person: "the macros, the key
// assignments of profile 2".
std::string DescribeRegions(keys::Prompts& prompts, uint32_t regions);

// Restores a profile file chosen by the caller: validate, load, save to the
// cache, write all profiles and the macros. A file that cannot be imported
// shows "MAIN_PROMPT_INPORT" and changes nothing. When the keyboard write
// fails, the imported configuration stays in the working store with the
// pending-changes mark set, so the next Apply writes it (all profiles), and
// "IMPORT_WRITE_FAILED" says so unless the write told why. Without a default
// key map read from the keyboard, "KEYMAP_DEFAULT_UNREAD" is shown and
// nothing changes.
bool ImportProfileFile(ConfigSession& session, const std::filesystem::path& path);

// Saves the working store to a file chosen by the caller. Silent; the caller
// tells a failure.
bool ExportProfileFile(ConfigSession& session, const std::filesystem::path& path);

// SetCurrentProfile and a look at what the keyboard took: a refused or
// unanswered switch leaves the keyboard where it was, and
// "PROFILE_SWITCH_FAILED" tells the person instead of the window showing a
// profile that is not the keyboard's. A target below 0 selects nothing and
// succeeds.
bool SelectOnKeyboard(ConfigSession& session, int target);

// What a profile switch did, for the windows to follow: the profile menu
// checks the new entry, and a profile manager that is open marks its row.
struct SwitchOutcome {
    // The keyboard took the profile (or -1 selected nothing).
    bool switched = false;
    // The profile asked for, after 3 or more became 0.
    int profile = -1;
    // No pending changes were asked about: the profile manager's row of the
    // new profile becomes the active one and its Apply has nothing to do.
    bool withoutQuestion = false;
};

// What the windows hold when a profile switch starts.
struct SwitchContext {
    // The key assignment dialog edits a record of the current profile: the
    // switch is refused ("PROFILE_SEELCT_PROMPT2").
    bool assignmentDialogOpen = false;
    // The profile manager holds changes not applied yet: they are asked
    // about as the main window's pending changes are.
    bool profileManagerPending = false;
};

// Changes the keyboard's current profile (target -1 selects nothing; 3 or
// more becomes 0). With pending changes the person is asked first
// ("PROFILE_SELECT_PROMPT"): Yes runs ApplyChanges, No goes back to the
// cache. Not switched when refused or when the keyboard did not
// take it: then "PROFILE_SWITCH_FAILED" is shown, unless the Apply asked for
// first failed, which has said so already; the pending changes then stay for
// the profile they were made in.
SwitchOutcome SwitchProfile(ConfigSession& session, int target, const SwitchContext& context = {});

}  // namespace profiles
