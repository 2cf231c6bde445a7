// The automatic profiles dialog on the program's own skin and language file,
// offscreen: what it shows, the edits and the rules they give, what OK, Apply
// and Cancel hand over, the picker's refusals, the keyboard, and the watcher's
// line. With KEYTUNE_SCREENSHOT_DIR set it saves its pictures there.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

#include "autoprofile/ui/ApplicationPicker.h"
#include "autoprofile/ui/AutoProfileDialog.h"
#include "settings/LanguageTables.h"
#include "support/QtApplicationEnvironment.h"
#include "widgets/CPngButton.h"
#include "widgets/SkinStyle.h"

namespace autoprofile::ui {
namespace {

// One application for every test, offscreen, in the program's style.
const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new testsupport::QtApplicationEnvironment(
        [](QApplication& app) { widgets::ApplySkinStyle(app); }));

const QString kSkins = QStringLiteral(KEYTUNE_STAGE_DIR "/Skins");

Rules threeRules() {
    Rules rules;
    rules.enabled = true;
    rules.defaultProfile = 0;
    rules.rules = {{"steam_app_570", "Dota 2", 2}, {"org.kde.krita", "", 1}, {"firefox", "", 0}};
    return rules;
}

const std::vector<FocusedWindow> kSeen = {
    {"org.kde.krita", "", 4021, "Untitled - Krita"},
    {"", "steam_app_570", 5170, "Dota 2"},
    {"org.gnome.Terminal", "gnome-terminal-server", 3110, "~ : bash"},
};

class AutoProfileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!QFileInfo::exists(kSkins + "/AutoProfile.ini"))
            GTEST_SKIP() << "the skin is not staged";
        dialog = std::make_unique<AutoProfileDialog>((kSkins + "/AutoProfile.ini").toStdString(),
                                                     kSkins, texts);
        edited = std::make_unique<QSignalSpy>(dialog.get(), &AutoProfileDialog::rulesEdited);
    }
    void open(const Rules& rules, Watcher watcher = Watcher::X11, bool needsExtension = false) {
        dialog->prepareOpening(rules, watcher, needsExtension, kSeen);
    }
    widgets::CPngButton* button(AutoProfileDialog::ControlId id) { return dialog->button(id); }
    bool applyEnabled() { return button(AutoProfileDialog::kApplyId)->isEnabled(); }
    void select(int row) { dialog->ruleList()->selectRow(row); }
    std::vector<std::string> applications() {
        std::vector<std::string> result;
        for (const Rule& rule : dialog->editedRules().rules) result.push_back(rule.application);
        return result;
    }
    // The rules the last rulesEdited carried.
    Rules lastEdited() { return edited->last().at(0).value<Rules>(); }
    // Add runs the real picker, filled in by `fill`, then its OK.
    void addWith(const std::function<void(ApplicationPicker&)>& fill) {
        dialog->setPickerRun([&](ApplicationPicker& picker) -> std::optional<Rule> {
            fill(picker);
            picker.okButton()->click();
            return picker.result() == QDialog::Accepted ? picker.rule() : std::nullopt;
        });
        dialog->addRule();
    }

    settings::LanguageFileTextSource texts{KEYTUNE_SOURCE_DIR "/data/Lang0409.ini"};
    std::unique_ptr<AutoProfileDialog> dialog;
    std::unique_ptr<QSignalSpy> edited;
};

