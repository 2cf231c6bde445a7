// The Keytune window over the hidraw backend, under Xvfb, against an emulated
// keyboard and no virtual keyboard: it appears after the arrival's reads, a
// report-rate click writes its byte into the keyboard, a keyboard pulled out
// hides the window to the tray, and one plugged in again is read again.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "HidrawFixture.h"
#include "settings/SkinRect.h"
#include "support/ProgramRun.h"
#include "support/VkbdRunner.h"

using namespace std::chrono;
using namespace hidrawtest;
using testsupport::ProgramResult;

namespace {

constexpr size_t kReportRateAt = 15;  // in a parameter block

class HidrawWindow : public HidrawTest {
  protected:
    void SetUp() override {
        HidrawTest::SetUp();
        if (IsSkipped())
            return;
        // A display of its own; Xvfb writes its number once it listens.
        const std::string number = folder.file("display");
        xvfb = testsupport::spawnProgram(
            "/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
            number, folder.file("xvfb.log"));
        ASSERT_GT(xvfb, 0);
        ASSERT_TRUE(eventually([&] { return !testsupport::TempFolder::read(number).empty(); },
                               milliseconds(20000)));
        std::string display = testsupport::TempFolder::read(number);
        display.erase(display.find_last_not_of(" \n") + 1);
        setenv("DISPLAY", (":" + display).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("XDG_CONFIG_HOME", folder.file("config").c_str(), 1);
        setenv("XDG_DATA_HOME", folder.file("data").c_str(), 1);
        startTray();
    }

    // A session bus of its own with the end-to-end tests' stand-in tray on it,
    // so that Keytune has a notification area to hide its window to.
    void startTray() {
        const std::string address = folder.file("bus");
        bus = testsupport::spawnProgram("/usr/bin/dbus-daemon",
                                        {"--session", "--nofork", "--print-address=1"}, address,
                                        folder.file("bus.log"));
        ASSERT_GT(bus, 0);
        ASSERT_TRUE(eventually(
            [&] { return testsupport::TempFolder::read(address).find('\n') != std::string::npos; },
            milliseconds(10000)));
        std::string line = testsupport::TempFolder::read(address);
        setenv("DBUS_SESSION_BUS_ADDRESS", line.substr(0, line.find('\n')).c_str(), 1);
        const std::string ready = folder.file("tray");
        tray = testsupport::spawnProgram("/usr/bin/python3", {KEYTUNE_TRAY_HOST}, ready,
                                         folder.file("tray.log"));
        ASSERT_GT(tray, 0);
        ASSERT_TRUE(eventually(
            [&] { return testsupport::TempFolder::read(ready).find("ready") != std::string::npos; },
            milliseconds(10000)))
            << testsupport::TempFolder::read(folder.file("tray.log"));
    }
    void TearDown() override {
        if (keytune > 0)
            testsupport::endProcess(keytune, 5000);
        if (xvfb > 0)
            testsupport::endProcess(xvfb, 5000);
        if (tray > 0)
            testsupport::endProcess(tray, 5000);
        if (bus > 0)
            testsupport::endProcess(bus, 5000);
        unsetenv("DISPLAY");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        HidrawTest::TearDown();
    }

    // The window of the running Keytune that is mapped, or "".
    std::string mappedWindow() {
        ProgramResult found = testsupport::runProgram(
            "/usr/bin/xdotool", {"search", "--onlyvisible", "--pid", std::to_string(keytune)},
            10000);
        std::istringstream lines(found.out);
        std::string first;
        std::getline(lines, first);
        return first;
    }

    // Clicks the middle of a skin rectangle of the main window.
    void click(const std::string& window, const std::string& key) {
        const std::string ini = testsupport::stageFolder() + "/Skins/Main.ini";
        const settings::SkinRect rect = settings::ReadSkinRect(ini, "BUTTONINFO", key);
        ASSERT_GT(rect.width, 1) << key;
        ProgramResult geometry = testsupport::runProgram(
            "/usr/bin/xdotool", {"getwindowgeometry", "--shell", window}, 10000);
        int x = 0, y = 0;
        std::istringstream lines(geometry.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("X=", 0) == 0)
                x = std::atoi(line.c_str() + 2);
            if (line.rfind("Y=", 0) == 0)
                y = std::atoi(line.c_str() + 2);
        }
        const int px = x + rect.x + rect.width / 2, py = y + rect.y + rect.height / 2;
        testsupport::runProgram("/usr/bin/xdotool",
                                {"mousemove", std::to_string(px), std::to_string(py), "click", "1"},
                                10000);
    }

    uint8_t reportRate(EmulatedKeyboard& keyboard) {
        uint8_t rate = 0xFF;
        keyboard.withFirmware(
            [&](vkbd::Firmware& firmware) { rate = firmware.parameterMemory()[kReportRateAt]; });
        return rate;
    }

    pid_t xvfb = -1;
    pid_t bus = -1;
    pid_t tray = -1;
    pid_t keytune = -1;
};

}  // namespace

TEST_F(HidrawWindow, AppearsAfterTheArrivalReadsWritesAClickHidesWhenPulledOutAndReadsAgain) {
    EmulatedKeyboard& keyboard = keyboards->plugIn();
    keytune = testsupport::spawnProgram(testsupport::stageFolder() + "/keytune", {},
                                        folder.file("keytune.out"), folder.file("keytune.err"));
    ASSERT_GT(keytune, 0);
    std::string window;
    ASSERT_TRUE(eventually([&] { return !(window = mappedWindow()).empty(); }, seconds(30)))
        << testsupport::TempFolder::read(folder.file("keytune.err"));
    // Shown once the keyboard was read: the factory map, the three key maps,
    // the macro memory and the lighting are dozens of requests.
    EXPECT_GT(keyboard.requestCount(), 30);
    ASSERT_TRUE(eventually([&] {
        const int before = keyboard.requestCount();
        std::this_thread::sleep_for(milliseconds(300));
        return keyboard.requestCount() == before;
    }));

    ASSERT_EQ(reportRate(keyboard), 0);
    click(window, "FUNC_REPORT2");
    EXPECT_TRUE(eventually([&] { return reportRate(keyboard) == 1; }))
        << testsupport::TempFolder::read(folder.file("keytune.err"));

    // Pulled out: the window goes to the tray (Keytune keeps running there).
    // Plugged in again: the new keyboard is read as it arrives.
    keyboards->pullOut(keyboard);
    EXPECT_TRUE(eventually([&] { return mappedWindow().empty(); }, seconds(10)));
    EXPECT_EQ(testsupport::waitForExit(keytune, 0), -1) << "Keytune ended with the keyboard";
    EmulatedKeyboard& again = keyboards->plugIn();
    EXPECT_TRUE(eventually([&] { return again.requestCount() > 30; }, seconds(20)));
    EXPECT_EQ(testsupport::waitForExit(keytune, 0), -1) << "Keytune ended";
}
