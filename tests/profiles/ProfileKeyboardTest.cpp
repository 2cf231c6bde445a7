// Whole configurations through the device link to the virtual keyboard's
// firmware and back: import, export, the capacity rules, and a keyboard
// pulled out in the middle of an import.
#include <gtest/gtest.h>

#include <set>

#include "ConfigTestSupport.h"
#include "DeviceKeyboardCommands.h"
#include "DeviceTestSupport.h"
#include "KeyCatalogue.h"
#include "KeyMapCodec.h"
#include "KeyboardReads.h"
#include "MacroImage.h"
#include "ProfileFile.h"
#include "ProfileOperations.h"
#include "ProfileTestSupport.h"
#include "support/FirmwareResponder.h"
#include "vkbd/Firmware.h"

using namespace profiles;
using namespace testing_config;
using keys::KeyAssignment;

namespace {

// Builds five macros with ids 1 to 5, where macro id holds 6*id actions (6, 12, 18, 24 and 30, so
// 90 in all). Each name is "Macro " followed by u'A'+id, so id 1 gives "Macro B", and then
// nameUnits copies of 'é'. Only the name part of the macro image grows with nameUnits, which is
// what the capacity tests rely on.
std::vector<macros::MacroRecord> namedMacros(size_t nameUnits) {
    using macros::MacroAction;
    std::vector<macros::MacroRecord> list;
    // Keys are picked with (a + id) % 8, so each macro starts at a different entry of this table.
    const uint16_t keysUsed[] = {0x01E, 0x02A, 0x171, 0x162, 0x15E, 0x148, 0x036, 0x11C};
    for (uint16_t id = 1; id <= 5; ++id) {
        std::vector<MacroAction> actions;
        // Delays are 10 * ((a * 37) % 4096), so a = 3 gives 10 * 111 = 1110 ms. The release flag
        // alternates with the parity of a.
        for (size_t a = 0; a < 6u * id; ++a)
            actions.push_back({static_cast<uint32_t>(10 * ((a * 37) % 4096)),
                               keysUsed[(a + id) % 8], static_cast<uint16_t>(a % 2)});
        std::u16string name = u"Macro ";
        name += static_cast<char16_t>(u'A' + id);
        name += std::u16string(nameUnits, u'é');
        // id * 40 runs from 40 to 200, which still fits the uint8_t argument.
        list.push_back(makeMacro(id, name, actions, static_cast<uint8_t>(id * 40)));
    }
    return list;
}

// What a record looks like after a trip through the keyboard: the keyboard
// keeps no texts, so a launch-program key is its factory function again and
// a text-block key does nothing.
KeyAssignment afterKeyboard(const KeyAssignment& r) {
    if (r.type == keys::kAssignLaunch)
        return {keys::kAssignDefault, 0, 0};
    if (r.type == keys::kAssignTextBlock)
        return {keys::kAssignDisabled, 0, 0};
    // All other types keep their type and data and have the middle field zeroed.
    // expectKeyboardHolds compares only type and data.
    return {r.type, 0, r.data};
}

// The fixture routes every device request through a responder that answers from the current
// firmware object until pullOutAt is reached.
class ProfileKeyboardTest : public fake::LinkedFakeTest {
  protected:
    // Members are initialised in declaration order, so folder, commands, model and prompts must
    // stay declared before session, which is built from them here.
    ProfileKeyboardTest()
        : commands(link.commands()),
          session{model, commands, prompts, {folder / "profiles", folder / "template.userd"}} {
        // The responder dereferences firmware on each request, not at setup. Calling useFirmware
        // later in a test therefore changes what every following request talks to.
        useFirmware({});
        keyboard.setResponder(
            [this](const fake::FrameBytes& request, int index) -> std::optional<fake::FrameBytes> {
                // A value of -1 disables the pull-out. Once index reaches the limit, deviceCount
                // becomes 0 and every later request gets no answer.
                const int limit = pullOutAt.load();
                if (limit >= 0 && index >= limit) {
                    keyboard.deviceCount = 0;  // pulled out: this request is never answered
                    return std::nullopt;
                }
                return testsupport::firmwareAnswer(*firmware, request);
            });
    }

    // Tests that need a different capacity must call this before prepareImport, because the
    // arrival read there takes its data from this firmware.
    void useFirmware(vkbd::FirmwareConfig config) {
        firmware = std::make_unique<vkbd::Firmware>(config);
    }

