// keytune-vkbd through its socket: frames, several clients, the trace, ctl
// commands and faults, state across restarts, and start and stop rules.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <utility>

#include "VkbdClient.h"
#include "support/ForeignServer.h"
#include "support/LocalSocket.h"
#include "support/VkbdRunner.h"

namespace vkbd::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds a request frame for one command; the payload goes in as pointer and size, so the default
// empty payload passes a size of zero.
Frame request(Command command, uint8_t length, uint16_t offset, const Bytes& payload = {}) {
    return frame::makeRequest(static_cast<uint8_t>(command), length, offset, payload.data(),
                              payload.size());
}

// Each test has its own VkbdRunner, whose folder holds the socket, the state file and the trace.
// socket_ and state_ read their paths from vkbd_ as they are built, so vkbd_ must stay declared
// before them.
class VkbdProgram : public ::testing::Test {
  protected:
    // Stops the test before anything runs when the runner has no folder, since socket_ and state_
    // are paths inside it.
    void SetUp() override { ASSERT_FALSE(vkbd_.folder().empty()); }

    // Starts the keyboard with its state file and the extra options.
    void start(std::vector<std::string> extra = {}, bool trace = false) {
        // Every start passes the same state file, so a second start in one test reads what the
        // first one saved.
        std::vector<std::string> options = {"--state", state_};
        options.insert(options.end(), extra.begin(), extra.end());
        // On failure the keyboard's standard error is printed with the expectation; the test goes
        // on, because this is EXPECT and not ASSERT.
        EXPECT_TRUE(vkbd_.start(options, trace)) << vkbd_.stderrText();
    }

    // Splits the command at whitespace into words, so "fault status fe 1" reaches the runner as
    // four arguments; quotes are not understood.
    testsupport::ProgramResult ctl(const std::string& command) {
        std::vector<std::string> words;
        std::istringstream in(command);
        for (std::string w; in >> w;) words.push_back(w);
        return vkbd_.ctl(words);
    }

    // Runs a separate keytune-vkbd from the staged folder with exactly the given arguments,
    // without the fixture's state file or socket unless they are passed.
    static testsupport::ProgramResult runVkbd(const std::vector<std::string>& args) {
        return testsupport::runProgram(testsupport::stageFolder() + "/keytune-vkbd", args);
    }

    testsupport::VkbdRunner vkbd_;
    std::string socket_ = vkbd_.socketPath();
    std::string state_ = vkbd_.file("flash.bin");
};

TEST_F(VkbdProgram, AnswersFramesWithItsConfiguredInformation) {
    start({"--firmware", "0x0101", "--capacity", "2", "--modes", "3,0,7"});
    Client client(socket_);
    // Byte 3 of this answer is 3, as byte 3 of the request is in the trace test; byte 7, which the
    // status fault replaces in another test, is 0 here.
    const auto r = client.exchange(request(Command::ReadDeviceInfo, 44, 0));
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[3], 3);
    EXPECT_EQ((*r)[7], 0);
    // The start options come back in the answer: firmware 0x0101 as bytes 16 and 17, capacity 2 as
    // byte 19, and modes 3,0,7 as bytes 20 to 22, with byte 23 left at zero.
    EXPECT_EQ((Bytes{(*r)[16], (*r)[17], (*r)[19]}), (Bytes{0x01, 0x01, 2}));
    EXPECT_EQ((Bytes{(*r)[20], (*r)[21], (*r)[22], (*r)[23]}), (Bytes{3, 0, 7, 0}));
    // Capacity 2 units: 256 bytes of macro memory, nothing beyond.
    EXPECT_EQ((*client.exchange(request(Command::ReadMacroMemory, 1, 256)))[7], 0xFF);
}

