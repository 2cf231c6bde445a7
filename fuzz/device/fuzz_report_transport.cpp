// Responses from the keyboard's control interface, through the device link's
// transport and into what reads them: the lighting read (information block,
// mode list, the three parameter blocks), the arrival reads (factory key map,
// macro capacity), the whole configuration read into a profile file (three
// key maps, the macro memory image) and the profile switch that writes back
// the information block it read. The keyboard answers from the input (see
// ScriptedKeyboard.h: frames late, doubled, short, long, with another echo or
// a failure status); the first byte picks the current profile. The
// transport's waits are zero, so a request left unanswered costs no time.
//
// Whatever the keyboard answers, the program sends only whole command frames,
// keeps the lighting state in range, and a configuration it reports as read
// is a profile file that loads again. Against a keyboard that answers
// faithfully (first byte's bit 7), a read that succeeds returns its memory.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "../support/ScratchFile.h"
#include "DeviceKeyboardCommands.h"
#include "KeyboardReads.h"
#include "ProfileFile.h"
#include "ScriptedKeyboard.h"
#include "device/CurrentProfileIndex.h"
#include "device/DeviceLink.h"
#include "device/ResultCodes.h"
#include "lighting/Lighting.h"

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

class SilentPrompts : public keys::Prompts {
  public:
    void showMessage(std::string_view, bool, const std::optional<std::string>&) override {}
    bool askYesNo(std::string_view, const std::optional<std::string>&) override { return false; }
    std::string text(std::string_view) override { return "Macro "; }
};

// No waiting: an unanswered request fails at once, a retry follows at once.
device::TransportTiming NoWaits() {
    using std::chrono::milliseconds;
    return {milliseconds(0), milliseconds(0), milliseconds(0), milliseconds(0)};
}

void ReadLighting(device::DeviceCommands& commands) {
    lighting::Lighting lighting(commands);
    if (lighting.ReadLighting() != 0) {
        Require(lighting.ReadResult() != device::RESULT_OK);
        return;
    }
    Require(lighting.StateRead());
    const lighting::LightingState& state = lighting.state();
    Require(state.colourChoice <= 3 && state.reportRate <= 3);
    lighting.PreviewState();
}

// The model as at program start: nothing read from a keyboard yet. Its two
// stores are large to build and are not used by the reads, so one model
// serves every input.
keys::ConfigModel& FreshModel() {
    static keys::ConfigModel* model = new keys::ConfigModel;
    std::destroy_at(&model->defaultKeyMap);
    std::construct_at(&model->defaultKeyMap);
    model->macroCapacity = 0;
    return *model;
}

void ReadConfiguration(device::DeviceCommands& commands) {
    static const std::string path = fuzzsupport::ScratchPath("keyboard.kpf");
    keys::ConfigModel& model = FreshModel();
    SilentPrompts prompts;
    profiles::DeviceKeyboardCommands keyboard(commands);
    profiles::ReadArrivalData(model, keyboard, prompts);
    if (!profiles::ReadKeyboardIntoFile(model, keyboard, prompts, path))
        return;
    Require(profiles::ValidateProfileFile(path, prompts) == profiles::kProfileValid);
    const auto bytes = profiles::readWholeFile(path, 1u << 24);
    Require(bytes && profiles::parseProfileFile(bytes->data(), bytes->size()).has_value());
}

// Against a faithful keyboard: every read that succeeds returns the bytes of
// the keyboard's memory it asked for, however the answers came.
void CheckFaithfulReads(device::DeviceCommands& commands) {
    using device::RESULT_OK;
    auto expect = [](const uint8_t* got, uint8_t command, uint32_t base, size_t count) {
        for (size_t i = 0; i < count; ++i)
            Require(got[i] == fuzzdevice::KeyboardMemory(command, base + uint32_t(i)));
    };
    uint8_t info[device::kDeviceInfoSize];
    if (commands.ReadDeviceInfo(info) == RESULT_OK)
        expect(info, device::CMD_READ_DEVICE_INFO, 0, sizeof info);
    for (int p = 0; p < device::kProfileCount; ++p) {
        uint8_t block[device::kPayloadSize];
        const int offset = p * int(device::kParameterBlockSize);
        if (commands.ReadParameters(block, sizeof block, offset) == RESULT_OK)
            expect(block, device::CMD_READ_PARAMETERS, uint32_t(offset), sizeof block);
    }
    uint8_t map[device::kKeyMapSize];
    for (int p = 0; p < device::kProfileCount; ++p) {
        if (commands.ReadKeyMap(map, p) == RESULT_OK)
            expect(map, device::CMD_READ_KEY_MAP, uint32_t(p) * sizeof map, sizeof map);
    }
    if (commands.ReadDefaultKeyMap(map) == RESULT_OK)
        expect(map, device::CMD_READ_DEFAULT_KEY_MAP, 0, sizeof map);
    uint8_t macros[300];
    if (commands.ReadMacroMemory(macros, sizeof macros) == RESULT_OK)
        expect(macros, device::CMD_READ_MACRO_MEMORY, 0, sizeof macros);
}

}  // namespace

// The first byte: bit 7 asks for a faithful keyboard, the rest picks the
// current profile.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool faithful = (data[0] & 0x80) != 0;
    const int profile = (data[0] & 0x7F) % device::kProfileCount;
    device::setCurrentProfileIndex(profile);
    fuzzdevice::BeginScript(data + 1, size - 1, faithful);

    device::DeviceLink link(fuzzdevice::ScriptedApi(), NoWaits());
    link.StartDeviceLink();
    if (faithful) {
        CheckFaithfulReads(link.commands());
    } else {
        ReadLighting(link.commands());
        ReadConfiguration(link.commands());
        link.commands().InvalidateProfileCache();
        link.commands().SetCurrentProfile(profile);
    }
    link.detach();
    return 0;
}
