// Which profile a focused window asks for: ids as desktops report them,
// title parts, rule order, the default and the switch.
#include <gtest/gtest.h>

#include "autoprofile/AutoProfileRules.h"

using namespace autoprofile;

namespace {

struct MatchCase {
    const char* name;
    FocusedWindow window;
    std::optional<int> expected;
};

Rules sampleRules() {
    Rules rules;
    rules.enabled = true;
    rules.defaultProfile = 0;
    rules.rules = {{"steam_app_570", "", 2},
                   {"org.kde.krita", "", 1},
                   {"firefox", "YouTube", 2},
                   {"firefox", "", 1}};
    return rules;
}

class ProfileForWindow : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ProfileForWindow, AsksForItsRulesProfileOrTheDefault) {
    EXPECT_EQ(ProfileFor(sampleRules(), GetParam().window), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ProfileForWindow,
    ::testing::Values(
        // An X11 game through its class (KWin lowercases classes).
        MatchCase{"x11Class", {"", "Steam_App_570", 10, "Dota 2"}, 2},
        // A Wayland app_id, and a desktop file name with its ending.
        MatchCase{"waylandAppId", {"org.kde.krita", "", 11, "Untitled"}, 1},
        MatchCase{"desktopFileName", {"org.kde.Krita.desktop", "", 11, ""}, 1},
        // The first rule whose title part is in the title wins.
        MatchCase{"titleNarrows", {"firefox", "", 12, "Music - youtube — Mozilla Firefox"}, 2},
        MatchCase{"otherTitle", {"firefox", "", 12, "Mail — Mozilla Firefox"}, 1},
        // Everything else takes the default.
        MatchCase{"unmatched", {"org.gnome.Nautilus", "", 13, "Home"}, 0},
        // A part of an id is not the id.
        MatchCase{"prefixOnly", {"steam_app_57", "", 14, ""}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileFor, NothingWhenSwitchedOffOrWithoutADefault) {
    Rules rules = sampleRules();
    const FocusedWindow game{"steam_app_570", "", 1, ""};
    const FocusedWindow other{"org.gnome.Nautilus", "", 1, ""};
    rules.enabled = false;
    EXPECT_EQ(ProfileFor(rules, game), std::nullopt);
    rules.enabled = true;
    rules.defaultProfile.reset();
    EXPECT_EQ(ProfileFor(rules, game), 2);
    EXPECT_EQ(ProfileFor(rules, other), std::nullopt);
}

TEST(NormaliseAppId, LowercaseWithoutTheDesktopEnding) {
    EXPECT_EQ(NormaliseAppId("org.KDE.Krita.desktop"), "org.kde.krita");
    EXPECT_EQ(NormaliseAppId("Steam"), "steam");
    EXPECT_EQ(NormaliseAppId(".desktop"), ".desktop");  // nothing left to name
}

// keytune-cli's "auto add" and "auto remove", and the bus methods, edit
// the list this way.
TEST(RuleEdits, AddingAgainChangesTheProfileInPlaceAndRemovingTakesOneOrAll) {
    Rules rules;
    ASSERT_TRUE(AddRule(rules, {"Steam", "", 1}));
    ASSERT_TRUE(AddRule(rules, {"steam", "Dota", 2}));
    ASSERT_TRUE(AddRule(rules, {"krita", "", 0}));
    // The same application (by its id as compared) and title part: in place.
    ASSERT_TRUE(AddRule(rules, {"STEAM.desktop", "", 0}));
    EXPECT_EQ(rules.rules,
              (std::vector<Rule>{{"Steam", "", 0}, {"steam", "Dota", 2}, {"krita", "", 0}}));
    for (const Rule& bad :
         {Rule{"", "", 0}, Rule{"a|b", "", 0}, Rule{"app", "", 3}, Rule{"app", "a\nb", 0}})
        EXPECT_FALSE(AddRule(rules, bad)) << bad.application;
    EXPECT_EQ(rules.rules.size(), 3u);

    EXPECT_EQ(RemoveRules(rules, "steam", std::string("dota")), 1u);
    EXPECT_EQ(RemoveRules(rules, "nothing"), 0u);
    ASSERT_TRUE(AddRule(rules, {"steam", "Dota", 2}));
    EXPECT_EQ(RemoveRules(rules, "Steam"), 2u);
    EXPECT_EQ(rules.rules, (std::vector<Rule>{{"krita", "", 0}}));
}

}  // namespace
