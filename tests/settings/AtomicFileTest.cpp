// Atomic whole-file writes: what killed writers leave behind is cleared by the
// next write of the same file, and a taken temporary name is never written
// through.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "settings/AtomicFile.h"
#include "support/TempFolder.h"

using testsupport::TempFolder;

namespace {

namespace fs = std::filesystem;

// A writer killed (SIGKILL) right after creating its temporary file: the
// file stays, and its process id belongs to no running process any more.
pid_t KilledWriter(const std::string& target) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string temp = target + ".~" + std::to_string(::getpid()) + "-0";
        if (FILE* file = std::fopen(temp.c_str(), "w")) {
            std::fputs("half a profile", file);
            std::fclose(file);
        }
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

TEST(AtomicFile, AWriteRemovesWhatKilledWritersOfTheSameFileLeftBehind) {
    TempFolder folder;
    const std::string target = folder.write("export.kpf", "old");
    const std::string killed = std::to_string(KilledWriter(target));
    const std::string self = std::to_string(::getpid());
    ASSERT_TRUE(fs::exists(target + ".~" + killed + "-0"));
    folder.write("export.kpf.~" + killed + "-17", "x");
    fs::create_directory(target + ".~" + killed + "-5");
    fs::create_symlink(target, target + ".~" + killed + "-6");

    struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"export.kpf.~" + killed + "-0", true},
        {"export.kpf.~" + killed + "-17", true},
        {"export.kpf.~1-0", false},               // its writer (process 1) still runs
        {"export.kpf.~" + self + "-900", false},  // may be another thread's write
        {"other.kpf.~" + killed + "-0", false},   // another file's
        {"export.kpf.~" + killed, false},         // not a temporary name
        {"export.kpf.~" + killed + "-1x", false},
        {"export.kpf.~" + killed + "-5", false},  // a folder
        {"export.kpf.~" + killed + "-6", false},  // a link
    };
    for (const auto& c : cases)
        if (!fs::exists(fs::symlink_status(folder.file(c.name))))
            folder.write(c.name, "x");

    ASSERT_TRUE(settings::WriteFileAtomically(target, "new"));
    EXPECT_EQ(TempFolder::read(target), "new");
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(folder.file(c.name))), !c.removed) << c.name;
}

// Names already taken (here by links to another file) are skipped, never
// followed, and the write still lands.
TEST(AtomicFile, TakenTemporaryNamesAreNeverWrittenThrough) {
    TempFolder folder;
    const std::string target = folder.write("tamro.ini", "old");
    const std::string victim = folder.write("victim", "untouched");
    for (int n = 0; n < 10; ++n)
        fs::create_symlink(victim,
                           target + ".~" + std::to_string(::getpid()) + "-" + std::to_string(n));
    ASSERT_TRUE(settings::WriteFileAtomically(target, "new"));
    EXPECT_EQ(TempFolder::read(target), "new");
    EXPECT_EQ(TempFolder::read(victim), "untouched");
}

}  // namespace

// What stands in the file's place decides: a folder, a device or a pipe (also
// at the end of a link) is refused and left as it was; a file its owner made
// unreadable is written readable again.
TEST(AtomicFile, OnlyRegularFilesAreReplacedAndStayReadable) {
    TempFolder folder;
    const std::string inFolder = folder.file("folder");
    fs::create_directory(inFolder);
    const std::string pipe = folder.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string toDevice = folder.file("device-link");
    fs::create_symlink("/dev/null", toDevice);
    for (const std::string& path : {inFolder, pipe, toDevice}) {
        EXPECT_FALSE(settings::WriteFileAtomically(path, "profile")) << path;
        EXPECT_FALSE(fs::is_regular_file(path)) << path;
    }
    EXPECT_TRUE(fs::is_symlink(toDevice));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    const std::string locked = folder.file("locked");
    ASSERT_TRUE(settings::WriteFileAtomically(locked, "old"));
    fs::permissions(locked, fs::perms::none);
    ASSERT_TRUE(settings::WriteFileAtomically(locked, "new"));
    const fs::perms perms = fs::status(locked).permissions();
    EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none);
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(perms & fs::perms::others_all, fs::perms::none);
    EXPECT_EQ(*settings::ReadWholeFile(locked), "new");
}
