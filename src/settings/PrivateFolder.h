// PrivateFolder.h - a folder of the user's own that no other account can use.
//
// Keytune's lock and socket and the virtual keyboard's socket live in
// $XDG_RUNTIME_DIR. Without it they go to "keytune-<uid>" in the temporary
// folder, which everyone may write to: another user could make that folder
// first, keep Keytune from starting and receive what is meant for it. So
// such a folder is used only while it belongs to the user and nobody else
// may enter it.
#pragma once

#include <string>

namespace settings {

// "keytune-<uid>" in the temporary folder ($TMPDIR when it is absolute, /tmp
// otherwise). Both Keytune and the virtual keyboard fall back to it.
std::string privateTemporaryFolder();

// True when folder is a folder (not a link to one) owned by this user that
// nobody else may enter; otherwise false with "FOLDER: reason" in *problem.
bool isPrivateFolder(const std::string& folder, std::string* problem = nullptr);

// Makes the folder with mode 0700, or takes the one that is there when it is
// this user's (closing it to others); a folder of another user, or anything
// that is not a folder, is refused as isPrivateFolder says.
bool preparePrivateFolder(const std::string& folder, std::string* problem = nullptr);

}  // namespace settings
