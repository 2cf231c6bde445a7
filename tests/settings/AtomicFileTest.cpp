// Atomic whole-file writes: what killed writers leave behind is cleared by the
// next write of the same file, and a taken temporary name is never written
// through.
#include <signal.h>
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
