// Profile files: the default file's bytes, saving with the text pool, the
// header check, loading that never installs a damaged file, the folder.
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "ProfileFile.h"
#include "ProfileHeader.h"
#include "ProfileLocations.h"
#include "ProfileTestSupport.h"

using namespace profiles;
using namespace testing_config;
using keys::AssignmentStore;

namespace {

// A store with two macros and the texts "a" on record 5 (type 3) and "bc" on
// record 700 (type 6).
void fillTwoMacrosTwoTexts(AssignmentStore& store) {
    // Starts from the default profile so the block exists before any record is written. Each text
    // is set after its record's type; the save later packs both texts into a 10-byte pool: "a"
    // plus its terminator as UTF-16 takes 4 bytes, "bc" plus its terminator 6.
    CreateDefaultProfile(store);
    store.macros = {makeMacro(1, u"Ab", {{50, 0x01E, 0}, {0, 0x01E, 1}}), makeMacro(2, u"Cd", {})};
    store.block->records[5] = {keys::kAssignLaunch, 0, 0};
    store.setText(5, u"a");
    store.block->records[700] = {keys::kAssignTextBlock, 0, 0};
    store.setText(700, u"bc");
}

// Rewrites the header in place through the same writer the save uses, so a case can change the
// macro count, pool size or flags and still carry a matching checksum.
void setHeader(std::vector<uint8_t>& file, uint16_t macros, uint32_t textBytes, uint8_t flags = 0) {
    keys::WriteProfileHeader(file.data(), macros, textBytes, flags);
}

// The bytes of a saved file of that store, to damage case by case.
std::vector<uint8_t> savedTwoMacrosTwoTexts(const TempFolder& folder) {
    // The damage cases copy these bytes; an empty vector means the save or read failed, which each
    // caller asserts against.
    AssignmentStore store;
    fillTwoMacrosTwoTexts(store);
    const auto good = folder / "good.kpf";
    EXPECT_TRUE(SaveStoreToFile(good, store, true));
    return fileBytes(good);
}

template <typename Change>
std::vector<uint8_t> changed(std::vector<uint8_t> bytes, Change change) {
    // The bytes arrive by value, so each case damages its own copy and the shared valid file stays
    // as saved.
    change(bytes);
    return bytes;
}

}  // namespace

TEST(ProfileFile, DefaultFileBytes) {
    TempFolder folder;
    const auto path = folder / "new.kpf";
    ASSERT_TRUE(CreateDefaultProfile(path));
    const std::vector<uint8_t> file = fileBytes(path);
    // 64 header bytes plus a 32768-byte key block, with no macros and an empty text pool.
    ASSERT_EQ(file.size(), 32832u);
    const std::vector<uint8_t> header = {
        0x46, 0x44, 0x20, 0x00, 0x03, 0x00, 0x01, 0x00, 0x40, 0x80, 0x00, 0x00, 0x00,
        0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x76, 0x4B, 0x48, 0x20, 0x00, 0x20, 0x80, 0x00,
        0x00, 0x04, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x45, 0x0C, 0x04, 0x50,
        0x4F, 0x1C, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 64), header);
    // G-key identifiers in area 0 only (aux is bytes 2..3 of a record).
    const size_t g1 = 64 + 256 * 16, g9b = 64 + 273 * 16, area1g1 = 64 + (512 + 256) * 16;
    // Records are 16 bytes after the 64-byte header, so record 256 starts at byte 4160. The test
    // expects identifier bytes there and at record 273, but zeros at record 768, which it names
    // the first G key of area 1.
    EXPECT_EQ(file[g1 + 2], 0x01);
    EXPECT_EQ(file[g1 + 3], 0x03);
    EXPECT_EQ(file[g9b + 2], 0x09);
    EXPECT_EQ(file[g9b + 3], 0x13);
    EXPECT_EQ(file[area1g1 + 2], 0x00);
    // The dereferenced temporary lives until the end of the full expression, which is long enough
    // for the call.
    EXPECT_EQ(ValidateProfileFile(path, *std::make_unique<ScriptedPrompts>()), kProfileValid);
}

