/*
 * Stands in for libHidServ.so's entry points with one file-scope keyboard whose answers are
 * driven, byte by byte, by a script. RequestWriteOne checks each command frame the program writes,
 * counts it and answers it at once through RunSteps. RunSteps reads steps from the script, builds
 * each frame with BuildFrame, refills its payload from KeyboardMemory for a faithful keyboard, and
 * either delivers it to the callback RequestAsyncRead registered or holds it until the next
 * RequestGetDeviceCount. All of this state lives in one Keyboard that BeginScript resets, so
 * scripts must run one after another. Any broken rule about what the program writes calls abort.
 */
#include "ScriptedKeyboard.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "device/CommandFrame.h"
#include "device/DeviceSelectors.h"

namespace fuzzdevice {

namespace {

using Bytes = std::vector<uint8_t>;
using Header = std::array<uint8_t, 4>;  // command, length, offset low, offset high

// The Late kind can only echo one of this many earlier request headers; the oldest is dropped
// first.
constexpr size_t kRemembered = 16;
constexpr size_t kLibraryReadBuffer = 4096;  // the library's read buffer per registration

// The kind lives in step bits 0-2, so all eight values have a case in BuildFrame; the flags below
// share the same byte.
enum Kind : uint8_t { Answer, Failure, Silent, WrongEcho, Short, Long, Late, Raw };
constexpr uint8_t kVariant = 0x08;
constexpr uint8_t kTwice = 0x10;
constexpr uint8_t kMore = 0x20;
constexpr uint8_t kConsumerFirst = 0x40;
constexpr uint8_t kHeldBack = 0x80;

struct Keyboard {
    // Not owned: points into the caller's bytes given to BeginScript.
    const uint8_t* script = nullptr;
    size_t size = 0;
    // Read cursor; next and take never move it past size, so size - at never wraps.
    size_t at = 0;
    size_t writes = 0;
    bool faithful = false;
    std::vector<Header> recent;  // the last requests, oldest first
    std::vector<Bytes> held;     // frames for the start of the next exchange
    HidServCallback control = nullptr;
    HidServCallback consumer = nullptr;
    // Starts at 1 and is not reset by BeginScript, so ids keep rising across scripts and are never
    // 0.
    uint32_t nextUnitId = 1;
    // Reused for every delivery; Deliver zeroes it first, so bytes from an earlier, longer frame
    // never remain.
    std::array<uint8_t, kLibraryReadBuffer> readBuffer{};

    bool exhausted() const { return at >= size; }
    // Once the script has run out, every further read yields 0. For example, an Answer step that
    // is the last byte gets a payload length of 0.
    uint8_t next() { return exhausted() ? 0 : script[at++]; }
    // Up to n script bytes into `out` (fewer when the script ends).
    void take(uint8_t* out, size_t n) {
        // If 3 bytes remain and n is 10, only 3 are copied and the rest of out keeps its zeros.
        size_t count = std::min(n, size - at);
        if (count > 0)
            std::memcpy(out, script + at, count);
        at += count;
    }
};

// Global because the library's callbacks carry no user data; this is the one keyboard every entry
// point works on.
Keyboard keyboard;

// A failed check aborts, which the fuzzer reports as a crash.
void Require(bool condition) {
    if (!condition)
        std::abort();
}

// Calls back the way the library does: the input in a buffer of its own and
// in the registration's read buffer.
void Deliver(HidServCallback callback, uint32_t tag, const Bytes& bytes) {
    // No callback registered yet for this interface: the frame is dropped.
    if (!callback)
        return;
    // An exact-size copy: reading past the frame's length is caught.
    std::unique_ptr<uint8_t[]> input(bytes.empty() ? nullptr : new uint8_t[bytes.size()]);
    if (input)
        std::memcpy(input.get(), bytes.data(), bytes.size());
    // Zeroing before the copy leaves the buffer zero beyond the frame. A frame longer than the
    // buffer is cut to its size, while the length passed in the event stays the full size.
    keyboard.readBuffer.fill(0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), keyboard.readBuffer.size()),
                keyboard.readBuffer.begin());
    // The registration lives only for this call; the callback runs synchronously on the writing
    // thread.
    HidServRegistration registration{};
    registration.readBuffer = keyboard.readBuffer.data();
    HidServEventData data{tag, static_cast<uint32_t>(bytes.size()), input.get(), nullptr,
                          &registration};
    HidServEvent event{HIDSERV_EVENT_INPUT, 0, &data};
    callback(&event);
}

