/*
 * Converts one 16-byte record to and from its little-endian form field by field, and maps the key
 * indices of G-key records to their identifiers.
 */
#include "KeyAssignment.h"

#include "bytes/LittleEndian.h"

namespace keys {

void encodeKeyAssignment(const KeyAssignment& r, uint8_t* out) {
    le::put16(out, r.type);
    le::put16(out + 2, r.aux);
    // The signed fields are stored by their bit pattern, so the casts back to int32_t in
    // decodeKeyAssignment restore negative values.
    le::put32(out + 4, static_cast<uint32_t>(r.data));
    le::put32(out + 8, static_cast<uint32_t>(r.selected));
    le::put32(out + 12, static_cast<uint32_t>(r.reserved));
}

KeyAssignment decodeKeyAssignment(const uint8_t* in) {
    return KeyAssignment{le::get16(in), le::get16(in + 2), static_cast<int32_t>(le::get32(in + 4)),
                         static_cast<int32_t>(le::get32(in + 8)),
                         static_cast<int32_t>(le::get32(in + 12))};
}

uint16_t gKeyIdentifier(uint16_t keyIndex) {
    if (keyIndex < kFirstGRecord || keyIndex > kLastGRecord)
        return 0;
    const uint16_t n = keyIndex - kFirstGRecord;  // 0..17
    // First-layer G keys count up from 0x0301, second-layer ones from 0x1301. For example, key
    // index 266 gives n = 10, and 0x1301 + 1 = 0x1302.
    return n < 9 ? static_cast<uint16_t>(0x0301 + n) : static_cast<uint16_t>(0x1301 + n - 9);
}

}  // namespace keys
