// AutoProfileRules.h - which on-board profile the focused application asks
// for: an ordered list of (application, profile) rules, optionally narrowed
// by a part of the window title, a default profile for every other
// application (or none: leave the keyboard as it is), and an on/off switch.
//
// Desktops name applications differently (an X11 class, a Wayland app_id, a
// desktop file name; KWin lowercases X11 classes but keeps app_ids), so ids
// are compared without case and without a ".desktop" ending.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace autoprofile {

// What a watcher reports of the window that has the focus.
struct FocusedWindow {
    std::string appId;        // Wayland app_id or desktop file name
    std::string windowClass;  // X11 WM_CLASS class (or instance), when there is one
    int pid = 0;
    std::string title;
    bool operator==(const FocusedWindow&) const = default;
};

struct Rule {
    std::string application;
    std::string titleContains;  // empty: any title
    int profile = 0;            // 0..2
    bool operator==(const Rule&) const = default;
};

struct Rules {
    bool enabled = false;
    std::optional<int> defaultProfile;  // none: leave the profile as it is
    std::vector<Rule> rules;
    bool operator==(const Rules&) const = default;
};

// The id as it is compared: lowercase, without a ".desktop" ending.
std::string NormaliseAppId(std::string_view id);

// The first rule whose application is the window's (by app id or class) and
// whose title part, if any, is in the window's title (ignoring case); null
// when none matches.
const Rule* MatchingRule(const Rules& rules, const FocusedWindow& window);

// The profile the window asks for: its rule's, else the default; nothing
// when the switch is off or neither applies.
std::optional<int> ProfileFor(const Rules& rules, const FocusedWindow& window);

// Whether an application name can be stored in a rule (not empty, no '|'
// and no line break).
bool ValidApplication(std::string_view application);

// Adds `rule` after the others, or, when a rule of the same application and
// title part (compared as matching compares them) exists, gives that one the
// new profile, so that its place in the order is kept. False when the rule
// cannot be stored (ValidApplication, profile 0..2, no line break in the title).
bool AddRule(Rules& rules, const Rule& rule);

// Removes the rules of `application`: all of them, or only the one with the
// given title part. Returns how many were removed.
size_t RemoveRules(Rules& rules, std::string_view application,
                   const std::optional<std::string>& titleContains = std::nullopt);

}  // namespace autoprofile
