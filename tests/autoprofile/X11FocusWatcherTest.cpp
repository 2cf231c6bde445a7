// The X11 watcher against an X server of its own (Xvfb), with the root's
// _NET_ACTIVE_WINDOW set as a window manager sets it: what it reports of the
// focused window, a title change, nothing focused, and silence meanwhile.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "autoprofile/watch/X11FocusWatcher.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

using namespace autoprofile;
using namespace std::chrono;

namespace {

// Each test starts its own Xvfb, connects to it with xcb, and plays both the applications and the
// window manager by setting window and root properties; `reports` collects what the watcher emits.
class X11Focus : public ::testing::Test {
  protected:
    void SetUp() override {
        // With -displayfd 1, Xvfb writes the display number it picked to fd 1, and the test waits
        // for that number to appear in this file.
        const std::string number = folder.file("display");
        xvfb = testsupport::spawnProgram(
            "/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"},
            number, folder.file("xvfb.log"));
        ASSERT_GT(xvfb, 0);
        // The test waits up to 400 × 50 ms = 20 s for Xvfb to write its number.
        for (int i = 0; i < 400 && testsupport::TempFolder::read(number).empty(); ++i)
            std::this_thread::sleep_for(milliseconds(50));
        display = ":" + testsupport::TempFolder::read(number);
        // Trailing spaces and the newline are stripped, so the text "5\n" gives the display ":5".
        display.erase(display.find_last_not_of(" \n") + 1);
        connection = xcb_connect(display.c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(connection));
        // Windows are made on the first screen, and _NET_ACTIVE_WINDOW is set on that screen's
        // root.
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    }
    void TearDown() override {
        if (connection)
            xcb_disconnect(connection);
        if (xvfb > 0)
            testsupport::endProcess(xvfb, 5000);
    }

    uint32_t atom(const char* name) {
        // With only_if_exists set to 0, the atom is created if the server does not have it yet.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
        const uint32_t value = reply->atom;
        std::free(reply);
        return value;
    }
    void setProperty(uint32_t window, const char* name, uint32_t type, int format, const void* data,
                     uint32_t length) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(name), type, format,
                            length, data);
        // The flush sends the change to the server before the test starts waiting for a report.
        xcb_flush(connection);
    }
    // A window as an application makes it: its classes, its pid, its title.
    uint32_t makeWindow(const std::string& instance, const std::string& windowClass, uint32_t pid,
                        const std::string& title) {
        const uint32_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        // WM_CLASS holds the instance name and then the class, each ending in a null byte; for
        // example, "kate\0Kate\0" is 10 bytes.
        const std::string classes = instance + '\0' + windowClass + '\0';
        setProperty(window, "WM_CLASS", XCB_ATOM_STRING, 8, classes.data(), classes.size());
        // With format 32 and a length of 1, the property holds a single CARDINAL.
        setProperty(window, "_NET_WM_PID", XCB_ATOM_CARDINAL, 32, &pid, 1);
        setTitle(window, title);
        return window;
    }
    void setTitle(uint32_t window, const std::string& title) {
        // The length is in bytes, so "—" in the Kate titles counts as three.
        setProperty(window, "_NET_WM_NAME", atom("UTF8_STRING"), 8, title.data(), title.size());
    }
    void activate(uint32_t window) {
        // The watcher learns the focus only through this root property, as a window manager would
        // set it.
        setProperty(screen->root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, 32, &window, 1);
    }
    // Runs the event loop until `count` reports have come, or 5 s.
    bool waitForReports(size_t count) {
        const auto end = steady_clock::now() + seconds(5);
        while (reports.size() < count && steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return reports.size() >= count;
    }

    testsupport::TempFolder folder;
    pid_t xvfb = -1;
    std::string display;
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    // argc and argv are declared before `application`, so they are constructed first and outlive
    // the QCoreApplication.
    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    std::vector<FocusedWindow> reports;
};

TEST_F(X11Focus, ReportsTheFocusedWindowItsTitleAndNothingFocusedAndIsSilentMeanwhile) {
    const uint32_t game = makeWindow("steam_app_570", "steam_app_570", 4242, "Dota 2");
    const uint32_t editor = makeWindow("kate", "Kate", 77, "notes.txt — Kate");
    activate(game);

    X11FocusWatcher watcher;
    QObject::connect(&watcher, &X11FocusWatcher::focusChanged,
                     [&](const FocusedWindow& window) { reports.push_back(window); });
    // The watcher is given the Xvfb display explicitly rather than relying on DISPLAY.
    ASSERT_TRUE(watcher.start(display));
    // The window focused when it starts.
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(reports[0], (FocusedWindow{"steam_app_570", "steam_app_570", 4242, "Dota 2"}));

    activate(editor);
    ASSERT_TRUE(waitForReports(2));
    EXPECT_EQ(reports[1], (FocusedWindow{"kate", "Kate", 77, "notes.txt — Kate"}));

    // The focused window's title; another window's title is not its business.
    setTitle(game, "Dota 2 - in game");
    // If the game's title change were reported, reports[2] would carry "Dota 2 - in game", so the
    // check below catches that.
    setTitle(editor, "todo.txt — Kate");
    ASSERT_TRUE(waitForReports(3));
    EXPECT_EQ(reports[2].title, "todo.txt — Kate");

    // Window 0 means nothing is focused, which is reported as an empty FocusedWindow.
    activate(0);
    ASSERT_TRUE(waitForReports(4));
    EXPECT_EQ(reports[3], FocusedWindow{});

    // Nothing changes: nothing is reported (and nothing polls).
    const size_t before = reports.size();
    // For 500 ms with no property changes, the count of reports must stay the same.
    const auto end = steady_clock::now() + milliseconds(500);
    while (steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(reports.size(), before);
}

TEST(X11FocusWatcherStart, FailsWithoutAnXServer) {
    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication application(argc, argv);
    X11FocusWatcher watcher;
    // No Xvfb is started for this test, and with no server on ":4093" start returns false.
    EXPECT_FALSE(watcher.start(":4093"));
}

}  // namespace
