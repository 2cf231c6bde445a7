// Paths, the settings values, text formatting and skin rectangles.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "settings/IniFile.h"
#include "settings/SettingsPaths.h"
#include "settings/SettingsValues.h"
#include "settings/SkinRect.h"
#include "settings/TextFormat.h"
#include "support/TempFolder.h"

using testsupport::TempFolder;

namespace {

TEST(SettingsPaths, ProgramPathsKeepSpacesAndNeedNoQuoting) {
    // The path is split at its last slash. The folder keeps its trailing slash, and every other
    // path is that folder plus a fixed suffix, with spaces kept as they are.
    auto p = settings::MakeProgramPaths("/opt/My Apps/Key tune/keytune");
    EXPECT_EQ(p.programFolder, "/opt/My Apps/Key tune/");
    EXPECT_EQ(p.programFileName, "keytune");
    EXPECT_EQ(p.skinFolder, "/opt/My Apps/Key tune/Skins/");
    EXPECT_EQ(p.helpFolder, "/opt/My Apps/Key tune/Help/");
    EXPECT_EQ(p.mainSkinFile, "/opt/My Apps/Key tune/Skins/Main.ini");
    EXPECT_EQ(p.compositeSkinFile, "/opt/My Apps/Key tune/Skins/Composite.ini");
    EXPECT_EQ(p.profileSkinFile, "/opt/My Apps/Key tune/Skins/Profile.ini");
    EXPECT_EQ(p.companionProgram, "/opt/My Apps/Key tune/KbDaemon.exe");
    // LightModeFileName appends the index and the .userd extension to the prefix, so index 3 gives
    // ..._3.userd.
    EXPECT_EQ(settings::LightModeFileName(p.skinLightModePrefix, 3),
              "/opt/My Apps/Key tune/Skins/UserDengColor_3.userd");
}

TEST(SettingsPaths, UserPathsFollowTheXdgFolders) {
    // The data home has no trailing slash and the config home has one, yet both results contain
    // exactly one slash, so either form is accepted.
    auto u = settings::MakeUserPaths("/home/u/.local/share", "/home/u/.config/");
    EXPECT_EQ(u.userFolder, "/home/u/.local/share/Velkor TX20 Keyboard/");
    EXPECT_EQ(u.settingsFile, "/home/u/.local/share/Velkor TX20 Keyboard/tamro.ini");
    EXPECT_EQ(settings::LightModeFileName(u.lightModePrefix, 0),
              "/home/u/.local/share/Velkor TX20 Keyboard/UserDengColor_0.userd");
    EXPECT_EQ(u.registryFile, "/home/u/.config/Velkor TX20 Keyboard/registry.ini");
    EXPECT_EQ(u.appSettingsFile, "/home/u/.config/Keytune_Orvane/Keytune.ini");
}

TEST(SettingsPaths, RelativeXdgValuesAreIgnoredAndDataFolderIsCreated) {
    TempFolder folder;
    ::setenv("HOME", folder.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    ::setenv("XDG_CONFIG_HOME", (folder.path() + "/cfg").c_str(), 1);
    // A relative XDG_DATA_HOME is ignored in favour of $HOME/.local/share, with HOME pointed at
    // the temporary folder above.
    EXPECT_EQ(settings::XdgDataHome(), folder.path() + "/.local/share");
    // An absolute XDG_CONFIG_HOME is used as given.
    EXPECT_EQ(settings::XdgConfigHome(), folder.path() + "/cfg");
    settings::BuildUserPaths();
    // BuildUserPaths creates the data folder it resolved.
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() + "/.local/share"));
    EXPECT_EQ(settings::GetUserPaths().registryFile,
              folder.path() + "/cfg/Velkor TX20 Keyboard/registry.ini");
}

