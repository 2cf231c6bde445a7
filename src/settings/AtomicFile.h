// AtomicFile.h - whole-file reads and crash-safe whole-file writes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// Writes data to a temporary file in the same folder ("NAME.~PID-N", created
// exclusively), flushes it to disk and renames it over path, so a crash
// leaves either the old file or the new one. Temporary files of path left by
// writers that no longer run are removed first. Creates missing parent
// folders. A symbolic link at path is followed: its target is replaced.
// Only a regular file (or nothing) is replaced: a folder, device or pipe at
// path or at the link's end is refused. The new file keeps the old one's
// permissions, with read and write for its owner always.
// Returns false on any failure (the old file is intact).
bool WriteFileAtomically(const std::string& path, std::string_view data);

// Removes the regular files "NAME.~PID-N" beside path (NAME being path's file
// name) whose process PID no longer runs: what a writer killed between
// creating its temporary file and the rename left behind.
void RemoveAbandonedTemporaries(const std::string& path);

// The whole of a regular file, or nothing when it is missing, cannot be read,
// is not a regular file or is larger than maxBytes.
inline constexpr size_t kMaxReadBytes = size_t{64} << 20;
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes = kMaxReadBytes);

}  // namespace settings
