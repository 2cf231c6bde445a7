// The shipped English language file has a text for every key the program
// looks up, and its format texts take exactly the arguments the code passes.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keys/KeyCatalogue.h"
#include "settings/IniFile.h"
#include "settings/LanguageTables.h"
#include "settings/TextFormat.h"

namespace {

// The path is built from KEYTUNE_SOURCE_DIR, so the test reads the language file from the source
// tree.
const std::string kLanguageFile = std::string(KEYTUNE_SOURCE_DIR) + "/data/Lang0409.ini";

// TEXT keys the windows and messages use.
const char* const kTextKeys[] = {
    "MAIN_CAPTION",
    "MAIN_APPLY_PROMPT",
    "MAIN_HELP_PROMPT",
    "MAIN_MINIMIZE_PROMPT",
    "MAIN_MENU_PROMPT",
    "MAIN_CLOSE_PROMPT",
    "MAIN_PROMPT_DEFAULT",
    "MAIN_PROMPT_INPORT",
    "MAIN_PROMPT_DRIVER_TITLE",
    "MAIN_PROMPT_DRIVER_TEXT",
    "MAIN_SWITCH_COLOR_TEXT",
    "MAIN_SWITCH_FUNCTION_TEXT",
    "MAIN_DEFAULT_MATRIX_PROMPT",
    "MAIN_NO_DEVICE_PROMPT",
    "KEYBOARD_TRAY_DESC",
    "IDS_TrayTip_Keyboard",
    "LANG_ABOUT_TITLE",
    "LANG_ABOUT_OK",
    "GUANYU_JIESHAO",
    "GUANYU_BANQUAN",
    "MENU_1",
    "MENU_2",
    "MENU_3",
    "MENU_11",
    "MENU_22",
    "MENU_33",
    "PROFILE_1",
    "PROFILE_2",
    "PROFILE_3",
    "PROFILE_MACRO",
    "PROFILE_DEFAULT",
    "PROFILE_OK",
    "PROFILE_CANCLE",
    "PROFILE_APPLY",
    "PROFILE_NEW",
    "PROFILE_TIP",
    "PROFILE_LOAD_PROMPT",
    "PROFILE_SELECT_PROMPT",
    "PROFILE_SEELCT_PROMPT2",
    "PROFILE_FORMAT_ERROR",
    "DEFAULT_PROFILE_NAME",
    "EXTRA_MACRO_TOO_LONG",
    "EXTRA_PROFILE_SPACE_TIGHT",
    "KEYMAP_DEFAULT_UNREAD",
    "DEVICE_INFO_UNREAD",
    "KEYBOARD_WRITE_FAILED",
    "IMPORT_WRITE_FAILED",
    "PROFILE_SWITCH_FAILED",
    "KEYBOARD_READ_FAILED",
    "KEYBOARD_BUSY",
    "KEYBOARD_UNREAD_OVERWRITE",
    "KEYBOARD_CHANGED_ELSEWHERE",
    "KEYBOARD_CHANGED_ELSEWHERE_NOW",
    "KEYBOARD_DAMAGED_RESTORE",
    "KEYBOARD_DAMAGED_NO_COPY",
    "KEYBOARD_REGION_MACROS",
    "KEYBOARD_REGION_KEYMAP",
    "KEYBOARD_REGION_LIGHTING",
    "KEYBOARD_REGION_COLOURS",
    "CACHE_WRITE_FAILED",
    "EXPORT_WRITE_FAILED",
    "MAIN_MENU_READ_AGAIN",
    "MAIN_MENU_AUTO_PROFILES",
    "AUTO_SAVE_FAILED",
    "AUTO_TRAY_CHOSEN",
    "AUTO_TRAY_CHOSEN_DEFAULT",
    "AUTO_TRAY_WAITING",
    "AUTO_TRAY_WAITING_EDITS",
    "MAIN_READING_KEYBOARD",
    "READ_AGAIN_DROPS_CHANGES",
    "PROFILE_ON_KEYBOARD",
    "PROFILE_FILE_MISSING",
    "PROFILE_IMPORT_PROMPT",
    "KEY_SHORT_OFF",
    "KEY_SHORT_MACRO",
    "KEY_SHORT_STOP_MACRO",
    "KEY_SHORT_LAUNCH",
    "KEY_SHORT_TEXT",
    "RESTORE_WRITE_FAILED",
    "PROFILE_MANAGER_TITLE",
    "PROFILE_COLUMN_ACTIVE",
    "PROFILE_COLUMN_NAME",
    "PROFILE_COLUMN_FOLDER",
    "PROFILE_ADD",
    "PROFILE_LOAD",
    "PROFILE_DELETE",
    "MAIN_CLOSE_PENDING_PROMPT",
    "MAIN_CLOSE_PENDING_APPLY",
    "MAIN_CLOSE_PENDING_DISCARD",
    "MAIN_CLOSE_PENDING_CANCEL",
    "MAIN_MENU_AUTOSTART",
    "MAIN_PROFILES_PROMPT",
    "MAIN_WEB_PROMPT",
    "MAIN_FLIP_PROMPT",
    "MAIN_FLIP_STATE",
    "MAIN_MAKER_PAGE1",
    "MAIN_MAKER_PAGE2",
    "MAIN_MAKER_PAGE3",
    "MAIN_LAYER_PROMPT",
    "MAIN_REPORT_PROMPT",
    "MAIN_REPORT_CAPTION1",
    "MAIN_REPORT_CAPTION2",
    "MAIN_REPORT_CAPTION3",
    "MAIN_REPORT_CAPTION4",
    "MAIN_FIRMWARE_VERSION",
    "COMPOSITE_APPLY",
    "COMPOSITE_ADD_MACRO",
    "COMPOSITE_DELETE_MACRO",
    "COMPOSITE_KEY_FIELD",
    "COMPOSITE_ACTION_LIST",
    "COMPOSITE_PAGE_PICTURE",
    "COMPOSITE_KEY_PLACEHOLDER",
    "MACRO_ACTION_WARN_HELD",
    "APPLY_PROMPT",
    "KEY_PROMPT",
    "KEY_PROMPT_SET",
    "KEY_PROMPT_SINGLE",
    "KEY_PROMPT_MACRO",
    "KEY_PROMPT_MEDIA",
    "KEY_PROMPT_FUNCTION",
    "KEY_SETTING_TISHI",
    "SINGLE_KEY",
    "SINGLE_STATIC",
    "MULTI_MEDIA",
    "MEDIA_EDIT_TISHI",
    "FUNCTION_KEY",
    "FUNCTION_TISHI",
    "COMPOSITE_PROMPT_CLEAR",
    "COMPOSITE_PROMPT_OSK",
    "MACRO_SETTING",
    "MACRO_NAME_SETTING",
    "MACRO_EDIT_TISHI",
    "MACRO_OK",
    "MACRO_CANCLE",
    "MACRO_CYCLES",
    "RECORD_DELAY",
    "A_TOP",
    "A_UP",
    "A_DOWN",
    "A_BOTTOM",
    "A_RECORD",
    "A_DELETE",
    "A_CLEAR",
    "IDS_MACRO_KB_KEY",
    "IDS_MACRO_MOU_KEY",
    "MACRO_KEYS_TISHI",
    "MACRO_ACTION_TISHI",
    "MACRO_DELAY_MS",
    "MACRO_NEW_PREFIX",
    "MACRO_DEFAULT_NAME",
    "MACRO_ERR_MAX",
    "MACRO_ERR_SAME",
    "MACRO_ERR_NAME_SYSTEM",
    "MACRO_ERR_RECORD",
    "MACRO_PROMPT_DEMO",
    "MACRO_DELETE_CONFIRM_OF_KEYS",
    "MACRO_ACTION_RECORD",
    "MACRO_ACTION_STOP_RECORD",
    "MACRO_ACTION_RECORD_DELAY",
    "MACRO_ACTION_CLEAR_CONFIRM",
    "MACRO_ACTION_ERR_MODIFY",
    "MACRO_ACTION_ERR_DELAY_MAX",
    "MACRO_ACTION_ERR_KEYS_PROMPT",
    "MACRO_ACTION_ERR_KEYS_PROMPT2",
    "UNKNOWN_KEY",
};

// TEXT keys of the automatic profiles dialog and its picker.
const char* const kAutoProfileTextKeys[] = {
    "AUTO_TITLE",
    "AUTO_SWITCH",
    "AUTO_RULES",
    "AUTO_COLUMN_APPLICATION",
    "AUTO_COLUMN_TITLE",
    "AUTO_COLUMN_PROFILE",
    "AUTO_ANY_TITLE",
    "AUTO_ADD",
    "AUTO_REMOVE",
    "AUTO_MOVE_UP",
    "AUTO_MOVE_DOWN",
    "AUTO_DEFAULT",
    "AUTO_DEFAULT_LEAVE",
    "AUTO_WATCHER",
    "AUTO_WATCHER_X11",
    "AUTO_WATCHER_KWIN",
    "AUTO_WATCHER_GNOME",
    "AUTO_WATCHER_WLROOTS",
    "AUTO_WATCHER_NONE",
    "AUTO_NOTE_MATCH",
    "AUTO_NOTE_BY_HAND",
    "AUTO_GNOME_INTRO",
    "AUTO_GNOME_ENABLE",
    "AUTO_GNOME_RELOGIN",
    "AUTO_PICKER_TITLE",
    "AUTO_PICKER_EDIT_TITLE",
    "AUTO_PICKER_SEEN",
    "AUTO_PICKER_NONE_SEEN",
    "AUTO_PICKER_WINDOW",
    "AUTO_PICKER_APPLICATION",
    "AUTO_PICKER_APPLICATION_HINT",
    "AUTO_PICKER_TITLE_PART",
    "AUTO_PICKER_TITLE_HINT",
    "AUTO_PICKER_PROFILE",
    "AUTO_PICKER_INVALID",
    "AUTO_PICKER_DUPLICATE",
};

// Texts used as format strings, with the conversions their callers fill.
struct FormatText {
    // TEXT key whose text is used as a format string.
    const char* key;
    // Conversion letters in argument order, "d" for an integer and "s" for a string, compared with
    // what FormatConversions finds in the text.
    const char* conversions;
};
// A key in AllTextKeys but not in this table must have no conversions at all, since its expected
// string stays empty.
const FormatText kFormatTexts[] = {
    {"UNKNOWN_KEY", "d"},                 // the key code
    {"MACRO_ERR_MAX", "d"},               // 100
    {"MACRO_ACTION_ERR_DELAY_MAX", "d"},  // 40000
    {"PROFILE_FORMAT_ERROR", "s"},        // the file's path
    {"MAIN_REPORT_PROMPT", "d"},          // the report-rate button, 1 to 4
    {"MAIN_FIRMWARE_VERSION", "s"},       // the firmware version, "1.02"
    {"KEYBOARD_DAMAGED_RESTORE", "s"},    // the regions that are not whole
    {"KEYBOARD_DAMAGED_NO_COPY", "s"},    // the regions that are not whole
    {"AUTO_TRAY_CHOSEN", "s"},            // the rule's application
    {"AUTO_TRAY_WAITING", "s"},           // the profile's name
    {"AUTO_TRAY_WAITING_EDITS", "s"},     // the profile's name
    {"KEYBOARD_REGION_KEYMAP", "d"},      // the profile, 1 to 3
    {"CACHE_WRITE_FAILED", "s"},          // the cache file's path
    {"EXPORT_WRITE_FAILED", "s"},         // the chosen file's path
    {"PROFILE_IMPORT_PROMPT", "s"},       // the profile file's path
    {"AUTO_WATCHER", "s"},                // the watcher's name, "X11"
    {"AUTO_GNOME_ENABLE", "s"},           // the command that enables the extension
};

// Gathers every TEXT key the program may ask for: the two fixed lists, the name keys of the key
// table, the media, mouse-function and keyboard-function lists, and one short description per
// keyboard function. A key may appear more than once; both the presence loop and the find-based
// unused check still work with repeats.
std::vector<std::string> AllTextKeys() {
    std::vector<std::string> keys(std::begin(kTextKeys), std::end(kTextKeys));
    keys.insert(keys.end(), std::begin(kAutoProfileTextKeys), std::end(kAutoProfileTextKeys));
    for (const auto& row : keys::KeyTable) {
        // Key-table rows with an empty name key have no text and are skipped.
        if (row.nameKey[0] != '\0')
            keys.emplace_back(row.nameKey);
    }
    for (const auto& m : keys::MediaKeyList) keys.emplace_back(m.nameKey);
    for (const auto& f : keys::MouseFunctionList) keys.emplace_back(f.nameKey);
    for (const auto& f : keys::KeyboardFunctionList) keys.emplace_back(f.nameKey);
    // Short descriptions are numbered from 1, so a count of 3 adds SHORT_FUNC_KEY_DESC1 to
    // SHORT_FUNC_KEY_DESC3.
    for (int n = 1; n <= keys::kKeyboardFunctionCount; ++n)
        keys.push_back("SHORT_FUNC_KEY_DESC" + std::to_string(n));
    return keys;
}

// Key names that may have a short form for the key caps ("SHORT_" + name key).
std::vector<std::string> ShortNameKeys() {
    // Short forms are allowed in the file but not required, so they stay out of AllTextKeys and
    // only widen the unused-key check.
    std::vector<std::string> keys;
    for (const auto& row : keys::KeyTable)
        if (row.nameKey[0] != '\0')
            keys.push_back(std::string("SHORT_") + row.nameKey);
    return keys;
}

// A text counts as shown only when it is non-empty and is not the literal "#Error"; either one
// fails a required key.
bool IsShownText(const std::string& text) {
    return !text.empty() && text != "#Error";
}

// Checks the file both ways: every wanted TEXT, LIGHT and MODE entry has a shown text, and every
// key in the TEXT section is one the program asks for.
TEST(KeysLanguageFile, EveryKeyHasAText) {
    settings::LanguageFileTextSource texts(kLanguageFile);
    for (const std::string& key : AllTextKeys()) {
        EXPECT_TRUE(IsShownText(texts.Text(key))) << "TEXT " << key;
    }
    for (const char* key : {"Usb", "Deng", "Light", "FX", "Speed", "Color", "JColor", "DC", "Tool",
                            "UserMode", "OffHint", "PaintHint", "OwnColours", "ChoiceHint"}) {
        EXPECT_TRUE(IsShownText(texts.Light(key))) << "LIGHT " << key;
    }
    for (int code = 1; code <= 20; ++code) {
        // Code 19 is the one code from 1 to 20 not required to have a mode text.
        if (code == 19)
            continue;
        EXPECT_TRUE(IsShownText(texts.Mode(code))) << "MODE " << code;
    }
    // Nothing in the file hides under a key the program never asks for.
    auto document = settings::LoadIniDocument(kLanguageFile);
    // ASSERT stops the test here, since the loop below needs the loaded document.
    ASSERT_TRUE(document);
    std::vector<std::string> wanted = AllTextKeys();
    // Short name keys join the wanted list only for this reverse check.
    for (const std::string& key : ShortNameKeys()) wanted.push_back(key);
    for (const std::string& key : document->Keys("TEXT")) {
        // A key in the file that nothing asks for fails here, tagged "unused".
        EXPECT_NE(std::find(wanted.begin(), wanted.end(), key), wanted.end()) << "unused " << key;
    }
}

// Each key's expected conversions come from its row in kFormatTexts, or are none; a text whose
// conversions differ in count, kind or order fails.
TEST(KeysLanguageFile, FormatTextsTakeExactlyTheArgumentsPassed) {
    settings::LanguageFileTextSource texts(kLanguageFile);
    for (const std::string& key : AllTextKeys()) {
        std::string expected;
        for (const auto& f : kFormatTexts) {
            if (key == f.key)
                expected = f.conversions;
        }
        EXPECT_EQ(settings::FormatConversions(texts.Text(key)), expected) << key;
    }
    // 0x064 is 100, and its name must equal UNKNOWN_KEY formatted with 100, so this code falls
    // back to the unknown-key text with its "d" filled.
    EXPECT_EQ(keys::KeyName(0x064, texts), settings::FormatText(texts.Text("UNKNOWN_KEY"), {100}));
    // No conversion may be left unfilled in the name.
    EXPECT_EQ(keys::KeyName(0x064, texts).find('%'), std::string::npos);
}

// Every target a key can be given has a legend short enough for a key cap.
TEST(KeysLanguageFile, EveryTargetHasAShortLegend) {
    settings::LanguageFileTextSource texts(kLanguageFile);
    // Counts UTF-8 characters by skipping continuation bytes, those whose top bits are 10; "é" as
    // C3 A9 counts once, so the limit below is five characters, not five bytes.
    auto characters = [](const std::string& text) {
        return std::count_if(text.begin(), text.end(),
                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    // Targets are every key-table index with a name, turned into a key code by IndexToCode, plus
    // every media and mouse-function key.
    std::vector<keys::KeyCode> targets;
    for (size_t index = 0; index < keys::KeyTable.size(); ++index)
        if (keys::KeyTable[index].nameKey[0] != '\0')
            targets.push_back(keys::IndexToCode(static_cast<keys::KeyIndex>(index)));
    for (const auto& m : keys::MediaKeyList) targets.push_back(m.key);
    for (const auto& f : keys::MouseFunctionList) targets.push_back(f.key);
    for (keys::KeyCode code : targets) {
        const std::string legend = keys::ShortKeyName(code, texts);
        EXPECT_TRUE(IsShownText(legend)) << code;
        // A legend may take at most five characters; the failure message shows the full name
        // beside it.
        EXPECT_LE(characters(legend), 5) << keys::KeyName(code, texts) << " -> " << legend;
    }
    // Keyboard-function legends are read straight from their SHORT_FUNC_KEY_DESC texts; only their
    // length is checked here, since EveryKeyHasAText already requires them.
    for (int n = 1; n <= keys::kKeyboardFunctionCount; ++n)
        EXPECT_LE(characters(texts.Text("SHORT_FUNC_KEY_DESC" + std::to_string(n))), 5) << n;
    // 0x149 has a short form, so its legend is that short text.
    EXPECT_EQ(keys::ShortKeyName(0x149, texts), "PgUp");
    // 0x01E must give its own name "A" as its legend.
    EXPECT_EQ(keys::ShortKeyName(0x01E, texts), "A") << "a short name is its own short form";
}

// Pins a few English texts, so a list read in the wrong order or a text changed on loading shows
// here.
TEST(KeysLanguageFile, NamesOfTheListsInOrder) {
    settings::LanguageFileTextSource texts(kLanguageFile);
    EXPECT_EQ(keys::KeyName(0x039, texts), "Space");
    EXPECT_EQ(keys::KeyName(keys::MediaKeyList[1].key, texts), "Play/Pause");
    // Chooser entry 40 must carry the same name as key 0x039.
    EXPECT_EQ(keys::ChooserName(40, texts), "Space");
    // The trailing space must survive loading, since the profile name follows it directly.
    EXPECT_EQ(texts.Text("PROFILE_TIP"), "Current profile: ");
    // MACRO_NEW_PREFIX gets a number appended, giving "Macro 1".
    EXPECT_EQ(texts.Text("MACRO_NEW_PREFIX") + "1", "Macro 1");
}

}  // namespace
