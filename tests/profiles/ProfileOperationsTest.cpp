// Reload, apply and profile switching over a recording keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ConfigTestSupport.h"
#include "KeyMapCodec.h"
#include "KeyboardReads.h"
#include "ProfileFile.h"
#include "ProfileOperations.h"
#include "ProfileTestSupport.h"
#include "device/KeyboardLock.h"

using namespace profiles;
using namespace testing_config;

namespace {

class ProfileOperationsTest : public ::testing::Test {
  protected:
    ProfileOperationsTest()
        : session{model, keyboard, prompts, {folder / "profiles", folder / "template.userd"}} {
        model.macroCapacity = 64 * 128;
        keyboard.factoryMap = keys::builtInDefaultKeyMap();
        model.defaultKeyMap.set(keyboard.factoryMap);  // as read at arrival
        for (auto& map : keyboard.maps) map = keys::builtInDefaultKeyMap();
        keyboard.macroMemory = {0x12, 0x34};  // no AA 55: the keyboard holds no macros
        CreateDefaultProfile(model.working);
        // As after a whole read: the store is the keyboard's.
        model.storeFromKeyboard = true;
    }
    keys::KeyAssignment& record(int profile, uint16_t index) {
        return *keys::RecordAt(model.working, profile, index);
    }

    TempFolder folder;
    keys::ConfigModel model;
    RecordingKeyboard keyboard;
    ScriptedPrompts prompts;
    int menuRebuilds = 0;
    ConfigSession session;
};

}  // namespace

TEST_F(ProfileOperationsTest, ReloadReadsTheKeyboardThroughTheCache) {
    keyboard.maps[1][37 * 3 + 2] = 0x04;  // Space sends A in profile 1
    model.pendingChanges = true;
    EXPECT_EQ(ReloadWorkingStore(session, false), 1);
    EXPECT_FALSE(model.pendingChanges);
    EXPECT_EQ(model.storeGeneration, 1u);
    ASSERT_TRUE(model.working.block);
    EXPECT_EQ(record(1, 0x039).type, keys::kAssignKey);
    EXPECT_EQ(record(1, 0x039).data, 0x01E);
    EXPECT_TRUE(model.working.macros.empty());
    const std::vector<uint8_t> cache = fileBytes(CachePath(session.locations));
    ASSERT_EQ(cache.size(), 32832u);
    EXPECT_EQ(cache[14], 0) << "macro count";

    // A keyboard that cannot be asked leaves the default profile.
    keyboard.currentProfile = -1;
    record(0, 0x039).type = keys::kAssignDisabled;
    model.pendingChanges = true;
    ReloadWorkingStore(session, true);
    EXPECT_EQ(record(1, 0x039).type, keys::kAssignDefault);
    EXPECT_EQ(record(0, 256).aux, 0x0301);
    EXPECT_TRUE(model.pendingChanges) << "keepApply";
}

// The cache is the last configuration known complete on the keyboard: it is
// written once the keyboard took the changes, and a cache that cannot be
// written is told as the file's problem without making the Apply fail.
TEST_F(ProfileOperationsTest, ApplyWritesTheKeyboardThenTheCache) {
    keyboard.currentProfile = 1;
    model.pendingChanges = true;
    keyboard.failMap = 1;
    EXPECT_FALSE(ApplyChanges(session));
    EXPECT_EQ(keyboard.calls, (std::vector<std::string>{"begin", "macros 16", "map 1", "end"}));
    EXPECT_TRUE(model.pendingChanges);
    EXPECT_FALSE(std::filesystem::exists(CachePath(session.locations)))
        << "a failed write is no complete configuration";

    keyboard.failMap = -1;
    record(1, 0x039) = {keys::kAssignDisabled, 0, 0};
    EXPECT_TRUE(ApplyChanges(session));
    EXPECT_FALSE(model.pendingChanges);
    keys::AssignmentStore cached;
    ASSERT_TRUE(LoadStoreFromFile(CachePath(session.locations), cached));
    EXPECT_EQ(keys::RecordAt(cached, 1, 0x039)->type, keys::kAssignDisabled);

    keyboard.calls.clear();
    EXPECT_TRUE(ApplyChanges(session)) << "nothing pending";
    EXPECT_TRUE(keyboard.calls.empty());

    // The cache's place taken by a folder: the keyboard has the changes, the
    // message names the file.
    std::filesystem::remove(CachePath(session.locations));
    std::filesystem::create_directory(CachePath(session.locations));
    model.pendingChanges = true;
    prompts.shown.clear();
    EXPECT_TRUE(ApplyChanges(session));
    EXPECT_FALSE(model.pendingChanges);
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"CACHE_WRITE_FAILED"}));
    EXPECT_EQ(prompts.arguments.back(), CachePath(session.locations).string());
}

