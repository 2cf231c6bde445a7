#include "autoprofile/AutoSwitcher.h"

namespace autoprofile {

void AutoSwitcher::focusChanged(const FocusedWindow& window, Clock::time_point now) {
    if (window.appId.empty() && window.windowClass.empty())
        return;
    if (focus_ && focus_->appId == window.appId && focus_->windowClass == window.windowClass &&
        focus_->pid == window.pid) {
        // The same application with another title (a browser's tab, a game's
        // level): no new focus, but a rule may look at the title.
        if (focus_->title != window.title) {
            focus_->title = window.title;
            titleChanged_ = true;
        }
        return;
    }
    focus_ = window;
    since_ = now;
    actedOn_ = false;
    titleChanged_ = false;
}

Decision AutoSwitcher::decide(const Rules& rules, const KeyboardState& keyboard,
                              Clock::time_point now) {
    Decision decision;
    if (!focus_ || !rules.enabled || !keyboard.attached)
        return decision;
    const std::optional<int> wanted = ProfileFor(rules, *focus_);
    if (actedOn_) {
        // Acted on already: only a title that now asks for another profile
        // is a new decision (a switch by hand stays otherwise).
        const bool another = titleChanged_ && wanted != actedFor_;
        titleChanged_ = false;
        if (!another)
            return decision;
        actedOn_ = false;
    }
    if (now < since_ + kSettle) {
        decision.kind = Decision::Settling;
        decision.at = since_ + kSettle;
        return decision;
    }
    if (!wanted || *wanted == keyboard.currentProfile || keyboard.currentProfile < 0) {
        // Nothing to change for this focus; a later switch by hand stays.
        actedOn_ = wanted.has_value() && keyboard.currentProfile >= 0;
        actedFor_ = wanted;
        return decision;
    }
    actedFor_ = wanted;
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
