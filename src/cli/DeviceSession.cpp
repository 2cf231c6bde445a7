#include "DeviceSession.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "KeyboardNodes.h"
#include "device/ResultCodes.h"

namespace cli {

DeviceSession::~DeviceSession() {
    // Events must stop reaching the link before the library winds down.
    if (link_)
        link_->detach();
    if (initialised_ && library_.api().End)
        library_.api().End();
}

int DeviceSession::openThroughRunningKeytune() {
    wire_ = InstanceWire::find();
    if (!wire_)
        return -1;
    // Only a Keytune that takes turns on this command's keyboard lock works
    // with the same keyboards: one started with another runtime folder or
    // virtual keyboard (a test's, say, beside the user's own) is left alone.
    const std::string lock = wire_->lockPath();
    std::error_code error;
    if (lock.empty() ||
        std::filesystem::weakly_canonical(lock, error) !=
            std::filesystem::weakly_canonical(device::defaultKeyboardLockPath(), error)) {
        wire_.reset();
        return -1;
    }
    if (!wire_->keyboardAttached())
        return 1;
    wireTransport_ = std::make_unique<device::ReportTransport>(device::HidServApi{});
    wireTransport_->exchangeElsewhere([wire = wire_.get()](const uint8_t* request,
                                                           size_t requestLength, uint8_t* response,
                                                           uint32_t capacity, uint32_t* received,
                                                           uint32_t minimumLength) {
        return wire->exchange(request, requestLength, response, capacity, received, minimumLength);
    });
    wireCommands_ = std::make_unique<device::DeviceCommands>(*wireTransport_, lock);
    return 0;
}

int DeviceSession::open(const CliContext& context) {
    if (const int running = openThroughRunningKeytune(); running >= 0) {
        if (running == 0)
            return 0;
        // Keytune runs and has no keyboard: the keyboard is not opened beside it.
        int status = failWithResult("device", device::RESULT_NO_DEVICE);
        if (std::string hint = permissionHint(findKeyboardNodes()); !hint.empty())
            std::fprintf(stderr, "keytune-cli: %s\n", hint.c_str());
        return status;
    }
    if (library_.load(context.programFolder) != device::BIND_OK)
        return fail(library_.error());
    if (library_.api().Init(0) <= 0)
        return fail("the device service library failed to start");
    initialised_ = true;
    link_ = std::make_unique<device::DeviceLink>(library_.api());
    if (link_->StartDeviceLink() <= 0) {
        // The library leaves out nodes it may not open; a keyboard that is
        // plugged in but unusable for this user is worth saying so.
        int status = failWithResult("device", device::RESULT_NO_DEVICE);
        if (std::string hint = permissionHint(findKeyboardNodes()); !hint.empty())
            std::fprintf(stderr, "keytune-cli: %s\n", hint.c_str());
        return status;
    }
    return 0;
}

int DeviceSession::openQuietly(const CliContext& context) {
    if (const int running = openThroughRunningKeytune(); running >= 0)
        return running;
    if (library_.load(context.programFolder) != device::BIND_OK)
        return 1;
    if (library_.api().Init(0) <= 0)
        return 1;
    initialised_ = true;
    link_ = std::make_unique<device::DeviceLink>(library_.api());
    return link_->StartDeviceLink() > 0 ? 0 : 1;
}

int failWithResult(const std::string& what, int result) {
    return fail(what + ": " + device::resultReason(result) + " (result " + std::to_string(result) +
                ")");
}

void printHexDump(const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        bool lineEnd = (i % 16 == 15) || i + 1 == length;
        std::printf("%02x%c", bytes[i], lineEnd ? '\n' : ' ');
    }
}

bool parseInteger(const std::string& word, int& value) {
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || parsed < -1000000 || parsed > 1000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

}  // namespace cli
