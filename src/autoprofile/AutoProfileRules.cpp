/*
 * Decides which on-board profile the focused window asks for, and edits the ordered rule list.
 * Application ids are compared after NormaliseAppId and titles after lowercasing. The same
 * normalisation serves matching, AddRule's duplicate check and RemoveRules, so a rule that would
 * match a window is also the one found as a duplicate.
 */
#include "autoprofile/AutoProfileRules.h"

#include <algorithm>
#include <cctype>

namespace autoprofile {

namespace {

std::string lowercase(std::string_view text) {
    std::string result(text);
    // Each byte goes through unsigned char, so bytes above 127 are valid input to tolower.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

}  // namespace

std::string NormaliseAppId(std::string_view id) {
    std::string normal = lowercase(id);
    constexpr std::string_view kDesktop = ".desktop";
    // The strict size test keeps ".desktop" on its own as it is; "Org.KDE.Dolphin.desktop" becomes
    // "org.kde.dolphin".
    if (normal.size() > kDesktop.size() && normal.ends_with(kDesktop))
        normal.resize(normal.size() - kDesktop.size());
    return normal;
}

const Rule* MatchingRule(const Rules& rules, const FocusedWindow& window) {
    const std::string appId = NormaliseAppId(window.appId);
    const std::string windowClass = NormaliseAppId(window.windowClass);
    const std::string title = lowercase(window.title);
    for (const Rule& rule : rules.rules) {
        const std::string application = NormaliseAppId(rule.application);
        // A rule with an empty application never matches, not even a window that reports empty
        // ids; otherwise either the app id or the class may match.
        if (application.empty() || (application != appId && application != windowClass))
            continue;
        // A case-blind substring test: the title part "inbox" matches the title "Mail - Inbox".
        if (!rule.titleContains.empty() &&
            title.find(lowercase(rule.titleContains)) == std::string::npos)
            continue;
        // The first matching rule wins, so the list order decides between overlapping rules.
        return &rule;
    }
    return nullptr;
}

std::optional<int> ProfileFor(const Rules& rules, const FocusedWindow& window) {
    if (!rules.enabled)
        return std::nullopt;
    if (const Rule* rule = MatchingRule(rules, window))
        return rule->profile;
    // No matching rule falls back to the default, which itself may be empty.
    return rules.defaultProfile;
}

bool ValidApplication(std::string_view application) {
    // '|' is refused because the store uses it to separate a rule's fields.
    return !application.empty() && application.find_first_of("|\r\n") == std::string_view::npos;
}

namespace {

bool sameRule(const Rule& rule, std::string_view application, std::string_view titleContains) {
    return NormaliseAppId(rule.application) == NormaliseAppId(application) &&
           lowercase(rule.titleContains) == lowercase(titleContains);
}

}  // namespace

bool AddRule(Rules& rules, const Rule& rule) {
    // A title part may contain '|', since the store reads everything after the second separator as
    // the title; only line breaks are refused.
    if (!ValidApplication(rule.application) || rule.profile < 0 || rule.profile > 2 ||
        rule.titleContains.find_first_of("\r\n") != std::string::npos)
        return false;
    for (Rule& existing : rules.rules)
        if (sameRule(existing, rule.application, rule.titleContains)) {
            // Only the profile changes; the existing rule keeps its place and its stored spelling
            // of the application.
            existing.profile = rule.profile;
            return true;
        }
    rules.rules.push_back(rule);
    return true;
}

size_t RemoveRules(Rules& rules, std::string_view application,
                   const std::optional<std::string>& titleContains) {
    // Without a title part, every rule of the application goes, whatever its title.
    return std::erase_if(rules.rules, [&](const Rule& rule) {
        return titleContains ? sameRule(rule, application, *titleContains)
                             : NormaliseAppId(rule.application) == NormaliseAppId(application);
    });
}

}  // namespace autoprofile
