// The main window against keytune-vkbd: the start and the first show, the
// messages and their tags, the key filter, the profile, report-rate, Default,
// Switch and Flip buttons, closing with pending changes, the layer switch,
// the lighting notification and the keyboard going away.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <mutex>

#include "ControlIds.h"
#include "FixtureSkin.h"
#include "KeyCatalogue.h"
#include "WindowMessages.h"
#include "WindowTestSupport.h"
#include "device/CurrentProfileIndex.h"
#include "settings/LanguageTables.h"
#include "settings/SettingsPaths.h"
#include "settings/SettingsValues.h"

namespace {

using namespace windowtest;
using fixture::WaitFor;
namespace ids = app::ids;
namespace msg = app::msg;

// The comparison adds 1 or 0 per request, so three kReadKeyMap frames among five requests give 3.
int count(const std::vector<Request>& requests, int command) {
    int n = 0;
    for (const Request& r : requests) n += r.command == command;
    return n;
}

// Three key maps of 378 bytes, 56 payload bytes per frame.
constexpr int kKeyMapFrames = 3 * 7;

// Either state counts as gone, because the window is minimised instead of hidden where no
// notification area exists.
bool hiddenOrMinimised(const QWidget& w) {
    return !w.isVisible() || w.isMinimized();
}

// A real mouse click on the control, so it goes through the control's own signal path rather than
// onCommand.
void click(app::CKeytuneDlg& window, int id) {
    QTest::mouseClick(window.control(id), Qt::LeftButton);
}

// The record of a key (or G record index) in the working store's profile area.
keys::KeyAssignment* record(app::CKeytuneDlg& window, int profile, int index) {
    // Callers that change the record take the working store's lock first; the index is narrowed to
    // 16 bits.
    return keys::RecordAt(window.model().working, profile, static_cast<uint16_t>(index));
}

using MainWindow = WindowTest;

TEST_F(MainWindow, StaysHiddenUntilTheArrivalReadsAreDoneThenShowsOnce) {
    window = std::make_unique<app::CKeytuneDlg>(settings::ProgramTexts());
    // Set if the window was ever visible while fewer than all 21 key-map frames had been traced.
    bool visibleBeforeReads = false;
    // nullptr: no failure reason is wanted. The window is still hidden right after this call; the
    // show comes later.
    ASSERT_TRUE(window->Initialise(nullptr));
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(WaitFor([&] {
        if (window->isVisible() &&
            count(RequestsInTrace(vkbd.tracePath()), kReadKeyMap) < kKeyMapFrames)
            visibleBeforeReads = true;
        return window->isVisible();
    }));
    EXPECT_FALSE(visibleBeforeReads);
    const auto requests = RequestsInTrace(vkbd.tracePath());
    // The firmware check, the factory key map, the capacity, then the reload.
    ASSERT_GE(requests.size(), 4u);
    EXPECT_EQ(requests[0].command, kReadInfo);
    EXPECT_EQ(requests[1].command, kReadDefaultKeyMap);
    // kKeyMapFrames is 21: three key maps of seven frames each.
    EXPECT_EQ(count(requests, kReadKeyMap), kKeyMapFrames);
    EXPECT_EQ(window->tray().picture(), app::CTrayIcon::kKeyboard);
    EXPECT_TRUE(window->control(ids::kProfile1)->isChecked());

    // Unplugged: hidden (minimised where no notification area exists), 128.
    vkbd.stop();
    ASSERT_TRUE(WaitFor([&] { return window->tray().picture() == app::CTrayIcon::kNoKeyboard; }));
    EXPECT_TRUE(hiddenOrMinimised(*window));
    // Hidden by hand, so the check after re-arrival shows whether the arrival would show it again.
    window->hide();
    // Plugged in again: read, but not shown a second time.
    ASSERT_TRUE(vkbd.start());
    ASSERT_TRUE(WaitFor([&] { return window->tray().picture() == app::CTrayIcon::kKeyboard; }));
    // Gives the re-arrival handling time to act; without the wait the check could pass before any
    // show was tried.
    QTest::qWait(100);
    EXPECT_FALSE(window->isVisible());
}

// Waiting for all 21 key-map frames shows the reads finished while the window stayed in the tray.
TEST_F(MainWindow, StartInTrayReadsTheKeyboardButNeverShows) {
    startWindow(/*startInTray=*/true);
    ASSERT_TRUE(WaitFor(
        [&] { return count(RequestsInTrace(vkbd.tracePath()), kReadKeyMap) == kKeyMapFrames; }));
    QTest::qWait(100);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->tray().picture(), app::CTrayIcon::kKeyboard);
}

