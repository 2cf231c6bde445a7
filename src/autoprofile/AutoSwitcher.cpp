#include "autoprofile/AutoSwitcher.h"

namespace autoprofile {

void AutoSwitcher::focusChanged(const FocusedWindow& window, Clock::time_point now) {
    if (window.appId.empty() && window.windowClass.empty())
        return;
    if (focus_ && *focus_ == window)
        return;
    // Only a change of application (or of title, which a rule may look at)
    // starts a new focus; the same window reported again does not.
    focus_ = window;
    since_ = now;
    actedOn_ = false;
}

Decision AutoSwitcher::decide(const Rules& rules, const KeyboardState& keyboard,
                              Clock::time_point now) {
    Decision decision;
    if (!focus_ || actedOn_ || !rules.enabled || !keyboard.attached)
        return decision;
    if (now < since_ + kSettle) {
        decision.kind = Decision::Settling;
        decision.at = since_ + kSettle;
        return decision;
    }
    const std::optional<int> wanted = ProfileFor(rules, *focus_);
    if (!wanted || *wanted == keyboard.currentProfile || keyboard.currentProfile < 0) {
        // Nothing to change for this focus; a later switch by hand stays.
        actedOn_ = wanted.has_value() && keyboard.currentProfile >= 0;
        return decision;
    }
    decision.profile = *wanted;
    if (const Rule* rule = MatchingRule(rules, *focus_))
        decision.application = rule->application;
    if (keyboard.hold != Hold::None) {
        decision.kind = Decision::Waiting;
        decision.hold = keyboard.hold;
        return decision;
    }
    decision.kind = Decision::Switch;
    return decision;
}

void AutoSwitcher::switched() {
    actedOn_ = true;
}

}  // namespace autoprofile
