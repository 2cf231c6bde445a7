#include "KeyboardReads.h"

#include <algorithm>
#include <new>
#include <vector>

#include "KeyMapCodec.h"
#include "KeyboardWriter.h"
#include "MacroImage.h"
#include "ProfileFile.h"
#include "ProfileHeader.h"
#include "bytes/LittleEndian.h"
#include "device/KeyboardLock.h"
#include "settings/Utf16.h"

namespace profiles {

namespace {
constexpr int kOk = 1;
}  // namespace

bool ReadArrivalData(keys::ConfigModel& model, keys::KeyboardCommands& keyboard,
                     keys::Prompts& prompts) {
    bool ok = true;
    keys::KeyMap map{};
    if (keyboard.ReadDefaultKeyMap(map.data()) == kOk) {
        model.defaultKeyMap.set(map);
    } else {
        prompts.showMessage("MAIN_DEFAULT_MATRIX_PROMPT");
        ok = false;
    }
    if (!keys::ReadMacroCapacity(model, keyboard))
        ok = false;
    return ok;
}

namespace {

// The macro image's header, index and blocks add up: the index points at
// blocks that follow one another without gaps from the end of the index to
// the header's total, each within the image and with a possible action count.
bool macroImageWhole(const std::vector<uint8_t>& image, uint32_t capacity) {
    if (image.empty())
        return true;  // the keyboard holds no macros
    if (image.size() < macros::kImageHeaderSize || le::get16(image.data()) != macros::kImageMagic)
        return false;
    const size_t total = le::get16(image.data() + 2);
    const size_t count = le::get16(image.data() + 4);
    if (count > macros::MAX_MACROS || total != image.size() ||
        total < macros::kImageHeaderSize + 2 * count || (capacity > 0 && total > capacity))
        return false;
    size_t expected = macros::kImageHeaderSize + 2 * count;
    for (size_t i = 0; i < count; ++i) {
        const size_t block = le::get16(image.data() + macros::kImageHeaderSize + 2 * i);
        if (block != expected || block + 4 > total)
            return false;
        const size_t actions = le::get16(image.data() + block);
        const size_t nameLength = image[block + 3];
        if (actions > macros::MAX_MACRO_ACTIONS)
            return false;
        expected = block + 4 + 4 * actions + 2 * nameLength;
        if (expected > total)
            return false;
    }
    return expected == total;
}

size_t macroCountOf(const std::vector<uint8_t>& image) {
    return image.size() >= macros::kImageHeaderSize ? le::get16(image.data() + 4) : 0;
}

// Every entry is of a kind the keyboard knows (0 to 6), and a macro entry
// plays one of the macros the image holds.
bool keyMapWhole(const keys::KeyMap& map, size_t macroCount) {
    for (size_t k = 0; k < keys::kKeyMapPositions; ++k) {
        const uint8_t* e = &map[k * 3];
        if (e[0] > 6)
            return false;
        if (e[0] == 5 && e[1] == 1 && e[2] >= macroCount)
            return false;
    }
    return true;
}

// Reads the macro memory: its header first, then as much as the header
// announces, kept within the capacity. `image` is empty when the keyboard
// holds no macros (no image header).
int readMacroImage(keys::KeyboardCommands& keyboard, uint32_t capacity,
                   std::vector<uint8_t>& image) {
    image.assign(macros::kImageHeaderSize, 0);
    if (keyboard.ReadMacroMemory(image.data(), image.size()) != kOk)
        return 0;
    if (le::get16(image.data()) != macros::kImageMagic) {
        image.clear();
        return kOk;
    }
    const std::vector<uint8_t> header = image;
    size_t total = le::get16(image.data() + 2);
    // A damaged header may announce more than the keyboard has, or less than
    // its own index: what can be read is read and the check says so.
    total = std::max(total, macros::kImageHeaderSize);
    if (capacity > 0 && total > capacity)
        total = capacity;
    image.assign(total, 0);
    if (keyboard.ReadMacroMemory(image.data(), image.size()) != kOk)
        return 0;
    // Read twice, the header must say the same both times: otherwise the
    // answers were not the keyboard's memory.
    if (!std::equal(header.begin(), header.end(), image.begin()))
        return 0;
    return kOk;
}

}  // namespace

uint32_t DamagedRegions(const keys::KeyMap (&maps)[keys::kProfileCount],
                        const std::vector<uint8_t>& image, uint32_t capacity) {
    uint32_t damaged = 0;
    const bool imageWhole = macroImageWhole(image, capacity);
    if (!imageWhole)
        damaged |= device::REGION_MACROS;
    // Against a damaged image a macro entry cannot be judged; the kinds can.
    const size_t count = imageWhole ? macroCountOf(image) : macros::MAX_MACROS;
    for (int p = 0; p < keys::kProfileCount; ++p)
        if (!keyMapWhole(maps[p], count))
            damaged |= device::keyMapRegion(p);
    return damaged;
}

ConfigurationRead ReadKeyboardConfiguration(keys::ConfigModel& model,
                                            keys::KeyboardCommands& keyboard,
                                            keys::Prompts& prompts) {
    ConfigurationRead read;
    // The maps and the macros are read as one operation: no other program's
    // write may fall between them.
    device::KeyboardLock* lock = keyboard.keyboardLock();
    device::KeyboardLockHold hold(lock);
    if (!hold) {
        read.busy = true;
        return read;
    }
    const int current = keyboard.GetCurrentProfile();
    if (current < 0 || current > 3)
        return read;
    if (!keys::EnsureKeyboardDefaultKeyMap(model, keyboard))
        return read;

    keys::KeyMap maps[keys::kProfileCount];
    for (int p = 0; p < keys::kProfileCount; ++p)
        if (keyboard.ReadKeyMap(maps[p].data(), p) != kOk)
            return read;

    try {
        std::vector<uint8_t> image;
        if (readMacroImage(keyboard, model.macroCapacity.load(), image) != kOk)
            return read;
        if (lock) {
            const device::KeyboardJournal journal = lock->journal();
            read.unfinished = journal.unfinished & device::REGION_ASSIGNMENTS;
            read.unfinishedBy = read.unfinished != 0 ? journal.unfinishedBy : 0;
            lock->noteCurrent(device::REGION_ASSIGNMENTS);
        }
        read.damaged = DamagedRegions(maps, image, model.macroCapacity.load());

        const std::u16string prefix = settings::Utf8ToUtf16(prompts.text("MACRO_NEW_PREFIX"));
        const macros::MacroList list =
            macros::DecodeMacroImage(image.data(), image.size(), [&] { return prefix; });
        // A macro that does not decode means the image is not whole: a file
        // without it would lose it silently.
        if (!image.empty() &&
            list.size() != std::min<size_t>(le::get16(image.data() + 4), macros::MAX_MACROS))
            read.damaged |= device::REGION_MACROS;

        keys::AssignmentBlock block;
        keys::WriteProfileHeader(block.header.data(), static_cast<uint16_t>(list.size()), 0, 0);
        keys::writeLayoutDescriptor(block.header.data());
        const keys::KeyMap defaults = model.defaultKeyMap.get();
        for (int p = 0; p < keys::kProfileCount; ++p)
            keys::DecodeKeyMap(maps[p].data(), defaults, block.area(static_cast<size_t>(p)));

        read.file.assign(keys::profileFileSize(static_cast<uint32_t>(list.size()), 0), 0);
        keys::encodeAssignmentBlock(block, read.file.data());
        for (size_t i = 0; i < list.size(); ++i)
            macros::encodeMacroRecord(list[i], read.file.data() + keys::kAssignmentBlockSize +
                                                   i * macros::kMacroRecordSize);
        read.outcome = read.damaged != 0 ? ReadOutcome::Damaged : ReadOutcome::Read;
    } catch (const std::bad_alloc&) {
        read.file.clear();
        read.outcome = ReadOutcome::Unreadable;
    }
    return read;
}

bool ReadKeyboardIntoFile(keys::ConfigModel& model, keys::KeyboardCommands& keyboard,
                          keys::Prompts& prompts, const std::filesystem::path& path) {
    const ConfigurationRead read = ReadKeyboardConfiguration(model, keyboard, prompts);
    return read.whole() && writeAtomically(path, read.file);
}

}  // namespace profiles
