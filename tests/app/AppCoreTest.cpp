// The command line and the single instance: arguments in any letter case,
// the lock of a running instance, hand-over of requests, a crashed instance's
// leftovers, and a folder for the lock that another user could reach.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include <QFile>
#include <QSignalSpy>

#include "CommandLine.h"
#include "FixtureSkin.h"
#include "SingleInstance.h"
#include "support/ForeignServer.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"
#include "support/VkbdRunner.h"

namespace {

TEST(CommandLine, RecognisesEachArgumentInAnyCaseAndIgnoresTheRest) {
    struct Case {
        QStringList args;
        bool kill, start, help, version;
    } cases[] = {
        {{}, false, false, false, false},
        {{"/Kill"}, true, false, false, false},
        {{"/kILL"}, true, false, false, false},
        {{"--KILL"}, true, false, false, false},
        {{"/START"}, false, true, false, false},
        {{"--start"}, false, true, false, false},
        {{"/Start", "/Kill"}, true, true, false, false},
        {{"--help"}, false, false, true, false},
        {{"--Version"}, false, false, false, true},
        {{"/Killer", "Start", "-kill", "--start=1"}, false, false, false, false},
    };
    for (const Case& c : cases) {
        const app::CommandLine line = app::ParseCommandLine(c.args);
        const QString what = c.args.join(' ');
        EXPECT_EQ(line.kill, c.kill) << what.toStdString();
        EXPECT_EQ(line.start, c.start) << what.toStdString();
        EXPECT_EQ(line.help, c.help) << what.toStdString();
        EXPECT_EQ(line.version, c.version) << what.toStdString();
    }
}

TEST(SingleInstance, SecondClaimFindsTheFirstAndHandsItRequests) {
    testsupport::TempFolder folder;
    const QString path = QString::fromStdString(folder.path());
    app::SingleInstance first(path);
    ASSERT_EQ(first.claim(), app::SingleInstance::Claim::Owner);
    QSignalSpy opened(&first, &app::SingleInstance::openRequested);
    QSignalSpy killed(&first, &app::SingleInstance::killRequested);
    // KILL ends the instance from its handler: the socket that carried the
    // request goes away with the server while the request is handled.
    QObject::connect(&first, &app::SingleInstance::killRequested, &first,
                     [&first] { first.release(); });

    app::SingleInstance second(path);
    EXPECT_EQ(second.claim(), app::SingleInstance::Claim::AnotherRunning);
    EXPECT_FALSE(second.owner());
    ASSERT_TRUE(second.sendToRunning("OPEN"));
    ASSERT_TRUE(fixture::WaitFor([&] { return opened.count() == 1; }));
    // An unknown request is ignored; KILL is delivered as such.
    ASSERT_TRUE(second.sendToRunning("OPENX"));
    ASSERT_TRUE(second.sendToRunning("KILL"));
    ASSERT_TRUE(fixture::WaitFor([&] { return killed.count() == 1; }));
    EXPECT_EQ(opened.count(), 1);

    EXPECT_FALSE(first.owner());
    EXPECT_FALSE(QFile::exists(first.lockPath()));
    EXPECT_FALSE(QFile::exists(first.socketPath()));
    // With nobody listening a request reaches no one, and quickly.
    EXPECT_FALSE(second.sendToRunning("OPEN", 100));
    EXPECT_EQ(second.claim(), app::SingleInstance::Claim::Owner);
}

TEST(SingleInstance, TakesOverTheLockAndSocketOfACrashedInstance) {
    testsupport::TempFolder folder;
    const QString path = QString::fromStdString(folder.path());
    // A process id that is certainly gone: a child that has ended.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    app::SingleInstance probe(path);
    QFile lock(probe.lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(child) + "\nkeytune\n" + QSysInfo::machineHostName().toUtf8() +
               "\n");
    lock.close();
    QFile socket(probe.socketPath());
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    socket.close();

    app::SingleInstance instance(path);
    ASSERT_EQ(instance.claim(), app::SingleInstance::Claim::Owner);
    QSignalSpy opened(&instance, &app::SingleInstance::openRequested);
    app::SingleInstance second(path);
    EXPECT_EQ(second.claim(), app::SingleInstance::Claim::AnotherRunning);
    ASSERT_TRUE(second.sendToRunning("OPEN"));
    EXPECT_TRUE(fixture::WaitFor([&] { return opened.count() == 1; }));
}

// A folder for the lock and socket that is not the user's alone is refused
// before anything is written into it or sent through it.
TEST(SingleInstance, RefusesAFolderThatIsNotTheUsersAlone) {
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> make;
        const char* reason;
        bool needsRoot;
    } cases[] = {
        {"missing", [](const std::string&) { return true; }, "No such file", false},
        {"open to other users",
         [](const std::string& f) {
             return mkdir(f.c_str(), 0700) == 0 && chmod(f.c_str(), 0777) == 0;
         },
         "other users may enter it", false},
        {"a link to a private folder",
         [](const std::string& f) {
             return mkdir((f + ".real").c_str(), 0700) == 0 &&
                    symlink((f + ".real").c_str(), f.c_str()) == 0;
         },
         "not a folder", false},
        {"another user's",
         [](const std::string& f) {
             return mkdir(f.c_str(), 0700) == 0 &&
                    chown(f.c_str(), testsupport::kNobody, testsupport::kNobody) == 0;
         },
         "it belongs to another user", true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && geteuid() != 0)
            continue;  // only root can give a folder away
        testsupport::TempFolder temporary;
        const std::string folder = temporary.file("runtime");
        ASSERT_TRUE(c.make(folder)) << c.what;
        app::SingleInstance instance(QString::fromStdString(folder));
        EXPECT_EQ(instance.claim(), app::SingleInstance::Claim::UnsafeFolder) << c.what;
        EXPECT_FALSE(instance.owner()) << c.what;
        const std::string problem = instance.folderProblem().toStdString();
        EXPECT_NE(problem.find(folder + ": "), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        // Nothing was made there, not even through the link.
        for (const std::string& place : {folder, folder + ".real"}) {
            std::error_code error;
            EXPECT_TRUE(!std::filesystem::is_directory(place, error) ||
                        std::filesystem::is_empty(place, error))
                << c.what << ": " << place;
        }
    }
}

// Without XDG_RUNTIME_DIR the lock goes to keytune-<uid> in the temporary
// folder, which anybody could have made first.
class SingleInstanceFallback : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "QT_QPA_PLATFORM"}) {
            const char* value = getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", temporary_.path().c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

