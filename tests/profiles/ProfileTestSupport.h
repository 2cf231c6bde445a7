// ProfileTestSupport.h - a profile switch as the main window runs it, the
// shared temporary folder, and whole-file bytes.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProfileOperations.h"
#include "support/TempFolder.h"

namespace testing_config {

using testsupport::TempFolder;

// SwitchProfile as the main window runs it: 1 when switched (the window then
// rebuilds its profile menu, counted in `menuRebuilds`), 0 when not.
inline int switchProfile(profiles::ConfigSession& session, int& menuRebuilds, int target,
                         const profiles::SwitchContext& context = {}) {
    const profiles::SwitchOutcome outcome = profiles::SwitchProfile(session, target, context);
    if (outcome.switched)
        ++menuRebuilds;
    return outcome.switched ? 1 : 0;
}

inline std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_config
