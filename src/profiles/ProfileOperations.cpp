#include "ProfileOperations.h"

#include <mutex>

#include "KeyboardReads.h"
#include "KeyboardWriter.h"
#include "ProfileFile.h"

namespace profiles {

namespace {

// Passes messages on and notes whether one of them said why a keyboard write
// failed, so that a failure is told once, by the message that explains it.
class NoticingPrompts : public keys::Prompts {
  public:
    explicit NoticingPrompts(keys::Prompts& target) : target_(target) {}
    void showMessage(std::string_view key, bool topMost,
                     const std::optional<std::string>& formatArgument) override {
        // Written without the macro names is a success with a remark.
        if (key != "EXTRA_PROFILE_SPACE_TIGHT")
            explained = true;
        target_.showMessage(key, topMost, formatArgument);
    }
    bool askYesNo(std::string_view key) override { return target_.askYesNo(key); }
    std::string text(std::string_view key) override { return target_.text(key); }

    bool explained = false;

  private:
    keys::Prompts& target_;
};

}  // namespace

int ReloadWorkingStore(ConfigSession& session, bool keepApply) {
    EnsureProfileFolder(session.locations);
    const std::filesystem::path cache = CachePath(session.locations);
    const int current = session.keyboard.GetCurrentProfile();
    const bool read = current >= 0 &&
                      ReadKeyboardIntoFile(session.model, session.keyboard, session.prompts, cache);
    keys::AssignmentStore& working = session.model.working;
    {
        std::lock_guard<std::recursive_mutex> guard(working.lock());
        // A cache that cannot be loaded leaves the default profile, never a
        // store without a block.
        if (!read || !LoadStoreFromFile(cache, working))
            CreateDefaultProfile(working);
        session.host.redrawKeyButtons();
    }
    if (!keepApply) {
        session.host.setPendingChanges(false);
        session.writeAllProfiles = false;
    }
    // A keyboard that is there but could not be read: the window now shows
    // the default profile, not what the keyboard holds.
    if (current >= 0 && !read)
        session.prompts.showMessage("KEYBOARD_READ_FAILED", true);
    return 1;
}

int ReloadOnArrival(ConfigSession& session) {
    if (!session.host.hasPendingChanges())
        return ReloadWorkingStore(session, false);
    // The window goes on showing the person's changes; a cache that cannot
    // be read again stays as it was.
    EnsureProfileFolder(session.locations);
    if (session.keyboard.GetCurrentProfile() >= 0)
        ReadKeyboardIntoFile(session.model, session.keyboard, session.prompts,
                             CachePath(session.locations));
    {
        std::lock_guard<std::recursive_mutex> guard(session.model.working.lock());
        session.host.redrawKeyButtons();
    }
    return 1;
}

bool ApplyChanges(ConfigSession& session) {
    session.host.showBusy(true);
    bool done = !session.host.hasPendingChanges();
    bool untold = false;
    if (!done) {
        std::lock_guard<std::recursive_mutex> guard(session.model.working.lock());
        const bool saved =
            SaveStoreToCache(CachePath(session.locations), session.model.working, false);
        NoticingPrompts prompts(session.prompts);
        const bool written = keys::ApplyToKeyboard(session.model, session.keyboard, prompts,
                                                   session.writeAllProfiles.load());
        session.lastApplyFailed = !written;
        if (written)
            session.writeAllProfiles = false;
        untold = !written && !prompts.explained;
        done = saved && written;
        if (done)
            session.host.setPendingChanges(false);
    }
    session.host.showBusy(false);
    // Told after the store is free again: the window may redraw meanwhile.
    if (untold)
        session.prompts.showMessage("KEYBOARD_WRITE_FAILED", true);
    return done;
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
        SaveStoreToCache(CachePath(session.locations), working, false);
        written = keys::ApplyToKeyboard(session.model, session.keyboard, prompts, true);
        session.host.redrawKeyButtons();
    }
    session.writeAllProfiles = !written;
    session.host.setPendingChanges(!written);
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

int SwitchProfile(ConfigSession& session, int target) {
    if (target >= 3)
        target = 0;
    ProfileHost& host = session.host;
    if (host.assignmentDialogOpen()) {
        session.prompts.showMessage("PROFILE_SEELCT_PROMPT2");
        return 0;
    }
    const bool pending = host.profileManagerHasPendingChanges() || host.hasPendingChanges();
    if (pending) {
        bool expected = false;
        if (session.switchPromptOpen.compare_exchange_strong(expected, true)) {
            const bool applyFirst = session.prompts.askYesNo("PROFILE_SELECT_PROMPT");
            if (applyFirst) {
                session.lastApplyFailed = false;
                host.applyNow();
                // The changes belong to the profile they were made in: after
                // an Apply that did not reach the keyboard (it said so) the
                // switch is not made, and they stay pending there.
                if (session.lastApplyFailed.load()) {
                    session.switchPromptOpen = false;
                    return 0;
                }
            } else {
                host.setPendingChanges(false);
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
            return 0;
    } else {
        if (!SelectOnKeyboard(session, target))
            return 0;
        if (host.profileManagerOpen()) {
            host.markProfileManagerActiveRow(target);
            host.disableProfileManagerApply();
        }
    }
    {
        std::lock_guard<std::recursive_mutex> guard(session.model.working.lock());
        host.redrawKeyButtons();
    }
    host.rebuildProfileMenu();
    return 1;
}

}  // namespace profiles
