#include "ProfileOperations.h"

#include <unistd.h>

#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "KeyboardReads.h"
#include "KeyboardWriter.h"
#include "ProfileFile.h"
#include "device/KeyboardLock.h"
#include "settings/TextFormat.h"

namespace profiles {

namespace {

// Passes messages on and notes whether one of them said why a keyboard write
// failed, so that a failure is told once, by the message that explains it.
class NoticingPrompts : public keys::Prompts {
  public:
    explicit NoticingPrompts(keys::Prompts& target) : target_(target) {}
    void showMessage(std::string_view key, bool topMost = false,
                     const std::optional<std::string>& formatArgument = std::nullopt) override {
        // Written without the macro names is a success with a remark.
        if (key != "EXTRA_PROFILE_SPACE_TIGHT")
            explained = true;
        target_.showMessage(key, topMost, formatArgument);
    }
    bool askYesNo(std::string_view key,
                  const std::optional<std::string>& formatArgument = std::nullopt) override {
        return target_.askYesNo(key, formatArgument);
    }
    std::string text(std::string_view key) override { return target_.text(key); }

    bool explained = false;

  private:
    keys::Prompts& target_;
};

}  // namespace

namespace {

// Puts profile-file bytes into the store; on failure the store keeps what it
// had.
bool installFile(const std::vector<uint8_t>& file, keys::AssignmentStore& store) {
    try {
        std::optional<ProfileContent> content = parseProfileFile(file.data(), file.size());
        if (!content)
            return false;
        InstallContent(std::move(*content), store);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The cache file is the last configuration known complete on this keyboard.
// A failure to write it is the file's, and is told as such.
void saveCache(ConfigSession& session, const std::vector<uint8_t>& file) {
    const std::filesystem::path cache = CachePath(session.locations);
    if (!writeAtomically(cache, file))
        session.prompts.showMessage("CACHE_WRITE_FAILED", true, cache.string());
}

void saveStoreAsCache(ConfigSession& session) {
    std::vector<uint8_t> file;
    {
        std::lock_guard<std::recursive_mutex> guard(session.model.working.lock());
        try {
            file = encodeProfileFile(session.model.working);
        } catch (const std::bad_alloc&) {
        }
    }
    if (!file.empty())
        saveCache(session, file);
}

// The store may be written over the keyboard: it holds what the keyboard has
// and nobody else changed that since, or the person chose to replace it.
// `allProfiles` becomes true when every profile must be written.
bool mayWrite(ConfigSession& session, bool& allProfiles) {
    // A whole configuration the person chose (an import the keyboard did not
    // take all of) replaces everything, whatever the keyboard holds now.
    if (allProfiles)
        return true;
    if (!session.model.storeFromKeyboard.load()) {
        if (!session.prompts.askYesNo("KEYBOARD_UNREAD_OVERWRITE"))
            return false;
        // Nothing of the keyboard's own is kept: every profile is written,
        // so no key map is left pointing at macros that are gone.
        allProfiles = true;
        return true;
    }
    if (ChangedElsewhere(session) != 0) {
        if (session.prompts.askYesNo("KEYBOARD_CHANGED_ELSEWHERE"))
            ReloadWorkingStore(session, false);
        return false;
    }
    return true;
}

}  // namespace

int ReloadWorkingStore(ConfigSession& session, bool keepApply) {
    EnsureProfileFolder(session.locations);
    const int current = session.keyboard.GetCurrentProfile();
    ConfigurationRead read;
    if (current >= 0)
        read = ReadKeyboardConfiguration(session.model, session.keyboard, session.prompts);
    session.damagedRegions = read.damaged;
    session.unfinishedRegions = read.unfinished;
    session.unfinishedBy = read.unfinishedBy;
    keys::AssignmentStore& working = session.model.working;
    bool installed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(working.lock());
        if (read.outcome != ReadOutcome::Unreadable)
            installed = installFile(read.file, working);
        // A read that failed leaves the default profile, never a store
        // without a block; either way the store is not the keyboard's.
        if (!installed)
            CreateDefaultProfile(working);
        session.model.storeFromKeyboard = installed && read.outcome == ReadOutcome::Read;
        ++session.model.storeGeneration;
    }
    // Only a configuration known whole becomes the copy a restore goes back to.
    if (installed && read.whole())
        saveCache(session, read.file);
    if (!keepApply) {
        session.model.pendingChanges = false;
        session.writeAllProfiles = false;
    }
    // A keyboard that is there but could not be read: the window now shows
    // the default profile, not what the keyboard holds.
    if (current >= 0 && !installed)
        session.prompts.showMessage(read.busy ? "KEYBOARD_BUSY" : "KEYBOARD_READ_FAILED", true);
    return 1;
}

int ReloadOnArrival(ConfigSession& session) {
    if (!session.model.pendingChanges.load())
        return ReloadWorkingStore(session, false);
    // The window goes on showing the person's changes, which the next Apply
    // writes; the keyboard is read for what the journal and the checks say,
    // and a whole read renews the cache.
    EnsureProfileFolder(session.locations);
    if (session.keyboard.GetCurrentProfile() >= 0) {
        const ConfigurationRead read =
            ReadKeyboardConfiguration(session.model, session.keyboard, session.prompts);
        session.damagedRegions = read.damaged;
        session.unfinishedRegions = read.unfinished;
        session.unfinishedBy = read.unfinishedBy;
        if (read.whole())
            saveCache(session, read.file);
    }
    ++session.model.storeGeneration;
    return 1;
}

bool ApplyChanges(ConfigSession& session) {
    bool done = !session.model.pendingChanges.load();
    bool untold = false;
    bool allProfiles = session.writeAllProfiles.load();
    if (!done && mayWrite(session, allProfiles)) {
        NoticingPrompts prompts(session.prompts);
        bool written = false;
        {
            std::lock_guard<std::recursive_mutex> guard(session.model.working.lock());
            device::KeyboardLock* lock = session.keyboard.keyboardLock();
            device::KeyboardLockHold hold(lock);
            if (!hold) {
                prompts.showMessage("KEYBOARD_BUSY", true);
            } else if (session.model.storeFromKeyboard.load() && ChangedElsewhere(session) != 0) {
                // Another program wrote between the question and the write.
                prompts.showMessage("KEYBOARD_CHANGED_ELSEWHERE_NOW", true);
            } else {
                written =
                    keys::ApplyToKeyboard(session.model, session.keyboard, prompts, allProfiles);
                if (written && lock)
                    lock->noteCurrent(device::REGION_ASSIGNMENTS);
            }
        }
        session.lastApplyFailed = !written;
        if (written) {
            session.writeAllProfiles = false;
            session.model.storeFromKeyboard = true;
            saveStoreAsCache(session);
            session.model.pendingChanges = false;
        } else if (allProfiles) {
            session.writeAllProfiles = true;
        }
        untold = !written && !prompts.explained;
        done = written;
    } else if (!done) {
        session.lastApplyFailed = true;
    }
    // Told after the store is free again: the window may redraw meanwhile.
    if (untold)
        session.prompts.showMessage("KEYBOARD_WRITE_FAILED", true);
    return done;
}

uint32_t ChangedElsewhere(ConfigSession& session) {
    device::KeyboardLock* lock = session.keyboard.keyboardLock();
    if (!lock)
        return 0;
    device::KeyboardLockHold hold(lock);
    return hold ? lock->changedElsewhere(device::REGION_ASSIGNMENTS) : 0;
}

bool FollowChangesElsewhere(ConfigSession& session) {
    if (ChangedElsewhere(session) == 0)
        return false;
    if (session.model.pendingChanges.load() &&
        !session.prompts.askYesNo("KEYBOARD_CHANGED_ELSEWHERE"))
        return false;
    ReloadWorkingStore(session, false);
    return true;
}

std::string DescribeRegions(keys::Prompts& prompts, uint32_t regions) {
    std::string words;
    auto add = [&words](const std::string& part) {
        if (!words.empty())
            words += ", ";
        words += part;
    };
    if (regions & device::REGION_MACROS)
        add(prompts.text("KEYBOARD_REGION_MACROS"));
    for (int p = 0; p < keys::kProfileCount; ++p)
        if (regions & device::keyMapRegion(p)) {
            add(settings::FormatText(prompts.text("KEYBOARD_REGION_KEYMAP"), {p + 1}));
        }
    if (regions & device::REGION_PARAMETERS)
        add(prompts.text("KEYBOARD_REGION_LIGHTING"));
    if (regions & device::REGION_KEY_COLOURS)
        add(prompts.text("KEYBOARD_REGION_COLOURS"));
    return words;
}

bool OfferRepair(ConfigSession& session) {
    const uint32_t unfinished = session.unfinishedRegions.exchange(0);
    const uint32_t damaged = session.damagedRegions.load();
    const uint32_t regions = (unfinished | damaged) & device::REGION_ASSIGNMENTS;
    if (regions == 0)
        return false;
    // This program's own write was cut short and its changes are still
    // pending: the next Apply writes those regions again.
    if (damaged == 0 && session.unfinishedBy.load() == static_cast<int>(::getpid()) &&
        session.model.pendingChanges.load())
        return false;
    // Told once: the journal forgets the mark whatever the answer.
    if (device::KeyboardLock* lock = session.keyboard.keyboardLock()) {
        device::KeyboardLockHold hold(lock);
        if (hold)
            lock->clearUnfinished(unfinished);
    }
    const std::string names = DescribeRegions(session.prompts, regions);
    std::error_code error;
    if (!std::filesystem::is_regular_file(CachePath(session.locations), error)) {
        session.prompts.showMessage("KEYBOARD_DAMAGED_NO_COPY", true, names);
        return false;
    }
    if (!session.prompts.askYesNo("KEYBOARD_DAMAGED_RESTORE", names))
        return false;
    return RestoreLastComplete(session);
}

bool RestoreLastComplete(ConfigSession& session) {
    const std::filesystem::path cache = CachePath(session.locations);
    std::error_code error;
    if (!std::filesystem::is_regular_file(cache, error))
        return false;
    return ImportProfileFile(session, cache);
}

bool ImportProfileFile(ConfigSession& session, const std::filesystem::path& path) {
    if (ValidateProfileFile(path, session.prompts) != kProfileValid) {
        session.prompts.showMessage("MAIN_PROMPT_INPORT");
        return false;
    }
    // Checked before anything changes: an import that cannot be written
    // leaves the working store and the cache as they were.
    if (!keys::EnsureKeyboardDefaultKeyMap(session.model, session.keyboard)) {
        session.prompts.showMessage("KEYMAP_DEFAULT_UNREAD", true);
        return false;
    }
    keys::AssignmentStore& working = session.model.working;
    bool written = false;
    NoticingPrompts prompts(session.prompts);
    {
        std::lock_guard<std::recursive_mutex> guard(working.lock());
        if (!LoadStoreFromFile(path, working)) {
            session.prompts.showMessage("MAIN_PROMPT_INPORT");
            return false;
        }
        // The file replaces everything: what the keyboard held before does
        // not matter, and once written the store is the keyboard's.
        device::KeyboardLock* lock = session.keyboard.keyboardLock();
        device::KeyboardLockHold hold(lock);
        if (!hold)
            prompts.showMessage("KEYBOARD_BUSY", true);
        else
            written = keys::ApplyToKeyboard(session.model, session.keyboard, prompts, true);
        // The store is now the person's chosen configuration: the keyboard
        // has it, or the next Apply writes all of it.
        if (lock && hold)
            lock->noteCurrent(device::REGION_ASSIGNMENTS);
        session.model.storeFromKeyboard = true;
        ++session.model.storeGeneration;
    }
    if (written)
        saveStoreAsCache(session);
    session.writeAllProfiles = !written;
    session.model.pendingChanges = !written;
    if (!written && !prompts.explained)
        session.prompts.showMessage("IMPORT_WRITE_FAILED", true);
    return written;
}

bool ExportProfileFile(ConfigSession& session, const std::filesystem::path& path) {
    std::lock_guard<std::recursive_mutex> guard(session.model.working.lock());
    return SaveStoreToFile(path, session.model.working, false);
}

bool SelectOnKeyboard(ConfigSession& session, int target) {
    session.keyboard.SetCurrentProfile(target);
    if (target < 0 || session.keyboard.GetCurrentProfile() == target)
        return true;
    session.prompts.showMessage("PROFILE_SWITCH_FAILED");
    return false;
}

SwitchOutcome SwitchProfile(ConfigSession& session, int target, const SwitchContext& context) {
    if (target >= 3)
        target = 0;
    SwitchOutcome outcome;
    outcome.profile = target;
    if (context.assignmentDialogOpen) {
        session.prompts.showMessage("PROFILE_SEELCT_PROMPT2");
        return outcome;
    }
    const bool pending = context.profileManagerPending || session.model.pendingChanges.load();
    if (pending) {
        bool expected = false;
        if (session.switchPromptOpen.compare_exchange_strong(expected, true)) {
            const bool applyFirst = session.prompts.askYesNo("PROFILE_SELECT_PROMPT");
            if (applyFirst) {
                session.lastApplyFailed = false;
                ApplyChanges(session);
                // The changes belong to the profile they were made in: after
                // an Apply that did not reach the keyboard (it said so) the
                // switch is not made, and they stay pending there.
                if (session.lastApplyFailed.load()) {
                    session.switchPromptOpen = false;
                    return outcome;
                }
            } else {
                session.model.pendingChanges = false;
                session.writeAllProfiles = false;
                if (session.keyboard.GetCurrentProfile() >= 0) {
                    keys::AssignmentStore& working = session.model.working;
                    std::lock_guard<std::recursive_mutex> guard(working.lock());
                    LoadStoreFromFile(CachePath(session.locations), working);
                }
            }
            session.switchPromptOpen = false;
        }
        if (!SelectOnKeyboard(session, target))
            return outcome;
    } else {
        if (!SelectOnKeyboard(session, target))
            return outcome;
        outcome.withoutQuestion = true;
    }
    ++session.model.storeGeneration;
    outcome.switched = true;
    return outcome;
}

}  // namespace profiles