    testsupport::TempFolder temporary_;
    const std::string folder_ = temporary_.file("keytune-" + std::to_string(geteuid()));
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SingleInstanceFallback, MakesTheFolderPrivateWhenItIsMissing) {
    const mode_t previousMask = umask(0);
    EXPECT_EQ(app::SingleInstance::RuntimeFolder().toStdString(), folder_);
    umask(previousMask);
    struct stat info {};
    ASSERT_EQ(lstat(folder_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    app::SingleInstance instance;
    EXPECT_EQ(instance.claim(), app::SingleInstance::Claim::Owner);
}

// The program itself says why on one line and ends with a failure, whether
// it was started to open the window or to close a running one.
TEST_F(SingleInstanceFallback, ProgramRefusesToStartWithAFolderMadeByAnotherUser) {
    const std::string elsewhere = temporary_.file("elsewhere");
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(mkdir(folder_.c_str(), 0777), 0);
        ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
        ASSERT_EQ(chown(folder_.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    } else {
        ASSERT_EQ(symlink(elsewhere.c_str(), folder_.c_str()), 0);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"/Kill"}}) {
        const testsupport::ProgramResult run =
            testsupport::runProgram(testsupport::stageFolder() + "/keytune", args, 20000);
        EXPECT_NE(run.exitCode, 0) << run.err;
        // Qt may warn of the missing XDG_RUNTIME_DIR first; Keytune's own
        // word is one line that names the folder and the reason.
        const size_t start = run.err.find("keytune: ");
        ASSERT_NE(start, std::string::npos) << run.err;
        const std::string line = run.err.substr(start, run.err.find('\n', start) - start);
        EXPECT_NE(line.find(folder_ + ": "), std::string::npos) << line;
        EXPECT_NE(line.find(geteuid() == 0 ? "another user" : "not a folder"), std::string::npos)
            << line;
    }
    // No lock was taken in the other user's folder.
    std::error_code error;
    EXPECT_TRUE(std::filesystem::is_empty(geteuid() == 0 ? folder_ : elsewhere, error));
}

}  // namespace