TEST_F(ProfileOperationsTest, SwitchingProfiles) {
    EnsureProfileFolder(session.locations);
    ASSERT_TRUE(CreateDefaultProfile(CachePath(session.locations)));

    // Refused while the key assignment dialog is open.
    EXPECT_EQ(switchProfile(session, menuRebuilds, 2, {.assignmentDialogOpen = true}), 0);
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"PROFILE_SEELCT_PROMPT2"}));
    EXPECT_TRUE(keyboard.calls.empty());

    // Pending changes, answered No: the working store goes back to the cache.
    record(0, 0x039) = {keys::kAssignDisabled, 0, 0};
    model.pendingChanges = true;
    prompts.answers = {false};
    EXPECT_EQ(switchProfile(session, menuRebuilds, 2), 1);
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{"PROFILE_SELECT_PROMPT"}));
    EXPECT_EQ(record(0, 0x039).type, keys::kAssignDefault);
    EXPECT_FALSE(model.pendingChanges);
    EXPECT_EQ(keyboard.currentProfile, 2);
    EXPECT_TRUE(keyboard.writtenMaps.empty()) << "no Apply";

    // Answered Yes: the Apply writes the changes into the profile they were
    // made in first.
    model.pendingChanges = true;
    prompts.answers = {true};
    EXPECT_EQ(switchProfile(session, menuRebuilds, 1), 1);
    EXPECT_EQ(std::count(keyboard.calls.begin(), keyboard.calls.end(), "map 2"), 1);
    EXPECT_EQ(keyboard.currentProfile, 1);

    // Without pending changes no question; a target of 3 or more becomes 0,
    // -1 selects nothing.
    model.pendingChanges = false;
    prompts.asked.clear();
    EXPECT_EQ(switchProfile(session, menuRebuilds, 7), 1);
    EXPECT_EQ(keyboard.currentProfile, 0);
    EXPECT_EQ(switchProfile(session, menuRebuilds, -1), 1);
    EXPECT_EQ(keyboard.currentProfile, 0);
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(menuRebuilds, 4);
}

TEST_F(ProfileOperationsTest, FilesThatCannotBeImportedChangeNothing) {
    const auto good = folder / "good.kpf";
    {
        keys::AssignmentStore source;
        CreateDefaultProfile(source);
        source.macros = {makeMacro(1, u"m", {})};
        ASSERT_TRUE(SaveStoreToFile(good, source, true));
    }
    const std::vector<uint8_t> valid = fileBytes(good);
    auto shortened = valid;
    shortened.resize(valid.size() - 100);  // the header still promises the whole macro
    auto badChecksum = valid;
    badChecksum[31]++;

    struct Case {
        const char* what;
        std::optional<std::vector<uint8_t>> bytes;
        std::vector<std::string> messages;
    } cases[] = {
        {"missing", std::nullopt, {"MAIN_PROMPT_INPORT"}},
        {"too short for a profile", std::vector<uint8_t>(32831, 0), {"MAIN_PROMPT_INPORT"}},
        {"bad header", badChecksum, {"PROFILE_FORMAT_ERROR", "MAIN_PROMPT_INPORT"}},
        {"shorter than its header says", shortened, {"MAIN_PROMPT_INPORT"}},
    };
    record(0, 0x039) = {keys::kAssignDisabled, 0, 0};
    for (const Case& c : cases) {
        const auto path = folder / "import.kpf";
        std::filesystem::remove(path);
        if (c.bytes)
            writeBytes(path, *c.bytes);
        prompts.shown.clear();
        model.pendingChanges = true;
        EXPECT_FALSE(ImportProfileFile(session, path)) << c.what;
        EXPECT_EQ(prompts.shown, c.messages) << c.what;
        EXPECT_TRUE(keyboard.calls.empty()) << c.what;
        EXPECT_TRUE(model.pendingChanges) << c.what;
        ASSERT_TRUE(model.working.block) << c.what;
        EXPECT_EQ(record(0, 0x039).type, keys::kAssignDisabled) << c.what;
        EXPECT_TRUE(model.working.macros.empty()) << c.what;
    }
}

