// The profile manager and the profile menu against the keyboard's firmware
// model: the rows, Add, Load and Delete, Apply with its keyboard commands and
// recorded paths, and the menu's check, caption and routing.
#include <QAction>
#include <QHeaderView>
#include <QTableWidget>
#include <QtTest>
#include <algorithm>

#include "ProfileFile.h"
#include "ProfileWindowRig.h"
#include "settings/LanguageTables.h"
#include "settings/SettingsValues.h"
#include "widgets/CPngButton.h"
#include "widgets/SkinStyle.h"

using profiles::ui::ProfileFileQuestion;
using rig::CKeytune_DlgProfile;
using rig::ProfileMenu;
using rig::Rig;

namespace {

// Reads a key from the profiles section of the app settings, with "-" returned when the key is
// absent, so a check can tell an unrecorded key from an empty one.
QString recorded(const char* key) {
    return QString::fromStdString(settings::ReadAppSetting(settings::kProfilesSection, key, "-"));
}

// Only sets the first-column mark of one row. The dialog's reaction to that change (clearing the
// other marks, enabling Apply) is what the tests then check.
void check(QTableWidget* list, int row) {
    list->item(row, 0)->setCheckState(Qt::Checked);
}

// Collects the texts of the checked actions in menu order. The tests expect exactly one entry, so
// a second checked action would make the compared list longer and fail.
QStringList checkedMenuEntries(const QMenu& menu) {
    QStringList result;
    for (QAction* a : menu.actions())
        if (a->isChecked())
            result << a->text();
    return result;
}

}  // namespace

// QtTest runs initTestCase once before all cases and init before each case. Every case builds its
// own Rig, so firmware, model, menu and dialog start fresh each time. The recorded settings are
// not rebuilt, which is why init resets them.
class ProfileWindowsTest : public QObject {
    Q_OBJECT

  private slots:
    // The settings store is redirected before any case writes to it. The folder it points into is
    // the settingsHome member, which lives as long as the test object.
    void initTestCase() {
        // The settings store of this run lies in a folder of its own.
        QVERIFY(!settingsHome.path().empty());
        // Both XDG variables point inside the run's temporary folder, so settings written by these
        // cases stay out of the user's own configuration and data folders.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(settingsHome.file("config")));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(settingsHome.file("data")));
    }
    // Each case starts with no files recorded by an earlier one.
    void init() { settings::WriteAppSetting(settings::kProfilesSection, "PROFILE00", "0"); }

    // The keyboard is put on profile 1 before opening, so the checked row shows the keyboard's
    // current profile rather than the default row 0.
    void openingListsTheOnBoardProfiles() {
        Rig r;
        QVERIFY(r.select(1));
        r.dialog->PrepareOpening();
        QTableWidget* list = r.dialog->list();
        // The three on-board profiles give three rows. Their names come from the PROFILE_1..3
        // texts and their folder column from PROFILE_ON_KEYBOARD.
        QCOMPARE(list->rowCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(list->item(i, 1)->text(), QStringLiteral("Profile %1").arg(i + 1));
            QCOMPARE(list->item(i, 2)->text(), QStringLiteral("On the keyboard"));
        }
        // The row index is zero-based and matches the profile number passed to select, here 1.
        QCOMPARE(r.dialog->checkedRow(), 1);
        QVERIFY(!r.dialog->hasPendingChanges());
        // Apply stays disabled because nothing has changed since opening.
        QVERIFY(!r.dialog->button(CKeytune_DlgProfile::kApplyId)->isEnabled());
        QVERIFY(r.dialog->isOpen());
        // The skin placed the controls.
        QCOMPARE(list->geometry(), QRect(20, 20, 420, 200));
        // The fixture skin's FUNC_ADD=20,240,60,30 reads as x, y, width, height.
        QCOMPARE(r.dialog->button(CKeytune_DlgProfile::kAddId)->geometry(), QRect(20, 240, 60, 30));

        // Rows are rebuilt at the next opening, not added to.
        r.dialog->reject();
        QVERIFY(!r.dialog->isOpen());
        r.dialog->PrepareOpening();
        QCOMPARE(list->rowCount(), 3);
    }