TEST_F(VkbdProgram, AnswersItsSenderAndSendsNotificationsToEveryone) {
    start();
    Client host(socket_), cli(socket_);
    ASSERT_TRUE(host.connected() && cli.connected());

    // The answer must carry the requested offset, 378, back in its frame.
    const auto r = host.exchange(request(Command::ReadKeyMap, 56, 378));
    ASSERT_TRUE(r);
    EXPECT_EQ(frame::offset(*r), 378);
    // Waits 200 ms on the second client; any frame there would mean the response went to both.
    EXPECT_FALSE(cli.receive(200)) << "a response goes to its sender only";

    // The layer command makes the keyboard send a consumer report to each connected client, and
    // both must get the same four payload bytes.
    ASSERT_EQ(ctl("layer").exitCode, 0);
    for (Client* c : {&host, &cli}) {
        const auto m = c->receive();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->type, wire::MessageType::ConsumerReport);
        EXPECT_EQ(m->payload, (Bytes{0xFF, 0x02, 0x00, 0x00}));
    }
}

TEST_F(VkbdProgram, StatusWriteAndLightingShowInTheDump) {
    start();
    Client host(socket_);
    // The status written by the host is kept by the keyboard and shows in the dump as "status: 05
    // 03".
    ASSERT_TRUE(host.send(wire::MessageType::StatusWrite, {0x05, 0x03}));
    // Lighting 7 succeeds through ctl, reaches the host as a report, and sets mode 7 in parameter
    // block 0.
    const testsupport::ProgramResult lighting = ctl("lighting 7");
    EXPECT_EQ(lighting.exitCode, 0);
    const auto report = host.receive();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->payload, (Bytes{0x01, 0x04, 0x00, 0x00}));

    const testsupport::ProgramResult dump = ctl("dump");
    EXPECT_EQ(dump.exitCode, 0);
    // rfind at position 0 checks that the output begins with "ok" and a newline.
    EXPECT_EQ(dump.out.rfind("ok\n", 0), 0u);
    // No --firmware was given at start, so 0x0102 is the keyboard's own value.
    EXPECT_NE(dump.out.find("firmware 0x0102"), std::string::npos);
    EXPECT_NE(dump.out.find("status: 05 03"), std::string::npos);
    EXPECT_NE(dump.out.find("parameter block 0: mode 7"), std::string::npos);

    // The payload of an answer starts at byte 8, as the other tests read it, so byte 8 is the mode
    // that lighting 7 set.
    const auto mode = host.exchange(request(Command::ReadParameters, 1, 0));
    ASSERT_TRUE(mode);
    EXPECT_EQ((*mode)[8], 7);
}

TEST_F(VkbdProgram, CtlReportsErrorsWithExitStatusOne) {
    start();
    // Each bad command, out-of-range values such as lighting 0 and disconnect-after 0 among them,
    // must exit with 1 and an error text that begins "error: ".
    for (const char* bad : {"bogus", "fault status fd 1", "fault drop x", "lighting 0",
                            "disconnect-after 0", "tray maybe"}) {
        const testsupport::ProgramResult r = ctl(bad);
        EXPECT_EQ(r.exitCode, 1) << bad;
        EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << bad << ": " << r.err;
    }
    // The accepted forms, a delay of 0 among them, exit with 0.
    for (const char* good : {"tray on", "tray off", "fault delay 0", "fault clear"})
        EXPECT_EQ(ctl(good).exitCode, 0) << good;
}

TEST_F(VkbdProgram, CtlWithoutAKeyboardFails) {
    // Without start() nothing listens on the socket, so ctl must fail with an error.
    const testsupport::ProgramResult r = ctl("dump");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("error:"), std::string::npos);
}

