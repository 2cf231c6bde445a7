/*
 * Keeps key assignments consistent with the macro list. FindMacroUse asks before a macro that keys
 * still play is deleted. CommitMacroList replaces the working store's list with an edited one: it
 * resets keys whose macro is missing or still new, and points id-0 macro keys at the first macro.
 * Both functions work under the working store's lock.
 */
#include "MacroUse.h"

#include <mutex>

namespace keys {

bool FindMacroUse(AssignmentStore& working, Prompts& prompts, const macros::MacroRecord& macro) {
    // A macro with isNew 1 is not searched for, so deleting it asks nothing.
    if (macro.isNew == 1)
        return true;
    bool used = false;
    {
        std::lock_guard<std::recursive_mutex> guard(working.lock());
        if (working.block) {
            // Every key of the three profiles, G keys of both layers included.
            for (int p = 0; p < kProfileCount && !used; ++p) {
                const KeyAssignment* area = working.block->area(static_cast<size_t>(p));
                // k runs from 0 to 273, so records above the second G layer are not searched.
                for (size_t k = 0; k <= kLastGRecord && !used; ++k)
                    used = area[k].type == kAssignMacro &&
                           static_cast<uint16_t>(area[k].data & 0xFFFF) == macro.id;
            }
        }
    }
    // The question is asked only after the lock is released, so the store is not held while the
    // prompt waits for an answer.
    return !used || prompts.askYesNo("MACRO_DELETE_CONFIRM_OF_KEYS");
}

CommitResult CommitMacroList(AssignmentStore& working, const macros::MacroList& edited) {
    CommitResult result;
    macros::MacroList committed = edited;  // built before the store changes
    for (macros::MacroRecord& m : committed) m.isNew = 0;

    std::lock_guard<std::recursive_mutex> guard(working.lock());
    if (working.block) {
        for (size_t i = 0; i < kRecordCount; ++i) {
            KeyAssignment& r = working.block->records[i];
            if (r.type != kAssignMacro)
                continue;
            const uint16_t id = static_cast<uint16_t>(r.data & 0xFFFF);
            // A macro key with id 0 takes the first macro's id; for example, a list starting with
            // id 7 sets its data to 7. With an empty list, the id stays 0.
            if (id == 0) {
                if (!edited.empty()) {
                    r.data = edited.front().id;
                    result.applyNeeded = true;
                }
                continue;
            }
            const macros::MacroRecord* match = nullptr;
            for (const macros::MacroRecord& m : edited)
                if (m.id == id) {
                    match = &m;
                    break;
                }
            // A key keeps its macro only when that macro is in the edited list and not new.
            // Otherwise the key falls back to the factory function, and its record index is
            // reported.
            if (match && match->isNew == 0)
                continue;
            r.type = kAssignDefault;
            result.applyNeeded = true;
            result.resetRecords.push_back(i);
        }
    }
    working.macros = std::move(committed);
    return result;
}

}  // namespace keys
