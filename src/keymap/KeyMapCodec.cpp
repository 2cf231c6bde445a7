/*
 * Translates between assignment records and the keyboard's three-byte key-map entries.
 * buildKeyMapFrom walks the 126 positions, decodes each default entry to a key code, turns that
 * code into a record index, and lets encodeAssignmentEntry produce the new entry. BuildKeyMap
 * feeds it from the two stores while holding both locks. DecodeKeyMap goes the other way: it
 * starts an area from empty records that carry the G identifiers, and rewrites only the records
 * whose position differs from its default entry.
 */
#include "KeyMapCodec.h"

#include <mutex>

#include "KeyLookup.h"
#include "MacroActionCodec.h"
#include "MacroImage.h"

namespace keys {

namespace {

MapEntry entry(uint8_t b0, uint8_t b1, uint8_t b2) {
    return MapEntry{b0, b1, b2};
}

// The entry for a "key" assignment to target t.
MapEntry keyTargetEntry(uint16_t target) {
    // A non-zero modifier bit takes precedence over every other mapping of the target.
    if (const uint8_t bit = macros::modifierBit(target))
        return entry(2, 1, bit);
    switch (target) {
        case 0x171:
            return entry(1, 1, 0x01);
        case 0x172:
            return entry(1, 1, 0x02);
        case 0x173:
            return entry(1, 1, 0x04);
        case 0x161:
            return entry(1, 5, 0x01);
        case 0x162:
            return entry(1, 5, 0xFF);
        default:
            break;
    }
    const macros::lookup::KeyClass cls = macros::lookup::classifyKey(target);
    // A target whose class kind is not 7 yields the entry 2, 2, 0.
    return entry(2, 2, cls.kind == 7 ? static_cast<uint8_t>(cls.value) : 0);
}

}  // namespace

uint16_t DecodeEntry(const uint8_t* e) {
    // Kinds 0 and 5 (nothing, macro functions) and unknown kinds are no key.
    if (e[0] == 0 || e[0] == 5 || e[0] > 6)
        return 0;
    return macros::keyFromTriple(e[0], e[1], e[2]);
}

MapEntry encodeAssignmentEntry(const KeyAssignment& record, const uint8_t* defaultEntry,
                               size_t macroPosition) {
    // Default and launch assignments, media numbers without a usage, and unknown types all fall
    // back to this copy of the factory entry.
    const MapEntry unchanged = entry(defaultEntry[0], defaultEntry[1], defaultEntry[2]);
    switch (record.type) {
        case kAssignDefault:
        case kAssignLaunch:
            return unchanged;
        case kAssignDisabled:
        case kAssignTextBlock:
            return entry(0, 0, 0);
        case kAssignKey:
            return keyTargetEntry(static_cast<uint16_t>(record.data));
        case kAssignMacro:
            // The third byte is the macro's list position, as buildKeyMapFrom computes it with
            // FindMacroPosition.
            return entry(5, 1, static_cast<uint8_t>(macroPosition));
        case kAssignStopMacro:
            return entry(5, 2, 0);
        case kAssignMedia: {
            const uint16_t usage = macros::lookup::mediaConsumerUsage(record.data);
            // A media number outside the list has no encoding: keep the factory function.
            if (usage == 0)
                return unchanged;
            // The usage goes low byte first, so a usage of 0x1234 becomes 3, 0x34, 0x12;
            // DecodeKeyMap rebuilds it as e[1] + 256 * e[2].
            return entry(3, static_cast<uint8_t>(usage), static_cast<uint8_t>(usage >> 8));
        }
        case kAssignFunction:
            return entry(5, 5, static_cast<uint8_t>(record.data));
        default:
            return unchanged;  // unknown types keep the factory function
    }
}

KeyMap buildKeyMapFrom(const KeyMap& defaults, const AssignmentBlock& block, int profile,
                       const macros::MacroList& macroList) {
    KeyMap map = defaults;
    // Only profiles 0..2 get a map; any other value yields the defaults unchanged.
    if (profile < 0 || profile >= kProfileCount)
        return map;
    for (size_t k = 0; k < kKeyMapPositions; ++k) {
        const uint8_t* def = &defaults[k * 3];
        const uint16_t code = DecodeEntry(def);
        // A position whose default entry is no key keeps its default bytes, and so does a key
        // whose index lies beyond one area.
        if (code == 0)
            continue;
        const uint16_t index = macros::lookup::codeToIndex(code);
        if (index >= kRecordsPerArea)
            continue;
        const KeyAssignment& record = block.area(static_cast<size_t>(profile))[index];
        // Records that are not macro assignments get position 0, which encodeAssignmentEntry
        // ignores for them.
        const size_t position =
            record.type == kAssignMacro
                ? macros::FindMacroPosition(macroList, static_cast<uint16_t>(record.data & 0xFFFF))
                : 0;
        const MapEntry e = encodeAssignmentEntry(record, def, position);
        map[k * 3] = e[0];
        map[k * 3 + 1] = e[1];
        map[k * 3 + 2] = e[2];
    }
    return map;
}

KeyMap BuildKeyMap(ConfigModel& model, int profile) {
    // The default map is copied under its own lock before the store locks are taken, so that lock
    // is never held together with them here.
    const KeyMap defaults = model.defaultKeyMap.get();
    // Working is locked before device, the order the stores require. The working lock is needed
    // because the macro positions come from the working store's list.
    std::lock_guard<std::recursive_mutex> working(model.working.lock());
    std::lock_guard<std::recursive_mutex> device(model.device.lock());
    if (!model.device.block)
        return defaults;
    return buildKeyMapFrom(defaults, *model.device.block, profile, model.working.macros);
}

void DecodeKeyMap(const uint8_t* map, const KeyMap& defaults, KeyAssignment* area) {
    // Every record starts at the default, and then the G records get their identifiers. A position
    // equal to its default therefore leaves its record as a default assignment.
    for (size_t i = 0; i < kRecordsPerArea; ++i) area[i] = KeyAssignment{};
    setGKeyIdentifiers(area);
    for (size_t k = 0; k < kKeyMapPositions; ++k) {
        const uint8_t* e = map + k * 3;
        const uint8_t* def = &defaults[k * 3];
        if (e[0] == def[0] && e[1] == def[1] && e[2] == def[2])
            continue;
        // A changed position whose default key maps to index 0, or beyond the area, leaves no
        // mark.
        const uint16_t index = macros::lookup::codeToIndex(DecodeEntry(def));
        if (index == 0 || index >= kRecordsPerArea)
            continue;
        KeyAssignment& r = area[index];
        // Disabled is the fallback, so a changed entry that no case below recognises stays
        // disabled, for example kind 0, or kind 5 with subkind 3. aux is not reset, so a G record
        // keeps its identifier.
        r.type = kAssignDisabled;
        r.data = 0;
        switch (e[0]) {
            case 5:
                if (e[1] == 1) {
                    r.type = kAssignMacro;
                    r.data = e[2] + 1;  // macros read back get id = position + 1
                } else if (e[1] == 2) {
                    r.type = kAssignStopMacro;
                } else if (e[1] == 5) {
                    r.type = kAssignFunction;
                    r.data = e[2];
                }
                break;
            case 3: {
                // The usage is rebuilt low byte first. A usage with no media number (a negative
                // result) leaves the key disabled.
                const int media =
                    macros::lookup::mediaNumberOfUsage(static_cast<uint16_t>(e[1] + 256 * e[2]));
                if (media >= 0) {
                    r.type = kAssignMedia;
                    r.data = media;
                }
                break;
            }
            case 1: {
                // Unrecognised mouse entries stay disabled rather than pointing nowhere.
                const uint16_t target = macros::keyFromTriple(1, e[1], e[2]);
                if (target != 0) {
                    r.type = kAssignKey;
                    r.data = target;
                }
                break;
            }
            case 2: {
                // Subkind 2 is looked up as a usage under 7, and subkind 1 as a set of modifier
                // bits. Any other subkind finds no target and stays disabled.
                const uint16_t target = e[1] == 2   ? macros::lookup::keyFromUsage(7, e[2])
                                        : e[1] == 1 ? macros::keyOfModifierBits(e[2])
                                                    : 0;
                if (target != 0) {
                    r.type = kAssignKey;
                    r.data = target;
                } else if (e[1] == 1) {
                    r.type = kAssignKey;  // an empty modifier set: a key with no target
                }
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace keys
