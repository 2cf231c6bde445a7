// AutoCommands.cpp - "auto" manages the automatic profile rules without the
// window: list them, add or remove a rule, set the default profile, switch
// the feature on or off. The rules live in Keytune's settings file; a running
// Keytune watches that file, so a change takes effect at once.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "CliCommand.h"
#include "autoprofile/AutoProfileStore.h"
#include "settings/SettingsPaths.h"

namespace {

using autoprofile::Rules;

// Every verb reads and edits this one file.
std::string settingsFile() {
    return settings::SharedUserPaths()->appSettingsFile;
}

// Only a single digit is accepted: "1" gives 1, while "3", "01" and "" give nullopt.
std::optional<int> profileArgument(const std::string& text) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '2')
        return std::nullopt;
    return text[0] - '0';
}

// Tab-separated, one line a fact, so that scripts can read it:
//   enabled  1
//   default  none
//   rule     steam_app_570  2  Dota 2
int list() {
    // Damaged entries are reported but do not fail the listing, which still exits 0.
    const autoprofile::LoadedRules loaded = autoprofile::LoadRules(settingsFile());
    for (const std::string& entry : loaded.skipped)
        std::fprintf(stderr, "keytune-cli: skipped a damaged entry: %s\n", entry.c_str());
    const Rules& rules = loaded.rules;
    std::printf("enabled\t%d\n", rules.enabled ? 1 : 0);
    if (rules.defaultProfile)
        std::printf("default\t%d\n", *rules.defaultProfile);
    else
        std::printf("default\tnone\n");
    // A rule without a title prints an empty last field, so every rule line has four fields.
    for (const autoprofile::Rule& rule : rules.rules)
        std::printf("rule\t%s\t%d\t%s\n", rule.application.c_str(), rule.profile,
                    rule.titleContains.c_str());
    return 0;
}

// The words after APP [PROFILE]: nothing, or "--title TEXT".
bool titleOption(const std::vector<std::string>& args, size_t from,
                 std::optional<std::string>& title) {
    // No words after APP [PROFILE] means no title, which is accepted.
    if (args.size() == from)
        return true;
    // Exactly two more words are needed: "add app 2 --title" has one, so it is refused, and so is
    // "--title" followed by empty text.
    if (args.size() == from + 2 && args[from] == "--title" && !args[from + 1].empty()) {
        title = args[from + 1];
        return true;
    }
    return false;
}

int edit(const std::function<bool(Rules&)>& change, const char* refused) {
    // Returns 0 when EditRules succeeds; otherwise it prints `refused` and returns 1.
    if (!autoprofile::EditRules(settingsFile(), change))
        return cli::fail(refused);
    return 0;
}

int automatic(cli::CliContext& context) {
    const std::vector<std::string>& args = context.args;
    // No arguments at all give an empty verb, which falls through to the usage message.
    const std::string verb = args.empty() ? std::string() : args[0];
    if (verb == "list" && args.size() == 1)
        return list();
    // The profile is checked before the title option and the name, so "add a|b 5" reports the
    // profile.
    if (verb == "add" && args.size() >= 3) {
        std::optional<std::string> title;
        const std::optional<int> profile = profileArgument(args[2]);
        if (!profile)
            return cli::fail("profile " + args[2] + ": profiles are 0, 1 and 2");
        if (!titleOption(args, 3, title))
            return cli::fail("usage: keytune-cli auto add APP PROFILE [--title TEXT]");
        if (!autoprofile::ValidApplication(args[1]))
            return cli::fail("application " + args[1] +
                             ": not a name a rule can hold ('|' or a line break)");
        // Without --title, the title is stored as empty text.
        const autoprofile::Rule rule{args[1], title.value_or(""), *profile};
        return edit([&](Rules& rules) { return autoprofile::AddRule(rules, rule); },
                    "the rule could not be stored in the settings file");
    }
    if (verb == "remove" && args.size() >= 2) {
        std::optional<std::string> title;
        if (!titleOption(args, 2, title))
            return cli::fail("usage: keytune-cli auto remove APP [--title TEXT]");
        // The lambda fills this in through its reference capture.
        size_t removed = 0;
        const int status = edit(
            [&](Rules& rules) {
                removed = autoprofile::RemoveRules(rules, args[1], title);
                return true;
            },
            "the settings file could not be written");
        // Removing nothing counts as a failure even though the file was written: with no rules,
        // "remove foo" prints "no rule for foo" and exits 1.
        if (status == 0 && removed == 0)
            return cli::fail("no rule for " + args[1] + (title ? " with title " + *title : ""));
        return status;
    }
    if (verb == "default" && args.size() == 2) {
        std::optional<int> profile;
        // "none" leaves profile empty, which clears the default.
        if (args[1] != "none") {
            profile = profileArgument(args[1]);
            if (!profile)
                return cli::fail("profile " + args[1] + ": profiles are 0, 1 and 2, or none");
        }
        return edit(
            [&](Rules& rules) {
                rules.defaultProfile = profile;
                return true;
            },
            "the settings file could not be written");
    }
    if ((verb == "on" || verb == "off") && args.size() == 1) {
        return edit(
            [&](Rules& rules) {
                rules.enabled = verb == "on";
                return true;
            },
            "the settings file could not be written");
    }
    // Any other verb or word count ends here with status 1.
    return cli::fail(
        "usage: keytune-cli auto list | add APP PROFILE [--title TEXT] | remove APP [--title TEXT] "
        "| default PROFILE|none | on | off");
}

// This static object registers "auto" in the command table during static initialization, before
// main runs.
cli::CliCommandRegistration autoCommand(
    "auto",
    "  keytune-cli auto list                 the automatic profile rules (tab-separated)\n"
    "  keytune-cli auto add APP P [--title TEXT]  profile P while APP (with TEXT in its title) has "
    "the focus\n"
    "  keytune-cli auto remove APP [--title TEXT]  remove APP's rules (or only the one with TEXT)\n"
    "  keytune-cli auto default P|none       the profile of every other application\n"
    "  keytune-cli auto on|off               switch automatic profiles on or off",
    &automatic);

}  // namespace
