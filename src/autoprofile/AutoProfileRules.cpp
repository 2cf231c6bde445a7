#include "autoprofile/AutoProfileRules.h"

#include <algorithm>
#include <cctype>

namespace autoprofile {

namespace {

std::string lowercase(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

}  // namespace

std::string NormaliseAppId(std::string_view id) {
    std::string normal = lowercase(id);
    constexpr std::string_view kDesktop = ".desktop";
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
        if (application.empty() || (application != appId && application != windowClass))
            continue;
        if (!rule.titleContains.empty() &&
            title.find(lowercase(rule.titleContains)) == std::string::npos)
            continue;
        return &rule;
    }
    return nullptr;
}

std::optional<int> ProfileFor(const Rules& rules, const FocusedWindow& window) {
    if (!rules.enabled)
        return std::nullopt;
    if (const Rule* rule = MatchingRule(rules, window))
        return rule->profile;
    return rules.defaultProfile;
}

bool ValidApplication(std::string_view application) {
    return !application.empty() && application.find_first_of("|\r\n") == std::string_view::npos;
}

}  // namespace autoprofile