    // The Rig selects no profile, so the keyboard is on profile 0 and row 0 starts checked.
    void checkingIsExclusiveAndEnablesApply() {
        Rig r;
        r.dialog->PrepareOpening();
        QTableWidget* list = r.dialog->list();
        QCOMPARE(r.dialog->checkedRow(), 0);
        // Checking row 2 must clear row 0's mark and count as a change, which turns Apply on.
        check(list, 2);
        QCOMPARE(r.dialog->checkedRow(), 2);
        QCOMPARE(list->item(0, 0)->checkState(), Qt::Unchecked);
        QVERIFY(r.dialog->hasPendingChanges());
        QVERIFY(r.dialog->button(CKeytune_DlgProfile::kApplyId)->isEnabled());
    }

    // The marks are radio buttons: a click anywhere in the first cell or the
    // space key checks its row, and nothing unchecks the checked row.
    void marksAnswerClicksAndSpaceButNeverUncheck() {
        Rig r;
        r.dialog->PrepareOpening();
        // The dialog has to be shown and exposed so that the viewport has real geometry for
        // visualRect and the mouse clicks.
        r.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.dialog.get()));
        QTableWidget* list = r.dialog->list();
        // Clicks relative to a cell's centre. The shift lets a case hit other points inside the
        // same cell.
        const auto clickCell = [&](int row, int column, QPoint shift) {
            const QRect cell = list->visualRect(list->model()->index(row, column));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center() + shift);
        };
        clickCell(2, 0, {});
        QCOMPARE(r.dialog->checkedRow(), 2);
        QVERIFY(r.dialog->hasPendingChanges());
        // A second click on the already checked mark leaves it checked, as a radio button does.
        clickCell(2, 0, {});
        QCOMPARE(r.dialog->checkedRow(), 2);
        // Half the column width minus 3 lands 3 pixels inside the cell's right edge. For a
        // 60-pixel column, the centre at 30 plus 27 gives x = 57, far from the check box itself.
        clickCell(1, 0, {list->columnWidth(0) / 2 - 3, 0});  // near the cell's right edge
        QCOMPARE(r.dialog->checkedRow(), 1);
        // A click on the name selects the row and leaves the marks alone.
        clickCell(2, 1, {});
        QCOMPARE(r.dialog->checkedRow(), 1);
        QCOMPARE(list->selectionModel()->selectedRows().value(0).row(), 2);

        // Space acts on the current cell, so focus and the current cell are set first.
        list->setFocus();
        list->setCurrentCell(0, 0);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(r.dialog->checkedRow(), 0);
        // The second Space press on the checked row must not uncheck it.
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(r.dialog->checkedRow(), 0);
        r.dialog->reject();
    }

    // Two rows: the language table's own headings, and the three heading keys erased so that
    // Lookup returns the missing-text marker.
    void headingsComeFromTheLanguageFile_data() {
        QTest::addColumn<bool>("withKeys");
        QTest::addColumn<QStringList>("headings");
        QTest::newRow("English") << true << QStringList{"Active", "Name", "Folder"};
        // With the keys gone, the dialog shows these built-in headings instead of the marker text.
        QTest::newRow("keys missing") << false << QStringList{"激活", "名称", "路径"};
    }
    void headingsComeFromTheLanguageFile() {
        QFETCH(bool, withKeys);
        QFETCH(QStringList, headings);
        Rig r;
        if (!withKeys)
            for (const char* key :
                 {"PROFILE_COLUMN_ACTIVE", "PROFILE_COLUMN_NAME", "PROFILE_COLUMN_FOLDER"})
                r.texts.table.erase(key);
        // The dialog was built with the full table inside the Rig, so relabel is needed to make it
        // read the changed table.
        r.dialog->relabel();
        QStringList shown;
        for (int c = 0; c < 3; ++c) shown << r.dialog->list()->horizontalHeaderItem(c)->text();
        QCOMPARE(shown, headings);
    }

    // The keyboard starts on profile 1 and row 2 is checked, so Apply has to switch the keyboard
    // and reload its whole store.
    void applySelectsTheCheckedProfileAndReloads() {
        Rig r;
        QVERIFY(r.select(1));
        r.dialog->PrepareOpening();
        // An edit not yet written: the reload must replace it with the keyboard's state.
        keys::RecordAt(r.model.working, 2, 0x01E)->type = keys::kAssignDisabled;
        r.model.pendingChanges = true;
        check(r.dialog->list(), 2);

        // The mark and the RunnerSpy are set just before Apply, so only Apply's commands and runs
        // are counted.
        r.markWrites();
        const rig::RunnerSpy runner(*r.dialog);
        r.dialog->ApplyProfileManager();

        // The device-information write selects profile 2, then the three key
        // maps and the macro memory are read.
        const std::vector<int> sent = r.commandsSinceMark();
        // commandsSinceMark merges consecutive frames of one command. The three key-map reads
        // therefore appear as one CMD_READ_KEY_MAP entry.
        QCOMPARE(sent,
                 (std::vector<int>{device::CMD_READ_DEVICE_INFO, device::CMD_WRITE_DEVICE_INFO,
                                   device::CMD_READ_KEY_MAP, device::CMD_READ_MACRO_MEMORY}));
        // The profile byte of the firmware's device information now holds 2, the checked row.
        QCOMPARE(r.firmware.deviceInfo()[device::kDeviceInfoProfileAt], uint8_t{2});
        // The last key-map read reported a thread other than the application's main thread.
        QVERIFY(!r.commands.readOnWindowThread);
        QCOMPARE(keys::RecordAt(r.model.working, 2, 0x01E)->type, keys::kAssignDefault);

        // The store was read anew: the main window draws it again.
        QVERIFY(r.model.storeGeneration.load() > 0);
        QVERIFY(!r.model.pendingChanges);
        // The keyboard work ran once through the runner, its busy indicator
        // turning meanwhile.
        QCOMPARE(runner.runs(), (std::pair<qsizetype, qsizetype>{1, 1}));
        // The pending edit was asked about; the scripted answer is No.
        QCOMPARE(r.prompts.asked, std::vector<std::string>{"PROFILE_SELECT_PROMPT"});
        // After Apply the dialog takes the new state as its baseline, the menu checks the third
        // entry, and the menu caption follows.
        QVERIFY(!r.dialog->hasPendingChanges());
        QCOMPARE(checkedMenuEntries(*r.qmenu), QStringList{"Profile 3"});
        QCOMPARE(r.menu->caption(), QStringLiteral("Profile 3"));
        // PROFILE00 holds the number of recorded rows, 3 here. Each PROFILEnn holds the path
        // recorded for row nn, counted from 1.
        QCOMPARE(recorded("PROFILE00"), QStringLiteral("3"));
        QCOMPARE(recorded("PROFILE03"), r.profileFolder() + "$Profile0.kpf");
    }

    // Key changes the main window has not written yet are asked about before
    // the reload would drop them: Yes writes them to the current profile
    // first, No drops them; a write that fails stops the whole Apply.
    void applyAsksAboutTheMainWindowsPendingChanges_data() {
        // Each row sets the scripted answer to the pending-changes question and decides whether
        // the keyboard rejects key-map writes.
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("writeFails");
        QTest::newRow("Yes") << true << false;
        QTest::newRow("No") << false << false;
        QTest::newRow("Yes, the write fails") << true << true;
    }
    void applyAsksAboutTheMainWindowsPendingChanges() {
        QFETCH(bool, yes);
        QFETCH(bool, writeFails);
        Rig r;
        // This replaces the Rig's responder. It captures r by reference, which is valid because r
        // outlives every frame sent in this case.
        if (writeFails)
            r.keyboard.setResponder(
                [&r](const device::FrameBytes& request, int) -> std::optional<device::FrameBytes> {
                    // Every answer comes from the firmware model. Only a key-map write's answer is
                    // changed afterwards.
                    auto answer = testsupport::firmwareAnswer(r.firmware, request);
                    // The status byte is set to 0xFF and the checksum recomputed, so the frame
                    // still passes its checksum and the failure is carried only by the status.
                    if (answer && request[device::kFrameCommandAt] == device::CMD_WRITE_KEY_MAP) {
                        (*answer)[device::kFrameStatusAt] = 0xFF;
                        device::SetFrameChecksum(*answer);
                    }
                    return answer;
                });
        r.dialog->PrepareOpening();
        // No profile was selected, so 0 is the keyboard's current profile. The edit sits in the
        // profile that a Yes writes to.
        keys::RecordAt(r.model.working, 0, 0x01E)->type = keys::kAssignDisabled;
        r.model.pendingChanges = true;
        r.prompts.answers = {yes};
        check(r.dialog->list(), 2);

        r.markWrites();
        // OK runs the same Apply as the Apply button and then closes the dialog, unless Apply
        // stopped.
        r.dialog->button(CKeytune_DlgProfile::kOkId)->click();
        QCOMPARE(r.prompts.asked, std::vector<std::string>{"PROFILE_SELECT_PROMPT"});
        const std::vector<int> sent = r.commandsSinceMark();
        // Gives the first position of a command in the sent list, or the list's length when it was
        // never sent. So keyMapWrite < size means "was written", which only a Yes should cause.
        const auto at = [&](int command) {
            return std::find(sent.begin(), sent.end(), command) - sent.begin();
        };
        const auto keyMapWrite = at(device::CMD_WRITE_KEY_MAP);
        QCOMPARE(keyMapWrite < std::ssize(sent), yes);
        // A failed write stops everything. One message is shown, the profile stays 0, the edit and
        // its pending flag survive, and the dialog stays open with its change. reject closes it so
        // the case ends cleanly.
        if (writeFails) {
            QVERIFY(r.prompts.shown.size() == 1);
            QCOMPARE(r.firmware.currentProfile(), 0);
            QVERIFY(r.model.pendingChanges);
            QCOMPARE(keys::RecordAt(r.model.working, 0, 0x01E)->type, keys::kAssignDisabled);
            QVERIFY(r.dialog->isOpen());
            QVERIFY(r.dialog->hasPendingChanges());
            r.dialog->reject();
            return;
        }
        QVERIFY(r.prompts.shown.empty());
        QCOMPARE(r.firmware.currentProfile(), 2);
        // With Yes, the edits reach profile 0 before the device-information write moves the
        // keyboard to profile 2.
        if (yes)
            QVERIFY(keyMapWrite < at(device::CMD_WRITE_DEVICE_INFO));
        // The reload read back what the keyboard holds.
        QCOMPARE(keys::RecordAt(r.model.working, 0, 0x01E)->type,
                 yes ? keys::kAssignDisabled : keys::kAssignDefault);
        QVERIFY(!r.model.pendingChanges);
        QVERIFY(!r.dialog->isOpen());
    }

    // A switch the keyboard refuses is told, and nothing follows it: no
    // reload, the dialog stays open with its Apply, the menu unchanged.
    void refusedSwitchIsToldAndChangesNothing() {
        // The firmware model never sees the device-information write here, so its current profile
        // stays 0.
        Rig r;
        // The keyboard answers the information write with an error status and
        // keeps its profile.
        r.keyboard.setResponder(
            [&r](const device::FrameBytes& request, int) -> std::optional<device::FrameBytes> {
                if (request[device::kFrameCommandAt] != device::CMD_WRITE_DEVICE_INFO)
                    return testsupport::firmwareAnswer(r.firmware, request);
                // The refusal echoes the request with status 0xFF and a fresh checksum.
                device::FrameBytes refusal = request;
                refusal[device::kFrameStatusAt] = 0xFF;
                device::SetFrameChecksum(refusal);
                return refusal;
            });
        r.dialog->PrepareOpening();
        check(r.dialog->list(), 2);
        r.markWrites();
        const rig::RunnerSpy runner(*r.dialog);
        r.dialog->button(CKeytune_DlgProfile::kOkId)->click();

        // Only the switch failure is shown. No pending-changes question is asked, because the
        // model has no pending edit.
        QCOMPARE(r.prompts.shown, std::vector<std::string>{"PROFILE_SWITCH_FAILED"});
        QCOMPARE(r.firmware.currentProfile(), 0);
        const std::vector<int> sent = r.commandsSinceMark();
        // No key map is read, so the store is not reloaded after a refused switch.
        QVERIFY(std::find(sent.begin(), sent.end(), device::CMD_READ_KEY_MAP) == sent.end());
        QVERIFY(r.dialog->isOpen());
        // The dialog keeps its check on row 2 and its pending state, so the user can retry or
        // cancel.
        QVERIFY(r.dialog->hasPendingChanges());
        QCOMPARE(r.dialog->checkedRow(), 2);
        QCOMPARE(checkedMenuEntries(*r.qmenu), QStringList{"Profile 1"});
        // The refused attempt still ran once through the long-write runner.
        QCOMPARE(runner.runs(), (std::pair<qsizetype, qsizetype>{1, 1}));
        r.dialog->reject();
    }

    // Add asks for a file to save, writes a default profile there and appends it as a fourth row.
    void addedFileIsADefaultProfileInANewRow() {
        Rig r;
        r.dialog->PrepareOpening();
        // The chooser hook replaces the file dialog. It records the question it was asked and
        // returns this path as if the user had chosen it.
        const QString gaming = QString::fromStdString(r.folder.file("Gaming.kpf"));
        ProfileFileQuestion asked;
        r.dialog->setFileChooser([&](QWidget*, const ProfileFileQuestion& q) {
            asked = q;
            return gaming;
        });
        r.dialog->AddProfileFile();

        // The proposal lies beside the profile folder, not inside it.
        QVERIFY(asked.save);
        // The proposed name is the profile folder's path without its trailing slash, followed by
        // the PROFILE_NEW text. The file therefore lies in the folder's parent.
        QCOMPARE(asked.folder + "/" + asked.fileName,
                 r.profileFolder().chopped(1) + " - New profile");
        QCOMPARE(QFileInfo(gaming).size(), qint64{32832});
        // The written file is checked by its size and by ValidateProfileFile returning 1.
        QCOMPARE(profiles::ValidateProfileFile(gaming.toStdString(), r.prompts), 1);
        QTableWidget* list = r.dialog->list();
        QCOMPARE(list->rowCount(), 4);
        // The row's name is the file name without its .kpf extension.
        QCOMPARE(list->item(3, 1)->text(), QStringLiteral("Gaming"));
        QVERIFY(r.dialog->hasPendingChanges());

        // A file row checked loads the file into the keyboard, after a question
        // that names it: No changes nothing on the keyboard.
        QVERIFY(r.select(2));
        check(list, 3);
        r.markWrites();
        // Apply returns false after the No answer. Before the question it still records the rows,
        // four of them, with the fourth being the file's path.
        QVERIFY(!r.dialog->ApplyProfileManager());
        QCOMPARE(r.prompts.asked, std::vector<std::string>{"PROFILE_IMPORT_PROMPT"});
        // The last argument passed to the question is the file's full path.
        QCOMPARE(r.prompts.arguments.back(), gaming.toStdString());
        const std::vector<int> afterNo = r.commandsSinceMark();
        // No transfer was begun, so nothing was written to the keyboard.
        QVERIFY(std::find(afterNo.begin(), afterNo.end(), device::CMD_BEGIN_TRANSFER) ==
                afterNo.end());
        QCOMPARE(recorded("PROFILE00"), QStringLiteral("4"));
        QCOMPARE(recorded("PROFILE04"), gaming);
        QCOMPARE(r.firmware.currentProfile(), 2);

        // Yes: the file's three key maps and its macros, the keyboard stays on
        // its profile, and the list shows that.
        r.prompts.answers = {true};
        r.markWrites();
        QVERIFY(r.dialog->ApplyProfileManager());
        const std::vector<int> sent = r.commandsSinceMark();
        // The three key-map writes follow one another, so they count as one run.
        QCOMPARE(std::count(sent.begin(), sent.end(), device::CMD_WRITE_KEY_MAP), 1);
        QVERIFY(std::find(sent.begin(), sent.end(), device::CMD_WRITE_MACRO_MEMORY) != sent.end());
        QCOMPARE(r.firmware.currentProfile(), 2);
        // The check moves back to row 2, the keyboard's current profile, and the pending flag is
        // cleared.
        QCOMPARE(r.dialog->checkedRow(), 2);
        QVERIFY(!r.model.pendingChanges);

        // The recorded files are listed again at the next opening; one that is
        // gone is greyed.
        r.dialog->reject();
        // The file is deleted between openings. Its row still comes back from the recorded
        // settings, now with the missing-file tooltip.
        QFile::remove(gaming);
        r.dialog->PrepareOpening();
        QCOMPARE(list->rowCount(), 4);
        QCOMPARE(list->item(3, 1)->text(), QStringLiteral("Gaming"));
        QCOMPARE(list->item(3, 1)->toolTip(), QStringLiteral("This file no longer exists."));
    }

    // Load adds a row for a chosen file without opening it. The path here does not exist.
    void loadListsTheFileWithoutReadingIt() {
        Rig r;
        r.dialog->PrepareOpening();
        const QString missing = QString::fromStdString(r.folder.file("old/Old.kpf"));
        ProfileFileQuestion asked;
        r.dialog->setFileChooser([&](QWidget*, const ProfileFileQuestion& q) {
            asked = q;
            return missing;
        });
        r.dialog->LoadProfileFile();
        // Load asks for a file to open, starting inside the profile folder itself, unlike Add.
        QVERIFY(!asked.save);
        QCOMPARE(asked.folder + "/", r.profileFolder());
        QCOMPARE(r.dialog->list()->rowCount(), 4);
        // The row takes the file name without extension, the folder with a trailing slash, the
        // full path, and -1 in its last field.
        QCOMPARE(r.dialog->rows().back(),
                 (profiles::ui::ProfileRow{"Old", QString::fromStdString(r.folder.path()) + "/old/",
                                           missing, -1}));
        // Loading neither created the file nor showed any message about it.
        QVERIFY(!QFileInfo::exists(missing));
        QVERIFY(r.prompts.shown.empty());
    }

    void cancelledFileDialogsAndDeleteWithoutSelectionChangeNothing() {
        Rig r;
        r.dialog->PrepareOpening();
        // An empty string from the chooser stands for a cancelled dialog. Add and Load must then
        // change nothing, and Delete with no row selected must do nothing.
        r.dialog->setFileChooser([](QWidget*, const ProfileFileQuestion&) { return QString(); });
        r.dialog->AddProfileFile();
        r.dialog->LoadProfileFile();
        r.dialog->DeleteProfileRow();
        QCOMPARE(r.dialog->list()->rowCount(), 3);
        QVERIFY(!r.dialog->hasPendingChanges());

        // The keyboard's own profiles cannot be deleted; a file row can.
        r.dialog->list()->selectRow(1);
        // Row 1 is an on-board profile, so Delete leaves it and counts no change.
        r.dialog->DeleteProfileRow();
        QCOMPARE(r.dialog->list()->rowCount(), 3);
        QVERIFY(!r.dialog->hasPendingChanges());
        r.dialog->setFileChooser([&r](QWidget*, const ProfileFileQuestion&) {
            return QString::fromStdString(r.folder.file("x.kpf"));
        });
        r.dialog->LoadProfileFile();
        r.dialog->list()->selectRow(3);
        // The loaded file's row, index 3, can be deleted. The count goes back to 3, but the dialog
        // still counts a change.
        r.dialog->DeleteProfileRow();
        QCOMPARE(r.dialog->list()->rowCount(), 3);
        QVERIFY(r.dialog->hasPendingChanges());
    }

    void okAppliesAndCancelDoesNot() {
        Rig r;
        r.dialog->PrepareOpening();
        check(r.dialog->list(), 1);
        // Cancel closes the dialog without writing, so the keyboard stays on profile 0.
        r.dialog->button(CKeytune_DlgProfile::kCancelId)->click();
        QVERIFY(!r.dialog->isOpen());
        QCOMPARE(r.firmware.currentProfile(), 0);

        r.dialog->PrepareOpening();
        check(r.dialog->list(), 1);
        // OK switches the keyboard to the checked profile and closes the dialog with Accepted.
        r.dialog->button(CKeytune_DlgProfile::kOkId)->click();
        QVERIFY(!r.dialog->isOpen());
        QCOMPARE(r.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(r.firmware.currentProfile(), 1);
    }

    void menuChecksTheCurrentProfile_data() {
        // A negative profile builds a Rig whose keyboard never answers. It uses the short 20 ms
        // timeout and reads no arrival data.
        QTest::addColumn<int>("profile");  // -1: no keyboard
        QTest::addColumn<QString>("caption");
        QTest::newRow("no keyboard") << -1 << "Default profile";
        QTest::newRow("profile 1") << 0 << "Profile 1";
        QTest::newRow("profile 3") << 2 << "Profile 3";
    }
    void menuChecksTheCurrentProfile() {
        QFETCH(int, profile);
        QFETCH(QString, caption);
        // Without a keyboard, the check falls on the default entry with the DEFAULT_PROFILE_NAME
        // caption.
        Rig r(profile >= 0);
        if (profile >= 0)
            QVERIFY(r.select(profile));
        // The spy is attached after the Rig's first build, so only this rebuild's announcement is
        // counted.
        QSignalSpy announced(r.menu.get(), &ProfileMenu::profileButtonTextChanged);
        r.menu->BuildProfileMenu(false);

        const QList<QAction*> entries = r.qmenu->actions();
        // Five entries after a second build prove the menu was emptied first. The first entry has
        // id 9000, a separator follows, and the last entry has id 9003.
        QCOMPARE(entries.size(), 5);  // refilled, not appended to
        QCOMPARE(entries[0]->data().toInt(), 9000);
        QVERIFY(entries[1]->isSeparator());
        QCOMPARE(entries[4]->data().toInt(), 9003);
        QCOMPARE(checkedMenuEntries(*r.qmenu), QStringList{caption});
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced[0][0].toString(), caption);
        // The signal carries the caption and the tooltip, which is PROFILE_TIP followed by the
        // caption.
        QCOMPARE(announced[0][1].toString(), "Current profile: " + caption);
    }

    // Each row routes one menu id while the keyboard is on profile 1 and lists the expected
    // questions, the expected messages and the profile afterwards.
    void menuEntriesSwitchProfiles_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("assignmentOpen");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("profileAfter");
        QTest::newRow("third profile")
            << 9003 << false << false << QStringList{} << QStringList{} << 2;
        // With key changes pending, the default entry asks the select question, and the keyboard
        // stays on profile 1.
        QTest::newRow("default entry, changes pending")
            << 9000 << true << false << QStringList{"PROFILE_SELECT_PROMPT"} << QStringList{} << 1;
        // With the assignment dialog open, no question is asked. This message key is shown,
        // spelled as the code uses it, and no switch follows.
        QTest::newRow("assignment dialog open")
            << 9002 << false << true << QStringList{} << QStringList{"PROFILE_SEELCT_PROMPT2"} << 1;
    }
    void menuEntriesSwitchProfiles() {
        QFETCH(int, id);
        QFETCH(bool, pending);
        QFETCH(bool, assignmentOpen);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, shown);
        QFETCH(int, profileAfter);
        Rig r;
        QVERIFY(r.select(1));
        r.menu->BuildProfileMenu(false);
        r.model.pendingChanges = pending;
        r.host.assignmentOpen = assignmentOpen;
        r.markWrites();

        QAction* entry = nullptr;
        // Finds the entry by its id in data(). If several matched, the last one would be used.
        for (QAction* a : r.qmenu->actions())
            if (a->data().toInt() == id)
                entry = a;
        QVERIFY(entry);
        // Processing events lets any work that the trigger left pending finish before the checks.
        entry->trigger();
        QCoreApplication::processEvents();

        auto toList = [](const std::vector<std::string>& keys) {
            QStringList l;
            for (const auto& k : keys) l << QString::fromStdString(k);
            return l;
        };
        QCOMPARE(toList(r.prompts.asked), asked);
        QCOMPARE(toList(r.prompts.shown), shown);
        QCOMPARE(r.firmware.currentProfile(), profileAfter);
        const std::vector<int> sent = r.commandsSinceMark();
        // Exactly one device-information write is expected when the profile changed, and none when
        // the keyboard stayed on profile 1.
        QCOMPARE(std::count(sent.begin(), sent.end(), device::CMD_WRITE_DEVICE_INFO),
                 profileAfter != 1 ? 1 : 0);
        // The menu's check follows the keyboard's profile in every row. Profile numbers are shown
        // counting from 1.
        QCOMPARE(checkedMenuEntries(*r.qmenu),
                 QStringList{QStringLiteral("Profile %1").arg(profileAfter + 1)});
    }

    void onlyTheProfileRangeIsRouted() {
        Rig r;
        // Ids just outside 9000..9200 are refused, and the keyboard is not touched.
        QVERIFY(!r.menu->routeCommand(8999));
        QVERIFY(!r.menu->routeCommand(9201));
        QCOMPARE(r.firmware.currentProfile(), 0);
        // Ids above the three profiles select profile 0, as the model decides.
        QVERIFY(r.select(2));
        // 9200 is accepted. The keyboard moves from profile 2 to profile 0, as the existing
        // comment says the model decides.
        QVERIFY(r.menu->routeCommand(9200));
        QCOMPARE(r.firmware.currentProfile(), 0);
    }

    // The program's own skin places every control of the dialog inside the
    // window; with KEYTUNE_SCREENSHOT_DIR set the dialog is saved as a picture.
    void stagedSkinPlacesEveryControl() {
        // KEYTUNE_STAGE_DIR is a build-time path. When its skin is not staged, the case is skipped
        // rather than failed.
        const QString skins = QStringLiteral(KEYTUNE_STAGE_DIR "/Skins");
        if (!QFileInfo::exists(skins + "/Profile.ini"))
            QSKIP("the skin is not staged");
        // The application style is set before the Rig builds its windows.
        widgets::ApplySkinStyle(*qApp);
        Rig r;
        QVERIFY(r.select(1));
        const settings::LanguageFileTextSource texts(KEYTUNE_STAGE_DIR "/Lang0409.ini");
        // A second dialog is built on the staged skin and language file. host.dialog is pointed at
        // it so the switch context reads its pending state.
        CKeytune_DlgProfile dialog(r.session, (skins + "/Profile.ini").toStdString(), skins, texts);
        r.host.dialog = &dialog;
        dialog.PrepareOpening();
        // Two added files make rows 3 and 4. Row 3 is checked and row 4 selected, so both marks
        // and the selection are drawn.
        for (const char* name : {"Gaming.kpf", "Work.kpf"}) {
            dialog.setFileChooser([&](QWidget*, const ProfileFileQuestion&) {
                return QString::fromStdString(r.folder.file(name));
            });
            dialog.AddProfileFile();
        }
        check(dialog.list(), 3);
        dialog.list()->selectRow(4);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // Every control must lie inside the dialog's own rectangle. The size check guards against
        // a skin whose background failed to load.
        const QRect window = dialog.rect();
        QVERIFY(window.width() > 200 && window.height() > 150);
        QVERIFY(window.contains(dialog.list()->geometry()));
        for (auto id : {CKeytune_DlgProfile::kAddId, CKeytune_DlgProfile::kLoadId,
                        CKeytune_DlgProfile::kDeleteId, CKeytune_DlgProfile::kOkId,
                        CKeytune_DlgProfile::kCancelId, CKeytune_DlgProfile::kApplyId}) {
            // A failing check reports the button's id.
            QVERIFY2(dialog.button(id)->isVisible(), qPrintable(QString::number(id)));
            QVERIFY(window.contains(dialog.button(id)->geometry()));
        }
        // Checking a file row counts as a change, so Apply must be enabled.
        QVERIFY(dialog.button(CKeytune_DlgProfile::kApplyId)->isEnabled());
        const QString shots = qEnvironmentVariable("KEYTUNE_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            QVERIFY(dialog.grab().save(shots + "/profile-manager.png"));
        dialog.reject();
    }

  private:
    // This folder holds the redirected settings store for the whole run. It lives as long as the
    // test object, so the paths set in initTestCase stay valid for every case.
    testsupport::TempFolder settingsHome;
};

// The class is declared in this .cpp with Q_OBJECT, so its moc output is included here at the end.
QTEST_MAIN(ProfileWindowsTest)
#include "ProfileWindowsTest.moc"