TEST_F(ProfileOperationsTest, MacroMemoryHeaderLargerThanTheCapacity) {
    // One macro "Ab" behind a header that claims 65535 bytes.
    keyboard.macroMemory = {0xAA, 0x55, 0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00, 0,    0,    0,    0,
                            0,    0,    0,    0,    0x12, 0x00, 0x02, 0x00, 0x01, 0x02, 0x05, 0xA0,
                            0x02, 0x04, 0x00, 0x20, 0x02, 0x04, 0x41, 0x00, 0x62, 0x00};
    model.macroCapacity = 256;
    // Read as far as the capacity, and what decodes is shown, but the image
    // is not whole: no file is made of it.
    const ConfigurationRead read = ReadKeyboardConfiguration(model, keyboard, prompts);
    EXPECT_EQ(keyboard.calls.back(), "readmacros 256");
    EXPECT_EQ(read.outcome, ReadOutcome::Damaged);
    EXPECT_EQ(read.damaged, device::REGION_MACROS);
    auto content = parseProfileFile(read.file.data(), read.file.size());
    ASSERT_TRUE(content);
    ASSERT_EQ(content->macros.size(), 1u);
    EXPECT_EQ(content->macros[0].nameText(), u"Ab");
    EXPECT_FALSE(ReadKeyboardIntoFile(model, keyboard, prompts, folder / "read.kpf"));
    EXPECT_FALSE(std::filesystem::exists(folder / "read.kpf"));
}

// A keyboard write that fails is told once, and what the person changed stays
// pending; after a failed import the next Apply writes every profile.
TEST_F(ProfileOperationsTest, FailedWritesAreToldAndKeepTheChanges) {
    EnsureProfileFolder(session.locations);
    ASSERT_TRUE(CreateDefaultProfile(CachePath(session.locations)));
    record(0, 0x039) = {keys::kAssignDisabled, 0, 0};

    struct Case {
        const char* what;
        int failMap;
        int infoResult;
        std::vector<std::string> messages;
    } cases[] = {
        {"the key map is not taken", 0, 1, {"KEYBOARD_WRITE_FAILED"}},
        {"a failure that says why is not told twice", -1, -2, {"DEVICE_INFO_UNREAD"}},
    };
    for (const Case& c : cases) {
        // An unknown capacity makes the writer read the information block.
        model.macroCapacity = c.infoResult == 1 ? 64 * 128 : 0;
        keyboard.failMap = c.failMap;
        keyboard.infoResult = c.infoResult;
        prompts.shown.clear();
        prompts.topMostShown.clear();
        model.pendingChanges = true;
        EXPECT_FALSE(ApplyChanges(session)) << c.what;
        EXPECT_EQ(prompts.shown, c.messages) << c.what;
        EXPECT_EQ(prompts.topMostShown, c.messages) << c.what;
        EXPECT_TRUE(model.pendingChanges) << c.what;
        EXPECT_EQ(record(0, 0x039).type, keys::kAssignDisabled) << c.what;
    }

    // An import the keyboard does not take stays in the working store; the
    // next Apply writes all three profiles, later ones the current one only.
    const auto file = folder / "import.kpf";
    ASSERT_TRUE(CreateDefaultProfile(file));
    model.macroCapacity = 64 * 128;
    keyboard.infoResult = 1;
    keyboard.failMap = 1;
    prompts.shown.clear();
    model.pendingChanges = false;
    EXPECT_FALSE(ImportProfileFile(session, file));
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"IMPORT_WRITE_FAILED"}));
    EXPECT_TRUE(model.pendingChanges);
    EXPECT_EQ(record(0, 0x039).type, keys::kAssignDefault);

    keyboard.failMap = -1;
    keyboard.calls.clear();
    EXPECT_TRUE(ApplyChanges(session));
    EXPECT_EQ(keyboard.calls,
              (std::vector<std::string>{"begin", "macros 16", "map 0", "map 1", "map 2", "end"}));
    model.pendingChanges = true;
    keyboard.calls.clear();
    EXPECT_TRUE(ApplyChanges(session));
    EXPECT_EQ(keyboard.calls, (std::vector<std::string>{"begin", "macros 16", "map 0", "end"}));
}

