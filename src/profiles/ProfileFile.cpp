#include "ProfileFile.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>

#include "KeyboardWriter.h"
#include "ProfileHeader.h"
#include "bytes/LittleEndian.h"
#include "settings/AtomicFile.h"

namespace profiles {

using keys::kAssignmentBlockSize;
using keys::kRecordCount;
using macros::kMacroRecordSize;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The store keeps the pool's size as a signed 32-bit total: a larger pool
// cannot be held at all.
constexpr uint64_t kMaxPoolBytes = uint64_t(std::numeric_limits<int32_t>::max());

// Reads the text that starts at `offset` in the pool, up to its terminator,
// from the pool in memory. Nothing when the text, terminator included, would
// run past the end of the pool or take more than `budget` bytes.
std::optional<std::u16string> textAt(const uint8_t* pool, size_t poolSize, size_t offset,
                                     size_t budget) {
    std::u16string text;
    for (size_t at = offset; at + 2 <= poolSize && at + 2 - offset <= budget; at += 2) {
        const char16_t unit = le::get16(pool + at);
        if (unit == 0)
            return text;
        text.push_back(unit);
    }
    return std::nullopt;
}

// The same from the pool's place in an open file, a piece at a time: only
// the texts are read, never the whole pool, so a file that announces a huge
// pool of which the records use little costs no more than what they use.
std::optional<std::u16string> textAt(std::FILE* file, uint64_t poolStart, size_t poolSize,
                                     size_t offset, size_t budget) {
    if (offset >= poolSize || fseeko(file, static_cast<off_t>(poolStart + offset), SEEK_SET) != 0)
        return std::nullopt;
    const size_t reach = std::min(poolSize - offset, budget) & ~size_t{1};
    std::u16string text;
    uint8_t piece[4096];
    for (size_t done = 0; done < reach;) {
        const size_t want = std::min(sizeof piece, reach - done);
        const size_t got = std::fread(piece, 1, want, file);
        for (size_t at = 0; at + 2 <= got; at += 2) {
            const char16_t unit = le::get16(piece + at);
            if (unit == 0)
                return text;
            text.push_back(unit);
        }
        if (got < want)  // the file ended early (it shrank) or cannot be read
            return std::nullopt;
        done += got;
    }
    return std::nullopt;
}

// Parses the assignment block and the macro records at `head` and takes each
// record's text through textOf(offset, budget). The texts of a valid file lie
// one after another in the pool, so together they never need more bytes than
// the pool has: the budget of each text is what the earlier ones left. Many
// records that point at one long text cannot multiply it in memory.
template <typename TextOf>
std::optional<ProfileContent> parseContent(const uint8_t* head,
                                           const keys::ProfileHeaderFields& header,
                                           TextOf&& textOf) {
    ProfileContent content;
    content.block = keys::decodeAssignmentBlock(head);
    const uint8_t* at = head + kAssignmentBlockSize;
    for (uint16_t i = 0; i < header.macroCount; ++i, at += kMacroRecordSize) {
        macros::MacroRecord m = macros::decodeMacroRecord(at);
        if (m.actionCount > macros::MAX_MACRO_ACTIONS)
            m.actionCount = macros::MAX_MACRO_ACTIONS;
        content.macros.push_back(m);
    }
    size_t budget = header.textBytes;
    content.texts.resize(kRecordCount);
    for (size_t i = 0; i < kRecordCount; ++i) {
        if (!keys::carriesText(content.block->records[i].type))
            continue;
        const size_t offset = static_cast<uint32_t>(content.block->records[i].data) & ~1u;
        std::optional<std::u16string> text = textOf(offset, budget);
        if (!text)
            return std::nullopt;
        const size_t size = (text->size() + 1) * 2;
        budget -= size;
        content.texts[i].text = std::move(*text);
        content.texts[i].size = static_cast<uint32_t>(size);
        content.textTotal += static_cast<int32_t>(size);
    }
    return content;
}

// What the header announces, checked against the bytes that are there:
// no more than 100 macros, a pool the store can hold, and a file at least as
// long as it says.
bool announcedFits(const keys::ProfileHeaderFields& header, uint64_t size) {
    return header.macroCount <= macros::MAX_MACROS && header.textBytes <= kMaxPoolBytes &&
           keys::profileFileSize(header.macroCount, header.textBytes) <= size;
}

}  // namespace

