// KeyboardLock.h - one keyboard, many programs: the exclusive right to run a
// whole operation on the keyboard, shared by every Keytune process of the
// user, and the record beside it of who changed the keyboard last.
//
// The transport serialises single exchanges inside one process, but a write
// of the whole configuration is dozens of exchanges between BeginTransfer and
// EndTransfer, and another program's exchanges must never fall between them
// (nor between the reads of a whole-configuration read). The lock is a
// flock() on a small file in the user's runtime folder: the kernel releases
// it when a process dies, so a killed writer never leaves the keyboard locked.
//
// The same file keeps the journal of the keyboard's memory:
// - a generation per group of regions (key assignments, lighting, current
//   profile), raised by every write. A process remembers the generations it
//   has seen; a group whose generation moved on since then was changed by
//   another program, and what this process holds of it is stale.
// - the regions whose last write did not finish (the writer was killed, the
//   keyboard was pulled out, a command failed half-way), with that writer's
//   process id. The next program that finds them tells the person and offers
//   to restore them.
//
// Inside one process the lock is recursive per thread: a whole operation may
// call others that take it too.
#pragma once

#include <sys/types.h>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace device {

// Regions of the keyboard's memory, as bits.
constexpr uint32_t REGION_KEY_MAP_0 = 1u << 0;  // REGION_KEY_MAP_0 << profile
constexpr uint32_t REGION_MACROS = 1u << 3;
constexpr uint32_t REGION_PARAMETERS = 1u << 4;
constexpr uint32_t REGION_KEY_COLOURS = 1u << 5;
constexpr uint32_t REGION_CURRENT_PROFILE = 1u << 6;
constexpr uint32_t REGION_KEY_MAPS = 7u;
constexpr uint32_t REGION_ASSIGNMENTS = REGION_KEY_MAPS | REGION_MACROS;
constexpr uint32_t REGION_LIGHTING = REGION_PARAMETERS | REGION_KEY_COLOURS;
constexpr uint32_t REGION_ALL = REGION_ASSIGNMENTS | REGION_LIGHTING | REGION_CURRENT_PROFILE;

inline uint32_t keyMapRegion(int profile) {
    return REGION_KEY_MAP_0 << profile;
}

// The keyboard's parameter memory: three blocks of 42 bytes.
constexpr size_t kParameterMemorySize = 126;
using ParameterMemory = std::array<uint8_t, kParameterMemorySize>;

// What the journal says about the keyboard.
struct KeyboardJournal {
    // Generations of the three groups: assignments, lighting, current profile.
    std::array<uint64_t, 3> generations{};
    uint32_t unfinished = 0;  // regions whose last write did not finish
    pid_t unfinishedBy = 0;   // the process that wrote them
    // The last parameter memory a program read whole or wrote with success:
    // what an unfinished lighting write is restored to.
    std::optional<ParameterMemory> parameters;
};

// $KEYTUNE_KEYBOARD_LOCK; else "keytune-keyboard.lock" in the folder of the
// virtual keyboard's socket when $KEYTUNE_VKBD_SOCKET names one (each virtual
// keyboard is a keyboard of its own); else in $XDG_RUNTIME_DIR; else in the
// user's private folder "keytune-<uid>" of the temporary folder.
std::string defaultKeyboardLockPath();

class KeyboardLock {
  public:
    explicit KeyboardLock(std::string path = defaultKeyboardLockPath());
    ~KeyboardLock();
    KeyboardLock(const KeyboardLock&) = delete;
    KeyboardLock& operator=(const KeyboardLock&) = delete;

    // How long a whole operation waits for another program's: 15 s, or
    // $KEYTUNE_LOCK_WAIT_MS.
    static std::chrono::milliseconds defaultWait();

    // Takes the lock, waiting at most `wait` for another thread or program.
    // True when this thread holds it. A lock file that cannot be opened at
    // all (no runtime folder) leaves only the exclusion inside the process,
    // said once on standard error.
    bool acquire(std::chrono::milliseconds wait);
    void release();
    bool heldByThisThread() const;

    // The rest runs while this thread holds the lock.

    KeyboardJournal journal();

    // A write of `regions` is about to start: they are marked unfinished and
    // the generations of their groups move on. The generations this process
    // has seen follow when they were current, so a process's own writes never
    // make its copy stale.
    void beginWrite(uint32_t regions);
    // The write of `regions` ended; complete clears their unfinished mark.
    void endWrite(uint32_t regions, bool complete);
    // The person chose what to do about unfinished regions: forget them.
    void clearUnfinished(uint32_t regions);
    // The keyboard's whole parameter memory as it now is.
    void rememberParameters(const ParameterMemory& parameters);

    // The groups among `regions` that another program changed since this
    // process last read or wrote them (as region bits: every bit of a stale
    // group is set). A group this process never read is not stale but
    // unknown: whoever holds no copy of it has nothing to lose.
    uint32_t changedElsewhere(uint32_t regions);
    // This process now holds what the keyboard has in `regions`' groups.
    void noteCurrent(uint32_t regions);
    // Forgets what this process has seen of `regions`' groups.
    void forget(uint32_t regions);

    const std::string& path() const { return path_; }

  private:
    bool openFile();
    bool lockFile(std::chrono::steady_clock::time_point deadline);
    KeyboardJournal readJournal();
    void writeJournal(const KeyboardJournal& journal);

    const std::string path_;
    std::recursive_timed_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;  // guarded by mutex_
    int fd_ = -1;    // guarded by mutex_
    bool warned_ = false;
    // The generations this process has seen; UINT64_MAX = never.
    std::array<std::atomic<uint64_t>, 3> seen_{};
};

// Holds the lock for a scope. An absent lock (nullptr: a keyboard without
// one, as in tests) always succeeds.
class KeyboardLockHold {
  public:
    explicit KeyboardLockHold(KeyboardLock* lock,
                              std::chrono::milliseconds wait = KeyboardLock::defaultWait())
        : lock_(lock), held_(lock == nullptr || lock->acquire(wait)) {}
    ~KeyboardLockHold() {
        if (lock_ && held_)
            lock_->release();
    }
    KeyboardLockHold(const KeyboardLockHold&) = delete;
    KeyboardLockHold& operator=(const KeyboardLockHold&) = delete;

    explicit operator bool() const { return held_; }

  private:
    KeyboardLock* lock_;
    bool held_;
};

}  // namespace device
