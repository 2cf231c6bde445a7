// The firmware's memories through the state file: a full round trip, and
// every kind of damaged file giving the factory state instead of a crash.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "vkbd/Firmware.h"

namespace vkbd {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Each test has its own TempFolder, so names such as flash and bad do not meet across tests.
class VkbdState : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

    std::string path(const std::string& name) const { return dir_.file(name); }

    // Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
    static Bytes readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Truncates first, so a case shorter than the one before leaves none of its bytes behind.
    static void writeFile(const std::string& p, const Bytes& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // A firmware whose every memory differs from the factory state.
    static Firmware changedFirmware() {
        Firmware f;
        // The answer to each request is dropped; only the change to the memories matters.
        auto send = [&f](Command c, uint8_t length, uint16_t offset, Bytes payload) {
            f.handleRequest(frame::makeRequest(static_cast<uint8_t>(c), length, offset,
                                               payload.data(), payload.size()));
        };
        Bytes info(44, 0);
        // Byte 10 of the device information is what loads back as the current profile, 2.
        info[10] = 2;
        send(Command::WriteDeviceInfo, 44, 0, info);
        send(Command::WriteParameters, 3, 84 + 5, {0x12, 0x34, 0x56});
        send(Command::WriteKeyMap, 3, 378 + 30, {0x05, 0x01, 0x00});
        send(Command::WriteMacroMemory, 4, 0, {0xAA, 0x55, 0x20, 0x00});
        // Offset 8190 puts 0x88 at byte 8191, which the capacity test reads back.
        send(Command::WriteMacroMemory, 2, 8190, {0x77, 0x88});
        send(Command::WriteKeyColours, 3, 1024 + 183, {1, 2, 3});
        return f;
    }

    testsupport::TempFolder dir_;
};

// Compares the five memories one by one, so a failure names the memory that differs.
void expectSameMemories(const Firmware& a, const Firmware& b) {
    EXPECT_EQ(a.deviceInfo(), b.deviceInfo());
    EXPECT_EQ(a.parameterMemory(), b.parameterMemory());
    EXPECT_EQ(a.keyMaps(), b.keyMaps());
    EXPECT_EQ(a.macroMemory(), b.macroMemory());
    EXPECT_EQ(a.keyColours(), b.keyColours());
}

TEST_F(VkbdState, EveryMemorySurvivesARoundTrip) {
    const Firmware original = changedFirmware();
    ASSERT_TRUE(original.saveState(path("flash")));
    Firmware restored;
    EXPECT_EQ(restored.loadStateFile(path("flash")), StateLoadResult::Loaded);
    expectSameMemories(restored, original);
    EXPECT_EQ(restored.currentProfile(), 2);
    // A state just loaded counts as saved.
    EXPECT_FALSE(restored.hasUnsavedChanges());
    // Only the file remains: the temporary file was renamed over it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

TEST_F(VkbdState, AMissingFileMeansTheFactoryState) {
    Firmware firmware = changedFirmware();
    // A missing file also resets every memory to the factory state, not only a damaged one.
    EXPECT_EQ(firmware.loadStateFile(path("none")), StateLoadResult::Missing);
    expectSameMemories(firmware, Firmware());
}

TEST_F(VkbdState, DamagedFilesGiveTheFactoryStateAndAReason) {
    ASSERT_TRUE(changedFirmware().saveState(path("good")));
    const Bytes good = readFile(path("good"));
    ASSERT_GT(good.size(), 100u);

    Bytes flipped = good;
    // One flipped bit in the middle must still make the load report Corrupt.
    flipped[good.size() / 2] ^= 0x40;
    Bytes lengthTooBig = good;
    lengthTooBig[12 + 4 + 3] = 0x7F;  // first section's length, top byte
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"cut short", Bytes(good.begin(), good.end() - 1)},
        {"half", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"flipped bit", flipped},
        {"section length past the end", lengthTooBig},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("bad"), c.bytes);
        Firmware firmware = changedFirmware();
        std::string problem;
        // problem receives the reason, which must not be empty.
        EXPECT_EQ(firmware.loadStateFile(path("bad"), &problem), StateLoadResult::Corrupt);
        EXPECT_FALSE(problem.empty());
        expectSameMemories(firmware, Firmware());
        // loadState, the form that answers with a bool, gives false for the same file.
        EXPECT_FALSE(firmware.loadState(path("bad")));
    }
}

