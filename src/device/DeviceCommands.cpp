/*
 * Turns keyboard operations into frames on transport_. Single-frame commands go through
 * IssueCommand. The key-map and macro areas go through ReadBlock and WriteBlock, which split them
 * into payload-sized frames at rising offsets. The current profile is cached in profileCache_,
 * where -1 means unknown, and lock_'s journal keeps that cache in step with other programs. A read
 * drops the cache when another program wrote that region. A set does a locked read-modify-write of
 * the information block and keeps the region marked unfinished until its write succeeds.
 */
#include "device/DeviceCommands.h"

#include <algorithm>

#include "device/CurrentProfileIndex.h"
#include "device/ResultCodes.h"

namespace device {

namespace {

bool validProfile(int profile) {
    return profile >= 0 && profile < kProfileCount;
}

// Lengths travel in one byte and never exceed the payload.
uint8_t payloadLength(int length) {
    // A negative length becomes 0 and one above kPayloadSize becomes kPayloadSize, so the caller's
    // buffer is never read or filled past one payload.
    return static_cast<uint8_t>(std::clamp(length, 0, static_cast<int>(kPayloadSize)));
}

}  // namespace

int DeviceCommands::BeginTransfer() {
    return transport_.IssueCommand({.command = CMD_BEGIN_TRANSFER});
}

int DeviceCommands::EndTransfer() {
    return transport_.IssueCommand({.command = CMD_END_TRANSFER, .pauseBefore = true});
}

int DeviceCommands::ReadDeviceInfo(uint8_t* info44) {
    return transport_.IssueCommand(
        {.command = CMD_READ_DEVICE_INFO, .length = static_cast<uint8_t>(kDeviceInfoSize)}, info44,
        kDeviceInfoSize);
}

int DeviceCommands::WriteDeviceInfo(const uint8_t* info44) {
    return transport_.IssueCommand({.command = CMD_WRITE_DEVICE_INFO,
                                    .length = static_cast<uint8_t>(kDeviceInfoSize),
                                    .payload = info44,
                                    .payloadLength = kDeviceInfoSize});
}

int DeviceCommands::ReadParameters(uint8_t* buffer, int length, int offset) {
    uint8_t n = payloadLength(length);
    // The same n is both the length sent in the frame and the number of payload bytes copied back
    // into buffer.
    return transport_.IssueCommand(
        {.command = CMD_READ_PARAMETERS, .length = n, .offset = static_cast<uint16_t>(offset)},
        buffer, n);
}

int DeviceCommands::WriteParameters(const uint8_t* bytes, int length, int offset) {
    uint8_t n = payloadLength(length);
    return transport_.IssueCommand({.command = CMD_WRITE_PARAMETERS,
                                    .length = n,
                                    .offset = static_cast<uint16_t>(offset),
                                    .payload = bytes,
                                    .payloadLength = n});
}

int DeviceCommands::ReadKeyMap(uint8_t* map378, int profile) {
    if (!validProfile(profile))
        return RESULT_BAD_PROFILE;
    // The profiles' maps lie one after another, so profile 2's map starts at offset 2 *
    // kKeyMapSize.
    return transport_.ReadBlock(CMD_READ_KEY_MAP, static_cast<uint32_t>(profile * kKeyMapSize),
                                map378, kKeyMapSize);
}

int DeviceCommands::WriteKeyMap(const uint8_t* map378, int profile) {
    if (!validProfile(profile))
        return RESULT_BAD_PROFILE;
    return transport_.WriteBlock(CMD_WRITE_KEY_MAP, static_cast<uint32_t>(profile * kKeyMapSize),
                                 map378, kKeyMapSize);
}

int DeviceCommands::ReadMacroMemory(uint8_t* buffer, int count) {
    // A count of zero or less sends nothing and reports success, so empty macro memory needs no
    // special case.
    if (count <= 0)
        return RESULT_OK;
    return transport_.ReadBlock(CMD_READ_MACRO_MEMORY, 0, buffer, static_cast<size_t>(count));
}

int DeviceCommands::WriteMacroMemory(const uint8_t* bytes, int count) {
    if (count <= 0)
        return RESULT_OK;
    return transport_.WriteBlock(CMD_WRITE_MACRO_MEMORY, 0, bytes, static_cast<size_t>(count));
}

int DeviceCommands::ReadDefaultKeyMap(uint8_t* map378) {
    return transport_.ReadBlock(CMD_READ_DEFAULT_KEY_MAP, 0, map378, kKeyMapSize);
}

int DeviceCommands::WriteKeyColours(const uint8_t* bytes, int length, int firstKey) {
    uint8_t n = payloadLength(length);
    // The offset points into the current profile's colour block at three bytes per key: firstKey 5
    // on profile 1 gives kKeyColourProfileSize + 15.
    int offset = currentProfileIndex() * static_cast<int>(kKeyColourProfileSize) + firstKey * 3;
    return transport_.IssueCommand({.command = CMD_WRITE_KEY_COLOURS,
                                    .length = n,
                                    .offset = static_cast<uint16_t>(offset),
                                    .payload = bytes,
                                    .payloadLength = n});
}

int DeviceCommands::GetCurrentProfile() {
    int result = RESULT_OK;
    // This overload drops the result code, so a failure shows only as the -1 return.
    return GetCurrentProfile(result);
}

int DeviceCommands::GetCurrentProfile(int& result) {
    result = RESULT_OK;
    // Unlike SetCurrentProfile, this goes ahead when the hold fails; the journal is then neither
    // checked nor updated, and the cache is trusted as it stands.
    KeyboardLockHold hold(&lock_);
    // Another program switched the keyboard: the cached answer is its past.
    if (hold && lock_.changedElsewhere(REGION_CURRENT_PROFILE) != 0)
        profileCache_.store(-1);
    int cached = profileCache_.load();
    if (cached != -1)
        return cached;
    uint8_t info[kDeviceInfoSize] = {};
    result = ReadDeviceInfo(info);
    if (result != RESULT_OK)
        return -1;
    // The byte is cached as read and is not checked against 0..2.
    int profile = info[kDeviceInfoProfileAt];
    profileCache_.store(profile);
    // Recording the generation seen lets the next call's changedElsewhere tell whether another
    // program wrote the profile since.
    if (hold)
        lock_.noteCurrent(REGION_CURRENT_PROFILE);
    return profile;
}

int DeviceCommands::SetCurrentProfile(int profile) {
    // Only 0..2 are profiles: writing any other number into the keyboard's
    // information block would leave it on a profile that does not exist.
    if (!validProfile(profile))
        return RESULT_BAD_PROFILE;
    // The block is read, changed and written back whole: no other program's
    // write of it may come between.
    KeyboardLockHold hold(&lock_);
    if (!hold)
        return RESULT_BUSY;
    uint8_t info[kDeviceInfoSize] = {};
    int result = ReadDeviceInfo(info);
    if (result != RESULT_OK)
        return result;
    info[kDeviceInfoProfileAt] = static_cast<uint8_t>(profile);
    // beginWrite marks the region unfinished before the write. endWrite clears the mark only on
    // success, so a failed write leaves it set. The cache then becomes -1, and the next read asks
    // the keyboard.
    lock_.beginWrite(REGION_CURRENT_PROFILE);
    result = WriteDeviceInfo(info);
    lock_.endWrite(REGION_CURRENT_PROFILE, result == RESULT_OK);
    profileCache_.store(result == RESULT_OK ? info[kDeviceInfoProfileAt] : -1);
    return result;
}

}  // namespace device