namespace {

// A keyboard that answers but never changes its current profile.
class StuckKeyboard : public RecordingKeyboard {
  public:
    void SetCurrentProfile(int profile) override {
        calls.push_back("select " + std::to_string(profile));
    }
};

}  // namespace

// A switch the keyboard does not take is told and leaves the window's profile
// as it was; a switch whose Apply first fails is not made, so the pending
// changes stay with the profile they belong to.
TEST_F(ProfileOperationsTest, FailedSwitchesAreToldAndChangeNothing) {
    StuckKeyboard stuck;
    stuck.factoryMap = keyboard.factoryMap;
    ConfigSession refusing{model, stuck, prompts, session.locations};
    EnsureProfileFolder(session.locations);
    ASSERT_TRUE(CreateDefaultProfile(CachePath(session.locations)));

    EXPECT_EQ(switchProfile(refusing, menuRebuilds, 2), 0);
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"PROFILE_SWITCH_FAILED"}));
    EXPECT_EQ(menuRebuilds, 0);
    EXPECT_EQ(switchProfile(refusing, menuRebuilds, -1), 1)
        << "selects nothing, so nothing can fail";

    // Pending changes, Yes, and the Apply is not taken: no switch.
    prompts.shown.clear();
    record(0, 0x039) = {keys::kAssignDisabled, 0, 0};
    model.pendingChanges = true;
    stuck.failMap = 0;
    prompts.answers = {true};
    EXPECT_EQ(switchProfile(refusing, menuRebuilds, 1), 0);
    EXPECT_EQ(std::count(stuck.calls.begin(), stuck.calls.end(), "map 0"), 1) << "the Apply ran";
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"KEYBOARD_WRITE_FAILED"}));
    EXPECT_EQ(std::count(stuck.calls.begin(), stuck.calls.end(), "select 1"), 0);
    EXPECT_TRUE(model.pendingChanges);
    EXPECT_EQ(record(0, 0x039).type, keys::kAssignDisabled);
}

// A keyboard that is there but cannot be read leaves the default profile and
// says so; without a keyboard there is nothing to tell.
TEST_F(ProfileOperationsTest, UnreadKeyboardIsTold) {
    keyboard.result = -2;
    ReloadWorkingStore(session, false);
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"KEYBOARD_READ_FAILED"}));
    EXPECT_EQ(record(0, 256).aux, 0x0301);

    prompts.shown.clear();
    keyboard.currentProfile = -1;
    ReloadWorkingStore(session, false);
    EXPECT_TRUE(prompts.shown.empty());
}

// A keyboard that comes back while changes are pending (its write failed as it
// went away) refreshes the cache, and the changes stay for the next Apply.
TEST_F(ProfileOperationsTest, ArrivalKeepsPendingChanges) {
    keyboard.maps[1][37 * 3 + 2] = 0x04;  // Space sends A in profile 1
    record(0, 0x039) = {keys::kAssignDisabled, 0, 0};
    model.pendingChanges = true;
    EXPECT_EQ(ReloadOnArrival(session), 1);
    EXPECT_TRUE(model.pendingChanges);
    EXPECT_EQ(record(0, 0x039).type, keys::kAssignDisabled);
    EXPECT_EQ(record(1, 0x039).type, keys::kAssignDefault) << "the store is not reloaded";
    keys::AssignmentStore cached;
    ASSERT_TRUE(LoadStoreFromFile(CachePath(session.locations), cached));
    EXPECT_EQ(keys::RecordAt(cached, 1, 0x039)->data, 0x01E) << "the cache follows the keyboard";

    model.pendingChanges = false;
    ReloadOnArrival(session);
    EXPECT_EQ(record(0, 0x039).type, keys::kAssignDefault);
    EXPECT_EQ(record(1, 0x039).data, 0x01E);
}

