// Several keytune-cli programs on one running keytune-vkbd: whole operations
// never interleave, and a write that is killed half-way is found and can be
// restored.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "ConfigTestSupport.h"
#include "ProfileFile.h"
#include "ProfileTestSupport.h"
#include "support/VkbdRunner.h"

using namespace testing_config;

namespace {

const std::string kCli = std::string(KEYTUNE_STAGE_DIR) + "/keytune-cli";

class KeyboardSharingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ASSERT_TRUE(vkbd.start({}, true));
        // Two configurations that differ in every region a write touches:
        // their key maps and their macros (the second's fill many frames).
        first = profileFile("first.kpf", 0x039, {makeMacro(1, u"One", {{10, 0x01E, 0}})});
        second = profileFile("second.kpf", 0x03B,
                             {makeMacro(1, u"Two", {{0, 0x01F, 0}, {0, 0x01F, 1}}),
                              makeMacroOfSize(2, u"Three", 300)});
        // What the keyboard reads back as, holding each of them.
        ASSERT_EQ(cli({"import", second.string()}).exitCode, 0);
        secondRead = exportNow("second-read.kpf");
        ASSERT_EQ(cli({"import", first.string()}).exitCode, 0);
        firstRead = exportNow("first-read.kpf");
        ASSERT_FALSE(firstRead.empty());
        ASSERT_NE(firstRead, secondRead);
    }

    testsupport::ProgramResult cli(std::vector<std::string> args, int timeoutMs = 60000) {
        return testsupport::runProgram(kCli, args, timeoutMs);
    }
    // F-key `key` of profile 0 plays the last macro; the macros as given.
    std::filesystem::path profileFile(const std::string& name, uint16_t key,
                                      macros::MacroList list) {
        keys::AssignmentStore store;
        profiles::CreateDefaultProfile(store);
        *keys::RecordAt(store, 0, key) = {keys::kAssignMacro, list.back().id, 0};
        *keys::RecordAt(store, 1, 0x039) = {keys::kAssignDisabled, 0, 0};
        store.macros = std::move(list);
        const auto path = folder / name;
        EXPECT_TRUE(profiles::SaveStoreToFile(path, store, true));
        return path;
    }
    std::vector<uint8_t> exportNow(const std::string& name) {
        const auto path = folder / name;
        std::filesystem::remove(path);
        const testsupport::ProgramResult run = cli({"export", path.string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return fileBytes(path);
    }
    // Requests of `command` the keyboard has received so far.
    int requestsOf(int command) {
        std::ifstream trace(vkbd.tracePath());
        char wanted[3];
        std::snprintf(wanted, sizeof wanted, "%02x", command);
        int count = 0;
        for (std::string line; std::getline(trace, line);)
            if (line.size() > 12 && line[0] == '>' && line.compare(11, 2, wanted) == 0)
                ++count;
        return count;
    }

    TempFolder folder;
    testsupport::VkbdRunner vkbd;
    std::filesystem::path first, second;
    std::vector<uint8_t> firstRead, secondRead;
};

}  // namespace

// Two imports of different files at the same moment: each waits for the
// other, both say the truth, and the keyboard holds one file whole.
TEST_F(KeyboardSharingTest, TwoImportsAtOnceLeaveOneWholeConfiguration) {
    for (int round = 0; round < 20; ++round) {
        testsupport::ProgramResult a, b;
        std::thread other([&] { b = cli({"import", second.string()}); });
        a = cli({"import", first.string()});
        other.join();
        EXPECT_EQ(a.exitCode, 0) << a.err;
        EXPECT_EQ(b.exitCode, 0) << b.err;
        const std::vector<uint8_t> now = exportNow("now.kpf");
        EXPECT_TRUE(now == firstRead || now == secondRead) << "round " << round;
        EXPECT_EQ(cli({"check"}).exitCode, 0) << "round " << round;
    }
}

// An export while an import runs reads the keyboard before or after the
// import, never in the middle of it.
TEST_F(KeyboardSharingTest, ExportDuringAnImportIsAConfigurationTheKeyboardHad) {
    for (int round = 0; round < 20; ++round) {
        const auto& into = round % 2 ? first : second;
        const auto path = folder / "during.kpf";
        std::filesystem::remove(path);
        testsupport::ProgramResult imported, exported;
        std::thread importer([&] { imported = cli({"import", into.string()}); });
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 3));
        exported = cli({"export", path.string()});
        importer.join();
        ASSERT_EQ(imported.exitCode, 0) << imported.err;
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        const std::vector<uint8_t> seen = fileBytes(path);
        EXPECT_TRUE(seen == firstRead || seen == secondRead) << "round " << round;
    }
}