Header HeaderOf(const uint8_t* frame) {
    return {frame[device::kFrameCommandAt], frame[device::kFrameLengthAt],
            frame[device::kFrameOffsetAt], frame[device::kFrameOffsetAt + 1]};
}

// Builds a whole-size frame of zeros with the report id, the header at the command position and
// the status. Only the Answer kind then calls SetFrameChecksum.
Bytes Echo(const Header& header, uint8_t status) {
    Bytes frame(device::kFrameSize, 0);
    frame[device::kFrameReportIdAt] = device::kReportId;
    std::copy(header.begin(), header.end(), frame.begin() + device::kFrameCommandAt);
    frame[device::kFrameStatusAt] = status;
    return frame;
}

// The frame one step describes, or nothing for silence.
std::optional<Bytes> BuildFrame(uint8_t step, const Header& request) {
    const bool variant = (step & kVariant) != 0;
    switch (static_cast<Kind>(step & 0x07)) {
        case Answer: {
            Header header = request;
            if (variant)
                header[1] = header[2] = header[3] = 0;
            Bytes frame = Echo(header, 0);
            // Reads a length byte, then that many payload bytes, in that order. The length is 0 to
            // kPayloadSize; the rest of the payload stays zero.
            keyboard.take(frame.data() + device::kPayloadOffset,
                          keyboard.next() % (device::kPayloadSize + 1));
            device::SetFrameChecksum(frame.data());
            return frame;
        }
        case Failure:
            return Echo(request, variant ? device::kStatusFailFF : device::kStatusFailFE);
        case Silent:
            return std::nullopt;
        case WrongEcho: {
            Header header = request;
            const size_t which = keyboard.next() % header.size();
            // OR-ing in bit 0 makes the XOR value nonzero, so the chosen header byte always
            // differs from the request's.
            header[which] ^= static_cast<uint8_t>(keyboard.next() | 1);
            return Echo(header, 0);
        }
        case Short: {
            Bytes frame = Echo(request, 0);
            // Between 0 and kFrameSize - 1 bytes, so the frame is always shorter than a whole one,
            // and may be empty.
            frame.resize(keyboard.next() % device::kFrameSize);
            return frame;
        }
        case Long: {
            Bytes frame = Echo(request, 0);
            // From kFrameSize + 1 to kFrameSize + 64 bytes. Everything from the payload onward
            // comes from the script, overwriting the echo's zeros.
            frame.resize(device::kFrameSize + 1 + keyboard.next() % 64);
            keyboard.take(frame.data() + device::kPayloadOffset,
                          frame.size() - device::kPayloadOffset);
            return frame;
        }
        case Late: {
            // The pick byte is read even when no earlier request exists, so the script position
            // does not depend on history.
            const uint8_t pick = keyboard.next();
            const Header header =
                keyboard.recent.empty() ? request : keyboard.recent[pick % keyboard.recent.size()];
            return Echo(header, variant ? device::kStatusFailFE : 0);
        }
        case Raw: {
            // From 0 to 80 bytes, with no report id or header set by this code.
            Bytes frame(keyboard.next() % 81, 0);
            keyboard.take(frame.data(), frame.size());
            return frame;
        }
    }
    return std::nullopt;
}

