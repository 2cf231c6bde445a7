/*
 * Works out and sets up a folder under the temporary folder that only the effective user can use.
 * privateTemporaryFolder only builds the path. preparePrivateFolder creates the folder or tightens
 * the one already there, then judges it with isPrivateFolder, which looks at the entry itself
 * rather than at what a link leads to.
 */
#include "settings/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace settings {

std::string privateTemporaryFolder() {
    const char* temporary = std::getenv("TMPDIR");
    // TMPDIR counts only when it is absolute; an unset or relative value falls back to /tmp.
    std::string base = temporary && temporary[0] == '/' ? temporary : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // Trailing slashes were stripped above, so "/var/tmp//" gives "/var/tmp/" plus the name, and a
    // base of "/" gets no second slash.
    return base + (base == "/" ? "" : "/") + "keytune-" + std::to_string(::geteuid());
}

bool isPrivateFolder(const std::string& folder, std::string* problem) {
    struct stat info {};
    const char* reason = nullptr;
    // lstat: a link is refused even when it leads to a private folder, since
    // whoever made the link can point it elsewhere at any time.
    if (::lstat(folder.c_str(), &info) != 0)
        reason = std::strerror(errno);
    else if (!S_ISDIR(info.st_mode))
        reason = "not a folder";
    else if (info.st_uid != ::geteuid())
        reason = "it belongs to another user";
    else if ((info.st_mode & 077) != 0)
        reason = "other users may enter it";
    // *problem is written only on refusal; on success it keeps whatever the caller put there.
    if (reason && problem)
        *problem = folder + ": " + reason;
    return reason == nullptr;
}

bool preparePrivateFolder(const std::string& folder, std::string* problem) {
    // EEXIST is not a failure here: the existing entry, folder or not, is judged below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (problem)
            *problem = folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    // Only the user's own real folder has its open group or other bits closed; a link or another
    // user's folder is left untouched for the check below to refuse.
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
        ::chmod(folder.c_str(), 0700);
    // The result of chmod is not tested, so this final check also catches bits that could not be
    // closed.
    return isPrivateFolder(folder, problem);
}

}  // namespace settings
