// Writing a whole configuration: the command order, the two size checks, the
// copy into the device store with its text pool, and the macro-list rules.
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "KeyboardWriter.h"
#include "MacroUse.h"
#include "ProfileHeader.h"

using namespace keys;
using testing_config::makeMacro;
using testing_config::makeMacroOfSize;
using testing_config::RecordingKeyboard;
using testing_config::ScriptedPrompts;

namespace {

using Calls = std::vector<std::string>;

// Each test starts from an empty working block, a macro capacity of 64 * 128 = 8192 bytes and a
// default map already set, so no extra read appears in the recorded calls unless a test changes
// one of these.
class KeyboardWriterTest : public ::testing::Test {
  protected:
    KeyboardWriterTest() {
        model.working.block = std::make_unique<AssignmentBlock>();
        model.macroCapacity = 64 * 128;
        model.defaultKeyMap.set(builtInDefaultKeyMap());  // as read at arrival
    }
    ConfigModel model;
    RecordingKeyboard keyboard;
    ScriptedPrompts prompts;
};

}  // namespace

// A full write (last argument true) sends macro memory first, then all three maps in profile
// order, between begin and end; one macro with two actions takes 34 bytes, against 16 for an empty
// list.
TEST_F(KeyboardWriterTest, WritesMacroMemoryThenTheMapsInProfileOrder) {
    model.working.macros = {makeMacro(1, u"Ab", {{50, 0x01E, 0}, {0, 0x01E, 1}})};
    EXPECT_TRUE(ApplyToKeyboard(model, keyboard, prompts, true));
    EXPECT_EQ(keyboard.calls, (Calls{"begin", "macros 34", "map 0", "map 1", "map 2", "end"}));
    EXPECT_TRUE(prompts.shown.empty());

    // The log is cleared so the second call's sequence is checked alone.
    keyboard.calls.clear();
    // A write of only the current profile sends map 2 but still rewrites macro memory.
    keyboard.currentProfile = 2;
    EXPECT_TRUE(ApplyToKeyboard(model, keyboard, prompts, false));
    EXPECT_EQ(keyboard.calls, (Calls{"begin", "macros 34", "map 2", "end"}));
}

// Nothing is written on what the keyboard did not tell: a factory map or a
// capacity missing since arrival is read once more, and when that read fails
// too the write is refused with a message that says so.
TEST_F(KeyboardWriterTest, WritesOnlyOnWhatWasReadFromTheKeyboard) {
    // Apart from position 7 the factory map is all zero, so a map built on it can be told apart
    // from one built on the built-in map by those three bytes.
    KeyMap factory{};
    factory[3 * 7] = 2;  // position 7: Escape, where the built-in map has nothing
    factory[3 * 7 + 1] = 2;
    factory[3 * 7 + 2] = 0x29;
    // mapResult and infoResult are what the recording keyboard returns for the default-map and
    // device-info reads; 1 lets the read succeed, while -102 and -2 fail it.
    struct Case {
        const char* what;
        bool mapRead;
        uint32_t capacity;
        int mapResult, infoResult;
        bool result;
        Calls calls;
        std::vector<std::string> messages;
    } cases[] = {
        {"map read again",
         false,
         8192,
         1,
         1,
         true,
         {"default", "begin", "macros 16", "map 0", "map 1", "map 2", "end"},
         {}},
        {"map unreadable", false, 8192, -102, 1, false, {"default"}, {"KEYMAP_DEFAULT_UNREAD"}},
        {"capacity read again",
         true,
         0,
         1,
         1,
         true,
         {"info", "begin", "macros 16", "map 0", "map 1", "map 2", "end"},
         {}},
        {"capacity unreadable", true, 0, 1, -2, false, {"info"}, {"DEVICE_INFO_UNREAD"}},
    };
    for (const Case& c : cases) {
        // A fresh model per case keeps a map or capacity learned in one case from carrying into
        // the next.
        ConfigModel fresh;
        fresh.working.block = std::make_unique<AssignmentBlock>();
        fresh.macroCapacity = c.capacity;
        // Only cases with mapRead start with a default map; the others must fetch one with the
        // "default" call before begin.
        if (c.mapRead)
            fresh.defaultKeyMap.set(builtInDefaultKeyMap());
        RecordingKeyboard kb;
        kb.factoryMap = factory;
        // Byte 11 of the device information at 64 yields a capacity of 64 * 128 = 8192 once the
        // information is read again, as checked after the write.
        kb.deviceInfo[11] = 64;
        kb.defaultMapResult = c.mapResult;
        kb.infoResult = c.infoResult;
        ScriptedPrompts said;
        EXPECT_EQ(ApplyToKeyboard(fresh, kb, said, true), c.result) << c.what;
        EXPECT_EQ(kb.calls, c.calls) << c.what;
        EXPECT_EQ(said.shown, c.messages) << c.what;
        // When the map was read again, each written map is built on the factory map, so position
        // 7's third byte, offset 3 * 7 + 2 = 23, keeps 0x29.
        if (c.result && !c.mapRead) {
            // The map written is the keyboard's: Escape's position keeps its key.
            ASSERT_EQ(kb.writtenMaps.size(), 3u);
            EXPECT_EQ(kb.writtenMaps[0][3 * 7 + 2], 0x29) << c.what;
        }
        if (c.result && c.capacity == 0)
            EXPECT_EQ(fresh.macroCapacity.load(), 64u * 128) << c.what;
    }
}

