// The key assignment dialog on a fixture skin: opening, key capture driven by
// key events with native scan codes, the pages and what Apply, OK and Cancel
// leave in the working store.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include "DialogFixture.h"
#include "DialogPosition.h"
#include "MacroPage.h"
#include "widgets/CPngButton.h"

using namespace keysui;
using namespace keysui::composite;
using namespace dialogtest;
using namespace uitest;
using testing_config::makeMacro;

namespace {

// 0x1E is 30 in decimal, which is why key A's record index in the tests below is 30.
constexpr keys::KeyCode kA = 0x1E, kB = 0x30;
// These are computed at static initialisation from KeyButtonTable and become -1 if the table has
// no button for the key.
const int kButtonA = ControlOfKey(kA);
const int kButtonB = ControlOfKey(kB);

// One simulated key event: a native evdev code plus the kind SendKey should deliver, such as a
// press, a release or an auto-repeat.
struct Stroke {
    uint32_t evdev;
    Kind kind;
};

}  // namespace

// Registers the vector with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(std::vector<Stroke>)

class KeyDialogTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::string ini_;
    QString skin_;

    std::unique_ptr<Fixture> make() { return std::make_unique<Fixture>(skin_, ini_); }

  private slots:
    // The XDG variables point at the temporary folder before any fixture exists, so every dialog
    // built later sees them. The skin is written once and shared by all tests.
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
        qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
        skin_ = dir_.path() + "/Skins";
        QDir().mkpath(skin_);
        ini_ = WriteFixtureSkin(skin_);
    }

    void opensForKeyAndGButtons_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("layer");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("keyIndex");
        // 0x1E is 30, so key A edits record 30. G1 edits 256 on the first layer and 256 + 9 = 265
        // on the second. G9 on the second layer edits 265 + 8 = 273. Fn and the unknown id are
        // refused with -1.
        QTest::newRow("key A") << kButtonA << 0 << 1 << 30;
        QTest::newRow("G1 first layer") << 1000 << 0 << 1 << 256;
        QTest::newRow("G1 second layer") << 1000 << 1 << 1 << 265;
        QTest::newRow("G9 second layer") << kMacroOnlyButton << 1 << 1 << 273;
        QTest::newRow("Fn") << int(keys::kFnButtonId) << 0 << -1 << -1;
        QTest::newRow("unknown") << 4711 << 0 << -1 << -1;
    }
    void opensForKeyAndGButtons() {
        QFETCH(int, id);
        QFETCH(int, layer);
        QFETCH(int, result);
        QFETCH(int, keyIndex);
        // Each test builds a fresh Fixture, so no store contents, signal counts or dialog state
        // carry over between tests.
        auto f = make();
        f->window.layer = layer;
        QCOMPARE(f->show(id), result);
        QCOMPARE(f->dialog->isVisible(), result == 1);
        if (result == 1) {
            QCOMPARE(int(f->dialog->keyIndex()), keyIndex);
            // Opening must report the clicked button as down exactly once. Cancel must then report
            // the same id as up.
            QCOMPARE(f->window.downs, (std::vector<std::pair<int, bool>>{{id, true}}));
            f->click(kCancel);
            QCOMPARE(f->window.downs.back(), std::make_pair(id, false));
        }
    }

    void applicationKeyOpensNoMenuWhileCapturing() {
        // The desktop sends a keyboard context menu along with the
        // Application key; while keys are captured it must not open.
        struct MenuSink : QWidget {
            int menus = 0;
            void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
        };
        auto f = make();
        f->show(kButtonA);
        MenuSink sink;
        sink.setParent(f->dialog.get());
        // A keyboard-triggered context menu sent to a child of the capturing dialog never reaches
        // contextMenuEvent. A mouse-triggered one still does, as the count of 1 shows.
        QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(1, 1));
        QApplication::sendEvent(&sink, &byKey);
        QCOMPARE(sink.menus, 0);
        QContextMenuEvent byMouse(QContextMenuEvent::Mouse, QPoint(1, 1));
        QApplication::sendEvent(&sink, &byMouse);
        QCOMPARE(sink.menus, 1);
    }

    void tabOrderRunsThroughThePageToTheButtons() {
        auto f = make();
        f->store.macros.push_back(makeMacro(1, u"One", {}));
        f->show(kButtonA);
        f->click(kTabMacro);
        // The visible stops after the macro chooser, as Tab visits them.
        std::vector<QWidget*> stops;
        QWidget* w = f->dialog->control(kMacroChooser);
        // The guard limits the walk to 200 steps in case the focus chain cycles before 16 matching
        // stops are found. Only visible, tab-focusable direct children of the dialog count as
        // stops.
        for (int guard = 0; guard < 200 && stops.size() < 16; ++guard) {
            w = w->nextInFocusChain();
            if (w->isVisible() && w->focusPolicy() & Qt::TabFocus && w->parent() == f->dialog.get())
                stops.push_back(w);
        }
        std::vector<QWidget*> expected;
        // Focus runs through the macro page controls, then OK, Cancel and Apply, and wraps to the
        // key tab.
        for (int id : {kAddMacro, kDeleteMacro, kCycles, kActionList, kRecord, kMoveTop, kMoveUp,
                       kMoveDown, kMoveBottom, kDeleteAction, kClearActions, kRecordDelay, kOk,
                       kCancel, kApply, kTabKey})
            expected.push_back(f->dialog->control(id));
        QCOMPARE(stops, expected);
        f->click(kCancel);
    }

    void colourSelectionModeTogglesInstead() {
        auto f = make();
        f->window.selectionMode = true;
        // In selection mode show returns 0, the dialog stays hidden and the button's id is
        // reported through keySelectionToggled instead.
        QCOMPARE(f->show(kButtonA), 0);
        QVERIFY(!f->dialog->isVisible());
        QCOMPARE(f->window.toggled, std::vector<int>{kButtonA});
    }

    void capturedKeysAndWhatOkStores_data() {
        QTest::addColumn<std::vector<Stroke>>("strokes");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("data");
        // reachedWidget counts the key events that got past the dialog to the child KeySink
        // instead of being captured.
        QTest::addColumn<int>("reachedWidget");
        QTest::newRow("B") << std::vector<Stroke>{{kEvB, Kind::Press}, {kEvB, Kind::Release}} << 2
                           << int(kB) << 0;
        QTest::newRow("the edited key itself")
            << std::vector<Stroke>{{kEvA, Kind::Press}, {kEvA, Kind::Release}} << 0 << int(kA) << 0;
        QTest::newRow("nothing") << std::vector<Stroke>{} << 0 << 0 << 0;
        QTest::newRow("media key passes")
            << std::vector<Stroke>{{kEvMute, Kind::Press}, {kEvMute, Kind::Release}} << 0 << 0 << 2;
        // B's press is overtaken by F1's, and B's repeats do not capture again, so F1 (0x3B) is
        // stored and no event reaches the sink.
        QTest::newRow("auto-repeat captures once")
            << std::vector<Stroke>{{kEvB, Kind::Press},
                                   {kEvF1, Kind::Press},
                                   {kEvB, Kind::RepeatRelease},
                                   {kEvB, Kind::Repeat}}
            << 2 << 0x3B << 0;
        // A Print Screen press alone, or with repeats, captures nothing. Only its real release
        // captures it, as the next row shows.
        QTest::newRow("Print Screen press alone")
            << std::vector<Stroke>{{kEvPrint, Kind::Press}} << 0 << 0 << 0;
        QTest::newRow("Print Screen held, not yet released")
            << std::vector<Stroke>{{kEvPrint, Kind::Press},
                                   {kEvPrint, Kind::RepeatRelease},
                                   {kEvPrint, Kind::Repeat}}
            << 0 << 0 << 0;
        QTest::newRow("Print Screen from its release")
            << std::vector<Stroke>{{kEvPrint, Kind::Press}, {kEvPrint, Kind::Release}} << 2 << 0x137
            << 0;
        // The Windows key is captured from its press alone, while the Application key is captured
        // from a release alone.
        QTest::newRow("Windows key")
            << std::vector<Stroke>{{kEvLeftMeta, Kind::Press}} << 2 << 0x15B << 0;
        QTest::newRow("Application key")
            << std::vector<Stroke>{{kEvCompose, Kind::Release}} << 2 << 0x15D << 0;
    }
    void capturedKeysAndWhatOkStores() {
        QFETCH(std::vector<Stroke>, strokes);
        QFETCH(int, type);
        QFETCH(int, data);
        QFETCH(int, reachedWidget);
        auto f = make();
        // A starts with a media assignment whose data is 4, so the dialog opens on the media page.
        // Clicking the key tab then switches to capture.
        f->record(0, 30) = {keys::kAssignMedia, 0, 4};  // whatever A did before
        f->show(kButtonA);
        QCOMPARE(f->dialog->page(), int(Keytune_DlgComposite::kPageMedia));
        f->click(kTabKey);
        QVERIFY(f->dialog->capturing());
        KeySink sink;
        sink.setParent(f->dialog.get());
        for (const Stroke& s : strokes) SendKey(&sink, s.evdev, s.kind);
        QCOMPARE(int(sink.pressed.size() + sink.released.size()), reachedWidget);
        // The key field shows the captured key's name only when a key was captured. Rows storing 0
        // leave it unchecked.
        if (data != 0 && type != 0)
            QCOMPARE(f->control<QLineEdit>(kKeyField)->text(),
                     QString::fromStdString(keys::KeyName(keys::KeyCode(data), f->texts)));
        f->click(kOk);
        QVERIFY(!f->dialog->isVisible());
        const keys::KeyAssignment& r = f->record(0, 30);
        QCOMPARE(int(r.type), type);
        if (type != 0)
            QCOMPARE(r.data, data);
        // OK must emit both pendingChanged and assignmentsChanged at least once.
        QVERIFY(f->window.pendingMarks > 0);
        QVERIFY(f->window.assignmentShows > 0);
        // Closed: keys reach the application again.
        QVERIFY(!f->dialog->capturing());
        // After closing, a press sent to the sink arrives there, so capture no longer swallows
        // keys.
        SendKey(&sink, kEvB, Kind::Press);
        QCOMPARE(sink.pressed.back(), uint32_t{kEvB});
    }

    void mouseFunctionWheelDown() {
        auto f = make();
        f->show(kButtonA);
        f->click(kMouseMode);
        QVERIFY(f->dialog->mouseMode());
        QVERIFY(!f->control<QLineEdit>(kKeyField)->isEnabled());
        // Choosing list entry 4 in mouse mode stores a single-key assignment with data 0x162.
        // Reopening maps that data back to mouse mode and entry 4.
        f->control<QComboBox>(kMouseList)->setCurrentIndex(4);
        QVERIFY(!f->dialog->isChanged());  // neither the mode nor the list marks a change
        f->click(kOk);
        QCOMPARE(f->record(0, 30).type, uint16_t{keys::kAssignKey});
        QCOMPARE(f->record(0, 30).data, 0x162);
        // Opening again shows the mouse function.
        f->show(kButtonA);
        QVERIFY(f->dialog->mouseMode());
        QCOMPARE(f->control<QComboBox>(kMouseList)->currentIndex(), 4);
        f->click(kCancel);
    }

    void listChoicesStoreWithoutMarkingChanges_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("list");
        QTest::newRow("media") << int(keys::kAssignMedia) << kMediaList;
        QTest::newRow("function") << int(keys::kAssignFunction) << kFunctionList;
    }
    void listChoicesStoreWithoutMarkingChanges() {
        QFETCH(int, type);
        QFETCH(int, list);
        auto f = make();
        // G1 on profile 1 starts with data 3, so the list opens at index 3. Choosing 5 leaves
        // Apply disabled, because a list choice marks no change.
        f->record(1, 256) = {uint16_t(type), 0x0301, 3};
        f->window.profile = 1;
        f->show(1000);
        QCOMPARE(f->control<QComboBox>(list)->currentIndex(), 3);
        QVERIFY(f->control<QComboBox>(list)->isVisible());
        f->control<QComboBox>(list)->setCurrentIndex(5);
        QVERIFY(!f->control<QAbstractButton>(kApply)->isEnabled());
        f->click(kOk);
        // OK still writes the new index as data. The middle field, 0x0301, comes through
        // unchanged.
        QCOMPARE(f->record(1, 256), (keys::KeyAssignment{uint16_t(type), 0x0301, 5}));
    }

    void tabsClearAndApply() {
        auto f = make();
        f->show(kButtonA);
        QCOMPARE(f->dialog->page(), int(Keytune_DlgComposite::kPageNone));
        // Clicking the key tab while already on the empty page marks nothing as changed. Switching
        // to media does, which enables Apply without starting capture.
        f->click(kTabKey);  // from the empty single-key page: nothing
        QVERIFY(!f->dialog->isChanged());
        f->click(kTabMedia);
        QVERIFY(f->dialog->isChanged());
        QVERIFY(f->control<QAbstractButton>(kApply)->isEnabled());
        QVERIFY(!f->dialog->capturing());
        QVERIFY(f->control<QAbstractButton>(kTabMedia)->isChecked());
        // Apply writes the media type into the store while the dialog stays open, and Apply is
        // disabled again.
        f->click(kApply);
        QVERIFY(!f->control<QAbstractButton>(kApply)->isEnabled());
        QCOMPARE(f->record(0, 30).type, uint16_t{keys::kAssignMedia});
        QVERIFY(f->dialog->isVisible());
        // Clear returns to the single-key page with nothing chosen.
        f->click(kTabKey);
        QVERIFY(f->dialog->capturing());
        SendKey(f->dialog.get(), kEvB, Kind::Press);
        QCOMPARE(f->dialog->capturedKey(), kB);
        // Clear drops the captured B and returns to the empty page, so OK stores the default type.
        f->click(kClear);
        QCOMPARE(f->dialog->page(), int(Keytune_DlgComposite::kPageNone));
        QVERIFY(f->control<QLineEdit>(kKeyField)->text().isEmpty());
        f->click(kOk);
        QCOMPARE(f->record(0, 30).type, uint16_t{keys::kAssignDefault});
    }

    void pagesShowTheirOwnControls_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<std::vector<int>>("shown");
        QTest::addColumn<std::vector<int>>("hidden");
        QTest::newRow("macro") << kTabMacro
                               << std::vector<int>{kMacroChooser, kActionList,       kRecord,
                                                   kCycles,       kRecordDelayLabel, kMacroPrompt}
                               << std::vector<int>{kKeyField, kMouseList, kMediaList, kFunctionList,
                                                   kKeyPrompt};
        QTest::newRow("media") << kTabMedia << std::vector<int>{kMediaList, kMediaPrompt}
                               << std::vector<int>{kKeyField, kMacroChooser, kFunctionList,
                                                   kRecord};
        QTest::newRow("function") << kTabFunction
                                  << std::vector<int>{kFunctionList, kFunctionPrompt}
                                  << std::vector<int>{kKeyField, kMediaList, kActionList};
    }
    void pagesShowTheirOwnControls() {
        QFETCH(int, tab);
        QFETCH(std::vector<int>, shown);
        QFETCH(std::vector<int>, hidden);
        auto f = make();
        f->show(kButtonA);
        // A is unassigned, so before any tab click the single-key controls are the ones visible.
        for (int id : {kKeyField, kKeyboardMode, kMouseList, kKeyPrompt})
            QVERIFY(f->dialog->control(id)->isVisible());
        f->click(tab);
        for (int id : shown)
            QVERIFY2(f->dialog->control(id)->isVisible(), qPrintable(QString::number(id)));
        for (int id : hidden)
            QVERIFY2(!f->dialog->control(id)->isVisible(), qPrintable(QString::number(id)));
        f->click(kCancel);
    }

    void macroOnlyMode_data() {
        QTest::addColumn<int>("layer");
        QTest::addColumn<int>("keyIndex");
        // kMacroOnlyButton edits 264 on the first layer and 273 on the second, the same
        // nine-record step between layers as the G1 rows.
        QTest::newRow("first layer") << 0 << 264;
        QTest::newRow("second layer") << 1 << 273;
    }
    void macroOnlyMode() {
        QFETCH(int, layer);
        QFETCH(int, keyIndex);
        auto f = make();
        f->store.macros = {makeMacro(1, u"one", {}), makeMacro(5, u"five", {}, 4)};
        f->window.layer = layer;
        f->window.profile = 2;
        f->show(kMacroOnlyButton);
        QVERIFY(f->dialog->macroOnly());
        QCOMPARE(f->dialog->page(), int(Keytune_DlgComposite::kPageMacro));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // In macro-only mode the dialog is centred on the primary screen instead of placed beside
        // the button rectangle.
        QCOMPARE(f->dialog->pos(), QPoint((screen.width() - f->dialog->width()) / 2,
                                          (screen.height() - f->dialog->height()) / 2));
        for (int id : {kTabKey, kTabMedia, kTabFunction, kClear}) {
            auto* b = f->control<widgets::CPngButton>(id);
            QVERIFY(!b->isEnabled());
            // Key, media and function tabs are disabled and lose their captions. Clear is disabled
            // but keeps its caption.
            QVERIFY(id == kClear || b->caption().isEmpty());
        }
        QCOMPARE(f->control<QLabel>(kHeading)->text(), QString("Edit macros"));
        // The key tab is disabled, so clicking it leaves the dialog on the macro page.
        f->click(kTabKey);
        QCOMPARE(f->dialog->page(), int(Keytune_DlgComposite::kPageMacro));
        f->control<QComboBox>(kMacroChooser)->setCurrentIndex(1);
        // Choosing "five" fills the cycle field with that macro's own count, 4. OK stores it with
        // id 5 into profile 2's record.
        QCOMPARE(f->control<QLineEdit>(kCycles)->text(), QString("4"));
        f->click(kOk);
        QCOMPARE(f->record(2, keyIndex), (keys::KeyAssignment{keys::kAssignMacro, 4, 5}));
        // The next ordinary opening has every tab back.
        f->show(kButtonA);
        QVERIFY(f->control<QAbstractButton>(kTabKey)->isEnabled());
        QVERIFY(!f->control<widgets::CPngButton>(kTabKey)->caption().isEmpty());
        f->click(kCancel);
    }

    void opensOnTheKeysMacroWithItsOwnRepeatCount() {
        auto f = make();
        f->store.macros = {makeMacro(1, u"one", {}), makeMacro(2, u"two", {{10, kA, 0}}, 7)};
        // The record names macro 2 with 9 in its middle field. The chooser selects "two" at index
        // 1, the cycle field shows the macro's own 7, and opening counts as no change.
        f->record(0, 30) = {keys::kAssignMacro, 9, 2};
        f->show(kButtonA);
        QCOMPARE(f->dialog->page(), int(Keytune_DlgComposite::kPageMacro));
        QCOMPARE(f->dialog->macroPage().current(), 1);
        QCOMPARE(f->control<QLineEdit>(kCycles)->text(), QString("7"));
        QCOMPARE(f->dialog->macroPage().actions().rowCount(), 1);
        QVERIFY(!f->dialog->isChanged());
        f->click(kCancel);
    }

    void aFreshMacroPageShowsTheFirstMacro() {
        auto f = make();
        f->store.macros = {makeMacro(3, u"three", {{10, kA, 0}, {0, kA, 1}})};
        f->record(0, 30) = {keys::kAssignMedia, 0, 6};
        f->show(kButtonA);
        // Switching from media to the macro page selects the first macro, "three". OK stores it
        // with a cycle count of 1 and id 3.
        f->click(kTabMacro);
        QCOMPARE(f->dialog->macroPage().current(), 0);
        QCOMPARE(f->dialog->macroPage().actions().rowCount(), 2);
        f->click(kOk);
        QCOMPARE(f->record(0, 30), (keys::KeyAssignment{keys::kAssignMacro, 1, 3}));
        // With no macros at all the macro page stores the factory function.
        f->store.macros.clear();
        f->show(kButtonA);
        QVERIFY(!f->control<QAbstractButton>(kRecord)->isEnabled());
        f->click(kOk);
        QCOMPARE(f->record(0, 30).type, uint16_t{keys::kAssignDefault});
    }

    void deletingAMacroAnotherProfileUses() {
        auto f = make();
        f->store.macros = {makeMacro(1, u"one", {}), makeMacro(2, u"two", {})};
        f->record(1, 0x30) = {keys::kAssignMacro, 1, 2};  // B in profile 1 plays "two"
        f->show(kButtonA);
        f->click(kTabMacro);
        f->control<QComboBox>(kMacroChooser)->setCurrentIndex(1);
        // One scripted yes answers the confirmation asked because profile 1's B plays "two".
        f->prompts.answers = {true};
        f->click(kDeleteMacro);
        QCOMPARE(f->prompts.asked, std::vector<std::string>{"MACRO_DELETE_CONFIRM_OF_KEYS"});
        f->click(kOk);
        // After OK, B in profile 1 falls back to the default type, one macro remains, and A in
        // profile 0 is assigned the remaining macro, id 1.
        QCOMPARE(f->record(1, 0x30).type, uint16_t{keys::kAssignDefault});
        QCOMPARE(f->store.macros.size(), size_t{1});
        QCOMPARE(f->record(0, 30), (keys::KeyAssignment{keys::kAssignMacro, 1, 1}));
    }

    void cancelKeepsTheStore() {
        auto f = make();
        f->store.macros = {makeMacro(1, u"one", {{20, kA, 0}, {0, kA, 1}}, 2)};
        f->record(0, 0x30) = {keys::kAssignMacro, 2, 1};
        const keys::KeyAssignment before = f->record(0, 0x30);
        f->show(kButtonB);
        // Adding a macro, inserting an action and switching to media are all undone by Cancel. The
        // macro count, the action count and B's record stay as before, and no pending mark is
        // sent.
        f->click(kAddMacro);
        f->dialog->macroPage().actions().insertAction({30, kB, 0}, false);
        f->click(kTabMedia);
        f->click(kCancel);
        QCOMPARE(f->store.macros.size(), size_t{1});
        QCOMPARE(f->store.macros[0].actionCount, uint16_t{2});
        QCOMPARE(f->record(0, 0x30), before);
        QCOMPARE(f->window.pendingMarks, 0);
        f->dialog->CloseIfOpen();  // closed already: nothing happens
        // One down report came from opening and one up report from Cancel. CloseIfOpen on the
        // closed dialog adds none.
        QCOMPARE(f->window.downs.size(), size_t{2});
    }

    void recordingThroughTheDialog() {
        auto f = make();
        f->store.macros = {makeMacro(1, u"one", {})};
        // Opened from G1 on layer 0 of profile 0, so OK writes record 256.
        f->show(1000);
        f->click(kTabMacro);
        f->click(kRecord);
        QVERIFY(f->dialog->macroPage().recording());
        QCOMPARE(f->control<widgets::CPngButton>(kRecord)->caption(), QString("Stop"));
        SendKey(f->dialog.get(), kEvA, Kind::Press);
        // While recording, F1 is taken as an action instead of opening help. Together with A it
        // makes the two rows counted later.
        SendKey(f->dialog.get(), kEvF1, Kind::Press);  // recorded, so no help
        QCOMPARE(f->window.helpOpened, 0);
        // Leaving the macro page stops recording, but the recorded actions stay and are still
        // there when the page is shown again.
        f->click(kTabMedia);  // a page change stops recording
        QVERIFY(!f->dialog->macroPage().recording());
        f->click(kTabMacro);
        QCOMPARE(f->dialog->macroPage().actions().rowCount(), 2);
        f->click(kOk);
        QCOMPARE(f->store.macros[0].actionCount, uint16_t{2});
        QCOMPARE(f->record(0, 256), (keys::KeyAssignment{keys::kAssignMacro, 1, 1}));
    }

    void enterAndEscapeDoNothingAndF1Helps() {
        auto f = make();
        f->show(kButtonA);
        f->click(kTabMedia);  // no key capture here
        // Escape, Return and Enter must leave the dialog open. Only the explicit buttons close it.
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(f->dialog.get(), &press);
            QVERIFY(f->dialog->isVisible());
        }
        // On the media page nothing captures keys, so F1 reaches the dialog and emits
        // helpRequested exactly once.
        QKeyEvent help(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(f->dialog.get(), &help);
        QCOMPARE(f->window.helpOpened, 1);
        f->click(kCancel);
    }

    void everyControlIsNamed() {
        auto f = make();
        f->show(kButtonA);
        // Only direct children named "control" followed by digits are checked. At least 39 must
        // exist, and each needs a non-empty accessible name without "#Error".
        const QList<QWidget*> all = f->dialog->findChildren<QWidget*>(
            QRegularExpression("^control\\d+$"), Qt::FindDirectChildrenOnly);
        QVERIFY(all.size() >= 39);
        for (QWidget* w : all) {
            const QString name = w->accessibleName();
            QVERIFY2(!name.isEmpty() && !name.contains("#Error"), qPrintable(w->objectName()));
        }
        f->click(kCancel);
    }

    void positionBesideTheButton_data() {
        QTest::addColumn<QRect>("button");
        QTest::addColumn<QPoint>("expected");
        // Screen 1000 x 800, dialog 300 x 200.
        QTest::newRow("below right") << QRect(100, 100, 40, 30) << QPoint(140, 130);
        QTest::newRow("above right") << QRect(100, 700, 40, 30) << QPoint(140, 500);
        QTest::newRow("below left") << QRect(900, 100, 40, 30) << QPoint(600, 130);
        QTest::newRow("above left") << QRect(900, 700, 40, 30) << QPoint(600, 500);
        // No corner has room: below right, pulled back onto the screen.
        QTest::newRow("nowhere fits") << QRect(100, 300, 800, 400) << QPoint(700, 600);
    }
    void positionBesideTheButton() {
        QFETCH(QRect, button);
        QFETCH(QPoint, expected);
        QCOMPARE(DialogPositionBeside(QRect(0, 0, 1000, 800), button, QSize(300, 200)), expected);
        // A second screen to the right shifts everything with it.
        QCOMPARE(DialogPositionBeside(QRect(1000, 0, 1000, 800), button.translated(1000, 0),
                                      QSize(300, 200)),
                 expected + QPoint(1000, 0));
    }
};

// QTEST_MAIN creates the application and runs every private slot, pairing each "_data" slot with
// its test. The moc include is needed because this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(KeyDialogTest)
#include "KeyDialogTest.moc"