    // The arrival reads, then a store with assignments of every type in all
    // three profiles, texts, and the given macros, saved as a profile file.
    std::filesystem::path prepareImport(const macros::MacroList& macroList) {
        // This fills model.defaultKeyMap, which supplies the real key positions below.
        EXPECT_TRUE(ReadArrivalData(model, commands, prompts));
        const keys::KeyMap defaults = model.defaultKeyMap.get();
        std::vector<uint16_t> keyIndexes;
        // Each key map entry is 3 bytes, and an entry that decodes to code 0 is not a key, so it
        // is skipped.
        for (size_t k = 0; k < keys::kKeyMapPositions; ++k)
            if (const uint16_t code = keys::DecodeEntry(&defaults[k * 3]))
                keyIndexes.push_back(keys::CodeToIndex(code));
        // More than 100 keys guarantees that every one of the nine variants below occurs in every
        // profile.
        EXPECT_GT(keyIndexes.size(), 100u);

        const uint16_t targets[] = {0x02A, 0x138, 0x173, 0x162, 0x161, 0x171,
                                    0x030, 0x01E, 0x15C, 0x130, 0x039, 0x11D};
        imported.releaseAll();
        CreateDefaultProfile(imported);
        imported.macros = macroList;
        for (int p = 0; p < 3; ++p) {
            for (size_t n = 0; n < keyIndexes.size(); ++n) {
                const uint16_t index = keyIndexes[n];
                KeyAssignment& r = *keys::RecordAt(imported, p, index);
                // The variant shifts by 3 per profile, so one key gets different types in
                // different profiles. For example, n = 0 gives variant 0 in profile 0, 3 in
                // profile 1 and 6 in profile 2.
                const size_t v = (n + static_cast<size_t>(p) * 3) % 9;
                // The salt picks the target key, macro id, media value or function value, and
                // varies by profile as well as by key.
                const int32_t salt = static_cast<int32_t>(n + static_cast<size_t>(p));
                switch (v) {
                    case 0:
                        r = {keys::kAssignDisabled, 0, 0};
                        break;
                    case 1: {
                        uint16_t t = targets[salt % 12];
                        if (keys::CodeToIndex(t) == index)
                            t = 0x02F;  // never itself
                        r = {keys::kAssignKey, 0, t};
                        break;
                    }
                    case 2:
                        r = {keys::kAssignLaunch, 0, 0};
                        // Texts are indexed per profile with a stride of 512, so profile 1, key
                        // index 5 uses text slot 517.
                        imported.setText(static_cast<size_t>(p) * 512 + index, u"/usr/bin/true");
                        break;
                    case 3:
                        // The macro id is 1 + salt % size, so it always lies in 1..size. With salt
                        // 7 and 5 macros it is 3.
                        r = {keys::kAssignMacro, 3,
                             static_cast<int32_t>(macroList.empty() ? 0
                                                                    : 1 + salt % macroList.size())};
                        // With no macros there is nothing to play, so this variant becomes a
                        // stop-macro key. That leaves 8 distinct types instead of 9.
                        if (macroList.empty())
                            r = {keys::kAssignStopMacro, 0, 0};
                        break;
                    case 4:
                        r = {keys::kAssignStopMacro, 0, 0};
                        break;
                    case 5:
                        r = {keys::kAssignTextBlock, 0, 0};
                        imported.setText(static_cast<size_t>(p) * 512 + index, u"hello, world");
                        break;
                    case 6:
                        r = {keys::kAssignMedia, 0, salt % 18};
                        break;
                    case 7:
                        r = {keys::kAssignFunction, 0, salt % 11};
                        break;
                    // Variant 8 keeps what CreateDefaultProfile set. This is the ninth type
                    // counted below.
                    default:
                        break;  // factory function
                }
            }
        }
        // All kRecordsPerArea records are counted, including those for positions no key uses,
        // which stay at their default.
        for (int p = 0; p < 3; ++p) {
            std::set<uint16_t> types;
            for (size_t k = 0; k < keys::kRecordsPerArea; ++k)
                types.insert(imported.block->area(p)[k].type);
            EXPECT_EQ(types.size(), macroList.empty() ? 8u : 9u) << "every type in profile " << p;
        }
        imported.block->area(3)[7] = {keys::kAssignDisabled, 0, 0};  // area 3 is only carried
        const auto path = folder / "import.kpf";
        EXPECT_TRUE(SaveStoreToFile(path, imported, true));
        return path;
    }