// A program that holds the keyboard longer than another will wait makes the
// other fail with a clear reason, having sent nothing.
TEST_F(KeyboardSharingTest, AProgramThatWaitsTooLongSaysSoAndSendsNothing) {
    ASSERT_EQ(vkbd.ctl({"fault", "delay", "40"}).exitCode, 0);
    const int macroWrites = requestsOf(10);
    const std::string out = folder.file("slow.out"), err = folder.file("slow.err");
    const pid_t slow = testsupport::spawnProgram(kCli, {"import", second.string()}, out, err);
    ASSERT_GT(slow, 0);
    while (requestsOf(10) == macroWrites) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::setenv("KEYTUNE_LOCK_WAIT_MS", "200", 1);
    const testsupport::ProgramResult refused = cli({"import", first.string()});
    ::unsetenv("KEYTUNE_LOCK_WAIT_MS");
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("Another Keytune program is writing to the keyboard"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(testsupport::waitForExit(slow, 60000), 0) << TempFolder::read(err);
    ASSERT_EQ(vkbd.ctl({"fault", "clear"}).exitCode, 0);
    EXPECT_EQ(exportNow("after.kpf"), secondRead) << "the refused import sent something";
}

// An import killed at several points of its write leaves a keyboard that
// check calls not whole; restore writes back the last complete
// configuration, which export then reads as it was.
TEST_F(KeyboardSharingTest, AKilledImportIsFoundAndRestored) {
    struct Case {
        const char* what;
        int command;  // killed once this many requests of it went out
        int requests;
    } cases[] = {
        {"in the macro memory", 10, 1},
        {"in the macro memory, later", 10, 3},
        {"in the key maps", 8, 2},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(cli({"import", first.string()}).exitCode, 0) << c.what;
        ASSERT_EQ(vkbd.ctl({"fault", "delay", "30"}).exitCode, 0);
        const int before = requestsOf(c.command);
        const pid_t writer =
            testsupport::spawnProgram(kCli, {"import", second.string()}, folder.file("import.out"),
                                      folder.file("import.err"));
        ASSERT_GT(writer, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (requestsOf(c.command) < before + c.requests &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ::kill(writer, SIGKILL);
        testsupport::waitForExit(writer, 10000);
        ASSERT_EQ(vkbd.ctl({"fault", "clear"}).exitCode, 0);

        const testsupport::ProgramResult checked = cli({"check"});
        EXPECT_EQ(checked.exitCode, 3) << c.what << "\n" << checked.out << checked.err;
        EXPECT_NE(checked.out.find("did not finish"), std::string::npos) << checked.out;
        EXPECT_NE(cli({"export", (folder / "torn.kpf").string()}).exitCode, 0)
            << c.what << ": a half-written keyboard was exported as a profile";

        const testsupport::ProgramResult restored = cli({"restore"});
        ASSERT_EQ(restored.exitCode, 0) << c.what << "\n" << restored.err;
        EXPECT_EQ(cli({"check"}).exitCode, 0) << c.what;
        const std::vector<uint8_t> back = exportNow("back.kpf");
        EXPECT_EQ(back, firstRead) << c.what;
        ScriptedPrompts prompts;
        EXPECT_EQ(profiles::ValidateProfileFile(folder / "back.kpf", prompts),
                  profiles::kProfileValid);
    }
}

// A lighting write killed between its two commands (the multi-colour flag,
// then the colour) is found by check and written back by restore.
TEST_F(KeyboardSharingTest, AKilledLightingWriteIsFoundAndRestored) {
    const testsupport::ProgramResult before = cli({"read-params"});
    ASSERT_EQ(before.exitCode, 0) << before.err;
    ASSERT_EQ(cli({"lighting"}).exitCode, 0);  // a whole read: the journal keeps it
    ASSERT_EQ(vkbd.ctl({"fault", "delay", "300", "command", "6"}).exitCode, 0);
    const int parameterWrites = requestsOf(6);
    const pid_t writer = testsupport::spawnProgram(
        kCli, {"lighting", "preset", "2"}, folder.file("preset.out"), folder.file("preset.err"));
    ASSERT_GT(writer, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (requestsOf(6) == parameterWrites && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(writer, SIGKILL);
    testsupport::waitForExit(writer, 10000);
    ASSERT_EQ(vkbd.ctl({"fault", "clear"}).exitCode, 0);

    const testsupport::ProgramResult checked = cli({"check"});
    EXPECT_EQ(checked.exitCode, 3) << checked.out << checked.err;
    EXPECT_NE(checked.out.find("lighting settings:               not whole (a write to it did "
                               "not finish)"),
              std::string::npos)
        << checked.out;
    const testsupport::ProgramResult restored = cli({"restore"});
    ASSERT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_NE(restored.out.find("restored the lighting settings"), std::string::npos)
        << restored.out;
    EXPECT_EQ(cli({"check"}).exitCode, 0);
    EXPECT_EQ(cli({"read-params"}).out, before.out);
}
