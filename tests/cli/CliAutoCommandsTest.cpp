// keytune-cli's "auto" commands: a sequence of edits and what "auto list"
// then prints, and the words it refuses without touching the settings file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/ProgramRun.h"
#include "support/TempFolder.h"
#include "support/VkbdRunner.h"  // stageFolder()

namespace {

// Fixture that points XDG_DATA_HOME and XDG_CONFIG_HOME into this test's own temp folder, so the
// settings file the program edits starts empty for each test and is never the user's real one.
class AutoCli : public ::testing::Test {
  protected:
    AutoCli() {
        // The folder member is built before this constructor body runs, so its paths already exist
        // here; overwrite flag 1 replaces any value the test process inherited.
        setenv("XDG_DATA_HOME", folder.file("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", folder.file("config").c_str(), 1);
    }
    // Prepends "auto", so cli({"list"}) runs "keytune-cli auto list".
    testsupport::ProgramResult cli(const std::vector<std::string>& args) {
        std::vector<std::string> words{"auto"};
        words.insert(words.end(), args.begin(), args.end());
        return testsupport::runProgram(testsupport::stageFolder() + "/keytune-cli", words);
    }
    // Keeps only stdout; the exit code and stderr of the list run are dropped.
    std::string list() { return cli({"list"}).out; }
    testsupport::TempFolder folder;
};

TEST_F(AutoCli, EditsShowInTheListInOrder) {
    // An empty settings folder lists as disabled with no default and no rules.
    EXPECT_EQ(list(), "enabled\t0\ndefault\tnone\n");
    for (const std::vector<std::string>& edit :
         {std::vector<std::string>{"add", "steam_app_570", "2", "--title", "Dota 2"},
          {"add", "org.kde.krita.desktop", "1"},
          {"add", "firefox", "0"},
          {"add", "STEAM_APP_570", "1", "--title", "dota 2"},  // the same rule: in place
          {"remove", "firefox"},
          {"default", "0"},
          {"on"}}) {
        const auto result = cli(edit);
        EXPECT_EQ(result.exitCode, 0) << edit[0] << " " << edit[1] << ": " << result.err;
    }
    // The fourth add matched the first rule despite its different case: the rule keeps its place,
    // its first id spelling and its "Dota 2" title, and only its value changes to 1. A rule added
    // without --title prints an empty last field.
    EXPECT_EQ(list(),
              "enabled\t1\ndefault\t0\n"
              "rule\tsteam_app_570\t1\tDota 2\n"
              "rule\torg.kde.krita.desktop\t1\t\n");
    EXPECT_EQ(cli({"default", "none"}).exitCode, 0);
    EXPECT_EQ(cli({"off"}).exitCode, 0);
    EXPECT_EQ(cli({"remove", "steam_app_570", "--title", "Dota 2"}).exitCode, 0);
    EXPECT_EQ(list(), "enabled\t0\ndefault\tnone\nrule\torg.kde.krita.desktop\t1\t\n");
}

TEST_F(AutoCli, WrongWordsAreRefusedAndChangeNothing) {
    // The rule is asserted so that the before/after comparison covers a non-empty rule list.
    ASSERT_EQ(cli({"add", "krita", "1"}).exitCode, 0);
    const std::string before = list();
    // Empty input, missing or out-of-range values, a bare --title, an id containing '|', an
    // unknown option, a rule that is not there, extra words and an unknown verb must each fail.
    for (const std::vector<std::string>& words : {std::vector<std::string>{},
                                                  {"add", "krita"},
                                                  {"add", "krita", "3"},
                                                  {"add", "krita", "1", "--title"},
                                                  {"add", "a|b", "1"},
                                                  {"add", "krita", "1", "--colour", "red"},
                                                  {"remove", "gimp"},
                                                  {"default", "3"},
                                                  {"default"},
                                                  {"on", "now"},
                                                  {"list", "all"},
                                                  {"switch"}}) {
        const auto result = cli(words);
        // words[0] is read only when the list is non-empty.
        EXPECT_EQ(result.exitCode, 1) << (words.empty() ? "(nothing)" : words[0]);
        EXPECT_NE(result.err.find("keytune-cli: "), std::string::npos) << result.err;
    }
    EXPECT_EQ(list(), before);
}

}  // namespace