TEST_F(AutoProfileDialogTest, OpeningShowsTheRulesWithProfilesCountedFromOne) {
    open(threeRules());
    const QTableWidget* list = dialog->ruleList();
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->item(0, 0)->text(), "steam_app_570");
    EXPECT_EQ(list->item(0, 1)->text(), "Dota 2");
    EXPECT_EQ(list->item(0, 2)->text(), "Profile 3");
    EXPECT_EQ(list->item(1, 1)->text(), "any title");
    EXPECT_EQ(list->item(2, 2)->text(), "Profile 1");
    EXPECT_TRUE(dialog->enabledSwitch()->isChecked());
    EXPECT_EQ(dialog->defaultChoice()->currentText(), "Profile 1");
    EXPECT_EQ(dialog->editedRules(), threeRules());
    EXPECT_FALSE(applyEnabled());
    EXPECT_TRUE(dialog->isOpen());

    // Rules switched off and without a default.
    dialog->reject();
    EXPECT_FALSE(dialog->isOpen());
    open(Rules{});
    EXPECT_EQ(dialog->ruleList()->rowCount(), 0);
    EXPECT_FALSE(dialog->enabledSwitch()->isChecked());
    EXPECT_EQ(dialog->defaultChoice()->currentText(), "Leave as it is");
    EXPECT_FALSE(button(AutoProfileDialog::kRemoveId)->isEnabled());
    EXPECT_EQ(dialog->editedRules(), Rules{});
}

// Screen readers (and the end-to-end tests over AT-SPI) find every control
// by its name, and the skin places each one inside the window.
TEST_F(AutoProfileDialogTest, EveryControlHasANameAndAPlace) {
    open(threeRules());
    const QRect window = dialog->rect();
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(dialog.get()) || control->parentWidget() != dialog.get())
            continue;
        EXPECT_FALSE(control->accessibleName().isEmpty())
            << control->metaObject()->className() << ' ' << control->objectName().toStdString();
        EXPECT_TRUE(window.contains(control->geometry())) << control->objectName().toStdString();
    }
    EXPECT_EQ(dialog->accessibleName(), "Automatic profiles");

    // The picker's controls are named after their labels.
    ApplicationPicker picker(texts, {"Profile 1", "Profile 2", "Profile 3"});
    picker.setSeen(kSeen);
    const QList<QWidget*> inputs = {picker.seenList(), picker.applicationField(),
                                    picker.titleField(), picker.profileChoice(), picker.okButton()};
    for (QWidget* input : inputs) EXPECT_FALSE(input->accessibleName().isEmpty());
    EXPECT_EQ(picker.applicationField()->accessibleName(), "Application id");

    // Given the profile manager's skin file, the dialog finds its own beside it.
    AutoProfileDialog given((kSkins + "/Profile.ini").toStdString(), kSkins, texts);
    given.prepareOpening(threeRules(), Watcher::X11, false, kSeen);
    EXPECT_EQ(given.size(), dialog->size());
    EXPECT_EQ(given.ruleList()->geometry(), dialog->ruleList()->geometry());
}

TEST_F(AutoProfileDialogTest, AddTakesASeenApplicationOrAnIdTypedFreely) {
    open(threeRules());
    // A seen window without an app id is offered by its X11 class.
    addWith([](ApplicationPicker& picker) {
        QTreeWidget* seen = picker.seenList();
        ASSERT_EQ(seen->topLevelItemCount(), 3);
        EXPECT_EQ(seen->topLevelItem(1)->text(0), "steam_app_570");
        EXPECT_EQ(seen->topLevelItem(1)->text(1), "Dota 2");
        seen->setCurrentItem(seen->topLevelItem(2));
        EXPECT_EQ(picker.applicationField()->text(), "org.gnome.Terminal");
        picker.titleField()->setText("  htop  ");
        picker.profileChoice()->setCurrentIndex(2);
    });
    addWith([](ApplicationPicker& picker) {
        picker.applicationField()->setText(" blender.desktop ");
        // Line breaks pasted into the title part become spaces.
        picker.titleField()->setText("render\nview");
    });
    const Rules rules = dialog->editedRules();
    ASSERT_EQ(rules.rules.size(), 5u);
    EXPECT_EQ(rules.rules[3], (Rule{"org.gnome.Terminal", "htop", 2}));
    EXPECT_EQ(rules.rules[4], (Rule{"blender.desktop", "render view", 0}));
    // The new rule is selected, at the end.
    EXPECT_EQ(dialog->ruleList()->currentRow(), 4);
    EXPECT_TRUE(applyEnabled());
}