// With vkbd stopped, startWindow waits only for initialised(), and the open message yields exactly
// one notice through the showNotice hook.
TEST_F(MainWindow, WithoutKeyboardOpenShowsThePromptInsteadOfTheWindow) {
    vkbd.stop();
    startWindow();
    EXPECT_TRUE(window->handleMessage(msg::kOpenOrVersion, msg::kOpenTag));
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].toStdString(), settings::ProgramTexts().Text("MAIN_NO_DEVICE_PROMPT"));
    EXPECT_EQ(window->tray().picture(), app::CTrayIcon::kNoKeyboard);
}

TEST_F(MainWindow, MessagesWithAnotherTagAreIgnored) {
    startWindow(true);
    // Each pair joins a message number with another message's tag, or an unknown number with a
    // real tag; each must be refused.
    const std::pair<uint32_t, uint32_t> wrong[] = {{msg::kOpenOrVersion, msg::kKillTag},
                                                   {msg::kProfile, msg::kOpenTag},
                                                   {msg::kGKeys, 0},
                                                   {msg::kKill, msg::kOpenTag},
                                                   {msg::kInit, msg::kLanguageTag},
                                                   {msg::kLanguage, 0x4C414E48},
                                                   {0x1234, msg::kOpenTag}};
    for (auto [number, tag] : wrong)
        EXPECT_FALSE(window->handleMessage(number, tag)) << std::hex << number << " " << tag;
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->ended());
    // An index above 3 is taken as 0, and the texts are set again.
    window->control(ids::kSwitch)->setCaption("stale");
    EXPECT_TRUE(window->handleMessage(msg::kLanguage, msg::kLanguageTag, 7));
    EXPECT_NE(window->control(ids::kSwitch)->caption(), "stale");
    EXPECT_TRUE(window->handleMessage(msg::kOpenOrVersion, msg::kOpenTag));
    EXPECT_TRUE(window->isVisible());
    // The kill message with its own tag ends the program and hides the window.
    EXPECT_TRUE(window->handleMessage(msg::kKill, msg::kKillTag));
    EXPECT_TRUE(window->ended());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindow, EnterAndEscapeNeverReachTheWindow) {
    startWindow(true);
    window->handleMessage(msg::kOpenOrVersion, msg::kOpenTag);
    // Pending changes are set so that an apply or close triggered by a key would show up.
    window->setPendingChanges(true);
    // Trace baseline: only requests sent after the key presses are counted.
    const size_t before = TraceLines(vkbd.tracePath());
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(window.get(), static_cast<Qt::Key>(key));
        QTest::keyClick(window->control(ids::kSwitch), static_cast<Qt::Key>(key));
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->pendingChanges());
    // No key-map writes means none of the keys triggered an apply.
    EXPECT_EQ(count(RequestsInTrace(vkbd.tracePath(), before), kWriteKeyMap), 0);
}

TEST_F(MainWindow, ReportRateWritesOneByteInTheCurrentProfilesBlock) {
    startWindow(true);
    // kProfile1 + 2 is the third profile button, index 2.
    click(*window, ids::kProfile1 + 2);
    // The profile switch writes to the keyboard, so the baseline is taken only after writing()
    // clears.
    ASSERT_TRUE(WaitFor([&] { return !window->writing(); }));
    ASSERT_EQ(window->currentProfileIndex(), 2);
    ASSERT_TRUE(window->control(ids::kProfile1 + 2)->isChecked());
    const size_t before = TraceLines(vkbd.tracePath());
    click(*window, ids::kReportRates[2]);
    const auto requests = RequestsInTrace(vkbd.tracePath(), before);
    // Exactly three requests: begin, one write, end, and nothing else.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].command, kBegin);
    EXPECT_EQ(requests[1].command, kWriteParameters);
    // A single byte at offset 99, holding the rate index 2 that was clicked.
    EXPECT_EQ(requests[1].offset, 99);
    EXPECT_EQ(requests[1].length, 1);
    EXPECT_EQ(requests[1].payload[0], 2);
    EXPECT_EQ(requests[2].command, kEnd);
    // Only the clicked report-rate button stays checked.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(window->control(ids::kReportRates[r])->isChecked(), r == 2);
    // The rate goes straight to the keyboard, so nothing is left pending.
    EXPECT_FALSE(window->pendingChanges());
}