TEST_F(VkbdProgram, FaultsBendTheNextAnswers) {
    start();
    Client host(socket_);
    // The same BeginTransfer frame is sent again and again; each fault here is given a count of
    // one answer.
    const Frame begin = request(Command::BeginTransfer, 0, 0);

    // The status fault sets byte 7 of the next answer to 0xFE, and the answer after it is back to
    // 0x00.
    ASSERT_EQ(ctl("fault status fe 1").exitCode, 0);
    EXPECT_EQ((*host.exchange(begin))[7], 0xFE);
    EXPECT_EQ((*host.exchange(begin))[7], 0x00);

    ASSERT_EQ(ctl("fault echo 1").exitCode, 0);
    // The echo fault makes byte 3 of the answer differ from the request's, which for BeginTransfer
    // is 01 in the trace.
    EXPECT_NE((*host.exchange(begin))[3], 0x01);

    ASSERT_EQ(ctl("fault drop 1").exitCode, 0);
    // The dropped answer never comes, so exchange gives up after 300 ms; the next request is
    // answered, so the drop was used up.
    EXPECT_FALSE(host.exchange(begin, 300));
    EXPECT_TRUE(host.exchange(begin));

    // With a 400 ms delay nothing has come after 100 ms, but the answer arrives later through
    // receive; at least 350 ms must have passed since sending, leaving 50 ms of slack for timers.
    ASSERT_EQ(ctl("fault delay 400").exitCode, 0);
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_FALSE(host.exchange(begin, 100)) << "the answer is held back";
    EXPECT_TRUE(host.receive(2000));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(350));
    ASSERT_EQ(ctl("fault clear").exitCode, 0);
    // After fault clear the answer comes within 1000 ms again.
    EXPECT_TRUE(host.exchange(begin, 1000));
}

TEST_F(VkbdProgram, DisconnectAfterClosesEveryConnectionAndAcceptsNewOnes) {
    start();
    Client host(socket_), other(socket_);
    // With disconnect-after 2 the first request is still answered, while the write sent next gets
    // no answer and the host's connection is closed by the keyboard.
    ASSERT_EQ(ctl("disconnect-after 2").exitCode, 0);
    EXPECT_TRUE(host.exchange(request(Command::BeginTransfer, 0, 0)));
    EXPECT_FALSE(host.exchange(request(Command::WriteKeyMap, 3, 0, {0, 0, 0})));
    EXPECT_TRUE(host.closedByPeer());
    // The other client, which sent nothing, is closed as well; receive waits up to a second and
    // finds the closure instead of a frame.
    EXPECT_FALSE(other.receive(1000));
    EXPECT_TRUE(other.closedByPeer());

    // A new connection is accepted afterwards. The first three key-map bytes read 06 A2 01, not
    // the zeros the cut-off write carried.
    Client again(socket_);
    const auto r = again.exchange(request(Command::ReadKeyMap, 3, 0));
    ASSERT_TRUE(r);
    EXPECT_EQ((Bytes{(*r)[8], (*r)[9], (*r)[10]}), (Bytes{0x06, 0xA2, 0x01}))
        << "the request cut off by the disconnect was not carried out";
}

TEST_F(VkbdProgram, TraceHasOneHexLinePerFrame) {
    // The second argument turns the trace on; it is written to vkbd_.tracePath().
    start({}, true);
    Client host(socket_);
    const Frame read = request(Command::ReadDeviceInfo, 44, 0);
    const auto answer = host.exchange(read);
    ASSERT_TRUE(answer);
    ASSERT_EQ(ctl("fault drop 1").exitCode, 0);
    EXPECT_FALSE(host.exchange(request(Command::BeginTransfer, 0, 0), 300));

    std::vector<std::string> lines;
    std::istringstream in(testsupport::TempFolder::read(vkbd_.tracePath()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << "the dropped answer has no '<' line";
    // Each line is a direction mark, ">" for a frame the keyboard received and "<" for one it
    // sent, then 64 bytes in lower-case hex.
    const std::regex shape("[<>]( [0-9a-f]{2}){64}");
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, shape)) << line;
    EXPECT_EQ(lines[0].substr(0, 14), "> 04 2f 00 03 ");
    EXPECT_EQ(lines[1][0], '<');
    // Each byte takes three characters after the mark, so characters 2-3 are byte 0 and characters
    // 11-12 are byte 3; the answer's byte 3 equals the request's 03.
    EXPECT_EQ(lines[1].substr(2, 2), "04");
    EXPECT_EQ(lines[1].substr(11, 2), "03");
    EXPECT_EQ(lines[2].substr(0, 14), "> 04 01 00 01 ");
}