TEST_F(AutoProfileDialogTest, ThePickerRefusesWhatCannotBeStoredOrNeverApplies) {
    open(threeRules());
    struct Case {
        const char* application;
        const char* title;
        const char* problemKey;
    };
    const Case cases[] = {
        {"", "", "AUTO_PICKER_INVALID"},
        {"   ", "Dota", "AUTO_PICKER_INVALID"},
        {"steam|570", "", "AUTO_PICKER_INVALID"},
        // The same windows as an earlier rule: ids without case and ".desktop".
        {"Firefox.desktop", "", "AUTO_PICKER_DUPLICATE"},
        {"STEAM_APP_570", "dota 2", "AUTO_PICKER_DUPLICATE"},
    };
    for (const Case& c : cases) {
        bool refused = false;
        addWith([&](ApplicationPicker& picker) {
            picker.applicationField()->setText(c.application);
            picker.titleField()->setText(c.title);
            picker.okButton()->click();
            refused = picker.result() != QDialog::Accepted && !picker.problem()->isHidden() &&
                      picker.problem()->text().toStdString() == texts.Text(c.problemKey);
            picker.reject();
        });
        EXPECT_TRUE(refused) << '"' << c.application << "\" / \"" << c.title << '"';
    }
    EXPECT_EQ(dialog->editedRules(), threeRules());
    EXPECT_FALSE(applyEnabled());
    // Another title part of an application that has a rule is a rule of its own.
    addWith([](ApplicationPicker& picker) {
        picker.applicationField()->setText("steam_app_570");
        picker.titleField()->setText("Launcher");
    });
    EXPECT_EQ(dialog->editedRules().rules.size(), 4u);
}

TEST_F(AutoProfileDialogTest, EditingARuleReplacesItInPlace) {
    open(threeRules());
    select(1);
    // A double click on the rule opens the picker filled in with it.
    dialog->setPickerRun([](ApplicationPicker& picker) -> std::optional<Rule> {
        EXPECT_EQ(picker.applicationField()->text(), "org.kde.krita");
        EXPECT_EQ(picker.profileChoice()->currentIndex(), 1);
        EXPECT_EQ(picker.windowTitle(), "Change the rule");
        picker.titleField()->setText("Untitled");
        picker.okButton()->click();
        return picker.rule();
    });
    QTableWidget* list = dialog->ruleList();
    emit list->itemDoubleClicked(list->item(1, 0));
    Rules expected = threeRules();
    expected.rules[1].titleContains = "Untitled";
    EXPECT_EQ(dialog->editedRules(), expected);

    // The rule itself is no duplicate of itself; another rule is.
    bool refused = false;
    dialog->setPickerRun([&](ApplicationPicker& picker) -> std::optional<Rule> {
        picker.okButton()->click();
        EXPECT_EQ(picker.result(), QDialog::Accepted) << "unchanged";
        picker.setResult(0);
        picker.applicationField()->setText("FIREFOX");
        picker.titleField()->clear();
        picker.okButton()->click();
        refused = picker.result() != QDialog::Accepted;
        return std::nullopt;
    });
    select(0);
    list->setCurrentCell(0, 0);
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_TRUE(refused);
    EXPECT_EQ(dialog->editedRules(), expected);
}

TEST_F(AutoProfileDialogTest, RemoveAndMovesActOnTheSelectedRule) {
    open(threeRules());
    select(0);
    EXPECT_FALSE(button(AutoProfileDialog::kUpId)->isEnabled());
    button(AutoProfileDialog::kDownId)->click();
    EXPECT_EQ(applications(),
              (std::vector<std::string>{"org.kde.krita", "steam_app_570", "firefox"}));
    // The moved rule stays selected and keeps its title and profile.
    EXPECT_EQ(dialog->ruleList()->currentRow(), 1);
    EXPECT_EQ(dialog->editedRules().rules[1], threeRules().rules[0]);
    button(AutoProfileDialog::kDownId)->click();
    EXPECT_FALSE(button(AutoProfileDialog::kDownId)->isEnabled());
    button(AutoProfileDialog::kUpId)->click();
    button(AutoProfileDialog::kUpId)->click();
    EXPECT_EQ(dialog->editedRules(), threeRules());
    EXPECT_FALSE(applyEnabled()) << "moved back where it was";

    select(2);
    button(AutoProfileDialog::kRemoveId)->click();
    EXPECT_EQ(applications(), (std::vector<std::string>{"steam_app_570", "org.kde.krita"}));
    // The selection moves to the rule before, so Delete removes on.
    EXPECT_EQ(dialog->ruleList()->currentRow(), 1);
    QTest::keyClick(dialog->ruleList(), Qt::Key_Delete);
    QTest::keyClick(dialog->ruleList(), Qt::Key_Delete);
    EXPECT_TRUE(applications().empty());
    EXPECT_FALSE(button(AutoProfileDialog::kRemoveId)->isEnabled());
    QTest::keyClick(dialog->ruleList(), Qt::Key_Delete);
    EXPECT_TRUE(applyEnabled());
}

