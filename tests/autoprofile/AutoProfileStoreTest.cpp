// The rules in the settings file: a round trip, damaged entries skipped and
// named, the order of the numbers, what cannot be stored, other sections kept.
#include <gtest/gtest.h>

#include <fstream>

#include "autoprofile/AutoProfileStore.h"
#include "support/TempFolder.h"

using namespace autoprofile;

namespace {

// Each test gets a fresh temporary folder holding Keytune.ini; `write` replaces that file's whole
// text, and the temporary ofstream flushes and closes it at the end of the statement.
class AutoProfileStore : public ::testing::Test {
  protected:
    testsupport::TempFolder folder;
    // This is declared after `folder` so the folder is built before its path is taken; swapping
    // the two members would call file() on an object not yet constructed.
    std::string file = folder.file("Keytune.ini");
    void write(const std::string& text) { std::ofstream(file) << text; }
};

TEST_F(AutoProfileStore, SavedRulesLoadAsTheyWere) {
    Rules rules;
    rules.enabled = true;
    rules.defaultProfile = 1;
    // The title "Dota | 2" holds a bar yet round-trips, while the application "a|b" is refused in
    // a later test, so only the application part is refused for a bar.
    rules.rules = {{"steam_app_570", "Dota | 2", 2}, {"org.kde.krita", "", 0}};
    ASSERT_TRUE(SaveRules(file, rules));
    const LoadedRules loaded = LoadRules(file);
    EXPECT_EQ(loaded.rules, rules);
    EXPECT_TRUE(loaded.skipped.empty());

    // Saving fewer rules leaves none of the old ones behind.
    rules.rules.pop_back();
    // One rule and no default are left, so comparing the whole Rules shows that the second rule
    // and the Default line were removed from the file, not left behind.
    rules.defaultProfile.reset();
    ASSERT_TRUE(SaveRules(file, rules));
    EXPECT_EQ(LoadRules(file).rules, rules);
}

TEST_F(AutoProfileStore, DamagedEntriesAreSkippedAndNamedTheRestIsKept) {
    // The [Window] section is not read as rules. Default=7 and Rule3=9 are skipped because their
    // profiles are out of range (0 to 2 are accepted). Rule4 has an empty application, Rule5 has
    // no bar, and Colour is an unknown key.
    write(
        "[Window]\nFlip=1\n"
        "[AutoProfiles]\nEnabled=1\nDefault=7\n"
        "Rule10=1|tenth\nRule2=2|second|Title\nRule3=9|badprofile\nRule4=0|\n"
        "Rule5=nonsense\nColour=red\n");
    const LoadedRules loaded = LoadRules(file);
    EXPECT_TRUE(loaded.rules.enabled);
    // An out-of-range default gives no default, not a clamped one.
    EXPECT_EQ(loaded.rules.defaultProfile, std::nullopt);
    // In the order of their numbers, not of the file.
    ASSERT_EQ(loaded.rules.rules.size(), 2u);
    // Rule2 comes before Rule10 because the numbers are compared as numbers; in string order
    // "Rule10" would sort first.
    EXPECT_EQ(loaded.rules.rules[0], (Rule{"second", "Title", 2}));
    EXPECT_EQ(loaded.rules.rules[1], (Rule{"tenth", "", 1}));
    // Skipped entries are named verbatim as key=value, in the order of the file.
    EXPECT_EQ(loaded.skipped,
              (std::vector<std::string>{"Default=7", "Rule3=9|badprofile", "Rule4=0|",
                                        "Rule5=nonsense", "Colour=red"}));
}

// The four refusals are a bar in the application, an empty application, profile 3, and a line
// break in the title. The successful save that follows shows that rewriting the file keeps the
// [Window] section.
TEST_F(AutoProfileStore, WhatCannotBeStoredIsRefusedAndTheFileKept) {
    write("[Window]\nFlip=1\n");
    for (const Rule& rule :
         {Rule{"a|b", "", 0}, Rule{"", "", 0}, Rule{"app", "", 3}, Rule{"app", "two\nlines", 0}}) {
        Rules rules;
        rules.rules = {rule};
        EXPECT_FALSE(SaveRules(file, rules)) << rule.application;
    }
    Rules rules;
    rules.rules = {{"app", "", 1}};
    ASSERT_TRUE(SaveRules(file, rules));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Flip=1"), std::string::npos) << text;
}

TEST_F(AutoProfileStore, AMissingFileGivesNoRulesSwitchedOff) {
    const LoadedRules loaded = LoadRules(folder.file("none.ini"));
    EXPECT_EQ(loaded.rules, Rules{});
    EXPECT_TRUE(loaded.skipped.empty());
}

TEST_F(AutoProfileStore, AnEditChangesTheStoredRulesAndARefusedOneChangesNothing) {
    write("[Window]\nFlip=1\n[AutoProfiles]\nEnabled=1\nRule1=1|krita\n");
    // The edit is saved only when the callback returns true and the result can be stored. Clearing
    // the rules and returning false, or setting the out-of-range default 5, each gives false and
    // leaves the file as it was.
    ASSERT_TRUE(EditRules(file, [](Rules& rules) { return AddRule(rules, {"steam", "", 2}); }));
    EXPECT_EQ(LoadRules(file).rules.rules, (std::vector<Rule>{{"krita", "", 1}, {"steam", "", 2}}));
    EXPECT_FALSE(EditRules(file, [](Rules& rules) {
        rules.rules.clear();
        return false;
    }));
    EXPECT_FALSE(EditRules(file, [](Rules& rules) {
        rules.defaultProfile = 5;
        return true;
    }));
    // Both rules and Enabled survive the two refused edits.
    EXPECT_EQ(LoadRules(file).rules.rules.size(), 2u);
    EXPECT_TRUE(LoadRules(file).rules.enabled);
}

}  // namespace