namespace {

// The recording keyboard with a keyboard lock of its own, and a second lock
// on the same file standing in for another program.
class JournalledKeyboard : public RecordingKeyboard {
  public:
    explicit JournalledKeyboard(const std::string& path) : lock(path) {}
    device::KeyboardLock* keyboardLock() override { return &lock; }
    int ReadKeyMap(uint8_t* map, int profile) override {
        const int result = RecordingKeyboard::ReadKeyMap(map, profile);
        return profile == failRead ? -102 : result;  // status 0xFF
    }
    device::KeyboardLock lock;
    int failRead = -1;
};

class KeyboardSharingRules : public ProfileOperationsTest {
  protected:
    KeyboardSharingRules()
        : journalled(folder.file("keyboard.lock")),
          shared{model, journalled, prompts, session.locations},
          otherProgram(folder.file("keyboard.lock")) {
        journalled.factoryMap = keyboard.factoryMap;
        for (auto& map : journalled.maps) map = keys::builtInDefaultKeyMap();
        journalled.macroMemory = {0x12, 0x34};
    }
    void writtenByTheOtherProgram(uint32_t regions, bool complete = true) {
        device::KeyboardLockHold hold(&otherProgram);
        otherProgram.beginWrite(regions);
        otherProgram.endWrite(regions, complete);
    }

    JournalledKeyboard journalled;
    ConfigSession shared;
    device::KeyboardLock otherProgram;
};

}  // namespace

// A failed read leaves defaults that are not the keyboard's: Apply (after
// Defaults, say) asks before writing them, No writes nothing, Yes writes
// every profile so no key map points at macros that are gone.
TEST_F(KeyboardSharingRules, AStoreThatWasNotReadIsWrittenOnlyWhenThePersonSaysSo) {
    journalled.failRead = 2;
    ReloadWorkingStore(shared, false);
    EXPECT_FALSE(model.storeFromKeyboard);
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"KEYBOARD_READ_FAILED"}));
    journalled.failRead = -1;

    record(0, 0x039) = {keys::kAssignDisabled, 0, 0};
    model.pendingChanges = true;
    journalled.calls.clear();
    EXPECT_FALSE(ApplyChanges(shared));
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{"KEYBOARD_UNREAD_OVERWRITE"}));
    EXPECT_TRUE(journalled.calls.empty()) << "No must write nothing";
    EXPECT_TRUE(model.pendingChanges);

    prompts.answers = {true};
    EXPECT_TRUE(ApplyChanges(shared));
    EXPECT_EQ(journalled.calls,
              (std::vector<std::string>{"begin", "macros 16", "map 0", "map 1", "map 2", "end"}));
    EXPECT_TRUE(model.storeFromKeyboard);
    EXPECT_FALSE(model.pendingChanges);
}

// Another program's write makes the window's copy stale: Apply writes nothing
// and offers to read the keyboard again; without pending changes the copy
// simply follows.
TEST_F(KeyboardSharingRules, AStoreAnotherProgramOverwroteIsNeverWrittenBack) {
    ReloadWorkingStore(shared, false);
    ASSERT_TRUE(model.storeFromKeyboard);
    EXPECT_EQ(ChangedElsewhere(shared), 0u);
    writtenByTheOtherProgram(device::REGION_MACROS | device::keyMapRegion(0));
    journalled.maps[1][37 * 3 + 2] = 0x04;  // what the other program wrote: Space sends A

    record(0, 0x03B) = {keys::kAssignDisabled, 0, 0};
    model.pendingChanges = true;
    journalled.calls.clear();
    EXPECT_FALSE(ApplyChanges(shared));
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{"KEYBOARD_CHANGED_ELSEWHERE"}));
    EXPECT_TRUE(std::none_of(journalled.calls.begin(), journalled.calls.end(),
                             [](const std::string& call) { return call == "begin"; }));
    EXPECT_TRUE(model.pendingChanges);

    // Yes reads the keyboard again and drops the pending change.
    prompts.answers = {true};
    EXPECT_FALSE(ApplyChanges(shared));
    EXPECT_FALSE(model.pendingChanges);
    EXPECT_EQ(record(1, 0x039).type, keys::kAssignKey);
    EXPECT_EQ(record(0, 0x03B).type, keys::kAssignDefault);
    EXPECT_EQ(ChangedElsewhere(shared), 0u);

    // Idle (nothing pending): the copy follows without a question; this
    // program's own writes never count as another's.
    writtenByTheOtherProgram(device::REGION_MACROS);
    prompts.asked.clear();
    EXPECT_TRUE(FollowChangesElsewhere(shared));
    EXPECT_TRUE(prompts.asked.empty());
    record(0, 0x03B) = {keys::kAssignDisabled, 0, 0};
    model.pendingChanges = true;
    EXPECT_TRUE(ApplyChanges(shared));
    EXPECT_EQ(ChangedElsewhere(shared), 0u);
    EXPECT_FALSE(FollowChangesElsewhere(shared));
}

