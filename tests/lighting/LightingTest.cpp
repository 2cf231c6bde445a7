// The lighting model against the virtual keyboard: what ReadLighting loads and
// the exact bytes and order of every lighting write.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "LightingTestSupport.h"
#include "device/ResultCodes.h"

namespace lighting::test {
namespace {

// ModeTable::Fill keeps only the nonzero entries of the fixed-size list, in list order. The four
// modes 3, 20, 1 and 7 therefore become positions 0 to 3, whatever slots held them.
TEST(LightingModeTable, EmptySlotsAreSkippedWhereverTheyStand) {
    // The list is value-initialised, so every slot not set below is zero, which is the value Fill
    // treats as empty.
    std::array<uint8_t, kModeListSize> list{};
    list[1] = 3;
    list[4] = 20;
    list[5] = 1;
    list[31] = 7;
    ModeTable table;
    table.Fill(list);
    EXPECT_EQ(table.size(), 4);
    EXPECT_EQ(table.ModeAt(0), 3);
    EXPECT_EQ(table.ModeAt(1), 20);
    EXPECT_EQ(table.ModeAt(3), 7);
    // A position past the last kept mode reads as 0 instead of failing.
    EXPECT_EQ(table.ModeAt(4), 0);
    // ModeIndex maps a code back to its position. Code 1 came from list[5], the third kept entry,
    // so its position is 2. A code that is not in the list gives -1.
    EXPECT_EQ(table.ModeIndex(1), 2);
    EXPECT_EQ(table.ModeIndex(2), -1);
    // kPerKeyMode must therefore be one of the four codes filled in above.
    EXPECT_TRUE(table.Offers(kPerKeyMode));
}

// LedSlotOf maps a key, G or Fn button to its slot in the per-key colour table. A key index
// outside the key range gives -1. Right Win, keypad + and G button 8 all give the same slot, 118.
TEST(LightingKeyColorTable, LedSlotsOfButtons) {
    struct Case {
        ButtonRef button;
        int slot;
    };
    const Case cases[] = {
        {{ButtonRef::KeyButton, 0}, 61},     // A
        {{ButtonRef::KeyButton, 37}, 0},     // Esc
        {{ButtonRef::KeyButton, 63}, 12},    // F12
        {{ButtonRef::KeyButton, 40}, 103},   // Space
        {{ButtonRef::KeyButton, 75}, 116},   // Right
        {{ButtonRef::KeyButton, 86}, 118},   // right Win has no LED
        {{ButtonRef::KeyButton, 103}, 118},  // keypad +
        {{ButtonRef::KeyButton, 104}, -1},  {{ButtonRef::GButton, 0}, 37},
        {{ButtonRef::GButton, 4}, 117},     {{ButtonRef::GButton, 8}, 118},
        {{ButtonRef::FnButton, 0}, 105},
    };
    // The index is a uint8_t, so it is cast to int so that it prints as a number rather than as a
    // character.
    for (const Case& c : cases) EXPECT_EQ(LedSlotOf(c.button), c.slot) << int(c.button.index);

    // Every key with an LED has a slot of its own.
    std::set<int> slots;
    // Counts the keys answered with kNoLedSlot. Those keys are left out of the uniqueness check,
    // since any number of keys may share that value.
    int shared = 0;
    for (int i = 0; i < kKeyButtonCount; ++i) {
        int slot = LedSlotOf({ButtonRef::KeyButton, uint8_t(i)});
        if (slot == kNoLedSlot)
            ++shared;
        else
            EXPECT_TRUE(slots.insert(slot).second) << "slot " << slot << " twice";
    }
    // Exactly 18 of the kKeyButtonCount keys have no slot of their own.
    EXPECT_EQ(shared, 18);
}

// Profile 1's block starts at 42 (profile index × 42). Bytes 0–7 are mode, brightness, speed,
// direction, the multi-colour flag and one RGB colour; the state shows that colour on both the HX
// and the FY colour button. Byte 15 holds the report rate and byte 17 the colour choice, as the
// writes in the frame test below confirm.
TEST_F(LightingOnVkbd, ReadLightingLoadsTheCurrentProfilesBlock) {
    device::setCurrentProfileIndex(1);
    poke(42, {12, 3, 1, 0xFF, 0, 10, 20, 30, 0, 1, 2, 3, 0, 0, 0, 7, 0, 9, 1, 1});
    // Bytes 25–27 and 30–32 of the same block hold colour2 and colour3.
    poke(42 + 25, {4, 5, 6, 2, 0, 7, 8, 9, 0});
    ASSERT_EQ(lighting.ReadLighting(), 0);
    const LightingState& s = lighting.state();
    EXPECT_EQ(s.mode, 12);
    EXPECT_EQ(s.brightness, 3);
    EXPECT_EQ(s.speed, 1);
    EXPECT_EQ(s.direction, 0xFF);
    // Byte 4 is 0 here, so the HX multi-colour switch reads off.
    EXPECT_FALSE(s.multiColourHX);
    EXPECT_EQ(s.colours[HXColourButton], MakeColour(10, 20, 30));
    EXPECT_EQ(s.colours[FYColourButton], MakeColour(10, 20, 30));
    EXPECT_EQ(s.reportRate, 3);    // 7 shows as 3
    EXPECT_EQ(s.colourChoice, 0);  // 9 shows as red
    EXPECT_EQ(s.trigger, Trigger::Grid);
    EXPECT_EQ(s.colour2, MakeColour(4, 5, 6));
    EXPECT_TRUE(s.multiColour2);
    EXPECT_EQ(s.colour3, MakeColour(7, 8, 9));
    EXPECT_FALSE(s.multiColour3);
    // The mode list is loaded by the device-information read that opens the exchange. Its first
    // entry is mode 1, and it offers 20.
    EXPECT_EQ(lighting.modes().ModeAt(0), 1);
    EXPECT_TRUE(lighting.modes().Offers(20));

    // Nothing is written back; the three blocks are read inside one pair.
    std::vector<Sent> expected = {
        {device::CMD_READ_DEVICE_INFO, 0, {}}, Begin(),
        {device::CMD_READ_PARAMETERS, 0, {}},  {device::CMD_READ_PARAMETERS, 42, {}},
        {device::CMD_READ_PARAMETERS, 84, {}}, End()};
    // All three profile blocks, at 0, 42 and 84, are read inside one Begin/End pair, even though
    // only profile 1 is current.
    EXPECT_EQ(sent(), expected);
    // The state keeps the raw bytes of every block, profile 0's included, and they match the
    // firmware's parameter memory.
    EXPECT_EQ(lighting.state().blocks[0].bytes[0], firmware.parameterMemory()[0]);
}

// A failed read returns -1 and keeps the lighting state already loaded. It does clear the mode
// list, and it skips the readPanelOn call, so panelOn keeps its earlier value.
TEST_F(LightingOnVkbd, FailedInformationReadLeavesTheStateAndEmptiesTheModeList) {
    bool panelSetting = true;
    // The hook is called on a successful read. panelSetting lets the test change what the hook
    // would report.
    lighting.readPanelOn = [&] { return panelSetting; };
    ASSERT_EQ(lighting.ReadLighting(), 0);
    EXPECT_TRUE(lighting.state().panelOn);
    panelSetting = false;
    uint8_t mode = lighting.state().mode;
    // Leaves the next 100 frames unanswered, which is enough that no frame of the second read gets
    // a response.
    firmware.dropResponses(100);
    EXPECT_EQ(lighting.ReadLighting(), -1);
    EXPECT_EQ(lighting.state().mode, mode);
    EXPECT_EQ(lighting.modes().size(), 0);
    EXPECT_TRUE(lighting.state().panelOn);  // not read when the keyboard cannot be read
}

// In mode 7 the FY switch comes from byte 18 rather than from the shared multi-colour byte 4. Byte
// 4 stays 0 here and keeps the HX switch off.
TEST_F(LightingOnVkbd, Mode7TakesItsOwnMultiColourByteForTheFYSwitch) {
    poke(0, {7, 1, 1, 0, 0});
    poke(18, {1});
    ASSERT_EQ(lighting.ReadLighting(), 0);
    EXPECT_TRUE(lighting.state().multiColourFY);
    EXPECT_FALSE(lighting.state().multiColourHX);
    poke(18, {2});  // not 0 or 1: the switch keeps its state
    ASSERT_EQ(lighting.ReadLighting(), 0);
    EXPECT_TRUE(lighting.state().multiColourFY);
}

// Each panel change, on a keyboard whose current profile reads mode 3,
// brightness 2, speed 3, multi-colour on: exactly these frames.
TEST_F(LightingOnVkbd, EveryWriteSendsItsBytesInOrderInOnePair) {
    // Each case reads a fresh block {mode 3, brightness 2, speed 3, direction 0, multi-colour 1}
    // into the chosen profile, then checks the frames that a single change sends. An empty frame
    // list means not even a Begin/End pair goes out.
    struct Case {
        const char* name;
        int profile;
        std::function<void(Lighting&)> change;
        std::vector<Sent> frames;
    };
    // The speed slider runs opposite to the stored speed: speed = 5 − position. Position 0 writes
    // 5, position 5 writes 0 and position 3 writes 2; position 2 equals the current speed 3 and
    // sends nothing. Mode 3 re-sends the multi-colour byte, while mode 4 sends only its code.
    // Colour picks and presets clear byte 4 before writing RGB at 5–7. A key colour for profile 2
    // goes to 1024 + 3 × slot, so slot 61 lands at 1207.
    const Case cases[] = {
        {"mode 3 with multi-colour on",
         0,
         [](Lighting& l) { l.SelectMode(3); },
         {Begin(), Param(0, {3}), Param(4, {1}), End()}},
        {"mode 4 writes the code only",
         0,
         [](Lighting& l) { l.SelectMode(4); },
         {Begin(), Param(0, {4}), End()}},
        {"mode 20", 1, [](Lighting& l) { l.SelectMode(20); }, {Begin(), Param(42, {20}), End()}},
        {"mode 19 writes nothing", 0, [](Lighting& l) { l.SelectMode(19); }, {}},
        {"brightness on profile 2",
         2,
         [](Lighting& l) { l.MoveBrightnessSlider(5); },
         {Begin(), Param(85, {5}), End()}},
        {"brightness unchanged", 0, [](Lighting& l) { l.MoveBrightnessSlider(2); }, {}},
        {"speed slider left end",
         0,
         [](Lighting& l) { l.MoveSpeedSlider(0); },
         {Begin(), Param(2, {5}), End()}},
        {"speed slider right end",
         0,
         [](Lighting& l) { l.MoveSpeedSlider(5); },
         {Begin(), Param(2, {0}), End()}},
        {"speed slider at 3 compares speeds",
         0,
         [](Lighting& l) { l.MoveSpeedSlider(3); },
         {Begin(), Param(2, {2}), End()}},
        {"speed slider where it is", 0, [](Lighting& l) { l.MoveSpeedSlider(2); }, {}},
        {"direction left",
         1,
         [](Lighting& l) { l.SetDirection(kDirectionLeft); },
         {Begin(), Param(45, {0xFF}), End()}},
        {"direction right",
         0,
         [](Lighting& l) { l.SetDirection(kDirectionRight); },
         {Begin(), Param(3, {0}), End()}},
        {"FY colour",
         0,
         [](Lighting& l) { l.PickColourFY(MakeColour(1, 2, 3)); },
         {Begin(), Param(4, {0}), Param(5, {1, 2, 3}), End()}},
        {"HX colour",
         2,
         [](Lighting& l) { l.PickColourHX(MakeColour(9, 8, 7)); },
         {Begin(), Param(88, {0}), Param(89, {9, 8, 7}), End()}},
        {"HX switch",
         0,
         [](Lighting& l) { l.ToggleMultiColourHX(); },
         {Begin(), Param(4, {0}), End()}},
        {"FY switch",
         0,
         [](Lighting& l) { l.ToggleMultiColourFY(); },
         {Begin(), Param(4, {0}), End()}},
        {"preset 3",
         0,
         [](Lighting& l) { l.ClickPreset(3); },
         {Begin(), Param(4, {0}), Param(5, {0, 126, 255}), End()}},
        {"colour choice",
         0,
         [](Lighting& l) { l.ClickColourChoice(2); },
         {Begin(), Param(17, {2}), End()}},
        {"base colour",
         1,
         [](Lighting& l) { l.WriteBaseColour(MakeColour(40, 50, 60)); },
         {Begin(), Param(51, {40, 50, 60}), End()}},
        {"report rate on profile 2",
         2,
         [](Lighting& l) { l.ClickReportRate(2); },
         {Begin(), Param(99, {2}), End()}},
        {"key colour of A on profile 2",
         2,
         [](Lighting& l) { l.SendKeyColor(61, MakeColour(1, 2, 3)); },
         {Begin(), Colours(1207, {1, 2, 3}), End()}},
        {"key colour outside the table",
         0,
         [](Lighting& l) { l.SendKeyColor(171, MakeColour(1, 2, 3)); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile is set before the read, so both the read and the write address block 42 ×
        // profile. Profile 2's brightness byte, for example, lands at 84 + 1 = 85.
        device::setCurrentProfileIndex(c.profile);
        poke(42 * c.profile, {3, 2, 3, 0, 1});
        ASSERT_EQ(lighting.ReadLighting(), 0);
        // Discards the frames of the read, so only the change's own frames are compared.
        sent();
        c.change(lighting);
        EXPECT_EQ(sent(), c.frames);
    }
}

// RestoreDefaultParameters writes only the 35-byte DefaultParameterBlock at the current profile's
// block start. The last 7 of the block's 42 bytes are neither sent nor changed.
TEST_F(LightingOnVkbd, RestoreDefaultsWritesThirtyFiveBytesAndKeepsTheRest) {
    device::setCurrentProfileIndex(1);
    std::vector<uint8_t> block(42);
    // The values 100 to 141 make every byte distinct, so any overwrite of the tail shows.
    for (int i = 0; i < 42; ++i) block[i] = uint8_t(100 + i);
    poke(42, block);
    lighting.RestoreDefaultParameters();
    std::vector<uint8_t> defaults(DefaultParameterBlock.begin(), DefaultParameterBlock.end());
    EXPECT_EQ(sent(), (std::vector<Sent>{Begin(), Param(42, defaults), End()}));
    EXPECT_EQ(parameterBytes(42, 35), defaults);
    EXPECT_EQ(parameterBytes(42 + 35, 7), std::vector<uint8_t>(block.begin() + 35, block.end()));
    // The default multi-colour byte is 0xFF, and byte 8 is 0.
    EXPECT_EQ(defaults[4], 0xFF);
    EXPECT_EQ(defaults[8], 0);
}

// SendKeyColors sends the current profile's whole colour table as 8 writes of 18 slots × 3 bytes =
// 54 bytes, starting at 1024 for profile 2. Chunk 3, for example, starts at 1024 + 162 = 1186 and
// holds slots 54–71.
TEST_F(LightingOnVkbd, SendKeyColorsSendsEightChunksOfEighteenSlots) {
    device::setCurrentProfileIndex(2);
    for (int slot = 0; slot < kLedSlotCount; ++slot)
        lighting.keyColours().Set(2, slot, MakeColour(slot, 1, 2));
    lighting.keyColours().Set(0, 5, MakeColour(99, 99, 99));  // another profile: not sent
    lighting.SendKeyColors();
    auto frames = sent();
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_EQ(frames.front(), Begin());
    EXPECT_EQ(frames.back(), End());
    for (int chunk = 0; chunk < 8; ++chunk) {
        const Sent& s = frames[1 + chunk];
        EXPECT_EQ(s.command, device::CMD_WRITE_KEY_COLOURS);
        EXPECT_EQ(s.offset, 1024 + 54 * chunk);
        ASSERT_EQ(s.bytes.size(), 54u);
        for (int i = 0; i < 18; ++i) {
            int slot = 18 * chunk + i;
            std::vector<uint8_t> rgb(s.bytes.begin() + 3 * i, s.bytes.begin() + 3 * i + 3);
            // Slots at or past kLedSlotCount are sent as zeros, so the last chunk still carries 54
            // bytes. Every stored colour has its own slot number as red.
            auto expected = slot < kLedSlotCount ? std::vector<uint8_t>{uint8_t(slot), 1, 2}
                                                 : std::vector<uint8_t>{0, 0, 0};
            EXPECT_EQ(rgb, expected) << "slot " << slot;
        }
    }
    const auto& memory = firmware.keyColours();
    // Slot 61's red byte in firmware memory, at 1024 + 183, holds 61.
    EXPECT_EQ(memory[1024 + 3 * 61], 61);
    // Profile 0's slot 5 stays 0, because only profile 2's table was sent.
    EXPECT_EQ(memory[3 * 5], 0);
}

// In mode 5, with the HX switch on and colour 10,20,30, each panel action changes the host state
// just as it changes the keyboard's bytes. A second read at the end checks this.
TEST_F(LightingOnVkbd, HostStateFollowsTheWrites) {
    poke(0, {5, 2, 3, 0, 1, 10, 20, 30});
    ASSERT_EQ(lighting.ReadLighting(), 0);
    lighting.ClickPreset(2);
    EXPECT_TRUE(lighting.state().multiColourHX);  // presets leave the switches
    EXPECT_EQ(lighting.state().colours[HXColourButton], MakeColour(10, 20, 30));
    lighting.PickColourHX(MakeColour(1, 2, 3));
    // Picking an HX colour clears byte 4, so the switch goes off and the preview shows the picked
    // colour.
    EXPECT_FALSE(lighting.state().multiColourHX);
    EXPECT_EQ(lighting.PreviewState().colour, MakeColour(1, 2, 3));
    lighting.ToggleMultiColourFY();
    // Both switches follow byte 4, so turning the FY switch on turns HX back on too.
    EXPECT_TRUE(lighting.state().multiColourHX);
    EXPECT_TRUE(lighting.state().multiColourFY);
    lighting.MoveSpeedSlider(0);
    // Position 0 stores speed 5 (5 − position).
    EXPECT_EQ(lighting.state().speed, 5);
    // The keyboard holds what the host shows.
    ASSERT_EQ(lighting.ReadLighting(), 0);
    EXPECT_EQ(lighting.state().speed, 5);
    EXPECT_TRUE(lighting.state().multiColourHX);
    EXPECT_EQ(lighting.state().colours[HXColourButton], MakeColour(1, 2, 3));
}

// The keyboard lock's journal keeps the parameter memory last known whole: a
// whole read, then every write that went through. A lighting write that does
// not finish is marked, and RestoreParameterMemory writes the memory back.
TEST_F(LightingOnVkbd, TheLastCompleteParameterMemoryIsKeptForARestore) {
    // journal() reads the lock's journal under a KeyboardLockHold. memoryOfKeyboard copies the
    // firmware's bytes across the whole ParameterMemory size, for comparison.
    device::KeyboardLock& lock = link.commands().keyboardLock();
    auto journal = [&lock] {
        device::KeyboardLockHold hold(&lock);
        return lock.journal();
    };
    auto memoryOfKeyboard = [this] {
        device::ParameterMemory memory{};
        const auto bytes = parameterBytes(0, int(memory.size()));
        std::copy(bytes.begin(), bytes.end(), memory.begin());
        return memory;
    };
    // A full read seeds the journal with the whole parameter memory.
    ASSERT_EQ(lighting.ReadLighting(), 0);
    ASSERT_TRUE(journal().parameters);
    EXPECT_EQ(*journal().parameters, memoryOfKeyboard());

    // Each accepted write updates the journal copy, so after two writes it still equals the
    // keyboard and no write is marked unfinished.
    ASSERT_EQ(lighting.MoveBrightnessSlider(1), device::RESULT_OK);
    ASSERT_EQ(lighting.ClickPreset(3), device::RESULT_OK);
    const device::ParameterMemory complete = memoryOfKeyboard();
    EXPECT_EQ(*journal().parameters, complete);
    EXPECT_EQ(journal().unfinished, 0u);

    // The colour write is refused after the flag went through.
    keyboard.setResponder(
        [this](const device::FrameBytes& request, int) -> std::optional<device::FrameBytes> {
            // Answers as the firmware would, but marks as refused only the parameter writes of
            // length 3. That is the RGB part of a preset, which ClickPreset sends after its
            // one-byte flag write.
            auto answer = testsupport::firmwareAnswer(firmware, request);
            if (answer && request[device::kFrameCommandAt] == device::CMD_WRITE_PARAMETERS &&
                request[device::kFrameLengthAt] == 3) {
                (*answer)[device::kFrameStatusAt] = 0xFF;
                // The checksum is recomputed after the status change, so the answer stays
                // well-formed and only its status reports the refusal.
                device::SetFrameChecksum(*answer);
            }
            return answer;
        });
    // The flag write lands but the colour write is refused, which leaves the keyboard between the
    // two.
    EXPECT_NE(lighting.ClickPreset(5), device::RESULT_OK);
    std::optional<device::ParameterMemory> last;
    // UnfinishedParameters reports the open write and hands back the last complete memory from the
    // journal.
    ASSERT_TRUE(lighting.UnfinishedParameters(last));
    ASSERT_TRUE(last);
    EXPECT_NE(memoryOfKeyboard(), complete) << "the flag was written";

    keyboard.setResponder(testsupport::firmwareResponder(firmware));
    // With normal answers again, writing that memory back returns the keyboard to it and clears
    // the unfinished mark.
    EXPECT_EQ(lighting.RestoreParameterMemory(*last), device::RESULT_OK);
    EXPECT_EQ(memoryOfKeyboard(), *last);
    EXPECT_FALSE(lighting.UnfinishedParameters(last));
}

}  // namespace
}  // namespace lighting::test
