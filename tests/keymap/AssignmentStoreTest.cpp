// The assignment store: writing one key's record.
#include <gtest/gtest.h>

#include "AssignmentStore.h"

using namespace keys;

TEST(AssignmentStore, AssignSetsTheAssignmentAndKeepsTheSelection) {
    AssignmentStore store;
    store.block = std::make_unique<AssignmentBlock>();
    const uint16_t key = 0x039;
    KeyAssignment& record = store.block->records[RecordIndex(1, key)];
    record = KeyAssignment{kAssignLaunch, 0, 7, 1, 5};
    store.setText(RecordIndex(1, key), u"/usr/bin/true");

    Assign(store, 1, key, KeyAssignment{kAssignMedia, 0, 3, 0, 9});

    EXPECT_EQ(record, (KeyAssignment{kAssignMedia, 0, 3, 1, 0}));
    EXPECT_TRUE(store.texts[RecordIndex(1, key)].text.empty());
    EXPECT_EQ(store.textTotal, 0);
    // Other profiles' records of the same key are left alone.
    EXPECT_EQ(store.block->records[RecordIndex(0, key)], KeyAssignment{});
    // Outside the block nothing is written and nothing breaks.
    Assign(store, 4, key, KeyAssignment{kAssignMedia, 0, 3, 0, 0});
    Assign(store, 0, kRecordsPerArea, KeyAssignment{kAssignMedia, 0, 3, 0, 0});
    store.block.reset();
    Assign(store, 0, key, KeyAssignment{kAssignMedia, 0, 3, 0, 0});
}