TEST(ProfileFile, SavesMacrosAndPackedTextsAndLoadsThemBack) {
    TempFolder folder;
    AssignmentStore store;
    fillTwoMacrosTwoTexts(store);
    const auto path = folder / "two.kpf";
    ASSERT_TRUE(SaveStoreToFile(path, store, true));
    const std::vector<uint8_t> file = fileBytes(path);
    // 65866 = 32832 for header and block, plus 2 × 16512 for the two macros, plus the 10-byte
    // pool.
    ASSERT_EQ(file.size(), 65866u);
    // Saving writes each text's pool offset into its record's data: "a" starts at 0, and "bc" at
    // 4, after the 4 bytes of "a".
    EXPECT_EQ(store.block->records[5].data, 0);
    EXPECT_EQ(store.block->records[700].data, 4);
    // The pool ends the file: "a" as UTF-16 little-endian with its terminator, then "bc" with its
    // terminator.
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 10, file.end()),
              (std::vector<uint8_t>{0x61, 0, 0, 0, 0x62, 0, 0x63, 0, 0, 0}));
    // Macros start right after the block, at byte 32832; this test reads the first macro's id at
    // byte 506 of it.
    EXPECT_EQ(file[64 + 32768 + 506], 1);  // first macro's id

    AssignmentStore back;
    ASSERT_TRUE(LoadStoreFromFile(path, back));
    EXPECT_EQ(back.texts[5].text, u"a");
    EXPECT_EQ(back.texts[700].text, u"bc");
    // The size counts bytes with the terminator: (2 + 1) × 2 = 6. textTotal is the sum, 4 + 6.
    EXPECT_EQ(back.texts[700].size, 6u);
    EXPECT_EQ(back.textTotal, 10);
    ASSERT_EQ(back.macros.size(), 2u);
    EXPECT_EQ(back.macros[0].nameText(), u"Ab");
    EXPECT_EQ(back.macros[0].actions[0].delayMs, 50u);
    EXPECT_EQ(back.block->records, store.block->records);

    // No temporary file is left beside it.
    size_t entries = 0;
    // Only the number of entries matters: a temporary file left beside two.kpf would make the
    // count 2.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(ProfileFile, TextRecordWithoutATextStillLoads) {
    TempFolder folder;
    AssignmentStore store;
    fillTwoMacrosTwoTexts(store);
    // The record has a text type and nonzero data but no text set, so the saver cannot take that
    // data as a pool offset.
    store.block->records[40] = {keys::kAssignTextBlock, 0, 12345};  // no text yet
    const auto path = folder / "empty-text.kpf";
    ASSERT_TRUE(SaveStoreToFile(path, store, true));
    // The two extra bytes are record 40's empty text, which is just a UTF-16 terminator.
    EXPECT_EQ(fileBytes(path).size(), 65866u + 2);
    AssignmentStore back;
    ASSERT_TRUE(LoadStoreFromFile(path, back));
    EXPECT_EQ(back.block->records[40].type, keys::kAssignTextBlock);
    EXPECT_EQ(back.texts[40].text, u"");
    EXPECT_EQ(back.texts[700].text, u"bc");
    // Saving the loaded store again shows the empty text round-trips at the same size rather than
    // adding another entry.
    ASSERT_TRUE(SaveStoreToFile(path, back, true));
    EXPECT_EQ(fileBytes(path).size(), 65866u + 2) << "the empty text is saved once, not again";
}