TEST_F(AutoProfileDialogTest, ProfileDefaultAndSwitchAreEdited) {
    open(threeRules());
    // The Profile cell edits through its combo box, as a click or F2 opens it.
    QTableWidget* list = dialog->ruleList();
    list->setCurrentCell(1, 2);
    list->editItem(list->item(1, 2));
    auto* editor = list->findChild<QComboBox*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentIndex(), 1);
    EXPECT_EQ(editor->count(), 3);
    // A choice is taken at once.
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(list->item(1, 2)->text(), "Profile 3");

    dialog->defaultChoice()->setCurrentIndex(0);
    dialog->enabledSwitch()->click();
    Rules expected = threeRules();
    expected.rules[1].profile = 2;
    expected.defaultProfile.reset();
    expected.enabled = false;
    EXPECT_EQ(dialog->editedRules(), expected);
    dialog->defaultChoice()->setCurrentIndex(3);
    EXPECT_EQ(dialog->editedRules().defaultProfile, 2);
}

TEST_F(AutoProfileDialogTest, ApplyAndOkHandOverChangesCancelNothing) {
    open(threeRules());
    // Apply follows the difference from what was opened, not the clicks.
    dialog->enabledSwitch()->click();
    EXPECT_TRUE(applyEnabled());
    dialog->enabledSwitch()->click();
    EXPECT_FALSE(applyEnabled());

    dialog->defaultChoice()->setCurrentIndex(2);
    button(AutoProfileDialog::kApplyId)->click();
    ASSERT_EQ(edited->count(), 1);
    EXPECT_EQ(lastEdited().defaultProfile, 1);
    EXPECT_FALSE(applyEnabled());
    // OK after Apply with nothing new hands over nothing again.
    button(AutoProfileDialog::kOkId)->click();
    EXPECT_EQ(edited->count(), 1);
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    open(threeRules());
    select(0);
    button(AutoProfileDialog::kRemoveId)->click();
    button(AutoProfileDialog::kCancelId)->click();
    EXPECT_EQ(edited->count(), 1);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    open(threeRules());
    select(0);
    button(AutoProfileDialog::kRemoveId)->click();
    button(AutoProfileDialog::kOkId)->click();
    ASSERT_EQ(edited->count(), 2);
    EXPECT_EQ(lastEdited().rules.size(), 2u);
}