TEST_F(MainWindow, ProfileButtonOfTheKeyboardsProfileReReadsLightingAndSwitchesNothing) {
    startWindow(true);
    // The keyboard starts on profile 1 (index 0); clicking "Profile1".
    const size_t before = TraceLines(vkbd.tracePath());
    click(*window, ids::kProfile1);
    const auto requests = RequestsInTrace(vkbd.tracePath(), before);
    // The profile the keyboard already has re-reads its lighting, and no info write means no
    // switch is sent.
    EXPECT_GE(count(requests, kReadParameters), 1);
    EXPECT_EQ(count(requests, kWriteInfo), 0);
    EXPECT_TRUE(window->control(ids::kProfile1)->isChecked());
    EXPECT_FALSE(window->control(ids::kProfile1 + 1)->isChecked());
    EXPECT_EQ(window->currentProfileIndex(), 0);
}

TEST_F(MainWindow, ProfileMenuEntrySwitchesTheKeyboardAndTheWindowFollows) {
    startWindow(true);
    ASSERT_NE(window->profileMenu(), nullptr);
    const size_t before = TraceLines(vkbd.tracePath());
    window->onCommand(ids::kProfileMenuFirst + 3);  // the third profile
    // Waits until the switch write has finished and the window reports index 2.
    ASSERT_TRUE(WaitFor([&] { return !window->writing() && window->currentProfileIndex() == 2; }));
    const auto requests = RequestsInTrace(vkbd.tracePath(), before);
    const auto write = std::find_if(requests.begin(), requests.end(),
                                    [](const Request& r) { return r.command == kWriteInfo; });
    ASSERT_NE(write, requests.end());
    // Byte 10 of the info write's payload carries the target profile index, 2 here.
    EXPECT_EQ(write->payload[10], 2);
    // The lighting of the new profile is read after the switch.
    EXPECT_TRUE(std::any_of(write, requests.end(),
                            [](const Request& r) { return r.command == kReadParameters; }));
    for (int p = 0; p < 3; ++p) EXPECT_EQ(window->control(ids::kProfile1 + p)->isChecked(), p == 2);
    const QList<QAction*> entries = window->profileMenu()->actions();
    // The menu has five actions, and entry 4 is the one checked after the switch.
    ASSERT_EQ(entries.size(), 5);
    EXPECT_TRUE(entries[4]->isChecked());
    // The profile-manager tooltip is the checked entry's text with this prefix.
    EXPECT_EQ(window->control(ids::kProfileManager)->toolTip(),
              entries[4]->text().prepend("Current profile: "));
}

TEST_F(MainWindow, LightingWritesKeepTheWindowThreadRunningWhileTheKeyboardIsSlow) {
    startWindow(true);
    // Every keyboard exchange is delayed by 150 ms, about 450 ms for a three-exchange write.
    ASSERT_EQ(vkbd.ctl({"fault", "delay", "150"}).exitCode, 0);
    int ticks = 0;
    QTimer probe;
    probe.setInterval(20);
    // Ticks only advance while the window thread runs its event loop, so at least 5 ticks (100 ms
    // at 20 ms) during a click shows it was not blocked.
    QObject::connect(&probe, &QTimer::timeout, [&] { ++ticks; });
    probe.start();
    // A report rate and a lighting mode, each three slow exchanges.
    click(*window, ids::kReportRates[1]);
    EXPECT_GE(ticks, 5) << "the window thread waited for the report-rate write";
    ticks = 0;
    QComboBox* modes = window->lightingPanel()->modeList();
    ASSERT_GT(modes->count(), 2);
    // setCurrentIndex alone does not emit activated, the signal for a user's choice, so it is
    // emitted by hand to start the mode write.
    modes->setCurrentIndex(2);
    emit modes->activated(2);
    probe.stop();
    EXPECT_GE(ticks, 5) << "the window thread waited for the mode write";
    EXPECT_FALSE(window->writing());
    // After the write, the lighting state holds the mode at list position 2.
    EXPECT_EQ(window->lighting()->state().mode, window->lighting()->modes().ModeAt(2));
}