// A faithful keyboard's answer carries the memory its header names; an
// answer that leaves length and offset zero answers the waiting request.
void FillFromMemory(Bytes& frame, const Header& request) {
    if (frame.size() <= device::kPayloadOffset)
        return;
    Header header = HeaderOf(frame.data());
    // Matches only when the command also agrees. An Answer variant for command 5 fills from the
    // request's length and offset, while a zeroed header with another command fills from offset 0.
    if (header[1] == 0 && header[2] == 0 && header[3] == 0 && header[0] == request[0])
        header = request;
    // Little-endian: low 0x20, high 0x01 gives offset 288, so payload byte 3 becomes
    // KeyboardMemory(command, 291).
    const uint32_t offset = header[2] | header[3] << 8;
    // Only the whole-frame part is refilled: a Long frame's bytes past kFrameSize keep their
    // script bytes, and a Short frame only as far as it reaches. The status byte is left alone, so
    // failure frames carry memory too.
    const size_t end = std::min(frame.size(), device::kFrameSize);
    for (size_t i = device::kPayloadOffset; i < end; ++i)
        frame[i] =
            KeyboardMemory(header[0], offset + static_cast<uint32_t>(i - device::kPayloadOffset));
}

// Runs the script's steps for one request.
void RunSteps(const Header& request) {
    // With no script left, each request gets a frame with failure status FE instead of nothing.
    if (keyboard.exhausted()) {
        // A keyboard that refuses: failing at once, where silence would cost
        // a time-out's wait in the kernel even at zero.
        Deliver(keyboard.control, HIDSERV_TAG_CTRL, Echo(request, device::kStatusFailFE));
        return;
    }
    while (!keyboard.exhausted()) {
        const uint8_t step = keyboard.next();
        if (step & kConsumerFirst) {
            // The two consumer bytes are read before any bytes BuildFrame takes, which fixes the
            // script layout of a step.
            const uint8_t low = keyboard.next();
            const uint8_t high = keyboard.next();
            Deliver(keyboard.consumer, HIDSERV_TAG_CONS, Bytes{low, high, 0, 0});
        }
        std::optional<Bytes> frame = BuildFrame(step, request);
        if (frame && keyboard.faithful) {
            // A faithful keyboard sends no made-up frames.
            if ((step & 0x07) == Raw)
                frame.reset();
            else
                FillFromMemory(*frame, request);
        }
        if (frame) {
            // With kTwice, both copies go to the same place: both held or both delivered.
            for (int copy = 0; copy < ((step & kTwice) ? 2 : 1); ++copy) {
                if (step & kHeldBack)
                    keyboard.held.push_back(*frame);
                else
                    Deliver(keyboard.control, HIDSERV_TAG_CTRL, *frame);
            }
        }
        // Without kMore, one step answers the request; the loop also ends when the script runs out
        // mid-chain.
        if (!(step & kMore))
            return;
    }
}

bool IsControl(const uint8_t* selector) {
    // Compares only as many bytes as the control selector holds; a null selector is never control.
    return selector && std::memcmp(selector, device::controlSelector().data(),
                                   device::controlSelector().size()) == 0;
}

int Init(int) {
    return 1;
}
int End() {
    return 1;
}
int Debug(int) {
    return 0;
}

int RequestGetDeviceCount(const uint8_t* selector, int, int, int) {
    // Frames held back arrive now, before the next request goes out.
    std::vector<Bytes> held;
    // Emptying the queue before delivering means frames held during these deliveries wait for the
    // next exchange.
    held.swap(keyboard.held);
    for (const Bytes& frame : held) Deliver(keyboard.control, HIDSERV_TAG_CTRL, frame);
    // Held frames arrive even when the count is asked for another interface; only the control
    // interface counts as present.
    return IsControl(selector) ? 1 : 0;
}

int DeleteRequestFromUnitId(uint32_t unitId) {
    // Accepts every id handed out, which are nonzero.
    return unitId != 0 ? 1 : 0;
}
int DeleteRequestFromHandle(void*) {
    return 0;
}
int RequestWrite(const uint8_t*, int, int, const uint8_t*, int, int) {
    return 0;
}