// An unknown current profile refuses a single-profile write before anything is sent, not even
// begin.
TEST_F(KeyboardWriterTest, UnknownCurrentProfileWritesNothing) {
    keyboard.currentProfile = -1;
    EXPECT_FALSE(ApplyToKeyboard(model, keyboard, prompts, false));
    EXPECT_TRUE(keyboard.calls.empty());
}

// The capacity chooses between the full image, the image without names, and refusal; the 200-byte
// gap between 388 and 188 is the two 50-character names. At 3 * 128 = 384 the full image does not
// fit but 188 does, so the names are dropped, EXTRA_PROFILE_SPACE_TIGHT is shown and the write
// still succeeds; at 128 neither fits and nothing is sent.
TEST_F(KeyboardWriterTest, SizeChecksAgainstTheCapacity) {
    // Two macros: full image 388 bytes, 188 without names.
    model.working.macros = {makeMacroOfSize(1, std::u16string(50, u'x'), 20),
                            makeMacroOfSize(2, std::u16string(50, u'y'), 20)};
    struct Case {
        uint32_t capacity;
        bool result;
        Calls calls;
        std::vector<std::string> messages;
    } cases[] = {
        {3 * 128,
         true,
         {"begin", "macros 188", "map 0", "map 1", "map 2", "end"},
         {"EXTRA_PROFILE_SPACE_TIGHT"}},
        {4 * 128, true, {"begin", "macros 388", "map 0", "map 1", "map 2", "end"}, {}},
        {1 * 128, false, {}, {"EXTRA_MACRO_TOO_LONG"}},
        // The information block is asked again and says 0: the macros do not fit.
        {0, false, {"info"}, {"EXTRA_MACRO_TOO_LONG"}},
    };
    for (const Case& c : cases) {
        // The fixture is shared by all cases, so the call log and both message lists are cleared
        // each time.
        keyboard.calls.clear();
        prompts.shown.clear();
        prompts.topMostShown.clear();
        model.macroCapacity = c.capacity;
        EXPECT_EQ(ApplyToKeyboard(model, keyboard, prompts, true), c.result) << c.capacity;
        EXPECT_EQ(keyboard.calls, c.calls) << c.capacity;
        EXPECT_EQ(prompts.shown, c.messages) << c.capacity;
        // Every memory message must also be shown top-most.
        EXPECT_EQ(prompts.topMostShown, c.messages) << "the memory messages are top-most";
    }
    // The names stay in the stores when the keyboard had no room for them.
    EXPECT_EQ(model.device.macros[1].nameText(), std::u16string(50, u'y'));
}

