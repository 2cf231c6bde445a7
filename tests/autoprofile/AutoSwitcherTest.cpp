// When the focused application switches the profile: after the focus has
// settled, once per focus, never through a write, a dialog or pending edits,
// and a switch made by hand stays until the focus changes.
#include <gtest/gtest.h>

#include "autoprofile/AutoSwitcher.h"

using namespace autoprofile;
using namespace std::chrono_literals;

namespace {

class AutoSwitching : public ::testing::Test {
  protected:
    AutoSwitching() {
        rules.enabled = true;
        rules.defaultProfile = 0;
        rules.rules = {{"game", "", 2}};
    }
    // Reports a focus and asks once it has settled.
    Decision focusAndSettle(const char* app) {
        switcher.focusChanged({app, "", 1, ""}, now);
        now += kSettle;
        return switcher.decide(rules, keyboard, now);
    }
    // Carries a switch out, as the window layer does.
    void carryOut(const Decision& decision) {
        ASSERT_EQ(decision.kind, Decision::Switch);
        keyboard.currentProfile = decision.profile;
        switcher.switched();
    }

    Rules rules;
    KeyboardState keyboard{true, 0, Hold::None};
    AutoSwitcher switcher;
    Clock::time_point now = Clock::time_point{} + 1h;
};

TEST_F(AutoSwitching, AFocusActsOnceSettledAndLeavingReturnsToTheDefault) {
    switcher.focusChanged({"game", "", 1, ""}, now);
    Decision early = switcher.decide(rules, keyboard, now + 10ms);
    EXPECT_EQ(early.kind, Decision::Settling);
    EXPECT_EQ(early.at, now + kSettle);

    now += kSettle;
    Decision settled = switcher.decide(rules, keyboard, now);
    EXPECT_EQ(settled.profile, 2);
    EXPECT_EQ(settled.application, "game");
    carryOut(settled);
    EXPECT_EQ(switcher.decide(rules, keyboard, now + 1s).kind, Decision::Nothing);

    Decision back = focusAndSettle("editor");
    EXPECT_EQ(back.profile, 0);
    EXPECT_EQ(back.application, "");
    carryOut(back);
}

TEST_F(AutoSwitching, NothingFocusedBetweenTwoWindowsAndQuickFocusesDoNotSwitch) {
    carryOut(focusAndSettle("game"));
    // Alt+Tab: nothing, the editor for 20 ms, nothing, the game again.
    switcher.focusChanged({}, now);
    switcher.focusChanged({"editor", "", 3, ""}, now + 5ms);
    switcher.focusChanged({}, now + 25ms);
    switcher.focusChanged({"game", "", 1, ""}, now + 30ms);
    EXPECT_EQ(switcher.decide(rules, keyboard, now + 30ms + kSettle).kind, Decision::Nothing);
    EXPECT_EQ(keyboard.currentProfile, 2);
}

TEST_F(AutoSwitching, ASwitchByHandStaysUntilTheFocusChanges) {
    carryOut(focusAndSettle("game"));
    keyboard.currentProfile = 1;  // the person pressed a profile button
    EXPECT_EQ(switcher.decide(rules, keyboard, now + 1s).kind, Decision::Nothing);
    // The same window reported again (a title that did not change) is no new focus.
    switcher.focusChanged({"game", "", 1, ""}, now + 2s);
    EXPECT_EQ(switcher.decide(rules, keyboard, now + 3s).kind, Decision::Nothing);
    EXPECT_EQ(focusAndSettle("editor").profile, 0);
}

TEST_F(AutoSwitching, ATitleChangeMattersOnlyWhenItMakesAnotherRuleApply) {
    rules.rules = {{"browser", "YouTube", 2}, {"browser", "", 1}};
    carryOut(focusAndSettle("browser"));
    EXPECT_EQ(keyboard.currentProfile, 1);
    keyboard.currentProfile = 0;  // by hand
    switcher.focusChanged({"browser", "", 1, "Mail"}, now + 1s);
    EXPECT_EQ(switcher.decide(rules, keyboard, now + 1s).kind, Decision::Nothing);
    switcher.focusChanged({"browser", "", 1, "Music - YouTube"}, now + 2s);
    EXPECT_EQ(switcher.decide(rules, keyboard, now + 2s).profile, 2);
}

TEST_F(AutoSwitching, AHeldSwitchWaitsAndGoesAheadWhenTheHoldHasPassed) {
    for (Hold hold : {Hold::Writing, Hold::DialogOpen, Hold::PendingEdits}) {
        switcher = AutoSwitcher();
        keyboard = {true, 0, hold};
        Decision held = focusAndSettle("game");
        EXPECT_EQ(held.kind, Decision::Waiting);
        EXPECT_EQ(held.hold, hold);
        EXPECT_EQ(held.profile, 2);
        keyboard.hold = Hold::None;
        carryOut(switcher.decide(rules, keyboard, now + 1s));
        EXPECT_EQ(keyboard.currentProfile, 2);
    }
}

TEST_F(AutoSwitching, NothingWithoutAKeyboardOrWithTheSwitchOff) {
    keyboard.attached = false;
    EXPECT_EQ(focusAndSettle("game").kind, Decision::Nothing);
    keyboard.attached = true;
    rules.enabled = false;
    switcher.rulesChanged();
    EXPECT_EQ(switcher.decide(rules, keyboard, now).kind, Decision::Nothing);
    rules.enabled = true;
    switcher.rulesChanged();
    EXPECT_EQ(switcher.decide(rules, keyboard, now).profile, 2);
}

}  // namespace
