// keytune-cli over the hidraw backend against an emulated keyboard: the same
// results as over the virtual keyboard's socket, and clean failures when the
// keyboard may not be opened, stays silent or is pulled out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "HidrawFixture.h"
#include "support/ProgramRun.h"
#include "support/VkbdRunner.h"

using namespace std::chrono;
using namespace hidrawtest;
using testsupport::ProgramResult;

namespace {

const std::string kCli = testsupport::stageFolder() + "/keytune-cli";

ProgramResult cli(const std::vector<std::string>& args) {
    return testsupport::runProgram(kCli, args, 60000);
}

// As a user without the right to override file permissions: root may open
// any node whatever its mode, so a denied node needs root to give that up.
ProgramResult cliWithoutOverride(const std::vector<std::string>& args) {
    if (geteuid() != 0)
        return cli(args);
    std::vector<std::string> wrapped = {"--bounding-set=-dac_override,-dac_read_search", kCli};
    wrapped.insert(wrapped.end(), args.begin(), args.end());
    return testsupport::runProgram("/usr/bin/setpriv", wrapped, 60000);
}

// What a series of commands leaves on a keyboard, as keytune-cli reads it.
struct Outcome {
    std::vector<std::string> outputs;
    std::string exported;
};

Outcome configure(const testsupport::TempFolder& folder, const std::string& tag) {
    Outcome outcome;
    const std::string profile = folder.file("profile.kpf");
    const std::string exported = folder.file("export-" + tag + ".kpf");
    const std::vector<std::vector<std::string>> steps = {
        {"import", profile},
        {"lighting", "mode", "3"},
        {"lighting", "colour", "10,20,30"},
        {"keycolour", "7", "200,100,50"},
        {"report-rate", "2"},
        {"set-profile", "1"},
        {"info"},
        {"read-params"},
        {"read-macros"},
        {"read-keymap", "0"},
        {"export", exported},
    };
    for (const auto& step : steps) {
        ProgramResult run = cli(step);
        EXPECT_EQ(run.exitCode, 0) << tag << " " << step[0] << ": " << run.err;
        outcome.outputs.push_back(run.out);
    }
    outcome.exported = testsupport::TempFolder::read(exported);
    return outcome;
}

}  // namespace

using HidrawCli = HidrawTest;

TEST_F(HidrawCli, LeavesTheSameKeyboardMemoryAsTheVirtualKeyboardSocket) {
    ASSERT_EQ(cli({"new", folder.file("profile.kpf")}).exitCode, 0);
    EmulatedKeyboard& keyboard = keyboards->plugIn();
    Outcome overHidraw = configure(folder, "hidraw");
    ASSERT_FALSE(overHidraw.exported.empty());

    // The same commands through libHidServ's socket backend.
    testsupport::VkbdRunner vkbd;  // turns the hidraw backend off
    ASSERT_TRUE(vkbd.start());
    Outcome overSocket = configure(folder, "socket");
    EXPECT_EQ(overHidraw.outputs, overSocket.outputs);
    EXPECT_EQ(overHidraw.exported, overSocket.exported);

    keyboard.withFirmware([](vkbd::Firmware& firmware) {
        EXPECT_EQ(firmware.currentProfile(), 1);
        EXPECT_FALSE(firmware.transferOpen());
    });
}

TEST_F(HidrawCli, ADeniedControlNodeIsNoKeyboardWithAHintAboutTheUdevRule) {
    EmulatedKeyboard& keyboard = keyboards->plugIn();
    keyboard.deny(Node::Control);
    auto start = steady_clock::now();
    ProgramResult run = cliWithoutOverride({"info"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("no keyboard attached (result 0)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("may not open " + keyboard.devicePath(Node::Control) + ":"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("udev rule"), std::string::npos) << run.err;
    // Refused at once, not after waiting for answers.
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 5000);
    EXPECT_EQ(keyboard.requestCount(), 0);
}

// A keyboard that stops answering, and one pulled out in the middle of an
// export: the export fails within the transport's time-outs and writes no file.
struct ExportFault {
    const char* name;
    void (*arrange)(EmulatedKeyboard&);
};

class HidrawExportFault : public HidrawTest, public ::testing::WithParamInterface<ExportFault> {};

void PrintTo(const ExportFault& fault, std::ostream* out) {
    *out << fault.name;
}

TEST_P(HidrawExportFault, FailsCleanlyAndWritesNoFile) {
    EmulatedKeyboard& keyboard = keyboards->plugIn();
    GetParam().arrange(keyboard);
    const std::string file = folder.file("export.kpf");
    auto start = steady_clock::now();
    ProgramResult run = cli({"export", file});
    EXPECT_NE(run.exitCode, 0) << run.out;
    EXPECT_FALSE(run.timedOut);
    EXPECT_LT(duration_cast<seconds>(steady_clock::now() - start).count(), 30);
    EXPECT_FALSE(run.err.empty());
    EXPECT_NE(access(file.c_str(), F_OK), 0) << "a file was left: " << run.err;
    // Nothing half-done: the export only reads, so the keyboard's memory is
    // what it was, and no write was left open.
    keyboard.withFirmware(
        [](vkbd::Firmware& firmware) { EXPECT_FALSE(firmware.hasUnsavedChanges()); });
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HidrawExportFault,
    ::testing::Values(ExportFault{"silent", [](EmulatedKeyboard& k) { k.staySilent(); }},
                      ExportFault{"pulledOutOnTheFifthRequest",
                                  [](EmulatedKeyboard& k) { k.pullOutOnRequest(5); }}),
    [](const auto& info) { return std::string(info.param.name); });

// keytune-cli doctor: the nodes with their interfaces and whether this user
// may open them, and a verdict whose exit status says whether the keyboard
// can be used.
TEST_F(HidrawCli, DoctorTellsAUsableADeniedAndAMissingKeyboard) {
    ProgramResult none = cli({"doctor"});
    EXPECT_NE(none.exitCode, 0);
    EXPECT_NE(none.out.find("verdict:         no Velkor TX20 is plugged in"), std::string::npos)
        << none.out;

    EmulatedKeyboard& keyboard = keyboards->plugIn();
    ProgramResult usable = cli({"doctor"});
    EXPECT_EQ(usable.exitCode, 0) << usable.out << usable.err;
    for (Node node : {Node::Keyboard, Node::Consumer, Node::Control, Node::Status})
        EXPECT_NE(usable.out.find(keyboard.devicePath(node)), std::string::npos) << usable.out;
    EXPECT_NE(usable.out.find("control   (usage page 0xFF1C, usage 0x0092)  this user may open it"),
              std::string::npos)
        << usable.out;
    EXPECT_NE(usable.out.find("firmware:        1.02"), std::string::npos) << usable.out;
    EXPECT_NE(usable.out.find("verdict:         the keyboard is usable"), std::string::npos);

    keyboard.deny(Node::Control);
    ProgramResult denied = cliWithoutOverride({"doctor"});
    EXPECT_NE(denied.exitCode, 0) << denied.out;
    EXPECT_NE(denied.out.find(keyboard.devicePath(Node::Control)), std::string::npos);
    EXPECT_NE(denied.out.find("this user may not open it: owner"), std::string::npos) << denied.out;
    EXPECT_NE(denied.out.find("udevadm control --reload-rules"), std::string::npos) << denied.out;
}