// Even an empty list needs the 16-byte header, so a capacity that is still 0 after the information
// is asked again refuses the write.
TEST_F(KeyboardWriterTest, EmptyListStillNeedsItsHeader) {
    model.macroCapacity = 0;
    EXPECT_FALSE(ApplyToKeyboard(model, keyboard, prompts, true));
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"EXTRA_MACRO_TOO_LONG"}));
    EXPECT_EQ(keyboard.calls, (Calls{"info"}));
}

// A failed map write makes the result false, yet maps 1 and 2 and end are still sent; with failMap
// at -1 only the macro write is set to fail, and the result is false again.
TEST_F(KeyboardWriterTest, AnyFailedWriteIsReportedButTheOthersStillGoOut) {
    keyboard.failMap = 0;
    EXPECT_FALSE(ApplyToKeyboard(model, keyboard, prompts, true));
    EXPECT_EQ(keyboard.calls, (Calls{"begin", "macros 16", "map 0", "map 1", "map 2", "end"}));

    keyboard.failMap = -1;
    keyboard.failMacros = true;
    EXPECT_FALSE(ApplyToKeyboard(model, keyboard, prompts, true));
}

// Each text counts two bytes per UTF-16 unit plus a two-byte terminator: "a" takes 4, "bc" 6 and
// "stale" 12, 22 in all.
TEST_F(KeyboardWriterTest, DeviceStoreGetsHeaderAndPackedTexts) {
    AssignmentStore& w = model.working;
    w.macros = {makeMacro(1, u"m", {}), makeMacro(2, u"n", {})};
    *RecordAt(w, 0, 5) = {kAssignLaunch, 0, 77};
    w.setText(5, u"a");
    w.block->records[700] = {kAssignTextBlock, 0, 0};
    w.setText(700, u"bc");
    w.block->records[9] = {kAssignKey, 0, 0x01E};
    w.setText(9, u"stale");  // a text left behind on a record of another type
    ASSERT_EQ(w.textTotal, 4 + 6 + 12);

    ASSERT_TRUE(ApplyToKeyboard(model, keyboard, prompts, true));
    const AssignmentStore& d = model.device;
    // In the device copy a text-carrying record's data becomes the text's byte offset in the pool,
    // "a" at 0 and "bc" at 4, while the key record keeps its key code.
    EXPECT_EQ(d.block->records[5].data, 0);
    EXPECT_EQ(d.block->records[700].data, 4);
    EXPECT_EQ(d.block->records[9].data, 0x01E);
    // The pool holds all 22 bytes, the stale text included after the first two.
    ASSERT_EQ(d.textPool.size(), 22u);
    EXPECT_EQ(std::vector<uint8_t>(d.textPool.begin(), d.textPool.begin() + 10),
              (std::vector<uint8_t>{0x61, 0, 0, 0, 0x62, 0, 0x63, 0, 0, 0}));
    EXPECT_EQ(d.textTotal, 22);
    const ProfileHeaderFields h = readProfileHeader(d.block->header.data());
    EXPECT_EQ(h.macroCount, 2);
    EXPECT_EQ(h.textBytes, 22u);
    // The expected size is 32832 plus 16512 per macro plus the text bytes: 32832 + 33024 + 22 =
    // 65878.
    EXPECT_EQ(h.fileSize, 32832u + 2 * 16512 + 22);
    // The stored checksum must equal what profileHeaderChecksum computes over the finished header.
    EXPECT_EQ(h.checksum, profileHeaderChecksum(d.block->header.data()));
    EXPECT_EQ(w.block->records[5].data, 77) << "the working store is not changed";
}