    // The expected records come from imported passed through afterKeyboard. When withNames is
    // false, macro i must come back named "Macro " followed by the digit i+1 (i = 0 gives "Macro
    // 1"). Ids must be renumbered 1, 2, … in list order.
    void expectKeyboardHolds(const keys::AssignmentStore& back, bool withNames) {
        ASSERT_TRUE(back.block);
        for (int p = 0; p < 3; ++p)
            for (size_t k = 0; k < keys::kRecordsPerArea; ++k) {
                const KeyAssignment want = afterKeyboard(imported.block->area(p)[k]);
                const KeyAssignment& got = back.block->area(p)[k];
                ASSERT_EQ(got.type, want.type) << "profile " << p << " record " << k;
                ASSERT_EQ(got.data, want.data) << "profile " << p << " record " << k;
            }
        ASSERT_EQ(back.macros.size(), imported.macros.size());
        for (size_t i = 0; i < back.macros.size(); ++i) {
            const macros::MacroRecord& got = back.macros[i];
            const macros::MacroRecord& want = imported.macros[i];
            const std::u16string name =
                withNames ? want.nameText() : u"Macro " + std::u16string(1, char16_t(u'1' + i));
            EXPECT_EQ(got.nameText(), name);
            EXPECT_EQ(got.id, i + 1);
            EXPECT_EQ(got.cycles, want.cycles);
            ASSERT_EQ(got.actionCount, want.actionCount);
            for (size_t a = 0; a < got.actionCount; ++a) {
                EXPECT_EQ(got.actions[a].delayMs, want.actions[a].delayMs);
                EXPECT_EQ(got.actions[a].key, want.actions[a].key);
                EXPECT_EQ(got.actions[a].release, want.actions[a].release);
            }
        }
        EXPECT_EQ(back.textTotal, 0) << "the keyboard keeps no texts";
    }

    // Reads the keyboard into a file, checks that the file validates, and loads it into a new
    // store. This follows the same path a user's export takes.
    std::unique_ptr<keys::AssignmentStore> exportFromKeyboard() {
        const auto path = folder / "export.kpf";
        auto back = std::make_unique<keys::AssignmentStore>();
        EXPECT_TRUE(ReadKeyboardIntoFile(model, commands, prompts, path));
        EXPECT_EQ(ValidateProfileFile(path, prompts), kProfileValid);
        EXPECT_TRUE(LoadStoreFromFile(path, *back));
        return back;
    }

    TempFolder folder;
    std::unique_ptr<vkbd::Firmware> firmware;
    // A value of -1 means the keyboard is never pulled out. Otherwise it is the request index from
    // which requests go unanswered.
    std::atomic<int> pullOutAt{-1};
    DeviceKeyboardCommands commands;
    keys::ConfigModel model;
    ScriptedPrompts prompts;
    ConfigSession session;
    // This is the store prepareImport builds and expectKeyboardHolds compares against. The
    // pull-out test also compares the working store with it.
    keys::AssignmentStore imported;
};

}  // namespace

TEST_F(ProfileKeyboardTest, ImportThenExportGivesTheSameConfiguration) {
    const auto path = prepareImport(namedMacros(10));
    // Setting pending changes first shows that a successful import clears them.
    model.pendingChanges = true;
    ASSERT_TRUE(ImportProfileFile(session, path));
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_FALSE(model.pendingChanges);
    expectKeyboardHolds(*exportFromKeyboard(), true);
}

TEST_F(ProfileKeyboardTest, NamesThatDoNotFitAreLeftOut) {
    const macros::MacroList list = namedMacros(120);
    const macros::ImageSizes sizes = macros::ComputeImageSizes(list);
    // Capacity is given in 128-byte units, rounded up. For example, withoutNames = 1000 gives 8
    // units, or 1024 bytes, which is enough without names.
    const auto units = static_cast<uint8_t>((sizes.withoutNames + 127) / 128);
    // The long names (120 units each) must not fit, otherwise the names would be kept.
    ASSERT_LT(units * 128u, sizes.full);
    useFirmware({0x0102, units, {}});
    ASSERT_TRUE(ImportProfileFile(session, prepareImport(list)));
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"EXTRA_PROFILE_SPACE_TIGHT"}));
    expectKeyboardHolds(*exportFromKeyboard(), false);
}