TEST(ProfileFile, HeaderValidation) {
    TempFolder folder;
    const std::vector<uint8_t> valid = savedTwoMacrosTwoTexts(folder);
    ASSERT_FALSE(valid.empty());

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int result;
        bool message;
    };
    // message marks cases that must show exactly one PROFILE_FORMAT_ERROR naming the path. A wrong
    // magic still fails with a recomputed checksum. 101 macros fail even when the length matches
    // 32832 + 101 × 16512 + 10. A file shorter than its header announces passes this check. 32831
    // bytes, one short of header plus block, fails without a message.
    const Case cases[] = {
        {"valid", valid, kProfileValid, false},
        {"checksum off by one", changed(valid, [](auto& b) { b[31]++; }), kProfileInvalid, true},
        {"wrong magic",
         changed(valid, [](auto& b) { b[0] = 'E', b[31] = keys::profileHeaderChecksum(b.data()); }),
         kProfileInvalid, true},
        {"flags 1 accepted", changed(valid, [](auto& b) { setHeader(b, 2, 10, 1); }), kProfileValid,
         false},
        {"flags 2", changed(valid, [](auto& b) { setHeader(b, 2, 10, 2); }), kProfileInvalid, true},
        {"101 macros with consistent sizes",
         changed(valid, [](auto& b) { setHeader(b, 101, 10), b.resize(32832 + 101 * 16512 + 10); }),
         kProfileInvalid, true},
        {"shorter on disk than announced", changed(valid, [](auto& b) { b.resize(40000); }),
         kProfileValid, false},
        {"32831 bytes", changed(valid, [](auto& b) { b.resize(32831); }), kProfileInvalid, false},
        {"empty", {}, kProfileInvalid, false},
    };

    for (const Case& c : cases) {
        const auto path = folder / "case.kpf";
        writeBytes(path, c.bytes);
        ScriptedPrompts prompts;
        EXPECT_EQ(ValidateProfileFile(path, prompts), c.result) << c.what;
        if (c.message) {
            EXPECT_EQ(prompts.shown, (std::vector<std::string>{"PROFILE_FORMAT_ERROR"})) << c.what;
            EXPECT_EQ(prompts.arguments, (std::vector<std::string>{path.string()})) << c.what;
        } else {
            EXPECT_TRUE(prompts.shown.empty()) << c.what;
        }
    }
    ScriptedPrompts prompts;
    // A missing path and a folder are both invalid, and neither shows a prompt.
    EXPECT_EQ(ValidateProfileFile(folder / "missing.kpf", prompts), kProfileInvalid);
    EXPECT_EQ(ValidateProfileFile(folder.path(), prompts), kProfileInvalid);  // a folder
    EXPECT_TRUE(prompts.shown.empty());
}

TEST(ProfileFile, DamagedFilesNeverReplaceTheStore) {
    TempFolder folder;
    const std::vector<uint8_t> valid = savedTwoMacrosTwoTexts(folder);
    ASSERT_FALSE(valid.empty());

    // Byte offset of record 700. Its bytes 4 to 7 hold the little-endian text offset: 0x40 in byte
    // 4 makes it 64, past the 10-byte pool, and 0xFF in byte 7 makes it negative as a signed
    // value.
    const size_t record700 = 64 + 700 * 16;
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"shorter than the header announces",
         changed(valid, [](auto& b) { b.resize(b.size() - 1); })},
        {"text offset outside the pool", changed(valid, [&](auto& b) { b[record700 + 4] = 0x40; })},
        {"negative text offset", changed(valid, [&](auto& b) { b[record700 + 7] = 0xFF; })},
        {"text without terminator", changed(valid, [](auto& b) { b[b.size() - 2] = 'x'; })},
        {"more than 100 macros", changed(valid, [](auto& b) { setHeader(b, 101, 10); })},
        {"block cut short", changed(valid, [](auto& b) { b.resize(1000); })},
        // Record 5 points at record 700's text: the texts would need more
        // bytes than the pool has, as thousands of records pointing at one
        // long text would.
        {"two records share a text", changed(valid, [](auto& b) { b[64 + 5 * 16 + 4] = 4; })},
        {"3 GiB pool announced", changed(valid, [](auto& b) { setHeader(b, 2, 3u << 30); })},
    };

    for (const auto& [what, bytes] : cases) {
        const auto path = folder / "damaged.kpf";
        writeBytes(path, bytes);
        AssignmentStore store;
        // Each case starts from a filled store whose record 1 is set to disabled, so a partial
        // install would show in that record, in the macro count or in the texts.
        fillTwoMacrosTwoTexts(store);
        store.block->records[1] = {keys::kAssignDisabled, 0, 0};
        // The failed load must leave the block, macros and texts exactly as they were.
        EXPECT_FALSE(LoadStoreFromFile(path, store)) << what;
        ASSERT_TRUE(store.block) << what;
        EXPECT_EQ(store.block->records[1].type, keys::kAssignDisabled) << what;
        EXPECT_EQ(store.macros.size(), 2u) << what;
        EXPECT_EQ(store.texts[700].text, u"bc") << what;
    }
    AssignmentStore store;
    EXPECT_FALSE(LoadStoreFromFile(folder / "missing.kpf", store));
}

