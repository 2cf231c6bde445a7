// KeyCatalogue.cpp - the lookups over the key catalogue's tables.
#include "keys/KeyCatalogue.h"

#include <algorithm>
#include <cstring>

#include "settings/LanguageTables.h"
#include "settings/TextFormat.h"

namespace keys {
namespace {

// RowOf returns this row for indexes outside the table, so callers can always read usage 0,
// chooser -1 and an empty name key without a bounds check.
constexpr KeyRow kEmptyRow{};

}  // namespace

// Worked examples: 0x045 stays 0x45, 0x145 gives (0x145 - 0x80) % 256 = 0xC5, and G1 0x200 gives
// 0x100 = 256.
KeyIndex CodeToIndex(KeyCode code) {
    if (code < 0x100)
        return code;
    if (code < 0x200)
        return static_cast<KeyIndex>((code - 0x80) % 256);
    return static_cast<KeyIndex>(code - 0x100);
}

// Indexes 0x80..0xFF go back to 0x100..0x17F, so index 0xC5 gives 0x145 again.
KeyCode IndexToCode(KeyIndex index) {
    if (index < 128)
        return index;
    if (index < 256)
        return static_cast<KeyCode>(index + 128);
    return kNoKey;
}

const KeyRow& RowOf(KeyCode code) {
    KeyIndex index = CodeToIndex(code);
    // G key indexes (256 and up) fall outside the table and get the empty row.
    return index < kKeyTableSize ? KeyTable[index] : kEmptyRow;
}

// The tests run in order: the two no-key usages first, then system 0x81..0x83, then mouse
// 0xF1..0xF8; any other usage counts as a keyboard usage.
KeyClass ClassifyKey(KeyCode code) {
    uint8_t u = RowOf(code).usage;
    if (u == kUsageNone || u == kUsageNoneAlt)
        return {kKindNone, 0};
    if (u >= kUsagePower && u <= kUsageWake)
        return {kKindSystem, u};
    if (u >= kUsageMouseFirst && u <= kUsageMouseLast)
        return {kKindMouse, u};
    // Consumer usage codes (0xC0..0xDF) are reported as keyboard usages too.
    return {kKindKeyboard, u};
}

KeyCode KeyFromUsage(uint16_t kind, uint16_t value) {
    uint16_t usage = 0;
    if (kind == kKindKeyboard) {
        usage = value;
    } else if (kind == kKindSystem) {
        // A system value outside 0x81..0x83 leaves usage at 0. So does an unknown kind.
        usage = (value >= kUsagePower && value <= kUsageWake) ? value : 0;
    } else if (kind == kKindConsumer) {
        auto it = std::find(ConsumerUsageTable.begin(), ConsumerUsageTable.end(), value);
        // A value of 0 is refused, so a zero table entry never turns into a consumer usage.
        if (it != ConsumerUsageTable.end() && value != 0) {
            usage = static_cast<uint16_t>(kUsageConsumerFirst + (it - ConsumerUsageTable.begin()));
        }
    }
    // A usage of 0 finds row 0, which is no key.
    for (int index = 0; index < kKeyTableSize; ++index) {
        if (KeyTable[index].usage == usage)
            return IndexToCode(static_cast<KeyIndex>(index));
    }
    return kNoKey;
}

std::string KeyName(KeyCode code, const settings::TextSource& texts) {
    const char* nameKey = RowOf(code).nameKey;
    if (nameKey[0] != '\0') {
        std::string name = texts.Text(nameKey);
        if (!name.empty())
            return name;
    }
    // The fallback puts the numeric key code into the "UNKNOWN_KEY" format text.
    return settings::FormatText(texts.Text("UNKNOWN_KEY"), {int{code}});
}

std::string ShortKeyName(KeyCode code, const settings::TextSource& texts) {
    const char* nameKey = RowOf(code).nameKey;
    if (nameKey[0] != '\0') {
        std::string name = texts.Text(std::string("SHORT_") + nameKey);
        // "#Error" is treated like a missing short text, and the full name is used instead.
        if (!name.empty() && name != "#Error")
            return name;
    }
    return KeyName(code, texts);
}

std::string KeyName(KeyCode code) {
    return KeyName(code, settings::ProgramTexts());
}

// Worked example: for "Grün" with capacity 4, end starts at 3. name[3] is the second byte of ü, so
// end steps back to 2 and "Gr" is written with its terminator.
size_t KeyName(KeyCode code, char* buffer, size_t capacity) {
    if (buffer == nullptr || capacity == 0)
        return 0;
    std::string name = KeyName(code);
    size_t end = std::min(name.size(), capacity - 1);
    // Never end the text inside a UTF-8 sequence.
    if (end < name.size()) {
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    }
    std::string_view fitted(name.data(), end);
    std::memcpy(buffer, fitted.data(), fitted.size());
    buffer[fitted.size()] = '\0';
    return fitted.size();
}

// The scan code and extended bit (bits 16..24) form a 9-bit key code. The first test keeps both
// Right Shift forms as 0x036. For VK 0xFF the raw code is taken as is. A zero scan byte uses the
// VK table. Otherwise the code wins when its row or the table agrees with the VK, and the VK
// table's key wins when neither does.
KeyCode KeyFromMessage(uint8_t vk, uint32_t messageData) {
    KeyCode fallback = IndexToCode(VirtualKeyTable[vk]);
    auto c = static_cast<KeyCode>((messageData >> 16) & 0x1FF);
    // Right Shift is one key whether or not the hook reports it as extended.
    if (c == 0x036 || c == 0x136)
        return 0x036;
    if (vk == 0xFF)
        return c;
    if ((c & 0xFF) == 0)
        return fallback;
    const KeyRow& row = RowOf(c);
    if (row.vk == vk || row.altVk == vk)
        return c;
    // For codes below 0x100 the low byte is the key index, so this accepts the scan code when the
    // VK table names that same key.
    if ((c & 0xFF) == VirtualKeyTable[vk])
        return c;
    return fallback;
}

bool IsMediaKey(KeyCode code) {
    return std::find(MediaKeySet.begin(), MediaKeySet.end(), code) != MediaKeySet.end();
}

bool IsReleaseOnlyKey(KeyCode code) {
    return std::find(ReleaseOnlyKeySet.begin(), ReleaseOnlyKeySet.end(), code) !=
           ReleaseOnlyKeySet.end();
}

int16_t ChooserFromKey(KeyCode code) {
    return RowOf(code).chooser;
}

// Rows are searched from index 0, so the lowest-index row with that chooser wins.
KeyCode KeyFromChooser(int16_t chooser) {
    for (int index = 0; index < kKeyTableSize; ++index) {
        if (KeyTable[index].chooser == chooser)
            return IndexToCode(static_cast<KeyIndex>(index));
    }
    return kNoKey;
}

// Only the first row with the chooser counts; if it has no name key, the result is empty without
// looking further.
std::string ChooserName(int16_t chooser, const settings::TextSource& texts) {
    for (const KeyRow& row : KeyTable) {
        if (row.chooser != chooser)
            continue;
        if (row.nameKey[0] == '\0')
            return {};
        return texts.Text(row.nameKey);
    }
    return {};
}

std::string ChooserName(int16_t chooser) {
    return ChooserName(chooser, settings::ProgramTexts());
}

// Linear search of the 104 buttons; -1 when the key has no button.
int KeyButtonPosition(KeyCode code) {
    for (const KeyButton& button : KeyButtonTable) {
        if (button.key == code)
            return button.position;
    }
    return -1;
}

// The returned index is the media number a media assignment stores; -1 when the key is not in the
// list.
int MediaNumberOf(KeyCode code) {
    for (int i = 0; i < kMediaKeyCount; ++i) {
        if (MediaKeyList[i].key == code)
            return i;
    }
    return -1;
}

}  // namespace keys
