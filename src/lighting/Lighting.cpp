// Lighting.cpp - lighting reads and writes on the keyboard's parameter and
// per-key colour memories.
#include "lighting/Lighting.h"

#include <algorithm>

#include "device/CurrentProfileIndex.h"
#include "device/ResultCodes.h"

namespace lighting {
namespace {

// Only the first kParameterBlockSize bytes of each 56-byte parameter reply are kept; the rest of
// the reply is dropped.
constexpr int kParameterReadLength = 56;
constexpr int kSlotsPerChunk = 18;
constexpr int kKeyColourChunks = 8;  // 8 x 18 = 144 slots, 0..143

// Every lighting change is one BeginTransfer..EndTransfer pair on the
// keyboard, run while this program holds the keyboard lock; the results of
// Begin and End are not acted on. A transfer that writes names the regions it
// writes: the journal marks them unfinished until the writes went through.
class Transfer {
  public:
    // The journal marks the written regions unfinished before BeginTransfer, so a write cut off
    // partway stays flagged. With no lock held, nothing is marked and nothing is sent.
    explicit Transfer(device::DeviceCommands& commands, uint32_t writes = 0)
        : commands_(commands), hold_(&commands.keyboardLock()), writes_(writes) {
        if (!hold_)
            return;
        if (writes_ != 0)
            commands_.keyboardLock().beginWrite(writes_);
        commands_.BeginTransfer();
    }
    // The transfer is ended on the keyboard before the journal is told the outcome. Without a
    // finish() call, result_ keeps RESULT_NO_DEVICE and the regions are reported as not written.
    ~Transfer() {
        if (!hold_)
            return;
        commands_.EndTransfer();
        if (writes_ != 0)
            commands_.keyboardLock().endWrite(writes_, result_ == device::RESULT_OK);
    }
    // A copy would end the same transfer and close the same journal entry twice, so copying is
    // forbidden.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // False when another program kept the keyboard: nothing may be sent.
    explicit operator bool() const { return static_cast<bool>(hold_); }
    // The transfer's result, remembered for the journal.
    int finish(int result) {
        result_ = result;
        return result;
    }

