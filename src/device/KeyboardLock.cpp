/*
 * Keeps Keytune programs apart on the keyboard with a per-user lock file, whose contents also
 * serve as a journal they share. acquire takes mutex_ first, then an exclusive flock on the file,
 * but only at the outermost nesting level; release drops the flock when depth_ falls back to zero.
 * The journal holds a generation counter for each of three region groups, a mask of writes begun
 * but not finished with the writer's pid, and an optional copy of parameter memory. seen_ keeps
 * the generation this process last knew for each group, so changedElsewhere can tell when another
 * program has written. The journal methods work through fd_ and do nothing while it is not open.
 */
#include "device/KeyboardLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace device {

namespace {

constexpr const char* kLockName = "keytune-keyboard.lock";
constexpr std::chrono::milliseconds kStandardWait{15000};

// The group (0 assignments, 1 lighting, 2 current profile) of each region bit.
constexpr uint32_t kGroupRegions[3] = {REGION_ASSIGNMENTS, REGION_LIGHTING, REGION_CURRENT_PROFILE};

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A path without a slash lies in the working folder; "/s" gives "/" and "/a/b/s" gives "/a/b".
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The user's own folder in the shared temporary folder: made 0700 when
// missing, and used only when it is a real folder of this user that nobody
// else may enter, so that no other account can hold or read the lock.
std::string privateTemporaryFolder() {
    const char* temporary = std::getenv("TMPDIR");
    // Only an absolute TMPDIR is used. Trailing slashes are stripped, so "/tmp/" gives
    // "/tmp/keytune-<euid>" and "/" gives "/keytune-<euid>".
    std::string base = temporary && temporary[0] == '/' ? temporary : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string folder =
        base + (base == "/" ? "" : "/") + "keytune-" + std::to_string(::geteuid());
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return {};
    return folder;
}

}  // namespace

// Chooses, in order: KEYTUNE_KEYBOARD_LOCK as given, the folder of KEYTUNE_VKBD_SOCKET (so
// programs on one socket share one lock), the runtime folder, then the private temporary folder.
// An empty result means no lock file, which openFile reports once.
std::string defaultKeyboardLockPath() {
    if (const char* path = std::getenv("KEYTUNE_KEYBOARD_LOCK"); path && *path)
        return path;
    if (const char* socket = std::getenv("KEYTUNE_VKBD_SOCKET"); socket && *socket)
        return folderOf(socket) + "/" + kLockName;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/" + kLockName;
    const std::string folder = privateTemporaryFolder();
    return folder.empty() ? std::string() : folder + "/" + kLockName;
}

KeyboardLock::KeyboardLock(std::string path) : path_(std::move(path)) {
    // Each group's seen_ starts at UINT64_MAX, meaning never noted, and changedElsewhere never
    // reports such a group as stale.
    forget(REGION_ALL);
}

KeyboardLock::~KeyboardLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::chrono::milliseconds KeyboardLock::defaultWait() {
    if (const char* text = std::getenv("KEYTUNE_LOCK_WAIT_MS"); text && *text) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // Only a whole decimal number from 0 to 600000 is taken; "2s" or "-1" falls back to 15000
        // ms.
        if (*end == '\0' && value >= 0 && value <= 600000)
            return std::chrono::milliseconds(value);
    }
    return kStandardWait;
}

bool KeyboardLock::openFile() {
    if (fd_ >= 0)
        return true;
    if (!path_.empty())
        // Never through a link, never anything but the user's own regular file.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd_ >= 0) {
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
            ::close(fd_);
            fd_ = -1;
            // Setting errno lets the warning name a reason when the file opened but was refused.
            errno = EPERM;
        }
    }
    // warned_ keeps the message to one per KeyboardLock, although every outermost acquire tries
    // the open again.
    if (fd_ < 0 && !warned_) {
        warned_ = true;
        std::fprintf(stderr,
                     "keytune: cannot use the keyboard lock %s (%s); other Keytune programs are "
                     "not kept out of this one's keyboard operations\n",
                     path_.empty() ? "(no runtime folder)" : path_.c_str(), std::strerror(errno));
    }
    return fd_ >= 0;
}

bool KeyboardLock::lockFile(std::chrono::steady_clock::time_point deadline) {
    if (!openFile())
        return true;  // said once; the process still keeps its own threads apart
    auto pause = std::chrono::milliseconds(2);
    // Polls with a non-blocking flock, with pauses of 2, 4, 8, 16, then 20 ms each, until the
    // deadline. Any error other than a held lock or an interrupted call gives up at once.
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return true;
}

bool KeyboardLock::acquire(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // One deadline covers both steps, so a mutex taken late leaves less time for the file.
    if (!mutex_.try_lock_until(deadline))
        return false;
    // A nested acquire only raises depth_; the flock is taken once per outermost hold.
    if (depth_ == 0 && !lockFile(deadline)) {
        mutex_.unlock();
        return false;
    }
    ++depth_;
    owner_ = std::this_thread::get_id();
    return true;
}

void KeyboardLock::release() {
    // Each successful acquire needs one release. The mutex is unlocked every time, but the file
    // lock only when depth_ reaches zero.
    if (--depth_ == 0) {
        owner_ = std::thread::id();
        if (fd_ >= 0)
            ::flock(fd_, LOCK_UN);
    }
    mutex_.unlock();
}