// Building the user paths prepares the user folder, so that whichever
// writer comes first (the ini writer of a light-mode file, say) finds it
// seeded with the template's layouts; a folder that exists is left alone.
TEST(SettingsPaths, BuildingTheUserPathsSeedsANewUserFolderOnce) {
    TempFolder folder;
    const std::string layouts = "[MODENAME]\n0=Gaming\n";
    folder.write("program/Skins/UserDengColor_3.userd", layouts);
    // The program folder is set ahead of BuildUserPaths, whose seeding reads the template from
    // that folder's Skins/ subfolder.
    settings::SetProgramFolder(folder.file("program"));
    ::setenv("XDG_DATA_HOME", folder.file("data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder.file("config").c_str(), 1);
    settings::BuildUserPaths();
    const std::string prefix = settings::GetUserPaths().lightModePrefix;
    // Every index from 0 to 3 gets a copy of the single template file for index 3.
    for (int n = 0; n <= 3; ++n)
        EXPECT_EQ(TempFolder::read(settings::LightModeFileName(prefix, n)), layouts) << n;

    // The user folder now exists; one file is edited by hand and another deleted.
    folder.write("data/Velkor TX20 Keyboard/UserDengColor_1.userd", "mine");
    std::filesystem::remove(settings::LightModeFileName(prefix, 2));
    // A second build finds the folder in place, so it neither overwrites the edit nor restores the
    // deleted file.
    settings::BuildUserPaths();
    EXPECT_EQ(TempFolder::read(settings::LightModeFileName(prefix, 1)), "mine");
    EXPECT_FALSE(std::filesystem::exists(settings::LightModeFileName(prefix, 2)));
}

TEST(SettingsValues, FlipIsZeroOrOne) {
    TempFolder folder;
    std::string file = folder.file("Keytune.ini");
    EXPECT_EQ(settings::ReadFlipFrom(file), 0);  // missing value
    // WriteFlipTo returns what it stored: only 1 is kept, and any other number, including 2, 5 and
    // -3, is stored as 0.
    struct {
        int written;
        int stored;
    } cases[] = {{1, 1}, {0, 0}, {5, 0}, {2, 0}, {-3, 0}};
    for (auto c : cases) {
        EXPECT_EQ(settings::WriteFlipTo(file, c.written), c.stored) << c.written;
        // The value is stored as decimal text under PROFILES/Flip.
        EXPECT_EQ(settings::ReadIniString(file, "PROFILES", "Flip", ""), std::to_string(c.stored));
        EXPECT_EQ(settings::ReadFlipFrom(file), c.stored);
    }
}

// Reading converts like strtol: a leading blank is skipped, digits are taken up to the first
// non-digit, no digits gives 0, and overflow clamps to INT_MAX. Unlike writing, reading does not
// reduce the value to 0 or 1, so -1 stays -1.
TEST(SettingsValues, FlipReadsAsADecimalConversion) {
    TempFolder folder;
    struct {
        const char* text;
        int value;
    } cases[] = {{"1", 1}, {" 1abc", 1}, {"abc", 0}, {"", 0}, {"-1", -1}, {"99999999999", INT_MAX}};
    for (auto c : cases) {
        // f.ini is overwritten for each case.
        std::string file = folder.write("f.ini", std::string("[PROFILES]\nFlip=") + c.text + "\n");
        EXPECT_EQ(settings::ReadFlipFrom(file), c.value) << c.text;
    }
}

TEST(SettingsValues, PanelSwitchLivesInKeycolorDengCheck) {
    TempFolder folder;
    // The user/ folder does not exist, so the first read gives false.
    std::string file = folder.file("user/tamro.ini");
    EXPECT_FALSE(settings::ReadPanelOnFrom(file));
    // Writing creates the folder and a file holding only the KEYCOLOR section.
    ASSERT_TRUE(settings::WritePanelOnTo(file, true));
    EXPECT_EQ(TempFolder::read(file), "[KEYCOLOR]\nDengCheck=1\n");
    EXPECT_TRUE(settings::ReadPanelOnFrom(file));
    // Only the exact text "1" means on: "01", "2", "yes" and empty all read as off.
    for (const char* other : {"yes", "2", "01", ""}) {
        folder.write("user/tamro.ini", std::string("[KEYCOLOR]\nDengCheck=") + other + "\n");
        EXPECT_FALSE(settings::ReadPanelOnFrom(file)) << other;
    }
}

TEST(SettingsValues, RegistryDwordValues) {
    TempFolder folder;
    // Every value of a RegistryKey lives in the one section named kKeyName in its file.
    settings::RegistryKey key(folder.file("registry.ini"));
    uint32_t value = 7;
    EXPECT_EQ(key.ReadDword("dwLanguageId", value), settings::RegistryKey::Read::Missing);
    // The value is stored as "dword:" followed by eight zero-padded hex digits.
    ASSERT_TRUE(key.WriteDword("dwLanguageId", 0x0409));
    EXPECT_EQ(TempFolder::read(key.file()),
              "[HKEY_CURRENT_USER\\Software\\Velkor TX20 Keyboard]\ndwLanguageId=dword:00000409\n");
    EXPECT_EQ(key.ReadDword("dwLanguageId", value), settings::RegistryKey::Read::Ok);
    EXPECT_EQ(value, 0x0409u);
    // The rejected forms are a bare decimal, fewer than eight digits, a non-hex digit and another
    // type prefix; each is written straight into the same section, bypassing RegistryKey.
    for (const char* bad : {"1033", "dword:409", "dword:0000040G", "hex:09,04"}) {
        settings::WriteIniString(key.file(), settings::RegistryKey::kKeyName, "dwLanguageId", bad);
        EXPECT_EQ(key.ReadDword("dwLanguageId", value), settings::RegistryKey::Read::NotDword)
            << bad;
    }
}

TEST(SettingsTextFormat, FormatsOnlyWhatItUnderstandsWithTheArgumentsGiven) {
    using settings::FormatText;
    EXPECT_EQ(FormatText("Key %d", {100}), "Key 100");
    EXPECT_EQ(FormatText("At most %d macros", {100}), "At most 100 macros");
    EXPECT_EQ(FormatText("The file %s is bad", {"/a b/c.kpf"}), "The file /a b/c.kpf is bad");
    // Flags, width and precision are honoured: 0x45 under %04X gives 0045, %-4d pads on the right,
    // %5s on the left, %.2s cuts to two characters, and %x prints lower case.
    EXPECT_EQ(FormatText("%04X|%-4d|%5s|%.2s|%+d|%x", {0x45, 7, "ab", "xyz", 3, 255}),
              "0045|7   |   ab|xy|+3|ff");
    EXPECT_EQ(FormatText("100%% sure", {}), "100% sure");
    // Texts are data: conversions without arguments, unknown conversions and
    // mismatched types never reach printf.
    EXPECT_EQ(FormatText("%s %s %n %p", {}), "%s %s %n %p");
    // A conversion left without an argument is copied as plain text.
    EXPECT_EQ(FormatText("%d then %d", {1}), "1 then %d");
    // With mismatched types, each argument is printed as its own kind: a string under %d appears
    // as text, and an int under %s appears in decimal.
    EXPECT_EQ(FormatText("%d", {"text"}), "text");
    EXPECT_EQ(FormatText("%s", {42}), "42");
    // An oversized width leaves the whole conversion as text.
    EXPECT_EQ(FormatText("%99999d", {1}), "%99999d");
    EXPECT_EQ(FormatText("trailing %", {1}), "trailing %");
}

TEST(SettingsTextFormat, ListsConversions) {
    // FormatConversions lists the conversion letters in order, dropping flags and widths and
    // skipping %%.
    EXPECT_EQ(settings::FormatConversions("Key %d"), "d");
    EXPECT_EQ(settings::FormatConversions("%s and %02d, 100%%"), "sd");
    // A '%' that does not start a conversion it understands shows as '?'.
    EXPECT_EQ(settings::FormatConversions("50% off"), "?");
    EXPECT_EQ(settings::FormatConversions("plain"), "");
}

TEST(SettingsSkinRect, ReadsFourNumbersAsFarAsTheyGo) {
    struct {
        const char* text;
        int read;
        settings::SkinRect rect;
    } cases[] = {
        {"100,50,40,20", 4, {100, 50, 40, 20}},
        {"1,1,1,1,x", 4, {1, 1, 1, 1}},
        {"-5, 6,7,8", 4, {-5, 6, 7, 8}},
        {"10,20", 2, {10, 20, 0, 0}},
        {"10 ,20,30,40", 1, {10, 0, 0, 0}},
        {"x,1,2,3", 0, {0, 0, 0, 0}},
        {"", 0, {0, 0, 0, 0}},
    };
    for (auto c : cases) {
        // A fresh rect for each case; the expected values take fields that were never read to be
        // zero.
        settings::SkinRect rect;
        EXPECT_EQ(settings::ParseSkinRect(c.text, rect), c.read) << c.text;
        EXPECT_EQ(rect, c.rect) << c.text;
    }
}

TEST(SettingsSkinRect, MissingFileOrKeyReadsAsOneOneOneOne) {
    TempFolder folder;
    std::string skin = folder.write("Main.ini", "[BUTTONINFO]\nKEY_01E=100,50,40,20\nHALF=3,4\n");
    EXPECT_EQ(settings::ReadSkinRect(skin, "BUTTONINFO", "KEY_01E"),
              (settings::SkinRect{100, 50, 40, 20}));
    EXPECT_EQ(settings::ReadSkinRect(skin, "BUTTONINFO", "KEY_FFF"),
              (settings::SkinRect{1, 1, 1, 1}));
    // Only a missing file or key falls back to {1,1,1,1}; a partial value keeps zeros for the
    // fields it lacks.
    EXPECT_EQ(settings::ReadSkinRect(skin, "BUTTONINFO", "HALF"), (settings::SkinRect{3, 4, 0, 0}));
    EXPECT_EQ(settings::ReadSkinRect(folder.file("none.ini"), "BUTTONINFO", "X"),
              (settings::SkinRect{1, 1, 1, 1}));
}

TEST(SettingsSkinRect, ScreenEntriesWithTheMaskDefaultingToTheBackground) {
    TempFolder folder;
    auto both =
        settings::ReadSkinScreen(folder.write("a.ini", "[SCREEN]\nMain=bg.jpg\nMask=m.bmp\n"));
    EXPECT_EQ(both.main, "bg.jpg");
    EXPECT_EQ(both.mask, "m.bmp");
    // The mask is optional: present but empty gives nullopt.
    auto noMask = settings::ReadSkinScreen(folder.write("b.ini", "[SCREEN]\nMain=bg.jpg\nMask=\n"));
    EXPECT_EQ(noMask.mask, std::nullopt);  // present but empty: no string at all
    auto absentMask = settings::ReadSkinScreen(folder.write("c.ini", "[SCREEN]\nMain=bg.jpg\n"));
    // An absent Mask key takes Main's value as its default.
    EXPECT_EQ(absentMask.mask, "bg.jpg");
    // Without a file, both entries are nullopt.
    auto none = settings::ReadSkinScreen(folder.file("none.ini"));
    EXPECT_EQ(none.main, std::nullopt);
    EXPECT_EQ(none.mask, std::nullopt);
}

}  // namespace