TEST_F(MainWindow, DefaultWithNoKeepsEverythingAndWithYesResetsAndApplies) {
    startWindow(true);
    const int a = keys::CodeToIndex(0x1E);
    // Both records are changed under the working store's lock.
    auto edit = [&] {
        std::lock_guard lock(window->model().working.lock());
        record(*window, 0, a)->type = keys::kAssignDisabled;
        record(*window, 0, keys::kFirstGRecord + 9)->type = keys::kAssignDisabled;  // G1, layer B
    };
    edit();
    window->setPendingChanges(true);
    // askYesNo now returns false, so Default is declined.
    answerQuestionsWith(false);
    size_t before = TraceLines(vkbd.tracePath());
    window->onCommand(ids::kDefault);
    EXPECT_EQ(record(*window, 0, a)->type, keys::kAssignDisabled);
    EXPECT_TRUE(window->pendingChanges());
    // Comparing the line count, not just key-map writes, shows nothing at all was sent.
    EXPECT_EQ(TraceLines(vkbd.tracePath()), before);

    answerQuestionsWith(true);
    // With yes, Default resets the current layer's records and writes them at once, clearing
    // pending changes.
    window->onCommand(ids::kDefault);
    EXPECT_EQ(record(*window, 0, a)->type, keys::kAssignDefault);
    // Layer A is current: the layer-B record of G1 is left alone.
    EXPECT_EQ(record(*window, 0, keys::kFirstGRecord + 9)->type, keys::kAssignDisabled);
    EXPECT_FALSE(window->pendingChanges());
    // One profile's key map: seven frames.
    EXPECT_EQ(count(RequestsInTrace(vkbd.tracePath(), before), kWriteKeyMap), 7);
}

TEST_F(MainWindow, SwitchLabelAlternatesAndComesBackAfterAProfileSwitch) {
    startWindow(true);
    const QString off =
        QString::fromStdString(settings::ProgramTexts().Text("MAIN_SWITCH_FUNCTION_TEXT"));
    const QString on =
        QString::fromStdString(settings::ProgramTexts().Text("MAIN_SWITCH_COLOR_TEXT"));
    auto* button = window->control(ids::kSwitch);
    EXPECT_EQ(button->caption(), off);
    // Each Switch command flips the caption and the colour-selection mode together.
    window->onCommand(ids::kSwitch);
    EXPECT_EQ(button->caption(), on);
    EXPECT_TRUE(window->colourSelectionMode());
    window->onCommand(ids::kSwitch);
    EXPECT_EQ(button->caption(), off);
    // Switched on again, so the profile switch shows that it returns the label to off and leaves
    // colour selection.
    window->onCommand(ids::kSwitch);
    window->onCommand(ids::kProfile1 + 1);
    ASSERT_TRUE(WaitFor([&] { return !window->writing(); }));
    EXPECT_EQ(window->currentProfileIndex(), 1);
    EXPECT_EQ(button->caption(), off);
    EXPECT_FALSE(window->colourSelectionMode());
}

TEST_F(MainWindow, ApplyWritesOffTheWindowThreadWithTheBusyIndicatorShowing) {
    startWindow(true);
    {
        std::lock_guard lock(window->model().working.lock());
        record(*window, 0, keys::CodeToIndex(0x1E))->type = keys::kAssignDisabled;
    }
    window->setPendingChanges(true);
    // A 40 ms delay per exchange, so the apply lasts long enough for the 20 ms probe to fire.
    ASSERT_EQ(vkbd.ctl({"fault", "delay", "40"}).exitCode, 0);
    bool sawBusy = false;
    bool windowThreadRan = false;
    QTimer probe;
    probe.setInterval(20);
    // Records that the window thread ran during the apply, and whether the busy indicator was
    // animating at any tick.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        windowThreadRan = true;
        sawBusy = sawBusy || window->busyIndicator()->animating();
    });
    probe.start();
    // onCommand returns only after the write, yet the probe must have fired while it ran.
    window->onCommand(ids::kApply);
    probe.stop();
    EXPECT_TRUE(windowThreadRan);
    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(window->pendingChanges());
    // The write's worker disables Apply through a call posted to the window
    // thread, which can still be queued when the write returns.
    EXPECT_TRUE(WaitFor([&] { return !window->control(ids::kApply)->isEnabled(); }));
    // The indicator may take longer to go, so this wait allows up to 2000 ms.
    ASSERT_TRUE(WaitFor([&] { return !window->busyIndicator()->visible(); }, 2000));
}