TEST_F(AutoProfileDialogTest, EnterIsOkAndEscapeIsCancel) {
    open(threeRules());
    // On a focused button Enter presses that button.
    dialog->show();
    select(2);
    button(AutoProfileDialog::kRemoveId)->setFocus();
    QTest::keyClick(button(AutoProfileDialog::kRemoveId), Qt::Key_Return);
    EXPECT_EQ(dialog->ruleList()->rowCount(), 2);
    EXPECT_TRUE(dialog->isOpen());
    dialog->enabledSwitch()->click();
    dialog->ruleList()->setFocus();
    QTest::keyClick(dialog->ruleList(), Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(edited->count(), 1);
    EXPECT_FALSE(lastEdited().enabled);

    // open() runs its own loop until the dialog closes.
    QTimer::singleShot(0, dialog.get(), [this] {
        EXPECT_TRUE(dialog->isOpen());
        dialog->defaultChoice()->setCurrentIndex(0);
        QTest::keyClick(dialog->defaultChoice(), Qt::Key_Escape);
    });
    dialog->open(threeRules(), Watcher::X11, false, kSeen);
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(edited->count(), 1);
}

// A settings file edited by hand may hold a profile the keyboard lacks: it is
// shown, and kept as it is unless the user changes it.
TEST_F(AutoProfileDialogTest, ProfilesOutsideTheKeyboardsAreKept) {
    Rules odd = threeRules();
    odd.rules[0].profile = 7;
    odd.defaultProfile = 9;
    open(odd);
    EXPECT_EQ(dialog->ruleList()->item(0, 2)->text(), "8");
    EXPECT_EQ(dialog->defaultChoice()->currentIndex(), 0);
    EXPECT_EQ(dialog->editedRules(), odd);
    EXPECT_FALSE(applyEnabled());
    // Changing only the title part keeps it too.
    dialog->setPickerRun([](ApplicationPicker& picker) -> std::optional<Rule> {
        picker.titleField()->setText("Dota");
        picker.okButton()->click();
        return picker.rule();
    });
    select(0);
    dialog->editSelectedRule();
    EXPECT_EQ(dialog->editedRules().rules[0], (Rule{"steam_app_570", "Dota", 7}));
}

TEST_F(AutoProfileDialogTest, TheWatcherLineNamesTheWatcher) {
    const std::pair<Watcher, const char*> cases[] = {
        {Watcher::X11, "Watching the focused window: X11"},
        {Watcher::KWin, "Watching the focused window: KDE Plasma (KWin)"},
        {Watcher::GnomeShell, "Watching the focused window: GNOME Shell"},
        {Watcher::Wlroots, "Watching the focused window: wlroots (sway)"},
        {Watcher::None, "No watcher for this desktop: automatic switching is not available"},
    };
    for (const auto& [watcher, line] : cases) {
        open(threeRules(), watcher);
        EXPECT_EQ(dialog->watcherLine()->text().toStdString(), line);
        EXPECT_EQ(dialog->watcherLine()->accessibleName().toStdString(), line);
        EXPECT_FALSE(dialog->note()->accessibleName().contains("gnome-extensions"));
        dialog->reject();
    }
}

TEST_F(AutoProfileDialogTest, GnomeWithoutTheExtensionShowsTheStepsToEnableIt) {
    open(threeRules(), Watcher::None, true);
    const QString steps = dialog->note()->accessibleName();
    EXPECT_TRUE(steps.contains("gnome-extensions enable keytune-focus@keytune.github.io"));
    EXPECT_TRUE(steps.contains("Extensions app"));
    EXPECT_TRUE(steps.contains("Log out and log in again"));
    // The command can be selected and copied, with the mouse or the keyboard.
    EXPECT_TRUE(dialog->note()->textInteractionFlags() & Qt::TextSelectableByKeyboard);
}

// Not a check: the pictures of docs/screenshots, when KEYTUNE_SCREENSHOT_DIR is set.
TEST_F(AutoProfileDialogTest, Screenshots) {
    const QString shots = qEnvironmentVariable("KEYTUNE_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "KEYTUNE_SCREENSHOT_DIR is not set";
    open(threeRules());
    dialog->show();
    select(1);
    EXPECT_TRUE(dialog->grab().save(shots + "/autoprofiles-dialog.png"));
    dialog->reject();

    open(threeRules(), Watcher::X11, true);
    dialog->show();
    EXPECT_TRUE(dialog->grab().save(shots + "/autoprofiles-gnome.png"));

    ApplicationPicker picker(texts, {"Profile 1", "Profile 2", "Profile 3"}, dialog.get());
    picker.setSeen(kSeen);
    picker.seenList()->setCurrentItem(picker.seenList()->topLevelItem(1));
    picker.titleField()->setText("Dota 2");
    picker.profileChoice()->setCurrentIndex(2);
    picker.show();
    picker.adjustSize();
    EXPECT_TRUE(picker.grab().save(shots + "/autoprofiles-add.png"));
    dialog->reject();
}

}  // namespace
}  // namespace autoprofile::ui