int RequestWriteOne(const uint8_t* selector, int, int, const uint8_t* report, int length, int) {
    // The program sends only whole, checksummed command frames.
    Require(IsControl(selector));
    Require(report != nullptr && length == static_cast<int>(device::kFrameSize));
    Require(report[device::kFrameReportIdAt] == device::kReportId);
    // The stored checksum is little-endian across two bytes.
    const uint16_t checksum = static_cast<uint16_t>(report[device::kFrameChecksumAt] |
                                                    report[device::kFrameChecksumAt + 1] << 8);
    Require(checksum == device::FrameChecksum(report));
    Require(report[device::kFrameLengthAt] <= device::kPayloadSize);

    ++keyboard.writes;
    const Header request = HeaderOf(report);
    // Steps run before this request joins recent, so a Late step echoes an earlier request, or
    // this one when there is none.
    RunSteps(request);
    keyboard.recent.push_back(request);
    // Keeps at most kRemembered headers by dropping the oldest.
    if (keyboard.recent.size() > kRemembered)
        keyboard.recent.erase(keyboard.recent.begin());
    return 1;
}

int RequestStatusWrite(const uint8_t*, HidServCallback, uint32_t, const uint8_t* data, int length,
                       uint32_t* outUnitId) {
    Require(data != nullptr && length == 2);
    // Hands out increasing ids from the shared counter.
    if (outUnitId)
        *outUnitId = keyboard.nextUnitId++;
    return 1;
}

int RequestStatusGet(const uint8_t*, uint8_t*, int) {
    return 0;
}

int RequestAsyncRead(const uint8_t*, HidServCallback callback, uint32_t tag, uint32_t* outUnitId) {
    // A second registration for the same tag replaces the first; other tags get an id but no
    // callback.
    if (tag == HIDSERV_TAG_CTRL)
        keyboard.control = callback;
    else if (tag == HIDSERV_TAG_CONS)
        keyboard.consumer = callback;
    if (outUnitId)
        *outUnitId = keyboard.nextUnitId++;
    return 1;
}

int RequestStatusSetFeature(const uint8_t*, const uint8_t*, int) {
    return 0;
}

}  // namespace

device::HidServApi ScriptedApi() {
    device::HidServApi api;
    api.Init = &Init;
    api.End = &End;
    api.Debug = &Debug;
    api.RequestGetDeviceCount = &RequestGetDeviceCount;
    api.DeleteRequestFromUnitId = &DeleteRequestFromUnitId;
    api.DeleteRequestFromHandle = &DeleteRequestFromHandle;
    api.RequestWrite = &RequestWrite;
    api.RequestWriteOne = &RequestWriteOne;
    api.RequestStatusWrite = &RequestStatusWrite;
    api.RequestStatusGet = &RequestStatusGet;
    api.RequestAsyncRead = &RequestAsyncRead;
    api.RequestStatusSetFeature = &RequestStatusSetFeature;
    return api;
}

uint8_t KeyboardMemory(uint8_t command, uint32_t address) {
    // A pure function of command and address, so a checker can recompute any expected byte. The
    // result wraps to 8 bits: command 1, address 256 gives 38656 + 7 + 89 = 38752, which becomes
    // 96.
    return static_cast<uint8_t>(address * 151 + (address >> 8) * 7 + command * 89);
}

// Callbacks are cleared, so frames are dropped until the link registers its reads again. The
// unit-id counter and read buffer carry over.
void BeginScript(const uint8_t* data, size_t size, bool faithful) {
    keyboard.faithful = faithful;
    keyboard.script = data;
    keyboard.size = size;
    keyboard.at = 0;
    keyboard.writes = 0;
    keyboard.recent.clear();
    keyboard.held.clear();
    keyboard.control = nullptr;
    keyboard.consumer = nullptr;
}

// Counts only writes that passed every check in RequestWriteOne.
size_t RequestsWritten() {
    return keyboard.writes;
}

}  // namespace fuzzdevice