// Each answer is tried twice: with nothing pending, close ends without asking; with a pending
// edit, it asks once. Answer 0 writes one key map of 7 frames, answers 1 and 2 write none.
TEST_F(MainWindow, ClosingWithPendingChangesAsksFirst) {
    struct Case {
        int answer;  // 0 apply and quit, 1 quit without applying, 2 cancel
        bool ends;
        int keyMapWrites;
    } cases[] = {{2, false, 0}, {1, true, 0}, {0, true, 1}};
    for (const Case& c : cases) {
        startWindow(true);
        // asked spans both windows of a case, so it is still 0 after the first close and 1 after
        // the second.
        int asked = 0;
        window->askClosePending = [&] {
            ++asked;
            return c.answer;
        };
        window->onCommand(ids::kClose);
        EXPECT_EQ(asked, 0) << "nothing pending: no question";
        EXPECT_TRUE(window->ended());
        // The window is destroyed before the next startWindow; TearDown's Shutdown covers only the
        // window left at the end.
        window.reset();

        startWindow(true);
        window->askClosePending = [&] {
            ++asked;
            return c.answer;
        };
        {
            std::lock_guard lock(window->model().working.lock());
            record(*window, 0, keys::CodeToIndex(0x1E))->type = keys::kAssignDisabled;
        }
        window->setPendingChanges(true);
        const size_t before = TraceLines(vkbd.tracePath());
        window->onCommand(ids::kClose);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(window->ended(), c.ends) << c.answer;
        EXPECT_EQ(count(RequestsInTrace(vkbd.tracePath(), before), kWriteKeyMap),
                  7 * c.keyMapWrites)
            << c.answer;
        // "/Kill" never asks.
        window->handleMessage(msg::kKill, msg::kKillTag);
        // Even after a cancelled close, the kill message ends the program without a second
        // question.
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(window->ended());
        window.reset();
    }
}

TEST_F(MainWindow, LayerSwitchRelabelsTheGButtonsAndMarksThemFromTheirLayer) {
    startWindow(true);
    {
        std::lock_guard lock(window->model().working.lock());
        // Only G1's layer-B record is disabled, so G1 is marked on layer B and unmarked on layer
        // A.
        record(*window, 0, keys::kFirstGRecord + 9)->type = keys::kAssignDisabled;  // G1, layer B
    }
    // gButton(0) is G1, labelled A1 while layer A is current.
    auto* g1 = window->keyButtons()->gButton(0);
    EXPECT_EQ(g1->caption(), "A1");
    EXPECT_EQ(window->keyButtons()->gButton(5)->caption(), "");
    // Each "layer" control call flips the keyboard's layer; the caption is polled because the
    // change arrives later.
    ASSERT_EQ(vkbd.ctl({"layer"}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return g1->caption() == "B1"; }));
    EXPECT_TRUE(window->control(ids::kLayerIndicator)->isChecked());
    // G1 is checked on layer B because its layer-B record was changed.
    EXPECT_TRUE(g1->isChecked());
    EXPECT_EQ(window->keyButtons()->gButton(4)->caption(), "B5");
    ASSERT_EQ(vkbd.ctl({"layer"}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return g1->caption() == "A1"; }));
    EXPECT_FALSE(window->control(ids::kLayerIndicator)->isChecked());
    // Back on layer A, G1's unchanged record leaves it unmarked.
    EXPECT_FALSE(g1->isChecked());
}

TEST_F(MainWindow, LightingNotificationReReadsTheParameters) {
    startWindow(true);
    const size_t before = TraceLines(vkbd.tracePath());
    // The lighting notification from vkbd should cause at least one parameter read after the
    // baseline.
    ASSERT_EQ(vkbd.ctl({"lighting"}).exitCode, 0);
    EXPECT_TRUE(WaitFor(
        [&] { return count(RequestsInTrace(vkbd.tracePath(), before), kReadParameters) >= 1; }));
}

TEST_F(MainWindow, RemovalClosesTheAboutBox) {
    startWindow(true);
    // The window is shown first so the About box has a parent that is visible.
    window->handleMessage(msg::kOpenOrVersion, msg::kOpenTag);
    window->onCommand(ids::kAboutCommand);
    ASSERT_TRUE(window->aboutBox());
    EXPECT_TRUE(window->aboutBox()->isVisible());
    vkbd.stop();
    // aboutBox() turns null once the removal has closed the box.
    EXPECT_TRUE(WaitFor([&] { return !window->aboutBox(); }));
    EXPECT_TRUE(hiddenOrMinimised(*window));
    EXPECT_TRUE(WaitFor([&] { return window->tray().picture() == app::CTrayIcon::kNoKeyboard; }));
}

