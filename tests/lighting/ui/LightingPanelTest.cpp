// The lighting panel's controls: what each mode shows, and the exact bytes
// every control writes to the keyboard.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "PanelFixture.h"
#include "settings/SettingsValues.h"
#include "settings/SkinRect.h"
#include "widgets/BitmapSlider.h"
#include "widgets/CPngButton.h"
#include "widgets/ColourButton.h"
#include "widgets/PictureSwitch.h"

namespace lighting::ui::test {
namespace {

// Offers modes 1–18, 20 and 25 and leaves out 19, so every mode in the visibility test below can
// be chosen from the list.
vkbd::FirmwareConfig WithUnknownMode() {
    vkbd::FirmwareConfig config;
    for (int c = 1; c <= 18; ++c) config.modes.push_back(uint8_t(c));
    config.modes.push_back(20);
    config.modes.push_back(25);  // offered by the keyboard, unknown to the program
    return config;
}

class LightingPanelModes : public PanelTest {
  protected:
    // Every test in this fixture starts on a keyboard that offers that list.
    LightingPanelModes() : PanelTest(WithUnknownMode()) {}
};

// A letter stands for a set of controls that are shown and hidden together. Each mode's case lists
// the letters it shows.
struct Group {
    char letter;
    std::vector<const char*> keys;
};
const std::vector<Group> kGroups = {
    {'L', {"CONTROL_XGcombox"}},
    {'B', {"CONTROL_LightStatic", "CONTROL_LightSlider"}},
    {'S', {"CONTROL_SpeedStatic", "CONTROL_SpeedSlider"}},
    {'D', {"CONTROL_BLFXStatic", "CONTROL_BLFXLStaPic", "CONTROL_BLFXRStaPic"}},
    {'C',
     {"CONTROL_ChoiceStatic", "CONTROL_HONGPIC", "CONTROL_HUANGPIC", "CONTROL_LVPIC",
      "CONTROL_LANPIC"}},
    {'F',
     {"CONTROL_FYYSStatic", "CONTROL_FYYSButton", "CONTROL_FYSJSStatic", "CONTROL_FYSJSStaPic"}},
    {'H',
     {"CONTROL_HXysStatic", "CONTROL_HXysButton", "CONTROL_HXsjsStatic", "CONTROL_HXsjsStaPic"}},
    {'P',
     {"CONTROL_USERysStatic", "CONTROL_USERysButton", "CONTROL_USERjsStatic",
      "CONTROL_USERjsButton", "CONTROL_USERgjStatic", "CONTROL_USERgjStaPic1",
      "CONTROL_USERgjStaPic2", "CONTROL_umStatic", "CONTROL_umCombo"}},
    {'W',
     {"CONTROL_Color1", "CONTROL_Color5", "CONTROL_Color8", "CONTROL_RGBStatic", "COLOR_R",
      "COLOR_G", "COLOR_B"}},
    // The hint in the presets' place: painting (20), the chosen colour (17) or
    // the effect's own colours.
    {'h', {"CONTROL_ModeHint"}},
    // Shown whatever the mode: the panel's title and switch, the report-rate title.
    {'*', {"CONTROL_DengStatic", "CONTROL_DengStaPic", "CONTROL_UsbStatic"}},
};

TEST_F(LightingPanelModes, EachModeShowsItsControlsAndPlacesTheDirectionPictures) {
    struct Case {
        int code;
        std::string shown;           // group letters
        const char* directionPlace;  // where the left direction picture goes
    };
    const Case cases[] = {
        {1, "LBSDHW", "CONTROL_BLFXLStaPic2"},
        {2, "LBSDHW", "CONTROL_BLFXLStaPic2"},
        {3, "LBSDHW", "CONTROL_BLFXLStaPic2"},
        {4, "LBSh", "CONTROL_BLFXLStaPic"},
        {5, "LBSHW", nullptr},
        {6, "LBFW", nullptr},
        {7, "LBSHW", nullptr},
        {8, "LBSHW", nullptr},
        {9, "LBSHW", nullptr},
        {10, "LBSHW", nullptr},
        {11, "LBSh", nullptr},
        {12, "LBSDh", "CONTROL_BLFXLStaPic3"},
        {13, "LBSHW", nullptr},
        {14, "LBSHW", nullptr},
        {15, "LBSHW", nullptr},
        {16, "LBFW", nullptr},
        {17, "LBCh", nullptr},
        {18, "LBDh", "CONTROL_BLFXLStaPic"},
        {20, "LBPh", nullptr},
        {25, "", nullptr},
    };
    // The panel starts hidden, so it is switched on before any mode is chosen.
    clickPanelSwitch();
    ASSERT_TRUE(panel->isShown());
    for (const Case& c : cases) {
        chooseMode(c.code);
        for (const Group& g : kGroups) {
            // find returns npos when the letter is absent from the case's string.
            bool expected = g.letter == '*' || c.shown.find(g.letter) != std::string::npos;
            for (const char* key : g.keys)
                EXPECT_EQ(visible(key), expected) << "mode " << c.code << ", " << key;
        }
        // The off hint appears only while the panel is hidden.
        EXPECT_FALSE(visible("CONTROL_OffHint"));
        if (c.code == 20)
            EXPECT_EQ(control<QLabel>("CONTROL_ModeHint")->text(), "LIGHT:PaintHint");
        // These two buttons stay hidden in every mode.
        EXPECT_FALSE(visible("CONTROL_JTysButton"));
        EXPECT_FALSE(visible("CONTROL_TSysButton"));
        if (c.directionPlace) {
            // Reads the rect from the skin the fixture wrote. Only its top-left corner is
            // compared.
            settings::SkinRect r = settings::ReadSkinRect(folder.file("Skins/Main.ini"),
                                                          "BUTTONINFO", c.directionPlace);
            EXPECT_EQ(control("CONTROL_BLFXLStaPic")->pos(), QPoint(r.x, r.y)) << c.code;
        }
    }
    // Hidden, the panel leaves only its title, its switch, the report-rate
    // title and a hint on what switching it on offers.
    clickPanelSwitch();
    // A second click hides the panel again, and only the '*' group stays.
    for (const Group& g : kGroups)
        for (const char* key : g.keys) EXPECT_EQ(visible(key), g.letter == '*') << key;
    EXPECT_TRUE(visible("CONTROL_OffHint"));
    EXPECT_EQ(control<QLabel>("CONTROL_OffHint")->text(), "LIGHT:OffHint");
}

// Uses the default firmware. Each test starts from the panel state the fixture read on arrival.
class LightingPanelWrites : public PanelTest {};

// On profile 2 the block starts at 84, so mode, brightness and speed are written at 84, 85 and 86.
TEST_F(LightingPanelWrites, ModeListAndSlidersWriteAtTheCurrentProfilesOffsets) {
    device::setCurrentProfileIndex(2);
    poke(84, {1, 0, 3, 0, 1});  // mode 1, brightness 0, speed 3, multi-colour on
    ASSERT_EQ(panel->ReadAgain(), 0);
    clickPanelSwitch();
    // Drops the frames of the read and of the switch click.
    sent();

    chooseMode(13);
    // Choosing mode 13 while multi-colour is on also re-sends byte 4 (at 88) as 1.
    EXPECT_EQ(sent(), (std::vector<Sent>{Begin(), Param(84, {13}), Param(88, {1}), End()}));

    auto* brightness = control<widgets::BitmapSlider>("CONTROL_LightSlider");
    QTest::keyClick(brightness, Qt::Key_Right);
    // One key step moves the brightness from 0 to 1.
    EXPECT_EQ(sent(), (std::vector<Sent>{Begin(), Param(85, {1}), End()}));

    // Speed 3 shows at position 2; one step right is position 3, stored as
    // speed 2, not "position 3 equals speed 3".
    auto* speed = control<widgets::BitmapSlider>("CONTROL_SpeedSlider");
    EXPECT_EQ(speed->position(), 2);
    QTest::keyClick(speed, Qt::Key_Right);
    EXPECT_EQ(sent(), (std::vector<Sent>{Begin(), Param(86, {2}), End()}));
    // End moves the slider to position 5, which stores speed 0.
    QTest::keyClick(speed, Qt::Key_End);
    EXPECT_EQ(sent(), (std::vector<Sent>{Begin(), Param(86, {0}), End()}));
    // The keyboard's block now starts with mode 13, brightness 1 and speed 0.
    EXPECT_EQ(parameterBytes(84, 3), (std::vector<uint8_t>{13, 1, 0}));
}

TEST_F(LightingPanelWrites, ColourGroupsDirectionAndColourChoice) {
    // Mode 6 on profile 0 shows the FY group, and its switch starts checked from byte 4.
    poke(0, {6, 3, 2, 0, 1});  // mode 6, multi-colour on
    ASSERT_EQ(panel->ReadAgain(), 0);
    clickPanelSwitch();
    sent();

    auto* fyMulti = control<widgets::PictureSwitch>("CONTROL_FYSJSStaPic");
    EXPECT_TRUE(fyMulti->isChecked());
    // A chosen colour clears the shared byte 4 before sending RGB to bytes 5–7, which turns both
    // multi-colour switches off.
    emit control<widgets::ColourButton>("CONTROL_FYYSButton")->colourChosen(QColor(10, 20, 30));
    EXPECT_EQ(sent(), (std::vector<Sent>{Begin(), Param(4, {0}), Param(5, {10, 20, 30}), End()}));
    EXPECT_FALSE(fyMulti->isChecked());
    EXPECT_FALSE(control<widgets::PictureSwitch>("CONTROL_HXsjsStaPic")->isChecked());

    // Clicking the switch back on writes 1.
    QTest::mouseClick(fyMulti, Qt::LeftButton);
    EXPECT_EQ(sent(), (std::vector<Sent>{Begin(), Param(4, {1}), End()}));
    EXPECT_TRUE(fyMulti->isChecked());

    chooseMode(12);
    sent();
    auto* left = control<widgets::PictureSwitch>("CONTROL_BLFXLStaPic");
    auto* right = control<widgets::PictureSwitch>("CONTROL_BLFXRStaPic");
    // Left and right write 0xFF and 0 to byte 3. A click on the already pressed left picture still
    // sends its write, and the click on right unchecks left.
    QTest::mouseClick(left, Qt::LeftButton);
    QTest::mouseClick(left, Qt::LeftButton);  // clicking the pressed picture keeps it pressed
    QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_EQ(sent(), (std::vector<Sent>{Begin(), Param(3, {0xFF}), End(), Begin(),
                                         Param(3, {0xFF}), End(), Begin(), Param(3, {0}), End()}));
    EXPECT_FALSE(left->isChecked());
    EXPECT_TRUE(right->isChecked());

    // In mode 17 the four pictures set the colour choice at byte 17. CONTROL_LVPIC writes 2 and is
    // the only one left checked.
    chooseMode(17);
    sent();
    auto* green = control<widgets::PictureSwitch>("CONTROL_LVPIC");
    QTest::mouseClick(green, Qt::LeftButton);
    EXPECT_EQ(sent(), (std::vector<Sent>{Begin(), Param(17, {2}), End()}));
    EXPECT_TRUE(green->isChecked());
    EXPECT_FALSE(control<widgets::PictureSwitch>("CONTROL_HONGPIC")->isChecked());
}

// Preset CONTROL_Color3 sends the same bytes as ClickPreset(3) and shows them in the RGB fields.
// Neither colour button nor the HX switch changes.
TEST_F(LightingPanelWrites, PresetChangesTheKeyboardButNotTheColourButtonsOrSwitches) {
    poke(0, {5, 3, 2, 0, 1, 10, 20, 30});
    ASSERT_EQ(panel->ReadAgain(), 0);
    clickPanelSwitch();
    sent();
    QTest::mouseClick(control("CONTROL_Color3"), Qt::LeftButton);
    EXPECT_EQ(sent(), (std::vector<Sent>{Begin(), Param(4, {0}), Param(5, {0, 126, 255}), End()}));
    EXPECT_EQ(control<widgets::ColourButton>("CONTROL_HXysButton")->colour(), QColor(10, 20, 30));
    EXPECT_EQ(control<widgets::ColourButton>("CONTROL_FYYSButton")->colour(), QColor(10, 20, 30));
    EXPECT_TRUE(control<widgets::PictureSwitch>("CONTROL_HXsjsStaPic")->isChecked());
    EXPECT_EQ(control<QLineEdit>("COLOR_R")->text(), "0");
    EXPECT_EQ(control<QLineEdit>("COLOR_G")->text(), "126");
    EXPECT_EQ(control<QLineEdit>("COLOR_B")->text(), "255");
}

// The RGB fields show the effect colour from bytes 5–7. They are only a read-out and keep typed
// numbers within 0–255: 300 shows 255, -7 shows 0 and a trailing letter is dropped, while a lone x
// stays.
TEST_F(LightingPanelWrites, RgbFieldsShowTheEffectColourAndKeepTheirNumbersWithinAByte) {
    poke(0, {1, 4, 2, 0, 0, 9, 80, 255});
    ASSERT_EQ(panel->ReadAgain(), 0);
    clickPanelSwitch();
    auto field = [&](const char* key) { return control<QLineEdit>(key)->text().toStdString(); };
    EXPECT_EQ(field("COLOR_R") + "," + field("COLOR_G") + "," + field("COLOR_B"), "9,80,255");
    sent();

    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {{"300", "255"}, {"255", "255"}, {"42x", "42"}, {"-7", "0"}, {"x", "x"}};
    auto* red = control<QLineEdit>("COLOR_R");
    for (const Case& c : cases) {
        // Each case starts from an empty field, so the typed text alone decides what shows.
        red->clear();
        QTest::keyClicks(red, c.typed);
        EXPECT_EQ(red->text().toStdString(), c.shown) << c.typed;
    }
    EXPECT_TRUE(sent().empty());  // a read-out: nothing goes to the keyboard
}

// RestoreDefaults leaves the keyboard alone while the panel is hidden. Once the panel is shown, it
// ends with the 35-byte default block at the profile start, keeps bytes 35–41 and reloads the
// controls.
TEST_F(LightingPanelWrites, RestoreDefaultsTouchesTheLightingOnlyWhileThePanelIsShown) {
    poke(0, {7, 1, 1, 0xFF, 0, 9, 9, 9});
    poke(35, {1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(panel->ReadAgain(), 0);
    sent();
    panel->RestoreDefaults();
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(parameterBytes(0, 1), std::vector<uint8_t>{7});

    clickPanelSwitch();
    sent();
    panel->RestoreDefaults();
    std::vector<Sent> all = sent();
    std::vector<uint8_t> defaults(DefaultParameterBlock.begin(), DefaultParameterBlock.end());
    // Other frames may come before the restore's own, so only the last three are compared.
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ((std::vector<Sent>(all.end() - 3, all.end())),
              (std::vector<Sent>{Begin(), Param(0, defaults), End()}));
    EXPECT_EQ(parameterBytes(0, 42), ([&] {
                  std::vector<uint8_t> block = defaults;
                  for (uint8_t b : {1, 2, 3, 4, 5, 6, 7}) block.push_back(b);
                  return block;
              }()));
    // The controls are refreshed from the default bytes: both sliders, the HX switch and colour,
    // the right direction picture and the mode list all follow.
    EXPECT_EQ(control<widgets::BitmapSlider>("CONTROL_LightSlider")->position(), 4);
    EXPECT_EQ(control<widgets::BitmapSlider>("CONTROL_SpeedSlider")->position(), 3);
    EXPECT_TRUE(control<widgets::PictureSwitch>("CONTROL_HXsjsStaPic")->isChecked());
    EXPECT_EQ(control<widgets::ColourButton>("CONTROL_HXysButton")->colour(), QColor(Qt::white));
    EXPECT_TRUE(control<widgets::PictureSwitch>("CONTROL_BLFXRStaPic")->isChecked());
    EXPECT_EQ(control<QComboBox>("CONTROL_XGcombox")->currentIndex(),
              lighting.modes().ModeIndex(1));
}

// The panel switch first asks the host to confirm the current profile. A refusal leaves the panel
// hidden and writes no DengCheck setting; an accepted click shows the panel and stores 1.
TEST_F(LightingPanelWrites, PanelSwitchAsksTheProfileManagerAndKeepsTheSetting) {
    host.confirm = false;
    clickPanelSwitch();
    EXPECT_FALSE(panel->isShown());
    EXPECT_FALSE(control<widgets::PictureSwitch>("CONTROL_DengStaPic")->isChecked());
    EXPECT_EQ(setting("KEYCOLOR", "DengCheck"), "(none)");

    host.confirm = true;
    clickPanelSwitch();
    EXPECT_TRUE(panel->isShown());
    EXPECT_EQ(setting("KEYCOLOR", "DengCheck"), "1");
    // Both clicks asked for confirmation, the refused one included.
    EXPECT_EQ(host.confirmations, 2);

    // A shown panel is hidden by a profile switch, and the setting follows.
    device::setCurrentProfileIndex(1);
    // A profile switch hides a shown panel, stores 0 and emits keyButtonsReturned, which is
    // counted through the connection made in SetUp.
    ASSERT_EQ(panel->ReadOnProfileSwitch(), 0);
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(setting("KEYCOLOR", "DengCheck"), "0");
    EXPECT_FALSE(visible("CONTROL_XGcombox"));
    EXPECT_GE(host.assignmentsShown, 1);

    // The setting shows the panel when the lighting is next read.
    settings::WritePanelOnTo(settingsFile, true);
    ASSERT_EQ(panel->ReadAgain(), 0);
    EXPECT_TRUE(panel->isShown());
}

// With no frame answered, the read returns -1 and the mode list is left empty.
TEST_F(LightingPanelWrites, ReadFailureEmptiesTheModeList) {
    keyboard.setResponder([](const device::FrameBytes&, int) { return std::nullopt; });
    EXPECT_EQ(panel->ReadAgain(), -1);
    EXPECT_EQ(control<QComboBox>("CONTROL_XGcombox")->count(), 0);
}

// A write the keyboard did not take turns the title into a warning until a
// write goes through again.
TEST_F(LightingPanelWrites, UnansweredWriteShowsInTheTitleUntilTheNextGoodOne) {
    poke(0, {1, 0, 0, 0, 0});
    ASSERT_EQ(panel->ReadAgain(), 0);
    clickPanelSwitch();
    auto* title = control<QLabel>("CONTROL_DengStatic");
    EXPECT_EQ(title->text(), "LIGHT:Deng");

    // Kept so that the firmware's answers can be restored after the failed write.
    auto answer = testsupport::firmwareResponder(firmware);
    // From here on no frame is answered, so the next slider step fails.
    keyboard.setResponder([](const device::FrameBytes&, int) { return std::nullopt; });
    QTest::keyClick(control("CONTROL_LightSlider"), Qt::Key_Right);
    EXPECT_TRUE(panel->showsWriteFailure());
    EXPECT_EQ(title->text(), "LIGHT:WriteFailed");

    keyboard.setResponder(answer);
    // One accepted write clears the warning and brings back the normal title.
    QTest::keyClick(control("CONTROL_LightSlider"), Qt::Key_Right);
    EXPECT_FALSE(panel->showsWriteFailure());
    EXPECT_EQ(title->text(), "LIGHT:Deng");
}

}  // namespace
}  // namespace lighting::ui::test