bool KeyboardLock::heldByThisThread() const {
    return owner_.load() == std::this_thread::get_id();
}

KeyboardJournal KeyboardLock::readJournal() {
    KeyboardJournal journal;
    if (fd_ < 0)
        return journal;
    char text[512] = {};
    // One byte is kept free so the text stays null-terminated for sscanf and strstr.
    const ssize_t got = ::pread(fd_, text, sizeof text - 1, 0);
    if (got <= 0)
        return journal;
    uint64_t g0 = 0, g1 = 0, g2 = 0;
    unsigned unfinished = 0;
    long writer = 0;
    // A file that does not read as a journal counts as an empty one.
    if (std::sscanf(text, "keytune-keyboard 1 %" SCNu64 " %" SCNu64 " %" SCNu64 " %x %ld", &g0, &g1,
                    &g2, &unfinished, &writer) == 5) {
        journal.generations = {g0, g1, g2};
        journal.unfinished = unfinished & REGION_ALL;
        journal.unfinishedBy = static_cast<pid_t>(writer);
    }
    // The second line: "parameters " and the parameter memory in hex.
    const char* line = std::strstr(text, "\nparameters ");
    if (line != nullptr) {
        line += std::strlen("\nparameters ");
        ParameterMemory bytes{};
        size_t i = 0;
        // Each byte is two hex digits. The copy is kept only if every byte parsed, so a short or
        // damaged line leaves parameters unset.
        for (; i < bytes.size(); ++i) {
            unsigned value = 0;
            if (std::sscanf(line + 2 * i, "%2x", &value) != 1)
                break;
            bytes[i] = static_cast<uint8_t>(value);
        }
        if (i == bytes.size())
            journal.parameters = bytes;
    }
    return journal;
}

void KeyboardLock::writeJournal(const KeyboardJournal& journal) {
    if (fd_ < 0)
        return;
    char text[512];
    int length = std::snprintf(
        text, sizeof text, "keytune-keyboard 1 %" PRIu64 " %" PRIu64 " %" PRIu64 " %x %ld\n",
        journal.generations[0], journal.generations[1], journal.generations[2], journal.unfinished,
        static_cast<long>(journal.unfinishedBy));
    if (length <= 0)
        return;
    if (journal.parameters) {
        length += std::snprintf(text + length, sizeof text - length, "parameters ");
        for (uint8_t byte : *journal.parameters)
            length += std::snprintf(text + length, sizeof text - length, "%02x", byte);
        length += std::snprintf(text + length, sizeof text - length, "\n");
    }
    // The record only ever grows by a few digits; a shorter one is cut to
    // its length so that no old digits remain behind it.
    if (::pwrite(fd_, text, static_cast<size_t>(length), 0) == length)
        (void)!::ftruncate(fd_, length);
}

KeyboardJournal KeyboardLock::journal() {
    return readJournal();
}

void KeyboardLock::beginWrite(uint32_t regions) {
    KeyboardJournal journal = readJournal();
    for (size_t g = 0; g < 3; ++g) {
        if ((regions & kGroupRegions[g]) == 0)
            continue;
        // seen_ follows the new generation only when this process was already current. With seen 4
        // and journal 4, both become 5; with seen 3, the journal becomes 5 and seen stays 3, so
        // another program's earlier write is still reported.
        const bool current = seen_[g].load() == journal.generations[g];
        ++journal.generations[g];
        if (current)
            seen_[g] = journal.generations[g];
    }
    journal.unfinished |= regions;
    // unfinishedBy names only the latest process to begin a write, even when other regions were
    // left unfinished by others.
    journal.unfinishedBy = ::getpid();
    writeJournal(journal);
}

void KeyboardLock::endWrite(uint32_t regions, bool complete) {
    // An incomplete write leaves its regions marked unfinished in the file, where any program
    // reading the journal sees them.
    if (!complete)
        return;
    clearUnfinished(regions);
}

void KeyboardLock::clearUnfinished(uint32_t regions) {
    KeyboardJournal journal = readJournal();
    // When none of the regions is marked, the file is not rewritten.
    if ((journal.unfinished & regions) == 0)
        return;
    journal.unfinished &= ~regions;
    if (journal.unfinished == 0)
        journal.unfinishedBy = 0;
    writeJournal(journal);
}

void KeyboardLock::rememberParameters(const ParameterMemory& parameters) {
    KeyboardJournal journal = readJournal();
    if (journal.parameters == parameters)
        return;
    journal.parameters = parameters;
    writeJournal(journal);
}

uint32_t KeyboardLock::changedElsewhere(uint32_t regions) {
    const KeyboardJournal journal = readJournal();
    uint32_t stale = 0;
    for (size_t g = 0; g < 3; ++g)
        if ((regions & kGroupRegions[g]) != 0 && seen_[g].load() != UINT64_MAX &&
            seen_[g].load() != journal.generations[g])
            stale |= kGroupRegions[g];
    return stale;
}

void KeyboardLock::noteCurrent(uint32_t regions) {
    const KeyboardJournal journal = readJournal();
    for (size_t g = 0; g < 3; ++g)
        if ((regions & kGroupRegions[g]) != 0)
            seen_[g] = journal.generations[g];
}

void KeyboardLock::forget(uint32_t regions) {
    for (size_t g = 0; g < 3; ++g)
        if ((regions & kGroupRegions[g]) != 0)
            seen_[g] = UINT64_MAX;
}

}  // namespace device
