/*
 * Reads and writes the auto-profile rules in the "AutoProfiles" section of an ini settings file.
 * The section holds Enabled=0 or 1, Default=none or 0..2, and RuleN=profile|application with an
 * optional |title. rulesIn parses the section, orders rules by their number and reports each
 * unreadable entry in skipped. writeInto validates the rules, leaves an unchanged section alone
 * and otherwise rewrites the section with rules renumbered from 1. EditRules reads and writes
 * inside one EditIniFile callback, so the edit applies to the document as it is then.
 */
#include "autoprofile/AutoProfileStore.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "settings/IniFile.h"

namespace autoprofile {

namespace {

constexpr std::string_view kSection = "AutoProfiles";
constexpr std::string_view kRulePrefix = "Rule";

std::optional<int> parseProfile(std::string_view text) {
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "1 " and "3" are rejected, and so is an empty text, which
    // from_chars reports as an error.
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 2)
        return std::nullopt;
    return value;
}

// "Rule12" -> 12.
std::optional<int> ruleNumber(std::string_view key) {
    // The prefix test is case-sensitive, so "rule3" is not a rule key and ends up in skipped;
    // "Rule" alone is too short.
    if (key.size() <= kRulePrefix.size() || !key.starts_with(kRulePrefix))
        return std::nullopt;
    key.remove_prefix(kRulePrefix.size());
    int value = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
    // "Rule0" and "Rule-3" are refused; "Rule07" reads as 7.
    if (error != std::errc() || end != key.data() + key.size() || value <= 0)
        return std::nullopt;
    return value;
}

std::optional<Rule> parseRule(std::string_view text) {
    // Example "1|firefox|Inbox": profile 1, application "firefox", title part "Inbox"; "2|kate"
    // has no title part, and text without any '|' is refused.
    const size_t first = text.find('|');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> profile = parseProfile(text.substr(0, first));
    std::string_view rest = text.substr(first + 1);
    const size_t second = rest.find('|');
    const std::string_view application = rest.substr(0, second);
    if (!profile || !ValidApplication(application))
        return std::nullopt;
    Rule rule{std::string(application), {}, *profile};
    if (second != std::string_view::npos)
        rule.titleContains = std::string(rest.substr(second + 1));
    return rule;
}

bool storableRule(const Rule& rule) {
    return ValidApplication(rule.application) && rule.profile >= 0 && rule.profile <= 2 &&
           rule.titleContains.find_first_of("\r\n") == std::string::npos;
}

// The rules as a settings document holds them.
LoadedRules rulesIn(const settings::IniDocument& document) {
    LoadedRules loaded;
    std::map<int, Rule> numbered;
    for (const std::string& key : document.Keys(kSection)) {
        const std::string value(document.Find(kSection, key).value_or(""));
        // Enabled and Default are matched through settings::FoldName, unlike the rule keys; their
        // values must be exactly as written here.
        if (settings::FoldName(key) == settings::FoldName("Enabled")) {
            if (value == "1" || value == "0")
                loaded.rules.enabled = value == "1";
            else
                loaded.skipped.push_back(key + "=" + value);
        } else if (settings::FoldName(key) == settings::FoldName("Default")) {
            if (value == "none")
                loaded.rules.defaultProfile.reset();
            else if (const auto profile = parseProfile(value))
                loaded.rules.defaultProfile = *profile;
            else
                loaded.skipped.push_back(key + "=" + value);
        } else if (const auto number = ruleNumber(key); number && !numbered.count(*number)) {
            if (auto rule = parseRule(value))
                numbered.emplace(*number, std::move(*rule));
            else
                loaded.skipped.push_back(key + "=" + value);
        } else {
            loaded.skipped.push_back(key + "=" + value);
        }
    }
    // std::map yields ascending numbers, so order follows the numbers, not the file, and gaps
    // close up: Rule2 and Rule5 become the first and second rule.
    for (auto& entry : numbered) loaded.rules.rules.push_back(std::move(entry.second));
    return loaded;
}

bool storable(const Rules& rules) {
    return std::all_of(rules.rules.begin(), rules.rules.end(), storableRule) &&
           (!rules.defaultProfile || (*rules.defaultProfile >= 0 && *rules.defaultProfile <= 2));
}

// Replaces the section in the document; 1 changed, 0 the same, -1 refused.
int writeInto(settings::IniDocument& document, const Rules& rules) {
    if (!storable(rules))
        return -1;
    // An unchanged section is left as it is only when Enabled exists; a missing section parses to
    // the defaults and would otherwise count as the same and never be written.
    if (rulesIn(document).rules == rules && document.Find(kSection, "Enabled"))
        return 0;
    // Every key of the section goes, including the skipped ones, so a rewrite drops entries that
    // could not be read.
    for (const std::string& key : document.Keys(kSection)) document.Remove(kSection, key);
    bool ok = document.Set(kSection, "Enabled", rules.enabled ? "1" : "0") &&
              document.Set(kSection, "Default",
                           rules.defaultProfile ? std::to_string(*rules.defaultProfile)
                                                : std::string("none"));
    for (size_t i = 0; ok && i < rules.rules.size(); ++i) {
        const Rule& rule = rules.rules[i];
        std::string value = std::to_string(rule.profile) + "|" + rule.application;
        if (!rule.titleContains.empty())
            value += "|" + rule.titleContains;
        // Rules are renumbered from 1 in list order, so the stored numbers keep the order rulesIn
        // restores.
        ok = document.Set(kSection, std::string(kRulePrefix) + std::to_string(i + 1), value);
    }
    // A single failed Set makes the whole write report -1.
    return ok ? 1 : -1;
}

}  // namespace

LoadedRules LoadRules(const std::string& settingsFile) {
    const auto document = settings::LoadIniDocument(settingsFile);
    // A file that cannot be loaded gives the empty result: switch off, no default, no rules,
    // nothing skipped.
    return document ? rulesIn(*document) : LoadedRules{};
}

bool SaveRules(const std::string& settingsFile, const Rules& rules) {
    return settings::EditIniFile(
        settingsFile, [&](settings::IniDocument& document) { return writeInto(document, rules); });
}

bool EditRules(const std::string& settingsFile, const std::function<bool(Rules&)>& edit) {
    return settings::EditIniFile(settingsFile, [&](settings::IniDocument& document) {
        Rules rules = rulesIn(document).rules;
        // An edit that returns false refuses the write, as an unstorable result does.
        if (!edit(rules))
            return -1;
        return writeInto(document, rules);
    });
}

}  // namespace autoprofile
