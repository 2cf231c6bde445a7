// PanelFixture.cpp - the window, skin and keyboard the panel tests share.
#include "PanelFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

#include "settings/IniFile.h"
#include "settings/SettingsValues.h"
#include "support/QtApplicationEnvironment.h"
#include "widgets/PictureSwitch.h"

namespace lighting::ui::test {
namespace {

// One application for every test of the program, offscreen.
const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new testsupport::QtApplicationEnvironment);

// Every control key the fixture skin lays out. WriteFixtureSkin gives each key a rect, in this
// order.
constexpr const char* kPanelKeys[] = {
    "CONTROL_DengStatic",
    "CONTROL_DengStaPic",
    "CONTROL_XGcombox",
    "CONTROL_LightStatic",
    "CONTROL_LightSlider",
    "CONTROL_SpeedStatic",
    "CONTROL_SpeedSlider",
    "CONTROL_BLFXStatic",
    "CONTROL_BLFXLStaPic",
    "CONTROL_BLFXRStaPic",
    "CONTROL_FYYSStatic",
    "CONTROL_FYYSButton",
    "CONTROL_FYSJSStatic",
    "CONTROL_FYSJSStaPic",
    "CONTROL_HXysStatic",
    "CONTROL_HXysButton",
    "CONTROL_HXsjsStatic",
    "CONTROL_HXsjsStaPic",
    "CONTROL_HONGPIC",
    "CONTROL_HUANGPIC",
    "CONTROL_LVPIC",
    "CONTROL_LANPIC",
    "CONTROL_USERysStatic",
    "CONTROL_USERysButton",
    "CONTROL_USERjsStatic",
    "CONTROL_USERjsButton",
    "CONTROL_USERgjStatic",
    "CONTROL_USERgjStaPic1",
    "CONTROL_USERgjStaPic2",
    "CONTROL_umCombo",
    "CONTROL_umStatic",
    "CONTROL_ChoiceStatic",
    "CONTROL_OffHint",
    "CONTROL_ModeHint",
    "CONTROL_Color1",
    "CONTROL_Color2",
    "CONTROL_Color3",
    "CONTROL_Color4",
    "CONTROL_Color5",
    "CONTROL_Color6",
    "CONTROL_Color7",
    "CONTROL_Color8",
    "CONTROL_RGBStatic",
    "COLOR_R",
    "COLOR_G",
    "COLOR_B",
    "CONTROL_UsbStatic",
    "FUNC_REPORT1",
    "FUNC_REPORT2",
    "FUNC_REPORT3",
    "FUNC_REPORT4",
    "CONTROL_JDTStatic",
    "CONTROL_BLFXStatic2",
    "CONTROL_BLFXLStaPic2",
    "CONTROL_BLFXRStaPic2",
    "CONTROL_BLFXStatic3",
    "CONTROL_BLFXLStaPic3",
    "CONTROL_BLFXRStaPic3",
    "CONTROL_JTysButton",
    "CONTROL_TSysButton",
};

}  // namespace

// Lays out the main window's keys, then the G keys, then the Fn button, on one grid of 23 columns
// with a 40-pixel pitch. The numbering runs on across the three groups, so no two buttons overlap.
MainWindowSide::MainWindowSide() {
    window.resize(1000, 700);
    auto make = [this](int n) {
        auto* b = new widgets::CPngButton(&window);
        b->setGeometry(10 + (n % 23) * 40, 10 + (n / 23) * 40, 36, 36);
        return b;
    };
    int n = 0;
    for (auto*& b : keys) b = make(n++);
    for (auto*& b : gKeys) b = make(n++);
    fn = make(n++);
}

// An index past the array gives nullptr, and the Fn kind ignores the index.
widgets::CPngButton* MainWindowSide::keyButton(ButtonRef button) {
    switch (button.kind) {
        case ButtonRef::KeyButton:
            return button.index < keys.size() ? keys[button.index] : nullptr;
        case ButtonRef::GButton:
            return button.index < gKeys.size() ? gKeys[button.index] : nullptr;
        case ButtonRef::FnButton:
            return fn;
    }
    // Reached only for a kind outside the three cases.
    return nullptr;
}