bool writeAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    return settings::WriteFileAtomically(
        path.string(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::unique_ptr<keys::AssignmentBlock> makeDefaultBlock() {
    auto block = std::make_unique<keys::AssignmentBlock>();
    keys::WriteProfileHeader(block->header.data(), 0, 0, 0);
    keys::writeLayoutDescriptor(block->header.data());
    keys::setGKeyIdentifiers(block->area(0));
    return block;
}

bool CreateDefaultProfile(const std::filesystem::path& path) {
    try {
        const auto block = makeDefaultBlock();
        std::vector<uint8_t> bytes(kAssignmentBlockSize);
        keys::encodeAssignmentBlock(*block, bytes.data());
        return writeAtomically(path, bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void CreateDefaultProfile(keys::AssignmentStore& store) {
    std::lock_guard<std::recursive_mutex> guard(store.lock());
    store.releaseAll();
    store.block = makeDefaultBlock();
}

std::vector<uint8_t> encodeProfileFile(keys::AssignmentStore& store) {
    if (!store.block)
        return {};
    // A launch-program or text-block record without a text still needs an
    // offset that points at a text when the file is read back: it gets an
    // empty one (just the terminator).
    std::vector<keys::TextSlot> texts = store.texts;
    size_t poolSize = store.textTotal > 0 ? static_cast<size_t>(store.textTotal) : 0;
    for (size_t i = 0; i < kRecordCount && i < texts.size(); ++i)
        if (keys::carriesText(store.block->records[i].type) && texts[i].size == 0) {
            texts[i].size = 2;
            poolSize += 2;
        }
    const auto textBytes = static_cast<uint32_t>(poolSize);
    keys::WriteProfileHeader(store.block->header.data(), store.macroCount(), textBytes, 0);
    const std::vector<uint8_t> pool = keys::packTexts(texts, *store.block, textBytes);

    std::vector<uint8_t> bytes(keys::profileFileSize(store.macroCount(), textBytes));
    keys::encodeAssignmentBlock(*store.block, bytes.data());
    uint8_t* at = bytes.data() + kAssignmentBlockSize;
    for (const macros::MacroRecord& m : store.macros) {
        macros::encodeMacroRecord(m, at);
        at += kMacroRecordSize;
    }
    std::copy(pool.begin(), pool.end(), at);
    return bytes;
}

std::optional<ProfileContent> parseProfileFile(const uint8_t* data, size_t size) {
    if (size < kAssignmentBlockSize)
        return std::nullopt;
    const keys::ProfileHeaderFields header = keys::readProfileHeader(data);
    if (!announcedFits(header, size))
        return std::nullopt;
    const uint8_t* pool =
        data + kAssignmentBlockSize + size_t(header.macroCount) * kMacroRecordSize;
    return parseContent(data, header, [&](size_t offset, size_t budget) {
        return textAt(pool, header.textBytes, offset, budget);
    });
}

bool profileHeaderValid(const uint8_t* header) {
    const keys::ProfileHeaderFields h = keys::readProfileHeader(header);
    return h.magic == keys::kProfileMagic && h.headerSize == keys::kProfileHeaderSize &&
           h.profileCount == 3 && h.version == 1 && h.fileSize >= kAssignmentBlockSize &&
           h.recordCount == kRecordCount && h.macroCount <= macros::MAX_MACROS && h.flags <= 1 &&
           h.fileSize == keys::profileFileSize(h.macroCount, h.textBytes) &&
           h.checksum == keys::profileHeaderChecksum(header);
}

int ValidateProfileFile(const std::filesystem::path& path, keys::Prompts& prompts) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return kProfileInvalid;
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return kProfileUnopenable;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size >= (uint64_t(1) << 32) || size < kAssignmentBlockSize)
        return kProfileInvalid;
    uint8_t header[keys::kProfileHeaderSize];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header)
        return kProfileInvalid;
    if (profileHeaderValid(header))
        return kProfileValid;
    prompts.showMessage("PROFILE_FORMAT_ERROR", false, path.string());
    return kProfileInvalid;
}

std::optional<std::vector<uint8_t>> readWholeFile(const std::filesystem::path& path,
                                                  uint64_t maxBytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    while (bytes.size() < maxBytes) {
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(sizeof chunk, maxBytes - bytes.size()));
        const size_t got = std::fread(chunk, 1, want, file.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < want)
            break;
    }
    if (std::ferror(file.get()))
        return std::nullopt;
    return bytes;
}

bool LoadStoreFromFile(const std::filesystem::path& path, keys::AssignmentStore& store) {
    try {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return false;
        FileHandle file(std::fopen(path.c_str(), "rb"));
        if (!file)
            return false;
        // Everything but the pool is read at once: the header, then the block
        // and the macro records it announces (at most 100), once the file is
        // known to hold them. The texts are read from the file one by one.
        uint8_t header[keys::kProfileHeaderSize];
        if (std::fread(header, 1, sizeof header, file.get()) != sizeof header)
            return false;
        const keys::ProfileHeaderFields fields = keys::readProfileHeader(header);
        const auto realSize = std::filesystem::file_size(path, error);
        if (error || !announcedFits(fields, realSize))
            return false;
        const size_t headLength =
            kAssignmentBlockSize + size_t(fields.macroCount) * kMacroRecordSize;
        std::vector<uint8_t> head(headLength);
        std::copy(std::begin(header), std::end(header), head.begin());
        const size_t rest = headLength - sizeof header;
        if (std::fread(head.data() + sizeof header, 1, rest, file.get()) != rest)
            return false;
        std::optional<ProfileContent> content =
            parseContent(head.data(), fields, [&](size_t offset, size_t budget) {
                return textAt(file.get(), headLength, fields.textBytes, offset, budget);
            });
        if (!content)
            return false;

        InstallContent(std::move(*content), store);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void InstallContent(ProfileContent&& content, keys::AssignmentStore& store) {
    std::lock_guard<std::recursive_mutex> guard(store.lock());
    store.releaseAll();
    store.block = std::move(content.block);
    store.macros = std::move(content.macros);
    store.texts = std::move(content.texts);
    store.textTotal = content.textTotal;
}

bool SaveStoreToFile(const std::filesystem::path& path, keys::AssignmentStore& store,
                     bool takeLock) {
    std::unique_lock<std::recursive_mutex> guard(store.lock(), std::defer_lock);
    if (takeLock)
        guard.lock();
    try {
        const std::vector<uint8_t> bytes = encodeProfileFile(store);
        if (bytes.empty())
            return false;
        return writeAtomically(path, bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool SaveStoreToCache(const std::filesystem::path& cachePath, keys::AssignmentStore& store,
                      bool takeLock) {
    std::error_code error;
    if (!std::filesystem::exists(cachePath, error))
        return false;
    return SaveStoreToFile(cachePath, store, takeLock);
}

}  // namespace profiles
