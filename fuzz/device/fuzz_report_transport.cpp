// Responses from the keyboard's control interface, through the device link's
// transport and into what reads them: the lighting read (information block,
// mode list, the three parameter blocks), the arrival reads (factory key map,
// macro capacity), the whole configuration read into a profile file (three
// key maps, the macro memory image) and the profile switch that writes back
// the information block it read. The keyboard answers from the input (see
// ScriptedKeyboard.h: frames late, doubled, short, long, with another echo or
// a failure status); the first byte picks the current profile. The waits are
// zero, so a request left unanswered costs no time.
//
// Whatever the keyboard answers, the program sends only whole command frames,
// keeps the lighting state in range, and a configuration it reports as read
// is a profile file that loads again.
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
    bool askYesNo(std::string_view) override { return false; }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int profile = data[0] % device::kProfileCount;
    device::setCurrentProfileIndex(profile);
    fuzzdevice::BeginScript(data + 1, size - 1);

    device::DeviceLink link(fuzzdevice::ScriptedApi(), NoWaits());
    link.StartDeviceLink();
    ReadLighting(link.commands());
    ReadConfiguration(link.commands());
    link.commands().InvalidateProfileCache();
    link.commands().SetCurrentProfile(profile);
    link.detach();
    return 0;
}