// Writes a BUTTONINFO section with CRLF line ends and one 110×28 rect per key. The rects run eight
// to a row, 120 pixels apart, with rows 34 pixels apart from y = 420. The tenth key (i = 9), for
// example, gets 130,454. Returns the path of the written file.
std::string WriteFixtureSkin(const testsupport::TempFolder& folder) {
    std::string ini = "[BUTTONINFO]\r\n";
    int i = 0;
    for (const char* key : kPanelKeys) {
        int x = 10 + (i % 8) * 120, y = 420 + (i / 8) * 34;
        ini += std::string(key) + "=" + std::to_string(x) + "," + std::to_string(y) + ",110,28\r\n";
        ++i;
    }
    return folder.write("Skins/Main.ini", ini);
}

PanelTest::PanelTest(vkbd::FirmwareConfig config) : LightingOnVkbd(std::move(config)) {}

// The panel, built over lighting, is released in the destructor body, before any member of this
// class or of its base is destroyed.
PanelTest::~PanelTest() {
    panel.reset();
}

// Builds the panel over the shared lighting model. The panel setting is read and written through
// settingsFile, and key buttons and profile confirmation go to the host window. The window is
// shown, and the panel told so, before the arrival read. The frames of that read are discarded so
// that each test sees only its own.
void PanelTest::SetUp() {
    ASSERT_FALSE(folder.path().empty());
    settingsFile = folder.file("tamro.ini");
    LightingPanelSetup setup;
    setup.window = &host.window;
    setup.skinIniFile = WriteFixtureSkin(folder);
    setup.skinFolder = QString::fromStdString(folder.file("Skins/"));
    setup.userLightModePrefix = folder.file("UserDengColor_");
    setup.templateLightModeFile = folder.file("Skins/UserDengColor_3.userd");
    setup.texts = &texts;
    setup.readPanelOn = [this] { return settings::ReadPanelOnFrom(settingsFile); };
    setup.writePanelOn = [this](bool on) { settings::WritePanelOnTo(settingsFile, on); };
    setup.keyButton = [this](ButtonRef button) { return host.keyButton(button); };
    setup.confirmProfile = [this] { return host.confirmCurrentProfile(); };
    panel = std::make_unique<LightingPanel>(lighting, setup);
    QObject::connect(panel.get(), &LightingPanel::keyButtonsReturned,
                     [this] { ++host.assignmentsShown; });
    host.window.show();
    panel->setWindowVisible(true);
    ASSERT_EQ(panel->ReadOnArrival(), 0);
    sent();
}

// Qt's isVisible is true only while the widget and all its ancestors are shown, which is why SetUp
// shows the window. An unknown key records a failure and reads as hidden.
bool PanelTest::visible(const char* key) const {
    QWidget* w = control(key);
    EXPECT_NE(w, nullptr) << key;
    return w && w->isVisible();
}

void PanelTest::clickPanelSwitch() {
    QTest::mouseClick(control("CONTROL_DengStaPic"), Qt::LeftButton);
}

// setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal is
// emitted by hand to reach the panel's handler. The ASSERT returns from this helper only, not from
// the calling test.
void PanelTest::chooseMode(int code) {
    auto* list = control<QComboBox>("CONTROL_XGcombox");
    int index = lighting.modes().ModeIndex(code);
    ASSERT_GE(index, 0) << "mode " << code << " not offered";
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// "(none)" marks a key that is absent from the file.
std::string PanelTest::setting(const std::string& section, const std::string& key) const {
    return settings::ReadIniString(settingsFile, section, key, "(none)");
}

// Reads from the per-profile user file, UserDengColor_<profile>.userd, in the test folder.
std::string PanelTest::userFileEntry(int profile, const std::string& section,
                                     const std::string& key) const {
    return settings::ReadIniString(
        folder.file("UserDengColor_" + std::to_string(profile) + ".userd"), section, key, "(none)");
}

// Drains every frame sent so far and keeps only the key colour writes.
std::vector<Sent> PanelTest::colourWrites() {
    std::vector<Sent> out;
    for (const Sent& s : sent())
        if (s.command == device::CMD_WRITE_KEY_COLOURS)
            out.push_back(s);
    return out;
}

}  // namespace lighting::ui::test