TEST_F(VkbdState, MacroMemoryFollowsAChangedCapacity) {
    ASSERT_TRUE(changedFirmware().saveState(path("flash")));
    // A capacity of 1 unit gives 128 bytes of macro memory: the file's first bytes are kept and
    // the rest is cut off.
    Firmware smaller({0x0102, 1, {}});
    ASSERT_EQ(smaller.loadStateFile(path("flash")), StateLoadResult::Loaded);
    ASSERT_EQ(smaller.macroMemory().size(), 128u);
    EXPECT_EQ(smaller.macroMemory()[2], 0x20);
    EXPECT_EQ(smaller.deviceInfo()[11], 1) << "capacity is the keyboard's, not the file's";

    // 80 units give 10240 bytes: what the file held up to byte 8191 is kept, and the bytes beyond
    // it are zero.
    Firmware larger({0x0102, 80, {}});
    ASSERT_EQ(larger.loadStateFile(path("flash")), StateLoadResult::Loaded);
    ASSERT_EQ(larger.macroMemory().size(), 80u * 128);
    EXPECT_EQ(larger.macroMemory()[8191], 0x88);
    EXPECT_EQ(larger.macroMemory()[8192], 0x00);
}

// A keyboard killed between creating its temporary file and the rename
// leaves it behind; the next save removes it, and the old-style temporary
// files of earlier versions once they are a minute old.
TEST_F(VkbdState, SavingRemovesTemporaryFilesOfKilledWriters) {
    const std::string flash = path("flash");
    // The child makes a temporary file named like the keyboard's own, flash.~ then its pid then
    // -0, and is killed before it could rename it.
    const pid_t killed = ::fork();
    if (killed == 0) {
        std::FILE* file =
            std::fopen((flash + ".~" + std::to_string(::getpid()) + "-0").c_str(), "w");
        if (file)
            std::fclose(file);
        ::raise(SIGKILL);
    }
    ::waitpid(killed, nullptr, 0);
    // The parent knows the child's pid, so it can name the file left behind.
    const std::string abandoned = flash + ".~" + std::to_string(killed) + "-0";
    ASSERT_TRUE(fs::exists(abandoned));
    // This old-style file is set five minutes back, past the one-minute limit, so the save removes
    // it; the one written next is new and must stay.
    writeFile(flash + ".tmp123456", Bytes(10, 1));
    fs::last_write_time(flash + ".tmp123456",
                        fs::file_time_type::clock::now() - std::chrono::minutes(5));
    writeFile(flash + ".tmp654321", Bytes(10, 2));  // could be a write of this moment

    ASSERT_TRUE(changedFirmware().saveState(flash));
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_FALSE(fs::exists(flash + ".tmp123456"));
    EXPECT_TRUE(fs::exists(flash + ".tmp654321"));
    Firmware loaded;
    EXPECT_EQ(loaded.loadStateFile(flash), StateLoadResult::Loaded);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // After the save only the state file and the new old-style temporary file remain.
    EXPECT_EQ(names, (std::vector<std::string>{"flash", "flash.tmp654321"}));
}

TEST_F(VkbdState, SavingIntoAMissingFolderFailsWithoutACrash) {
    // The save reports false when the folder does not exist.
    EXPECT_FALSE(Firmware().saveState(path("no/such/folder/flash")));
}

}  // namespace
}  // namespace vkbd