// Macro 9 is third in the list, so profile 1's Space entry, bytes 111 to 113 of map 1, must be
// {5,1,2}.
TEST_F(KeyboardWriterTest, MacroPositionsFollowTheList) {
    model.working.macros = {makeMacro(4, u"a", {}), makeMacro(7, u"b", {}), makeMacro(9, u"c", {})};
    RecordAt(model.working, 1, 0x039)->type = kAssignMacro;
    RecordAt(model.working, 1, 0x039)->data = 9;
    ASSERT_TRUE(ApplyToKeyboard(model, keyboard, prompts, true));
    const std::vector<uint8_t>& map1 = keyboard.writtenMaps[1];
    EXPECT_EQ(std::vector<uint8_t>(map1.begin() + 37 * 3, map1.begin() + 38 * 3),
              (std::vector<uint8_t>{5, 1, 2}));
}

// CommitMacroList resets macro records whose id names no kept macro, gives id-less records the
// first macro's id, leaves other types alone, and lists the reset indices, here 10 and 1549.
TEST(MacroUse, CommitReconcilesEveryArea) {
    AssignmentStore store;
    store.block = std::make_unique<AssignmentBlock>();
    auto& r = store.block->records;
    r[10] = {kAssignMacro, 1, 3};         // macro 3 was deleted, its id reused by a new one
    r[512 + 11] = {kAssignMacro, 1, 1};   // still there
    r[1024 + 12] = {kAssignMacro, 1, 0};  // no id yet: follows the first macro
    r[1536 + 13] = {kAssignMacro, 1, 8};  // gone (area 3 is reconciled too)
    r[14] = {kAssignKey, 0, 3};           // not a macro assignment
    macros::MacroList edited = {makeMacro(1, u"one", {}), makeMacro(3, u"new", {})};
    // Marking the id-3 macro new means record 10's id 3 no longer names the macro it was assigned,
    // so that record is reset.
    edited[1].isNew = 1;

    const CommitResult result = CommitMacroList(store, edited);
    EXPECT_TRUE(result.applyNeeded);
    EXPECT_EQ(result.resetRecords, (std::vector<size_t>{10, 1536 + 13}));
    EXPECT_EQ(r[10].type, kAssignDefault);
    EXPECT_EQ(r[512 + 11].type, kAssignMacro);
    EXPECT_EQ(r[1024 + 12].data, 1);
    EXPECT_EQ(r[1536 + 13].type, kAssignDefault);
    EXPECT_EQ(r[14].type, kAssignKey);
    ASSERT_EQ(store.macros.size(), 2u);
    // Committing clears isNew on the stored copy.
    EXPECT_EQ(store.macros[1].isNew, 0);

    // With an empty list, an assignment without id is left alone.
    r[20] = {kAssignMacro, 1, 0};
    // With an empty list there is no first macro to follow, so the id-less record keeps data 0.
    CommitMacroList(store, {});
    EXPECT_EQ(r[20].type, kAssignMacro);
    EXPECT_EQ(r[20].data, 0);
}

// FindMacroUse returns true without asking when no record plays the macro, or when the macro is
// new although its id 5 is assigned; for the used, existing macro it asks
// MACRO_DELETE_CONFIRM_OF_KEYS and returns the answer.
TEST(MacroUse, DeletingAMacroInUseAsks) {
    AssignmentStore store;
    store.block = std::make_unique<AssignmentBlock>();
    store.block->area(2)[256] = {kAssignMacro, 1, 5};  // G1 of profile 2 plays macro 5
    macros::MacroRecord used = makeMacro(5, u"used", {});
    macros::MacroRecord unused = makeMacro(6, u"unused", {});
    macros::MacroRecord fresh = makeMacro(5, u"fresh", {});
    fresh.isNew = 1;

    ScriptedPrompts prompts;
    EXPECT_TRUE(FindMacroUse(store, prompts, unused));
    EXPECT_TRUE(FindMacroUse(store, prompts, fresh));
    EXPECT_TRUE(prompts.asked.empty());
    // Answers are used in order: the first question gets false, the second true.
    prompts.answers = {false, true};
    EXPECT_FALSE(FindMacroUse(store, prompts, used));
    EXPECT_TRUE(FindMacroUse(store, prompts, used));
    EXPECT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0], "MACRO_DELETE_CONFIRM_OF_KEYS");
}
