// How the desktop watcher's stream and XWayland's combine in a Wayland
// session, in the orders the two reports of one focus change can come.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "autoprofile/watch/FocusStreams.h"

using namespace autoprofile;

namespace {

// A single report fed to the streams; fromX11 chooses between streams.fromX11 and
// streams.fromDesktop.
struct Report {
    bool fromX11;
    FocusedWindow window;
};

struct Case {
    const char* what;
    bool desktopWatcher;
    std::vector<Report> reports;
    std::vector<FocusedWindow> expected;  // what is passed on, in order
};

// The desktop's report has an app id and a title but no class or pid; XWayland's report has both
// WM_CLASS and a pid. kMergedGame names the completed result, which here has the same fields as
// kX11Game.
const FocusedWindow kSwayGame{"steam_app_570", "", 0, "Dota 2"};
const FocusedWindow kX11Game{"steam_app_570", "steam_app_570", 4242, "Dota 2"};
const FocusedWindow kMergedGame{"steam_app_570", "steam_app_570", 4242, "Dota 2"};
const FocusedWindow kFoot{"foot", "", 0, "~"};
// An empty window means nothing is focused.
const FocusedWindow kNothing{};

class FocusStreamsCases : public ::testing::TestWithParam<Case> {};

TEST_P(FocusStreamsCases, PassOnWhatTheCaseExpects) {
    const Case& c = GetParam();
    // A true desktopWatcher means a desktop stream runs beside XWayland's; with false, the X11
    // reports are passed on unchanged.
    FocusStreams streams(c.desktopWatcher);
    std::vector<FocusedWindow> passed;
    for (const Report& report : c.reports) {
        // Each call returns the window to pass on, or nothing when the report adds nothing new.
        const std::optional<FocusedWindow> out =
            report.fromX11 ? streams.fromX11(report.window) : streams.fromDesktop(report.window);
        if (out)
            passed.push_back(*out);
    }
    // c.what names the failing case in the message.
    EXPECT_EQ(passed, c.expected) << c.what;
}

// In the stale-game case, XWayland's game is followed by the desktop's foot: the ids differ, so
// foot passes on unmerged, and XWayland's later None passes nothing. In the KWin case, X11's class
// "Steam" with pid 99 matches the desktop's "steam" with the same pid, and the desktop's report is
// passed on once.
INSTANTIATE_TEST_SUITE_P(
    Orders, FocusStreamsCases,
    ::testing::Values(
        Case{"X11 alone is passed on as it is, None included",
             false,
             {{true, kX11Game}, {true, kNothing}},
             {kX11Game, kNothing}},
        Case{"XWayland first: the desktop's report comes completed",
             true,
             {{true, kX11Game}, {false, kSwayGame}},
             {kMergedGame}},
        Case{"XWayland second: the completed report follows",
             true,
             {{false, kSwayGame}, {true, kX11Game}},
             {kSwayGame, kMergedGame}},
        Case{"a Wayland window: XWayland's None adds nothing, and its stale game is not "
             "merged into another window",
             true,
             {{true, kX11Game}, {false, kFoot}, {true, kNothing}},
             {kFoot}},
        Case{"XWayland's None after the completion takes nothing back; the desktop's title "
             "change of the same window comes completed",
             true,
             {{false, kSwayGame},
              {true, kX11Game},
              {true, kNothing},
              {false, FocusedWindow{"steam_app_570", "", 0, "Dota 2 - in game"}}},
             {kSwayGame, kMergedGame,
              FocusedWindow{"steam_app_570", "steam_app_570", 4242, "Dota 2 - in game"}}},
        Case{"an X11 report while the desktop says nothing is focused is not passed on",
             true,
             {{false, kNothing}, {true, kX11Game}},
             {kNothing}},
        Case{"the same X11 report again adds nothing",
             true,
             {{false, kSwayGame}, {true, kX11Game}, {true, kX11Game}},
             {kSwayGame, kMergedGame}},
        Case{"KWin's lowercased class and the pid match WM_CLASS",
             true,
             {{true, FocusedWindow{"Steam", "Steam", 99, "Steam"}},
              {false, FocusedWindow{"steam", "steam", 99, "Steam"}}},
             {FocusedWindow{"steam", "steam", 99, "Steam"}}}));

}  // namespace