// What a write that did not finish left is told once at arrival, named, with
// the choice to restore the last complete configuration (the cache).
TEST_F(KeyboardSharingRules, AnUnfinishedWriteIsToldOnceAndRestoredFromTheCache) {
    ReloadWorkingStore(shared, false);  // whole: the cache is this configuration
    ASSERT_TRUE(std::filesystem::exists(CachePath(session.locations)));
    writtenByTheOtherProgram(device::REGION_MACROS | device::keyMapRegion(1), false);

    ReloadOnArrival(shared);
    EXPECT_EQ(shared.unfinishedRegions.load(), device::REGION_MACROS | device::keyMapRegion(1));
    prompts.answers = {true};
    journalled.calls.clear();
    EXPECT_TRUE(OfferRepair(shared));
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{"KEYBOARD_DAMAGED_RESTORE"}));
    EXPECT_EQ(prompts.arguments.back(), "KEYBOARD_REGION_MACROS, KEYBOARD_REGION_KEYMAP");
    EXPECT_EQ(journalled.calls,
              (std::vector<std::string>{"begin", "macros 16", "map 0", "map 1", "map 2", "end"}));
    {
        device::KeyboardLockHold hold(&journalled.lock);
        EXPECT_EQ(journalled.lock.journal().unfinished, 0u);
    }
    prompts.asked.clear();
    ReloadOnArrival(shared);
    EXPECT_FALSE(OfferRepair(shared));
    EXPECT_TRUE(prompts.asked.empty()) << "told once";
}

TEST(KeyboardDamage, FormatChecksOfTheMemories) {
    // Two macros of one action each, named "A" and "B": 16 header bytes, an
    // index of two, two blocks of 10 bytes.
    const std::vector<uint8_t> whole = {0xAA, 0x55, 0x28, 0x00, 0x02, 0x00, 0x01, 0x00, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0x14, 0x00, 0x1E, 0x00,
                                        // block 0 at 0x14: 1 action, repeat 1, name length 1
                                        0x01, 0x00, 0x01, 0x01, 0x02, 0x04, 0x00, 0x00, 0x41, 0x00,
                                        // block 1 at 0x1E
                                        0x01, 0x00, 0x01, 0x01, 0x02, 0x05, 0x00, 0x00, 0x42, 0x00};
    using Change = std::function<void(keys::KeyMap*, std::vector<uint8_t>&)>;
    struct Case {
        const char* what;
        Change change;
        uint32_t damaged;
    } cases[] = {
        {"as built", [](keys::KeyMap*, std::vector<uint8_t>&) {}, 0},
        {"no macros at all", [](keys::KeyMap*, std::vector<uint8_t>& i) { i.clear(); }, 0},
        {"a gap before a block", [](keys::KeyMap*, std::vector<uint8_t>& i) { i[18] = 0x20; },
         device::REGION_MACROS},
        {"the total is not where the blocks end",
         [](keys::KeyMap*, std::vector<uint8_t>& i) {
             i.resize(0x2C);
             i[2] = 0x2C;
         },
         device::REGION_MACROS},
        {"more actions than a macro holds",
         [](keys::KeyMap*, std::vector<uint8_t>& i) { i[0x1E] = 0xFF, i[0x1F] = 0xFF; },
         device::REGION_MACROS},
        {"an entry of no known kind",
         [](keys::KeyMap* m, std::vector<uint8_t>&) { m[1][30] = 0xFF; }, device::keyMapRegion(1)},
        {"a key plays a macro the image does not hold",
         [](keys::KeyMap* m, std::vector<uint8_t>&) { m[2][30] = 5, m[2][31] = 1, m[2][32] = 2; },
         device::keyMapRegion(2)},
    };
    for (const Case& c : cases) {
        keys::KeyMap maps[3];
        for (auto& map : maps) map = keys::builtInDefaultKeyMap();
        std::vector<uint8_t> image = whole;
        c.change(maps, image);
        EXPECT_EQ(DamagedRegions(maps, image, 1024), c.damaged) << c.what;
    }
}