TEST_F(ProfileKeyboardTest, MacrosTooLargeEvenWithoutNamesWriteNothing) {
    const macros::MacroList list = namedMacros(10);
    const macros::ImageSizes sizes = macros::ComputeImageSizes(list);
    // Rounding down here, for example 1000 gives 7 units or 896 bytes, leaves less room than the
    // image needs even without names. The assertion below fails if withoutNames happens to be a
    // multiple of 128.
    const auto units = static_cast<uint8_t>(sizes.withoutNames / 128);
    ASSERT_LT(units * 128u, sizes.withoutNames);
    useFirmware({0x0102, units, {}});
    const auto path = prepareImport(list);
    const std::vector<uint8_t> mapsBefore = firmware->keyMaps();
    const std::vector<uint8_t> macrosBefore = firmware->macroMemory();
    // Snapshots taken after the arrival read in prepareImport, so only writes made by the import
    // itself are counted.
    const size_t writesBefore = keyboard.writeCount();

    EXPECT_FALSE(ImportProfileFile(session, path));
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"EXTRA_MACRO_TOO_LONG"}));
    EXPECT_EQ(keyboard.writeCount(), writesBefore);
    EXPECT_EQ(firmware->keyMaps(), mapsBefore);
    EXPECT_EQ(firmware->macroMemory(), macrosBefore);
    // The import is refused for the keyboard but is still taken into the working store.
    EXPECT_TRUE(model.pendingChanges) << "the imported configuration waits for the next Apply";
    EXPECT_EQ(model.working.macros.size(), list.size());
}

TEST_F(ProfileKeyboardTest, KeyboardPulledOutDuringImport) {
    const auto path = prepareImport(namedMacros(10));
    EnsureProfileFolder(session.locations);
    const auto cache = CachePath(session.locations);
    ASSERT_TRUE(CreateDefaultProfile(cache));
    // The cache is created as the default profile, and its bytes are compared after the failed
    // import.
    const std::vector<uint8_t> cacheBefore = fileBytes(cache);

    pullOutAt = static_cast<int>(keyboard.writeCount()) + 6;  // inside the macro memory write
    EXPECT_FALSE(ImportProfileFile(session, path));
    EXPECT_TRUE(model.pendingChanges);

    // The cache keeps the last configuration known complete on the keyboard
    // (here the default one), whole; nothing is torn.
    keys::AssignmentStore cached;
    ASSERT_TRUE(LoadStoreFromFile(cache, cached));
    EXPECT_EQ(fileBytes(cache), cacheBefore);
    EXPECT_TRUE(cached.macros.empty());
    for (const auto& entry : std::filesystem::directory_iterator(session.locations.folder))
        EXPECT_EQ(entry.path().filename().string().rfind('.', 0), std::string::npos)
            << "temporary file left: " << entry.path();
    // The working store keeps what was imported.
    {
        std::lock_guard<std::recursive_mutex> guard(model.working.lock());
        EXPECT_EQ(model.working.block->records, imported.block->records);
        // This checks one text of profile 2 that carries over from the import.
        EXPECT_EQ(model.working.texts[2 * 512 + 0x039].text, imported.texts[2 * 512 + 0x039].text);
    }

    // Plugged in again, the next Apply writes it.
    pullOutAt = -1;
    // Clearing pullOutAt and restoring deviceCount stands for plugging the keyboard back in.
    keyboard.deviceCount = 1;
    ASSERT_TRUE(ApplyChanges(session));
    EXPECT_FALSE(model.pendingChanges);
    const int current = firmware->currentProfile();
    const keys::KeyMap expected = keys::BuildKeyMap(model, current);
    const std::vector<uint8_t>& maps = firmware->keyMaps();
    // Only the current profile's map is compared, at its offset in the firmware's map memory.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), maps.begin() + current * 378));
    const macros::ImageSizes sizes = macros::ComputeImageSizes(model.working.macros);
    const std::vector<uint8_t> image =
        macros::BuildMacroImage(model.working.macros, sizes.full, true);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), firmware->macroMemory().begin()));
}

TEST_F(ProfileKeyboardTest, KeyboardWithoutMacrosExportsNone) {
    ASSERT_TRUE(ReadArrivalData(model, commands, prompts));
    // The default firmware reports 64 units of 128 bytes, which is 8192 bytes.
    EXPECT_EQ(model.macroCapacity.load(), 64u * 128);
    const auto back = exportFromKeyboard();
    EXPECT_TRUE(back->macros.empty());
    for (int p = 0; p < 3; ++p)
        for (size_t k = 0; k < 256; ++k)
            ASSERT_EQ(back->block->area(p)[k].type, keys::kAssignDefault);
}
