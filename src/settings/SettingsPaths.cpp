// SettingsPaths.cpp - building the program and per-user paths.
#include "settings/SettingsPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "settings/AtomicFile.h"

namespace settings {
namespace {

// Appends '/' unless it is already there; an empty string becomes "/".
std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder;
}

std::string HomeFolder() {
    // HOME counts only when it is absolute; otherwise the password entry of the real user id is
    // used, and /tmp when even that is missing.
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return "/tmp";
}

// A set, absolute variable wins; otherwise the fallback goes under home, so HOME=/home/u with no
// XDG_DATA_HOME gives /home/u/.local/share.
std::string XdgFolder(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    return WithSlash(HomeFolder()) + fallbackUnderHome;
}

// One mutex guards both snapshots. They point to const data, so a caller holding one keeps a
// consistent set after a rebuild swaps in another.
struct PathState {
    std::mutex mutex;
    std::shared_ptr<const ProgramPaths> program;
    std::shared_ptr<const UserPaths> user;
};

// A function-local static is created on first use, and its start-up is safe even when several
// threads call at once.
PathState& State() {
    static PathState state;
    return state;
}

}  // namespace

// Every path is the program folder plus a fixed relative name: for /opt/app/bin/prog the folder is
// /opt/app/bin/ and the skin folder /opt/app/bin/Skins/.
ProgramPaths MakeProgramPaths(const std::string& executablePath) {
    std::filesystem::path exe(executablePath);
    ProgramPaths p;
    p.executablePath = executablePath;
    p.programFileName = exe.filename().string();
    p.programFolder = WithSlash(exe.parent_path().string());
    const std::string& f = p.programFolder;
    p.skinFolder = f + "Skins/";
    p.helpFolder = f + "Help/";
    p.mainSkinFile = f + "Skins/Main.ini";
    p.compositeSkinFile = f + "Skins/Composite.ini";
    p.profileSkinFile = f + "Skins/Profile.ini";
    p.updateSkinFile = f + "Skins/UpdateDlg.ini";
    p.macroSkinFile = f + "Skins/Macro.ini";
    p.keySkinFile = f + "Skins/Key.ini";
    p.peizhiFile = f + "Skins/peizhi.ini";
    p.packagePath = f + "Package";
    p.skinLightModePrefix = f + "Skins/UserDengColor_";
    p.driverSetupScript = f + "Driver_Setup.bat";
    p.companionProgram = f + "KbDaemon.exe";
    return p;
}

// Both homes may come with or without a trailing slash; WithSlash makes the joins come out the
// same either way.
UserPaths MakeUserPaths(const std::string& dataHome, const std::string& configHome) {
    UserPaths u;
    u.dataFolder = WithSlash(dataHome);
    u.userFolder = u.dataFolder + kUserFolderName + "/";
    u.settingsFile = u.userFolder + "tamro.ini";
    u.lightModePrefix = u.userFolder + "UserDengColor_";
    std::string config = WithSlash(configHome);
    u.registryFile = config + kRegistryFolderName + "/registry.ini";
    u.appSettingsFile = config + kAppSettingsRoot + "/" + kAppTitle + ".ini";
    return u;
}

std::string CurrentExecutablePath() {
    std::error_code error;
    // Any error gives an empty string instead of an exception.
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

std::string XdgDataHome() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}
std::string XdgConfigHome() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

// The new set is built before the lock is taken, and replacing the pointer leaves earlier holders
// with their old set.
void BuildPaths(const std::string& executablePath) {
    auto paths = std::make_shared<const ProgramPaths>(MakeProgramPaths(executablePath));
    std::lock_guard lock(State().mutex);
    State().program = std::move(paths);
}

void SetProgramFolder(const std::string& folder) {
    // A file name is appended because MakeProgramPaths takes the folder as the parent of an
    // executable path; the name only sets programFileName.
    BuildPaths(WithSlash(folder) + "keytune");
}

void PrepareUserFolder(const std::string& userFolder, const std::string& templateFile) {
    std::filesystem::path folder(userFolder);
    // A trailing slash leaves the path without a file name, so "a/b/" is cut to "a/b" before mkdir
    // and parent_path use it.
    if (!folder.has_filename())
        folder = folder.parent_path();
    std::error_code error;
    if (folder.has_parent_path())
        std::filesystem::create_directories(folder.parent_path(), error);
    // Only the process that makes the folder seeds it: one that finds it
    // existing leaves it alone, even when it is being seeded at this moment.
    if (::mkdir(folder.c_str(), 0777) != 0)
        return;
    // Only the process whose mkdir succeeded gets here; if the template cannot be read, the new
    // folder stays empty.
    const std::optional<std::string> layouts = ReadWholeFile(templateFile);
    if (!layouts)
        return;
    // n runs from 0 to 3, giving four files that are all copies of the same template.
    for (int n = 0; n <= 3; ++n) {
        const std::string target = folder / ("UserDengColor_" + std::to_string(n) + ".userd");
        // A file another writer put there in the meantime is kept.
        struct stat info {};
        // Any lstat failure, not only a missing file, leads to a write.
        if (::lstat(target.c_str(), &info) != 0)
            WriteFileAtomically(target, *layouts);
    }
}

void BuildUserPaths() {
    // Everything is prepared before the lock is taken, because SharedProgramPaths, called below,
    // locks the same non-recursive mutex.
    auto paths = std::make_shared<const UserPaths>(MakeUserPaths(XdgDataHome(), XdgConfigHome()));
    std::error_code error;
    // Errors are ignored here: if the data folder is missing, the mkdir in PrepareUserFolder fails
    // and the user folder is not seeded.
    std::filesystem::create_directories(paths->dataFolder, error);
    // The program's light-mode file number 3 serves as the template for all four user files.
    PrepareUserFolder(paths->userFolder,
                      LightModeFileName(SharedProgramPaths()->skinLightModePrefix, 3));
    std::lock_guard lock(State().mutex);
    State().user = std::move(paths);
}

// The pointer is checked under the lock; if it is empty, BuildPaths runs outside the lock because
// it takes the lock itself, and the second lock returns whichever set is current by then.
std::shared_ptr<const ProgramPaths> SharedProgramPaths() {
    {
        std::lock_guard lock(State().mutex);
        if (State().program)
            return State().program;
    }
    BuildPaths(CurrentExecutablePath());
    std::lock_guard lock(State().mutex);
    return State().program;
}

// The same pattern as SharedProgramPaths, with the user paths built from the environment on first
// use.
std::shared_ptr<const UserPaths> SharedUserPaths() {
    {
        std::lock_guard lock(State().mutex);
        if (State().user)
            return State().user;
    }
    BuildUserPaths();
    std::lock_guard lock(State().mutex);
    return State().user;
}

// Returns a copy, which later rebuilds leave unchanged.
ProgramPaths GetProgramPaths() {
    return *SharedProgramPaths();
}
UserPaths GetUserPaths() {
    return *SharedUserPaths();
}

std::string LightModeFileName(const std::string& prefix, int number) {
    // For example, a prefix ending in "UserDengColor_" and number 2 give a name ending in
    // "UserDengColor_2.userd".
    return prefix + std::to_string(number) + ".userd";
}

}  // namespace settings
