// AutoSwitcher.h - when to switch the keyboard's profile for the focused
// application, as plain decisions with the time given by the caller (the
// window layer runs the timers and carries the switches out).
//
//   - A focus acts once it has settled (kSettle): window managers report a
//     brief "nothing focused" between two windows, and a fast Alt+Tab
//     through several windows must not switch for each.
//   - "Nothing focused" is ignored: the last application stays in charge.
//   - Each focus is acted on once. A switch made by hand or on the keyboard
//     afterwards is respected until the focus changes again (another
//     application, or a title that makes another rule apply).
//   - A switch never runs while a write runs, a dialog or question is open,
//     or key edits are pending: it waits (and says why) and goes ahead when
//     that has passed, if the same focus still asks for it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "autoprofile/AutoProfileRules.h"

namespace autoprofile {

using Clock = std::chrono::steady_clock;
inline constexpr auto kSettle = std::chrono::milliseconds(50);

// What keeps the switch from running now.
enum class Hold { None, Writing, DialogOpen, PendingEdits };

struct KeyboardState {
    bool attached = false;
    int currentProfile = -1;  // -1 while unknown
    Hold hold = Hold::None;
};

struct Decision {
    enum Kind {
        Nothing,   // no rule asks for a change, or this focus was acted on
        Settling,  // ask again at `at`
        Waiting,   // held back by `hold`; ask again when it has passed
        Switch,    // switch to `profile` now, then call switched()
    } kind = Nothing;
    int profile = -1;
    Hold hold = Hold::None;
    Clock::time_point at{};
    // The rule that chose the profile (empty: the default profile).
    std::string application;
};

class AutoSwitcher {
  public:
    // A watcher's report. An empty window ("nothing focused") is ignored.
    void focusChanged(const FocusedWindow& window, Clock::time_point now);
    // What to do now for the latest focus.
    Decision decide(const Rules& rules, const KeyboardState& keyboard, Clock::time_point now);
    // The switch decide() asked for was made (or failed: the focus is done
    // either way, so a failing keyboard is not asked again and again).
    void switched();
    // The rules changed: the current focus is looked at again.
    void rulesChanged() { actedOn_ = false; }

    const std::optional<FocusedWindow>& focus() const { return focus_; }

  private:
    std::optional<FocusedWindow> focus_;
    Clock::time_point since_{};
    bool actedOn_ = false;
    bool titleChanged_ = false;
    std::optional<int> actedFor_;  // the profile the focus asked for when acted on
};

}  // namespace autoprofile
