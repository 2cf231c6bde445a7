/*
 * Works out where profile files live: the parent of the user settings folder, plus a lighting
 * template under the program's Skins folder. Callers prepare the folder before use, and the cache
 * file path is built inside it.
 */
#include "ProfileLocations.h"

#include <string>

#include "settings/SettingsPaths.h"

namespace profiles {

ProfileLocations defaultProfileLocations(const std::filesystem::path& programFolder) {
    const settings::UserPaths user =
        settings::MakeUserPaths(settings::XdgDataHome(), settings::XdgConfigHome());
    return ProfileLocations{std::filesystem::path(user.userFolder).parent_path(),
                            programFolder / "Skins" / "UserDengColor_3.userd"};
}

void EnsureProfileFolder(const ProfileLocations& locations) {
    settings::PrepareUserFolder(locations.folder.string(), locations.lightTemplate.string());
}

const std::filesystem::path& ProfileFolderPath(const ProfileLocations& locations) {
    return locations.folder;
}

// The profile argument is ignored, so every profile number maps to the one file "$Profile0".
std::filesystem::path CachePath(const ProfileLocations& locations, int /*profile*/) {
    return locations.folder / ("$Profile" + std::to_string(0));
}

}  // namespace profiles
