// PrivateKeyboardLock.cpp - linked into every test program: the program and
// everything it starts share a keyboard lock of their own.
//
// Keytune's keyboard lock (and the journal of writes beside it) belongs to
// one keyboard. Test programs run side by side, each with keyboards of its
// own (fakes, firmware models, virtual keyboards), so each gets a lock file
// of its own unless the environment names one; the programs a test starts
// inherit it, as the programs on one desktop share the real one.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct PrivateKeyboardLock {
    std::string path;
    PrivateKeyboardLock() {
        if (const char* given = std::getenv("KEYTUNE_KEYBOARD_LOCK"); given && *given)
            return;
        const char* temporary = std::getenv("TMPDIR");
        path = std::string(temporary && temporary[0] == '/' ? temporary : "/tmp") +
               "/keytune-lock-of-test-" + std::to_string(::getpid());
        ::setenv("KEYTUNE_KEYBOARD_LOCK", path.c_str(), 1);
    }
    ~PrivateKeyboardLock() {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

const PrivateKeyboardLock privateLock;

}  // namespace