TEST_F(MainWindow, FlipFoldsAndUnfoldsTheWindowAndRemembersIt) {
    // The flip setting is stored, so it is reset to 0 to start unfolded whatever earlier tests
    // left.
    settings::WriteFlip(0);
    startWindow(true);
    EXPECT_EQ(window->height(), fixture::kHeight);
    // kFlip1 folds and stores 1; kFlip2 unfolds and stores 0.
    window->onCommand(ids::kFlip1);
    EXPECT_EQ(settings::ReadFlip(), 1);
    EXPECT_EQ(window->height(), fixture::kFoldedHeight);
    window->onCommand(ids::kFlip2);
    EXPECT_EQ(settings::ReadFlip(), 0);
    EXPECT_EQ(window->height(), fixture::kHeight);
}

TEST_F(MainWindow, TooOldFirmwareEndsTheProgramWhicheverButton) {
    // Both answers to the update question are tried, and either way the program must end.
    for (bool ok : {false, true}) {
        vkbd.stop();
        // vkbd is restarted reporting the given firmware value, which the window must find too
        // old.
        ASSERT_TRUE(vkbd.start({"--firmware", "0x0101"}));
        window = std::make_unique<app::CKeytuneDlg>(settings::ProgramTexts());
        int asked = 0;
        window->askFirmwareUpdate = [&] {
            ++asked;
            return ok;
        };
        ASSERT_TRUE(window->Initialise(nullptr));
        ASSERT_TRUE(WaitFor([&] { return window->ended(); }));
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(window->firmwareTooOld());
        window.reset();
    }
}

// Not a WindowTest: no vkbd runs. Each case writes a fresh program folder, removes one file from
// it, and expects Initialise to fail with a reason naming it.
TEST(MainWindowStart, MissingLibraryOrSkinPictureEndsTheStartWithAReason) {
    testsupport::TempFolder folder;
    struct Case {
        const char* remove;
        const char* reasonPart;
    } cases[] = {{"libHidServ.so", "libHidServ.so"},
                 {"Lang0409.ini", "Lang0409.ini"},
                 {"Skins/main_over.jpg", "main_over.jpg"},
                 {"Skins/main_normal.jpg", "background"}};
    int n = 0;
    for (const Case& c : cases) {
        // A separate folder per case, p0 to p3, so one case's removal cannot affect another.
        const QString program = QString::fromStdString(folder.file("p" + std::to_string(n++)));
        fixture::WriteProgramFolder(program);
        QFile::remove(program + "/" + c.remove);
        // The program folder stays pointed here after the test; WindowTest::SetUp sets it back.
        settings::SetProgramFolder(program.toStdString());
        app::CKeytuneDlg window(settings::ProgramTexts());
        QString reason;
        EXPECT_FALSE(window.Initialise(&reason)) << c.remove;
        // The missing main_normal.jpg is told as the background, not by its file name.
        EXPECT_TRUE(reason.contains(c.reasonPart)) << reason.toStdString();
        EXPECT_FALSE(window.isVisible());
    }
}

}  // namespace

// An export the file system refuses (here a folder that cannot be made;
// a full disk fails the same write) is told with the file's name.
TEST_F(MainWindow, AnExportThatCannotBeWrittenIsToldWithTheFilesName) {
    startWindow(true);
    // trace.txt is vkbd's trace file, so a folder with that name cannot be made.
    const QString path = QString::fromStdString(vkbd.file("trace.txt")) + "/profile.kpf";
    // The save dialog is replaced: saving gets the path, opening gets an empty string.
    window->chooseProfileFile = [&](bool save) { return save ? path : QString(); };
    QString told;
    QTimer answer;
    // The error box is modal and would block onCommand, so a 20 ms timer copies the text of the
    // active QMessageBox and accepts it.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told = box->text();
            box->accept();
        }
    });
    answer.start(20);
    window->onCommand(ids::kExportCommand);
    answer.stop();
    // The message names the full path, and no file was left behind.
    EXPECT_TRUE(told.contains(path)) << told.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
}