// The trace starts empty, and a reader that empties it while the keyboard
// runs finds the next line at the start, not after a run of NUL bytes.
TEST_F(VkbdProgram, TraceCanBeEmptiedWhileTheKeyboardRuns) {
    // A trace left from an earlier run must be replaced: after the first exchange the file begins
    // with "> ".
    std::ofstream(vkbd_.tracePath()) << "an earlier run\n";
    start({}, true);
    Client host(socket_);
    ASSERT_TRUE(host.exchange(request(Command::ReadDeviceInfo, 44, 0)));
    EXPECT_EQ(testsupport::TempFolder::read(vkbd_.tracePath()).substr(0, 2), "> ");
    // Truncates the file under the running keyboard; a writer that kept its old position would
    // leave a gap that reads back as NUL bytes, so the next line must be at offset 0.
    std::filesystem::resize_file(vkbd_.tracePath(), 0);
    ASSERT_TRUE(host.exchange(request(Command::BeginTransfer, 0, 0)));
    const std::string trace = testsupport::TempFolder::read(vkbd_.tracePath());
    EXPECT_EQ(trace.find('\0'), std::string::npos);
    EXPECT_EQ(trace.substr(0, 14), "> 04 01 00 01 ");
}

// A new trace is the user's alone whatever the umask; the trace path cannot
// be made to lead the keyboard into overwriting some other file.
TEST_F(VkbdProgram, TraceIsANewOrOwnRegularFileOnly) {
    // Under umask 0 nothing masks the keyboard's own permissions, so a mode of 0600 shows the
    // keyboard chose it; the old mask is put back right after start.
    const mode_t previousMask = ::umask(0);
    start({}, true);
    ::umask(previousMask);
    struct stat info {};
    ASSERT_EQ(::lstat(vkbd_.tracePath().c_str(), &info), 0);
    // 07777 keeps the permission bits and drops the file type.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // Stopped so that the runs below can use the socket_ path.
    vkbd_.stop();

    const std::string target = vkbd_.file("precious");
    std::ofstream(target) << "keep me\n";
    const std::string path = vkbd_.file("trace-elsewhere");
    // Each case turns path into something the keyboard must refuse as its trace; reason is the
    // text the error must contain, empty for the pipe, where only the common prefix is checked.
    struct Case {
        const char* what;
        std::function<bool()> make;
        const char* reason;
        bool needsRoot;
    } cases[] = {
        {"a link to another file", [&] { return ::symlink(target.c_str(), path.c_str()) == 0; },
         "symbolic link", false},
        {"a pipe", [&] { return ::mkfifo(path.c_str(), 0600) == 0; }, "", false},
        {"another user's file",
         [&] {
             // A hard link to target, given to the nobody account; only root can chown, hence
             // needsRoot.
             return ::link(target.c_str(), path.c_str()) == 0 &&
                    ::chown(path.c_str(), testsupport::kNobody, testsupport::kNobody) == 0;
         },
         "another user", true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0)
            continue;  // only root can give a file away
        ::unlink(path.c_str());
        // The previous case's file was just unlinked, so each make() starts from a free path.
        ASSERT_TRUE(c.make()) << c.what;
        const testsupport::ProgramResult run =
            testsupport::runProgram(testsupport::stageFolder() + "/keytune-vkbd",
                                    {"--socket", socket_, "--trace", path}, 5000);
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_NE(run.err.find("trace file " + path + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        // target must still hold its text: nothing was written through the link or the hard link.
        EXPECT_EQ(testsupport::TempFolder::read(target), "keep me\n") << c.what;
    }
}

TEST_F(VkbdProgram, MemoriesPersistAcrossARestart) {
    const Bytes entry = {0x05, 0x01, 0x02};
    {
        start();
        Client host(socket_);
        EXPECT_TRUE(host.exchange(request(Command::BeginTransfer, 0, 0)));
        // The key-map write sits between BeginTransfer and EndTransfer; the same offset is read
        // back after the restart.
        EXPECT_TRUE(host.exchange(request(Command::WriteKeyMap, 3, 378 + 60, entry)));
        EXPECT_TRUE(host.exchange(request(Command::EndTransfer, 0, 0)));
        // Byte 10 of the device information is set to 1; after the restart it is read at 8 + 10,
        // since the answer's payload starts at byte 8.
        Bytes info(44, 0);
        info[10] = 1;
        EXPECT_TRUE(host.exchange(request(Command::WriteDeviceInfo, 44, 0, info)));
        struct stat st {};
        // The state file exists before stop, so saving does not wait for the keyboard's exit.
        EXPECT_EQ(::stat(state_.c_str(), &st), 0) << "saved when the write sequence ended";
        // stop returns the keyboard's exit status, and 0 means it ended normally.
        EXPECT_EQ(vkbd_.stop(), 0);
    }
    start();
    Client host(socket_);
    const auto map = host.exchange(request(Command::ReadKeyMap, 3, 378 + 60));
    ASSERT_TRUE(map);
    EXPECT_EQ((Bytes{(*map)[8], (*map)[9], (*map)[10]}), entry);
    EXPECT_EQ((*host.exchange(request(Command::ReadDeviceInfo, 44, 0)))[8 + 10], 1);
}

TEST_F(VkbdProgram, ACorruptStateFileWarnsAndStartsFromTheFactoryState) {
    { std::ofstream(state_) << "not a state file"; }
    // The braces close the stream, so the text is on disk before the keyboard starts.
    start();
    Client host(socket_);
    const auto r = host.exchange(request(Command::ReadKeyMap, 3, 0));
    ASSERT_TRUE(r);
    // 0x06 is the first key-map byte of the factory state, the same as in the disconnect test.
    EXPECT_EQ((*r)[8], 0x06);
    // The warning goes to standard error, and the keyboard still starts and answers.
    EXPECT_NE(vkbd_.stderrText().find("warning"), std::string::npos);
}

TEST_F(VkbdProgram, SigtermRemovesTheSocket) {
    start();
    EXPECT_EQ(vkbd_.stop(), 0);
    // access fails because the socket file is gone.
    EXPECT_NE(::access(socket_.c_str(), F_OK), 0);
}

TEST_F(VkbdProgram, RefusesASecondKeyboardOnALiveSocketButReplacesAStaleOne) {
    start();
    // A second keyboard on the same live socket must exit with 1 and say "already running".
    const testsupport::ProgramResult second = runVkbd({"--socket", socket_});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("already running"), std::string::npos);
    EXPECT_EQ(vkbd_.stop(), 0);

    // A socket file nobody listens on, as a crash leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding makes the socket file; closing without listen leaves a file nobody accepts on.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    // Start must now succeed over the stale file and answer a request.
    start();
    Client host(socket_);
    EXPECT_TRUE(host.exchange(request(Command::BeginTransfer, 0, 0)));
}

// Runs the keyboard without a socket option, KEYTUNE_VKBD_SOCKET or
// XDG_RUNTIME_DIR, with TMPDIR in the test's folder: its socket goes into the
// fallback folder there.
class VkbdFallbackSocket : public VkbdProgram {
  protected:
    // Saves the three variables before changing them, keeping unset apart from set through
    // std::optional, so TearDown can put each back as it was.
    void SetUp() override {
        VkbdProgram::SetUp();
        for (const char* name : {"KEYTUNE_VKBD_SOCKET", "XDG_RUNTIME_DIR", "TMPDIR"}) {
            const char* value = ::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::unsetenv("KEYTUNE_VKBD_SOCKET");
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("TMPDIR", vkbd_.folder().c_str(), 1);
    }
    // A variable that was unset before is unset again rather than set to an empty value.
    void TearDown() override {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

    // The fallback folder is named after the effective user ID, inside the test's folder, which
    // SetUp makes TMPDIR.
    const std::string folder_ = vkbd_.file("keytune-" + std::to_string(::geteuid()));
    const std::string fallback_ = folder_ + "/keytune-vkbd.sock";
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Permission bits of path without following a symbolic link; 0 when lstat fails, so a missing file
// matches no expected mode.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The folder is made with mode 0700, or closed to others when the user's own
// is open; the socket is made with mode 0600 whatever the umask, also where
// the caller names it.
TEST_F(VkbdFallbackSocket, FolderAndSocketAreTheUsersAloneWhateverTheUmask) {
    const mode_t previousMask = ::umask(0);
    // First without the folder, so the keyboard makes it; then with it made 0777 under umask 0, so
    // the keyboard must close it to 0700.
    for (bool folderExists : {false, true}) {
        if (folderExists) {
            ASSERT_EQ(::mkdir(folder_.c_str(), 0777), 0);
        }
        // Spawned with no arguments so it falls back to the folder; its output goes to files for
        // the failure message.
        const pid_t pid = testsupport::spawnProgram(testsupport::stageFolder() + "/keytune-vkbd",
                                                    {}, vkbd_.file("out"), vkbd_.file("err"));
        const bool up = testsupport::waitUntilAccepting(fallback_, 10000);
        // Modes are read while the keyboard runs, before it is ended and removes its socket.
        const mode_t folderMode = modeOf(folder_), socketMode = modeOf(fallback_);
        const int status = testsupport::endProcess(pid, 10000);
        ASSERT_TRUE(up) << testsupport::TempFolder::read(vkbd_.file("err"));
        EXPECT_EQ(folderMode, 0700u) << folderExists;
        EXPECT_EQ(socketMode, 0600u) << folderExists;
        EXPECT_EQ(status, 0);
        // rmdir works only on an empty folder, so it proves the socket was removed at exit, and it
        // clears the way for the next round.
        ASSERT_EQ(::rmdir(folder_.c_str()), 0) << "the socket is removed at the end";
    }
    // A socket named by the caller, socket_, must get 0600 under umask 0 too.
    start();
    EXPECT_EQ(modeOf(socket_), 0600u);
    ::umask(previousMask);
}

TEST_F(VkbdFallbackSocket, RefusesAFolderOfAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    // The folder is given to nobody; the keyboard must refuse it and make nothing inside.
    ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder_.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    const testsupport::ProgramResult run =
        testsupport::runProgram(testsupport::stageFolder() + "/keytune-vkbd", {}, 5000);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(folder_ + ": it belongs to another user"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

// `keytune-vkbd ctl` sends nothing to a server of another account.
TEST_F(VkbdProgram, CtlTalksOnlyToAKeyboardOfTheSameUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "running a server as another user needs root";
    // The folder is opened to everyone so the server, running as nobody, can make its socket
    // there.
    ASSERT_EQ(::chmod(vkbd_.folder().c_str(), 0777), 0);
    testsupport::ForeignServer server;
    ASSERT_TRUE(server.start(socket_, testsupport::kNobody)) << server.why();
    const testsupport::ProgramResult run = ctl("dump");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("another user"), std::string::npos) << run.err;
    // The refusal must come before any write: the foreign server received no bytes at all.
    EXPECT_EQ(server.bytesReceived(), 0u);
}

TEST_F(VkbdProgram, AClientThatVanishesMidWriteDoesNotStopTheKeyboard) {
    start();
    {
        Client rude(socket_);
        // 2000 requests go out and no answer is read, so answers pile up; closing the client then
        // leaves the keyboard writing to a closed connection.
        for (int i = 0; i < 2000; ++i) rude.sendFrame(request(Command::ReadKeyMap, 56, 0));
    }  // closed without reading a single answer
    Client host(socket_);
    // A new client is still served, so the failed write did not end the keyboard.
    EXPECT_TRUE(host.exchange(request(Command::ReadDeviceInfo, 44, 0)));
}

TEST_F(VkbdProgram, HelpPrintsUsage) {
    const testsupport::ProgramResult r = runVkbd({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("keytune-vkbd ctl"), std::string::npos);
    // A capacity of 300 is refused with a nonzero status.
    EXPECT_NE(runVkbd({"--capacity", "300"}).exitCode, 0);
}

}  // namespace
}  // namespace vkbd::testing
