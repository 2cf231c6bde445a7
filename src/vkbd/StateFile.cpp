// StateFile.cpp - encoding, checking and atomic writing of the state file.
#include "StateFile.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "settings/AtomicFile.h"

namespace vkbd {
namespace {

// Every file starts with these eight bytes; decodeState refuses any file that does not.
constexpr std::array<uint8_t, 8> kMagic = {'K', 'T', 'V', 'K', 'B', 'D', 'S', 'T'};
constexpr uint16_t kVersion = 1;
// The header is the 8 magic bytes, then a little-endian version at offset 8 and a section count at
// offset 10.
constexpr size_t kFileHeaderSize = 12;
// Each section header is one id byte, three zero bytes that the decoder skips, then a
// little-endian 32-bit data length at offset 4.
constexpr size_t kSectionHeaderSize = 8;
// The last four bytes hold the CRC-32 of everything before them.
constexpr size_t kCrcSize = 4;

// Earlier versions wrote through "NAME.tmp" and up to eight digits, with
// nothing telling whose file it is; one that has not changed for this long
// belongs to no write in progress (a write takes milliseconds).
constexpr auto kOldStyleTemporaryAge = std::chrono::minutes(1);

// These are the ids of the five sections that encodeState writes, in this order; decodeState skips
// any other id.
enum SectionId : uint8_t {
    kDeviceInfo = 1,
    kParameters = 2,
    kKeyMaps = 3,
    kMacroMemory = 4,
    kKeyColours = 5,
};

// Integers are stored little-endian: 0x1234 is stored as 0x34 then 0x12.
void putU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t getU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void putSection(std::vector<uint8_t>& out, uint8_t id, const std::vector<uint8_t>& data) {
    out.push_back(id);
    out.push_back(0);
    putU16(out, 0);
    putU32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

// This is the common reflected CRC-32, computed bit by bit. The mask 0u - (crc & 1) is all ones
// when the low bit is set and zero otherwise, so the polynomial is applied without a branch.
uint32_t crc32(const uint8_t* data, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// All five sections are always written, even empty ones, so an image with only empty vectors
// encodes to 12 + 5 × 8 + 4 = 56 bytes.
std::vector<uint8_t> encodeState(const StateImage& image) {
    std::vector<uint8_t> out(kMagic.begin(), kMagic.end());
    putU16(out, kVersion);
    // This count must match the number of putSection calls below.
    putU16(out, 5);
    putSection(out, kDeviceInfo, image.deviceInfo);
    putSection(out, kParameters, image.parameters);
    putSection(out, kKeyMaps, image.keyMaps);
    putSection(out, kMacroMemory, image.macroMemory);
    putSection(out, kKeyColours, image.keyColours);
    // The checksum covers the header and all sections, but not itself.
    putU32(out, crc32(out.data(), out.size()));
    return out;
}

bool decodeState(const std::vector<uint8_t>& bytes, StateImage& image, std::string& problem) {
    // The image is reset first, so after a failure it is empty with all has-flags false, with
    // nothing left from an earlier decode.
    image = StateImage{};
    // 16 bytes is the least that holds the header and the checksum; a file with zero sections is
    // valid at exactly that size.
    if (bytes.size() < kFileHeaderSize + kCrcSize) {
        problem = "file too short";
        return false;
    }
    if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
        problem = "not a virtual keyboard state file";
        return false;
    }
    const size_t bodyEnd = bytes.size() - kCrcSize;
    // The checksum is tested before the version, so a damaged file is reported as damaged even
    // when its version field is also wrong.
    if (crc32(bytes.data(), bodyEnd) != getU32(bytes.data() + bodyEnd)) {
        problem = "checksum mismatch (damaged or cut short)";
        return false;
    }
    if (getU16(bytes.data() + 8) != kVersion) {
        problem = "unsupported format version " + std::to_string(getU16(bytes.data() + 8));
        return false;
    }
    const unsigned sections = getU16(bytes.data() + 10);
    size_t at = kFileHeaderSize;
    for (unsigned s = 0; s < sections; ++s) {
        // at never passes bodyEnd, so these differences cannot wrap; comparing the remaining
        // space, rather than adding at and length, keeps a huge length from overflowing.
        if (bodyEnd - at < kSectionHeaderSize) {
            problem = "section header past the end";
            return false;
        }
        const uint8_t id = bytes[at];
        const uint32_t length = getU32(bytes.data() + at + 4);
        at += kSectionHeaderSize;
        if (bodyEnd - at < length) {
            problem = "section data past the end";
            return false;
        }
        std::vector<uint8_t> data(bytes.begin() + at, bytes.begin() + at + length);
        at += length;
        // A repeated id replaces the earlier data of that section. An unknown id is skipped after
        // its data has been stepped over, so sections added by a later version still parse.
        switch (id) {
            case kDeviceInfo:
                image.deviceInfo = std::move(data);
                image.hasDeviceInfo = true;
                break;
            case kParameters:
                image.parameters = std::move(data);
                image.hasParameters = true;
                break;
            case kKeyMaps:
                image.keyMaps = std::move(data);
                image.hasKeyMaps = true;
                break;
            case kMacroMemory:
                image.macroMemory = std::move(data);
                image.hasMacroMemory = true;
                break;
            case kKeyColours:
                image.keyColours = std::move(data);
                image.hasKeyColours = true;
                break;
            default:
                break;  // a section of a later version
        }
    }
    // Every byte up to the checksum must belong to a section, so a count smaller than the number
    // of sections present is refused here.
    if (at != bodyEnd) {
        problem = "unexpected bytes after the last section";
        return false;
    }
    return true;
}

namespace {

// Removes "NAME.tmp" + digits files that earlier versions left beside the
// target when killed before their rename, once they are old enough.
void removeOldStyleTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    // Candidates are NAME.tmp followed by one to eight digits: for target a.bin, a.bin.tmp42
    // matches, while a.bin.tmp and a.bin.tmp123456789 do not.
    const std::string prefix = target.filename().string() + ".tmp";
    // A bare file name means the current folder.
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    // Any error opening or advancing the folder ends the scan quietly, so the cleanup never makes
    // the write fail.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 8 ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            !std::all_of(name.begin() + prefix.size(), name.end(),
                         [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::error_code failed;
        // is_regular_file follows links, so links are excluded separately and are never removed.
        if (!it->is_regular_file(failed) || it->is_symlink(failed))
            continue;
        const auto written = it->last_write_time(failed);
        // Only files unchanged for over a minute are removed; a newer one may still belong to a
        // write in progress.
        if (!failed && written < now - kOldStyleTemporaryAge)
            fs::remove(it->path(), failed);
    }
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The state file's folder is the caller's to make: a missing one is a
    // failure, not a folder made in the wrong place.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    // A path with no folder part refers to the current folder and skips this check.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        return false;
    // This runs on every save, so each call clears the leftovers that have grown old enough.
    removeOldStyleTemporaries(path);
    // The bytes are handed to the shared atomic writer as a view over the vector's data.
    return settings::WriteFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vkbd
