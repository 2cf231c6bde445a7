/*
 * Implements the store's text bookkeeping and the record lookup and assignment helpers. Assign
 * takes the store's lock, clears the key's text through setText, then writes the record through
 * RecordAt, which expects that lock to be held already.
 */
#include "AssignmentStore.h"

namespace keys {

void AssignmentStore::releaseTexts() {
    for (TextSlot& slot : texts) slot = TextSlot{};
    textPool.clear();
    textTotal = 0;
}

void AssignmentStore::releaseAll() {
    releaseTexts();
    releaseMacros();
    releaseBlock();
}

void AssignmentStore::setText(size_t recordIndex, const std::u16string& text) {
    if (recordIndex >= texts.size())
        return;
    TextSlot& slot = texts[recordIndex];
    // The old size is taken off before the new one is added, so textTotal stays the sum of all
    // slot sizes. For example, replacing a 5-unit text (12 bytes) with an empty one takes off 12
    // and adds 0.
    textTotal -= static_cast<int32_t>(slot.size);
    slot.text = text;
    slot.size = text.empty() ? 0 : static_cast<uint32_t>((text.size() + 1) * 2);
    textTotal += static_cast<int32_t>(slot.size);
}

KeyAssignment* RecordAt(AssignmentStore& store, int profile, uint16_t keyIndex) {
    if (!store.block || profile < 0 || profile >= static_cast<int>(kAreaCount) ||
        keyIndex >= kRecordsPerArea)
        return nullptr;
    return &store.block->records[RecordIndex(profile, keyIndex)];
}

void Assign(AssignmentStore& store, int profile, uint16_t keyIndex,
            const KeyAssignment& assignment) {
    std::lock_guard<std::recursive_mutex> guard(store.lock());
    // A negative profile skips the text clear, and RecordAt rejects it too, so the record is left
    // as it was.
    if (profile >= 0)
        store.setText(RecordIndex(profile, keyIndex), u"");
    if (KeyAssignment* record = RecordAt(store, profile, keyIndex)) {
        record->type = assignment.type;
        record->aux = assignment.aux;
        record->data = assignment.data;
        record->reserved = 0;
    }
}

}  // namespace keys
