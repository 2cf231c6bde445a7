// ProfileOperations.h - moving the working store between the keyboard, the
// cache file, the user's profile files and memory, and switching the
// keyboard's current profile.
#pragma once

#include <atomic>
#include <filesystem>

#include "ConfigModel.h"
#include "KeyboardCommands.h"
#include "ProfileLocations.h"
#include "Prompts.h"

namespace profiles {

// What the operations need from the main window and its dialogs. The
// defaults describe a program without windows (the command line).
class ProfileHost {
  public:
    virtual ~ProfileHost() = default;

    // The main window's pending-changes mark (its Apply button enabled).
    virtual bool hasPendingChanges() = 0;
    virtual void setPendingChanges(bool pending) = 0;

    virtual void redrawKeyButtons() {}
    virtual void showBusy(bool /*busy*/) {}

    // Switching profiles.
    virtual bool assignmentDialogOpen() { return false; }
    virtual bool profileManagerHasPendingChanges() { return false; }
    // Runs the main window's Apply and returns when it is done.
    virtual void applyNow() {}
    virtual bool profileManagerOpen() { return false; }
    virtual void markProfileManagerActiveRow(int /*row*/) {}
    virtual void disableProfileManagerApply() {}
    virtual void rebuildProfileMenu() {}
};

// Everything an operation works with.
struct ConfigSession {
    keys::ConfigModel& model;
    keys::KeyboardCommands& keyboard;
    keys::Prompts& prompts;
    ProfileHost& host;
    ProfileLocations locations;
    std::atomic<bool> switchPromptOpen{false};
    // An import whose keyboard write failed: the next Apply writes every
    // profile, not only the current one, so that none of the imported
    // profiles is left behind.
    std::atomic<bool> writeAllProfiles{false};
    // The last Apply did not reach the keyboard.
    std::atomic<bool> lastApplyFailed{false};
};

// Rebuilds the working store from the keyboard through the cache file; the
// default profile when the keyboard cannot be read, which is then told
// ("KEYBOARD_READ_FAILED"). Unless keepApply, the pending-changes mark is
// cleared. Returns 1.
int ReloadWorkingStore(ConfigSession& session, bool keepApply);

// The keyboard arrived: as ReloadWorkingStore, except that pending changes (a
// write that did not reach the keyboard before it went away) are kept in the
// working store, with the mark, for the next Apply; only the cache file is
// read from the keyboard then. Returns 1.
int ReloadOnArrival(ConfigSession& session);

// The main window's Apply: with pending changes, save the cache and write the
// current profile (every profile after a failed import) to the keyboard; the
// mark is cleared when both succeeded. A keyboard write that failed without a
// message of its own says so ("KEYBOARD_WRITE_FAILED"); the changes stay
// pending for the next Apply.
bool ApplyChanges(ConfigSession& session);

// Restores a profile file chosen by the caller: validate, load, save to the
// cache, write all profiles and the macros. A file that cannot be imported
// shows "MAIN_PROMPT_INPORT" and changes nothing. When the keyboard write
// fails, the imported configuration stays in the working store with the
// pending-changes mark set, so the next Apply writes it (all profiles), and
// "IMPORT_WRITE_FAILED" says so unless the write told why. Without a default
// key map read from the keyboard, "KEYMAP_DEFAULT_UNREAD" is shown and
// nothing changes.
bool ImportProfileFile(ConfigSession& session, const std::filesystem::path& path);

// Saves the working store to a file chosen by the caller. Silent.
bool ExportProfileFile(ConfigSession& session, const std::filesystem::path& path);

// SetCurrentProfile and a look at what the keyboard took: a refused or
// unanswered switch leaves the keyboard where it was, and
// "PROFILE_SWITCH_FAILED" tells the person instead of the window showing a
// profile that is not the keyboard's. A target below 0 selects nothing and
// succeeds.
bool SelectOnKeyboard(ConfigSession& session, int target);

// Changes the keyboard's current profile (target -1 selects nothing; 3 or
// more becomes 0). Returns 1 when switched, 0 when refused or when the
// keyboard did not take it: then "PROFILE_SWITCH_FAILED" is shown, unless the
// Apply asked for first failed, which has said so already; the pending
// changes then stay for the profile they were made in.
int SwitchProfile(ConfigSession& session, int target);

}  // namespace profiles
