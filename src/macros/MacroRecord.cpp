/*
 * Converts a MacroRecord to and from its fixed-size little-endian byte form, using the field
 * offsets in macro_layout. The name helpers keep the name to at most kMacroNameUnits-1 UTF-16
 * units, so the last unit can stay a terminator.
 */
#include "MacroRecord.h"

#include "bytes/LittleEndian.h"

namespace macros {

size_t MacroRecord::nameLength() const {
    size_t n = 0;
    while (n < kMacroNameUnits - 1 && name[n] != 0) ++n;
    return n;
}

void MacroRecord::setName(std::u16string_view text) {
    // The array is cleared first so units of a longer earlier name do not outlive a shorter new
    // one; text past kMacroNameUnits-1 units is cut off.
    name.fill(0);
    const size_t n = std::min(text.size(), kMacroNameUnits - 1);
    for (size_t i = 0; i < n; ++i) name[i] = text[i];
}

void encodeMacroRecord(const MacroRecord& record, uint8_t* out) {
    using namespace macro_layout;
    // Every name unit is written, zeros included, so the name always fills the same number of
    // bytes.
    for (size_t i = 0; i < kMacroNameUnits; ++i) le::put16(out + kName + 2 * i, record.name[i]);
    out[kCycles] = record.cycles;
    out[kReserved1] = record.reserved1;
    le::put16(out + kIsNew, record.isNew);
    le::put16(out + kPlayMode, record.playMode);
    le::put16(out + kId, record.id);
    le::put16(out + kActionCount, record.actionCount);
    le::put16(out + kReserved2, record.reserved2);
    // All MAX_MACRO_ACTIONS slots are written whatever actionCount says; each slot is
    // kMacroActionSize bytes, with a 32-bit delay at 0, the key at +4 and the release flag at +6.
    for (size_t i = 0; i < MAX_MACRO_ACTIONS; ++i) {
        uint8_t* a = out + kActions + i * kMacroActionSize;
        le::put32(a, record.actions[i].delayMs);
        le::put16(a + 4, record.actions[i].key);
        le::put16(a + 6, record.actions[i].release);
    }
}

MacroRecord decodeMacroRecord(const uint8_t* in) {
    using namespace macro_layout;
    MacroRecord record;
    for (size_t i = 0; i < kMacroNameUnits; ++i) record.name[i] = le::get16(in + kName + 2 * i);
    // The last unit is forced to zero whatever the bytes hold, so nameLength and nameText stay
    // within the array.
    record.name[kMacroNameUnits - 1] = 0;
    record.cycles = in[kCycles];
    record.reserved1 = in[kReserved1];
    record.isNew = le::get16(in + kIsNew);
    record.playMode = le::get16(in + kPlayMode);
    record.id = le::get16(in + kId);
    // actionCount is copied as stored, not clamped; MacroPage::showMacro clamps it to
    // MAX_MACRO_ACTIONS before using it.
    record.actionCount = le::get16(in + kActionCount);
    record.reserved2 = le::get16(in + kReserved2);
    for (size_t i = 0; i < MAX_MACRO_ACTIONS; ++i) {
        const uint8_t* a = in + kActions + i * kMacroActionSize;
        record.actions[i] = MacroAction{le::get32(a), le::get16(a + 4), le::get16(a + 6)};
    }
    return record;
}

}  // namespace macros