// A file that is as long as its header says, but mostly a hole: the pool is
// never read whole. A pool larger than the store can count is refused; a
// large one whose texts are short loads with just those texts.
TEST(ProfileFile, HugePoolsAreNotReadIntoMemory) {
    TempFolder folder;
    const std::vector<uint8_t> valid = savedTwoMacrosTwoTexts(folder);
    ASSERT_FALSE(valid.empty());
    // 3 GiB lies above the 2 GiB limit the load is expected to enforce; 1 GiB lies below it and
    // must load.
    const uint64_t pools[] = {3ull << 30, 1ull << 30};
    for (const uint64_t pool : pools) {
        const auto path = folder / "holey.kpf";
        writeBytes(path,
                   changed(valid, [&](auto& b) { setHeader(b, 2, static_cast<uint32_t>(pool)); }));
        // Extending the file to the announced size passes the length check without writing the
        // pool's bytes.
        std::filesystem::resize_file(path, keys::profileFileSize(2, static_cast<uint32_t>(pool)));
        ScriptedPrompts prompts;
        ASSERT_EQ(ValidateProfileFile(path, prompts), kProfileValid) << pool;
        AssignmentStore store;
        EXPECT_EQ(LoadStoreFromFile(path, store), pool < (2ull << 30)) << pool;
        // The block is checked only when the load succeeded; then just the two real texts from the
        // pool's first 10 bytes are expected.
        if (store.block) {
            EXPECT_EQ(store.texts[5].text, u"a");
            EXPECT_EQ(store.texts[700].text, u"bc");
        }
    }
}

TEST(ProfileFile, FailedSaveLeavesTheOldFile) {
    TempFolder folder;
    AssignmentStore store;
    fillTwoMacrosTwoTexts(store);
    const auto path = folder / "kept.kpf";
    ASSERT_TRUE(CreateDefaultProfile(path));
    const std::vector<uint8_t> before = fileBytes(path);

    // A store without a block has nothing to save.
    AssignmentStore empty;
    // A store without a block fails before the existing file is touched.
    EXPECT_FALSE(SaveStoreToFile(path, empty, true));
    // A folder that cannot take the temporary file (unless running as root).
    if (::geteuid() != 0) {
        // With only read and execute for its owner, the folder cannot take the temporary file
        // beside kept.kpf. Full rights are restored afterwards so the folder can be removed.
        std::filesystem::permissions(
            folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_FALSE(SaveStoreToFile(path, store, true));
        std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    }
    // Neither failed save may change the default file written first.
    EXPECT_EQ(fileBytes(path), before);
}

TEST(ProfileFolder, SeedsLightModesOnceAndSharesOneCacheFile) {
    TempFolder folder;
    const auto templateFile = folder / "UserDengColor_3.userd";
    writeBytes(templateFile, {1, 2, 3});
    const ProfileLocations locations{folder / "user" / "Velkor TX20 Keyboard", templateFile};
    // The first call creates the nested folder and copies the template to UserDengColor_0 through
    // UserDengColor_3.
    EnsureProfileFolder(locations);
    for (int n = 0; n <= 3; ++n)
        EXPECT_EQ(fileBytes(locations.folder / ("UserDengColor_" + std::to_string(n) + ".userd")),
                  (std::vector<uint8_t>{1, 2, 3}));
    // Changing one copy shows that the second call leaves existing files alone.
    writeBytes(locations.folder / "UserDengColor_1.userd", {9});
    EnsureProfileFolder(locations);  // the folder exists: nothing is copied again
    EXPECT_EQ(fileBytes(locations.folder / "UserDengColor_1.userd"), (std::vector<uint8_t>{9}));

    // Profiles 0 and 2 resolve to the same $Profile0 file.
    EXPECT_EQ(CachePath(locations, 2), CachePath(locations, 0));
    EXPECT_EQ(CachePath(locations, 0).filename(), "$Profile0");

    AssignmentStore store;
    CreateDefaultProfile(store);
    // With this default store, SaveStoreToCache reports false and creates no file at the cache
    // path.
    EXPECT_FALSE(SaveStoreToCache(CachePath(locations), store, true));
    EXPECT_FALSE(std::filesystem::exists(CachePath(locations))) << "no cache file is created";
}