  private:
    device::DeviceCommands& commands_;
    device::KeyboardLockHold hold_;
    uint32_t writes_;
    int result_ = device::RESULT_NO_DEVICE;
};

// The first failure of a sequence of writes, or RESULT_OK.
int firstFailure(int sofar, int next) {
    // Once a failure is recorded, later results are ignored. For example, OK then BUSY then OK
    // gives BUSY.
    return sofar != device::RESULT_OK ? sofar : next;
}

}  // namespace

Lighting::Lighting(device::DeviceCommands& commands)
    : commands_(commands), readResult_(device::RESULT_NO_DEVICE) {}

int Lighting::profile() const {
    // Out-of-range indices are clamped so that block and address arithmetic stays inside the three
    // blocks: 5 gives 2, and -1 gives 0.
    return std::clamp(device::currentProfileIndex(), 0, 2);
}

bool Lighting::StateRead() const {
    return blockRead_[static_cast<size_t>(profile())];
}

int Lighting::ReadLighting(const std::function<void()>& insideTransfer) {
    // The information block and the three parameter blocks are one read: no
    // other program's lighting write may fall between them.
    device::KeyboardLockHold hold(&commands_.keyboardLock());
    if (!hold) {
        readResult_ = device::RESULT_BUSY;
        return -1;
    }
    // The mode list is emptied before the info read, so a failed info read leaves it empty rather
    // than stale.
    modes_.Clear();
    uint8_t info[device::kDeviceInfoSize] = {};
    readResult_ = commands_.ReadDeviceInfo(info);
    if (readResult_ != device::RESULT_OK)
        return -1;
    modes_.Fill(
        std::span<const uint8_t, kModeListSize>(info + device::kDeviceInfoModesAt, kModeListSize));
    int currentResult = device::RESULT_OK;
    {
        // This is a read-only transfer (no write regions), so the journal is not touched.
        // insideTransfer runs before the parameter reads, inside the same
        // BeginTransfer..EndTransfer pair.
        Transfer transfer(commands_);
        if (insideTransfer)
            insideTransfer();
        for (int p = 0; p < kProfileCount; ++p) {
            uint8_t reply[kParameterReadLength] = {};
            // A block whose read fails keeps its previous copy rather than
            // taking a reply that never arrived.
            const int result =
                commands_.ReadParameters(reply, kParameterReadLength, p * kParameterBlockSize);
            if (result == device::RESULT_OK) {
                std::copy_n(reply, kParameterBlockSize, state_.blocks[p].bytes.begin());
                blockRead_[static_cast<size_t>(p)] = true;
            } else if (p == profile()) {
                currentResult = result;
            }
        }
    }
    // Without the current profile's block the host state would show (and
    // later write back) bytes the keyboard never sent.
    readResult_ = currentResult;
    if (readResult_ == device::RESULT_OK)
        commands_.keyboardLock().noteCurrent(device::REGION_LIGHTING);
    // This runs even after a failure, but rememberParameters returns early unless every profile's
    // block has been read at some point.
    rememberParameters(true);
    if (readResult_ != device::RESULT_OK)
        return -1;
    loadState(state_.blocks[profile()]);
    // panelOn is refreshed only when a readPanelOn callback is set; otherwise it keeps its
    // previous value.
    if (readPanelOn)
        state_.panelOn = readPanelOn();
    return 0;
}

void Lighting::loadState(const ParameterBlock& block) {
    namespace O = ParameterOffset;
    state_.mode = block.at(O::Mode);
    state_.brightness = block.at(O::Brightness);
    state_.speed = block.at(O::Speed);
    state_.direction = block.at(O::Direction);
    // Out-of-range bytes are folded into the UI's ranges: a colour choice above 3 becomes 0, and a
    // report rate above 3 becomes 3.
    state_.colourChoice = block.at(O::ColourChoice) > 3 ? 0 : block.at(O::ColourChoice);
    state_.reportRate = std::min<uint8_t>(block.at(O::ReportRate), 3);
    state_.colours.fill(block.ColourAt(O::Colour));
    // The FY multi-colour flag is only taken from the block in mode 7 when the byte is 0 or 1. Any
    // other case keeps the previous flag, and the trigger likewise keeps its value unless the byte
    // is 0 or 1.
    if (state_.mode == 7 && block.at(O::MultiColour7) <= 1)
        state_.multiColourFY = block.at(O::MultiColour7) == 1;
    if (block.at(O::Trigger) == 0)
        state_.trigger = Trigger::SingleKey;
    if (block.at(O::Trigger) == 1)
        state_.trigger = Trigger::Grid;
    state_.multiColourHX = block.at(O::MultiColour) != 0;
    state_.colour2 = block.ColourAt(O::Colour2);
    state_.multiColour2 = block.at(O::MultiColour2) != 0;
    state_.colour3 = block.ColourAt(O::Colour3);
    state_.multiColour3 = block.at(O::MultiColour3) != 0;
}

int Lighting::writeAt(int offset, std::initializer_list<uint8_t> bytes) {
    // The offset is relative to the current profile's block. In profile 1, offset o goes to
    // kParameterBlockSize + o.
    const int address = profile() * kParameterBlockSize + offset;
    const int result = commands_.WriteParameters(bytes.begin(), int(bytes.size()), address);
    // The host copy of the blocks is updated only after the keyboard accepted the bytes, so it
    // never holds values the keyboard refused.
    if (result == device::RESULT_OK)
        noteWritten(address, bytes.begin(), int(bytes.size()));
    return result;
}

void Lighting::noteWritten(int address, const uint8_t* bytes, int length) {
    for (int i = 0; i < length; ++i) {
        const int at = address + i;
        // Bytes whose address falls outside the three blocks are skipped. Address a lands in block
        // a / kParameterBlockSize at position a % kParameterBlockSize.
        if (at >= 0 && at < kProfileCount * kParameterBlockSize)
            state_.blocks[at / kParameterBlockSize].bytes[at % kParameterBlockSize] = bytes[i];
    }
    rememberParameters(false);
}

void Lighting::rememberParameters(bool read) {
    // Nothing is remembered until every profile's block has been read or restored, since the
    // memory image covers all three.
    for (bool read : blockRead_)
        if (!read)
            return;
    // The three blocks are laid end to end, profile p starting at p * kParameterBlockSize, the
    // same layout as the keyboard addresses.
    device::ParameterMemory memory{};
    for (int p = 0; p < kProfileCount; ++p)
        std::copy(state_.blocks[p].bytes.begin(), state_.blocks[p].bytes.end(),
                  memory.begin() + p * kParameterBlockSize);
    device::KeyboardLock& lock = commands_.keyboardLock();
    device::KeyboardLockHold hold(&lock);
    if (!hold)
        return;
    // What a write that did not finish left behind is read as it is, but it
    // never becomes the copy a restore goes back to.
    if (read && (lock.journal().unfinished & device::REGION_PARAMETERS) != 0)
        return;
    lock.rememberParameters(memory);
}

// Returns false without touching lastComplete when the lock is held elsewhere. Otherwise
// lastComplete gets the journal's remembered parameters whether or not anything is unfinished.
bool Lighting::UnfinishedParameters(std::optional<device::ParameterMemory>& lastComplete) {
    device::KeyboardLockHold hold(&commands_.keyboardLock());
    if (!hold)
        return false;
    const device::KeyboardJournal journal = commands_.keyboardLock().journal();
    lastComplete = journal.parameters;
    return (journal.unfinished & device::REGION_PARAMETERS) != 0;
}

void Lighting::ForgetUnfinishedParameters() {
    device::KeyboardLockHold hold(&commands_.keyboardLock());
    if (hold)
        commands_.keyboardLock().clearUnfinished(device::REGION_PARAMETERS);
}

int Lighting::RestoreParameterMemory(const device::ParameterMemory& parameters) {
    Transfer transfer(commands_, device::REGION_PARAMETERS);
    if (!transfer)
        return device::RESULT_BUSY;
    int result = device::RESULT_OK;
    // Writing stops at the first refused block; later profiles are then not sent.
    for (int p = 0; p < kProfileCount && result == device::RESULT_OK; ++p)
        result = commands_.WriteParameters(parameters.data() + p * kParameterBlockSize,
                                           kParameterBlockSize, p * kParameterBlockSize);
    if (result == device::RESULT_OK) {
        // After a full restore, every block is known, so the state counts as read and noteWritten
        // can store the complete image.
        blockRead_.fill(true);
        noteWritten(0, parameters.data(), int(parameters.size()));
        loadState(state_.blocks[profile()]);
    }
    return transfer.finish(result);
}

// Picking a colour always turns the keyboard's multi-colour flag off first.
int Lighting::writeColourAfterSingleColourFlag(Colour colour) {
    Transfer transfer(commands_, device::REGION_PARAMETERS);
    if (!transfer)
        return device::RESULT_BUSY;
    // A refused first write ends the change: the keyboard keeps all of it.
    const int flag = writeAt(ParameterOffset::MultiColour, {0});
    if (flag != device::RESULT_OK)
        return transfer.finish(flag);
    return transfer.finish(
        writeAt(ParameterOffset::Colour, {Red(colour), Green(colour), Blue(colour)}));
}

int Lighting::SelectMode(int code) {
    // The multi-colour byte that goes with the mode comes from the state.
    if (!StateRead())
        return device::RESULT_STATE_UNREAD;
    // The mode is recorded even for a mode without parameters; in that case nothing is sent and OK
    // is returned.
    state_.mode = uint8_t(code);
    if (!ModeHasParameters(code))
        return device::RESULT_OK;
    Transfer transfer(commands_, device::REGION_PARAMETERS);
    if (!transfer)
        return device::RESULT_BUSY;
    int result = writeAt(ParameterOffset::Mode, {uint8_t(code)});
    // The multi-colour byte follows only if the mode byte was accepted and the mode carries that
    // byte. Its value is the HX flag from the state.
    if (result == device::RESULT_OK && ModeWritesMultiColour(code))
        result = writeAt(ParameterOffset::MultiColour, {uint8_t(state_.multiColourHX ? 1 : 0)});
    return transfer.finish(result);
}

int Lighting::MoveBrightnessSlider(int position) {
    if (!StateRead())
        return device::RESULT_STATE_UNREAD;
    // An out-of-range position, or one equal to the current brightness, is ignored and reported as
    // OK.
    if (position < 0 || position > 5 || position == state_.brightness)
        return device::RESULT_OK;
    state_.brightness = uint8_t(position);
    Transfer transfer(commands_, device::REGION_PARAMETERS);
    if (!transfer)
        return device::RESULT_BUSY;
    return transfer.finish(writeAt(ParameterOffset::Brightness, {state_.brightness}));
}

int Lighting::MoveSpeedSlider(int position) {
    if (!StateRead())
        return device::RESULT_STATE_UNREAD;
    if (position < 0 || position > 5)
        return device::RESULT_OK;
    // The mapping is reversed: position 0 gives speed 5, and position 4 gives speed 1.
    int speed = 5 - position;  // the slider's left end is the fastest setting
    if (speed == state_.speed)
        return device::RESULT_OK;
    state_.speed = uint8_t(speed);
    Transfer transfer(commands_, device::REGION_PARAMETERS);
    if (!transfer)
        return device::RESULT_BUSY;
    return transfer.finish(writeAt(ParameterOffset::Speed, {state_.speed}));
}

int Lighting::SetDirection(uint8_t direction) {
    // Unlike the slider methods, this does not require the state to have been read, and it writes
    // even when the direction is unchanged.
    state_.direction = direction;
    Transfer transfer(commands_, device::REGION_PARAMETERS);
    if (!transfer)
        return device::RESULT_BUSY;
    return transfer.finish(writeAt(ParameterOffset::Direction, {direction}));
}

int Lighting::PickColourFY(Colour colour) {
    // The FY pick also clears the HX multi-colour flag, matching the zero that
    // writeColourAfterSingleColourFlag sends to the single MultiColour byte.
    state_.colours[FYColourButton] = colour;
    state_.multiColourFY = false;
    state_.multiColourHX = false;
    return writeColourAfterSingleColourFlag(colour);
}

int Lighting::PickColourHX(Colour colour) {
    state_.colours[HXColourButton] = colour;
    state_.multiColourHX = false;
    return writeColourAfterSingleColourFlag(colour);
}

int Lighting::ToggleMultiColourHX() {
    if (!StateRead())
        return device::RESULT_STATE_UNREAD;
    state_.multiColourHX = !state_.multiColourHX;
    Transfer transfer(commands_, device::REGION_PARAMETERS);
    if (!transfer)
        return device::RESULT_BUSY;
    return transfer.finish(
        writeAt(ParameterOffset::MultiColour, {uint8_t(state_.multiColourHX ? 1 : 0)}));
}

int Lighting::ToggleMultiColourFY() {
    if (!StateRead())
        return device::RESULT_STATE_UNREAD;
    state_.multiColourFY = !state_.multiColourFY;
    // Both flags flip, and the byte sent is the HX flag, so the FY toggle reaches the keyboard
    // through the shared MultiColour byte.
    state_.multiColourHX = !state_.multiColourHX;
    Transfer transfer(commands_, device::REGION_PARAMETERS);
    if (!transfer)
        return device::RESULT_BUSY;
    return transfer.finish(
        writeAt(ParameterOffset::MultiColour, {uint8_t(state_.multiColourHX ? 1 : 0)}));
}

// A preset changes the keyboard's colour only: the colour buttons and the
// multi-colour switches keep what they show.
int Lighting::ClickPreset(int swatch) {
    // Swatches are numbered from 1: swatch 1 sends PresetColors[0]. Swatch 0, or one beyond the
    // table, is ignored.
    if (swatch < 1 || swatch > int(PresetColors.size()))
        return device::RESULT_OK;
    return writeColourAfterSingleColourFlag(PresetColors[swatch - 1]);
}

int Lighting::ClickColourChoice(int choice) {
    if (choice < 0 || choice > 3)
        return device::RESULT_OK;
    state_.colourChoice = uint8_t(choice);
    Transfer transfer(commands_, device::REGION_PARAMETERS);
    if (!transfer)
        return device::RESULT_BUSY;
    return transfer.finish(writeAt(ParameterOffset::ColourChoice, {state_.colourChoice}));
}

int Lighting::WriteBaseColour(Colour colour) {
    Transfer transfer(commands_, device::REGION_PARAMETERS);
    if (!transfer)
        return device::RESULT_BUSY;
    return transfer.finish(
        writeAt(ParameterOffset::BaseColour, {Red(colour), Green(colour), Blue(colour)}));
}

int Lighting::ClickReportRate(int index) {
    if (index < 0 || index > 3)
        return device::RESULT_OK;
    state_.reportRate = uint8_t(index);
    Transfer transfer(commands_, device::REGION_PARAMETERS);
    if (!transfer)
        return device::RESULT_BUSY;
    return transfer.finish(writeAt(ParameterOffset::ReportRate, {state_.reportRate}));
}

int Lighting::RestoreDefaultParameters() {
    int result;
    {
        Transfer transfer(commands_, device::REGION_PARAMETERS);
        if (!transfer)
            return device::RESULT_BUSY;
        // Only kDefaultParameterBytes are written, at the start of the current profile's block.
        // The host copy follows them only if the write succeeded, and this happens before the
        // transfer ends.
        result = transfer.finish(commands_.WriteParameters(
            DefaultParameterBlock.data(), kDefaultParameterBytes, profile() * kParameterBlockSize));
        if (result == device::RESULT_OK)
            noteWritten(profile() * kParameterBlockSize, DefaultParameterBlock.data(),
                        kDefaultParameterBytes);
    }
    // The host state is reset to the defaults here whether the write succeeded or not; this is
    // skipped only when the lock was busy.
    state_.mode = 1;
    state_.brightness = 4;
    state_.speed = 2;
    state_.direction = kDirectionRight;
    state_.multiColourHX = state_.multiColourFY = true;
    state_.colours.fill(MakeColour(255, 255, 255));
    state_.reportRate = 0;
    state_.colourChoice = 0;
    state_.trigger = Trigger::SingleKey;
    state_.colour2 = state_.colour3 = 0;
    state_.multiColour2 = state_.multiColour3 = false;
    return result;
}

int Lighting::SendKeyColors() {
    Transfer transfer(commands_, device::REGION_KEY_COLOURS);
    if (!transfer)
        return device::RESULT_BUSY;
    const int p = profile();
    int result = device::RESULT_OK;
    // Each chunk covers 18 slots starting at chunk * 18, so chunk 7 covers 126..143. A failed
    // chunk does not stop the later ones, and the first failure is the result.
    for (int chunk = 0; chunk < kKeyColourChunks; ++chunk) {
        // Slots 126..143 of the last chunk have no table entries: sent black.
        uint8_t rgb[3 * kSlotsPerChunk];
        keyColours_.CopyRgb(p, chunk * kSlotsPerChunk, kSlotsPerChunk, rgb);
        result = firstFailure(
            result, commands_.WriteKeyColours(rgb, int(sizeof rgb), chunk * kSlotsPerChunk));
    }
    return transfer.finish(result);
}

int Lighting::SendKeyColor(int slot, Colour colour) {
    // A slot outside 0..kLedSlotCount-1 is ignored and reported as OK. Otherwise one slot's three
    // bytes are written at the slot's own address.
    if (slot < 0 || slot >= kLedSlotCount)
        return device::RESULT_OK;
    const uint8_t rgb[3] = {Red(colour), Green(colour), Blue(colour)};
    Transfer transfer(commands_, device::REGION_KEY_COLOURS);
    if (!transfer)
        return device::RESULT_BUSY;
    return transfer.finish(commands_.WriteKeyColours(rgb, 3, slot));
}

PreviewInput Lighting::PreviewState() const {
    PreviewInput in;
    in.mode = state_.mode;
    in.direction = state_.direction;
    in.multiColour = state_.multiColourHX;
    // Modes 6 and 16 preview with the FY colour button's colour; every other mode uses the HX
    // button's colour.
    bool fyGroup = state_.mode == 6 || state_.mode == 16;
    in.colour = state_.colours[fyGroup ? FYColourButton : HXColourButton];
    return in;
}

}  // namespace lighting
