// libHidServ.so driven through its exported entry points against a fake
// virtual keyboard on a private socket.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EventLog.h"
#include "FakeKeyboardPeer.h"
#include "hidserv/HidServ.h"
#include "support/ForeignServer.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;
using vkbd::wire::Message;
using vkbd::wire::MessageType;
using Bytes = std::vector<uint8_t>;
using Selector = std::array<uint8_t, HIDSERV_SELECTOR_SIZE>;

namespace {

// Packs a selector in the sixteen listed bytes: byte 0 is 0x0F, bytes 4-5 the vendor, 6-7 the
// product, 8-9 the usage page and 10-11 the usage, each low byte first, and every other byte zero.
// For example, vendor 0x046D puts 0x6D in byte 4 and 0x04 in byte 5. The test of bad selectors
// changes byte 0 and byte 15 to show that the library checks those bytes too.
Selector makeSelector(uint16_t page, uint16_t usage, uint16_t vendor = HIDSERV_VENDOR_ID,
                      uint16_t product = HIDSERV_PRODUCT_ID) {
    return {0x0F,
            0,
            0,
            0,
            uint8_t(vendor),
            uint8_t(vendor >> 8),
            uint8_t(product),
            uint8_t(product >> 8),
            uint8_t(page),
            uint8_t(page >> 8),
            uint8_t(usage),
            uint8_t(usage >> 8),
            0,
            0,
            0,
            0};
}

// The four selectors the keyboard answers to, all with the default vendor and product; every test
// addresses the library through them.
const Selector kKeyboard = makeSelector(HIDSERV_KEYBOARD_USAGE_PAGE, HIDSERV_KEYBOARD_USAGE);
const Selector kConsumer = makeSelector(HIDSERV_CONSUMER_USAGE_PAGE, HIDSERV_CONSUMER_USAGE);
const Selector kControl = makeSelector(HIDSERV_CONTROL_USAGE_PAGE, HIDSERV_CONTROL_USAGE);
const Selector kStatus = makeSelector(HIDSERV_STATUS_USAGE_PAGE, HIDSERV_STATUS_USAGE);
// Extra tags, distinct from the HIDSERV_TAG_* ones, so that a second read on an interface can be
// told apart in the event log.
constexpr uint32_t kTagKeyboard = 0x4B455942;    // "KEYB"
constexpr uint32_t kTagSecondCons = 0x434F4E32;  // "CON2"

// A 64-byte control frame: report id 4, the command, then the given payload.
Bytes controlFrame(uint8_t command, Bytes payload = {}) {
    // Bytes 1, 2 and 4-7 stay zero and the payload starts at byte 8, so a payload of at most 56
    // bytes fits. For example, controlFrame(0x02) is 04 00 00 02 followed by 60 zeros, which is
    // what the padded short request is compared against.
    Bytes frame(64, 0);
    frame[0] = 0x04;
    frame[3] = command;
    for (size_t i = 0; i < payload.size(); ++i) frame[8 + i] = payload[i];
    return frame;
}

// The fake keyboard's answer to a request: the request with byte 8 set.
Bytes responseTo(const Bytes& request) {
    // Padding to 64 first means a short request also gets a full-length answer, and byte 8 is
    // always overwritten. A test can then build the expected input from the request it sent.
    Bytes response = request;
    response.resize(64, 0);
    response[8] = 0xA5;
    return response;
}

// Peer handler that replies only to control reports; status writes and every other message type
// get no answer.
void answerEveryRequest(FakeKeyboardPeer& peer, const Message& message) {
    if (message.type == MessageType::ControlReport)
        peer.send(MessageType::ControlReport, responseTo(message.payload));
}

// Builds a line in the trace file's format: the direction character, then a space and two
// lowercase hex digits per byte. For example, '>' with {0x04, 0xAB} gives "> 04 ab". The four-byte
// buffer holds the space, the two digits and the terminating NUL.
std::string hexLine(char direction, const Bytes& bytes) {
    std::string line(1, direction);
    char hex[4];
    for (uint8_t byte : bytes) {
        std::snprintf(hex, sizeof hex, " %02x", byte);
        line += hex;
    }
    return line;
}

// Counts the entries of /proc/self/task, one per thread of this process on Linux, so that the
// threads the library starts show up as a difference.
size_t threadCount() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

class HidServLibraryTest : public ::testing::Test {
  protected:
    // The environment is set before any Init so that the library looks for the keyboard on this
    // test's own socket. KEYTUNE_HIDRAW=0 keeps the hidraw source off, and the trace is unset so
    // that a trace path from an earlier test does not carry over. The peer exists but does not
    // listen until a test calls listen(). The event log is a single shared instance, so it is
    // cleared for each test.
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        socketPath_ = dir_.file("kb.sock");
        setenv("KEYTUNE_VKBD_SOCKET", socketPath_.c_str(), 1);
        setenv("KEYTUNE_HIDRAW", "0", 1);
        unsetenv("KEYTUNE_TRACE");
        peer_ = std::make_unique<FakeKeyboardPeer>(socketPath_);
        EventLog::instance().clear();
    }

    // End runs before the peer is destroyed, so the library is stopped while its socket still
    // exists. Calling End again after a test already ended the library returns 0, as the first
    // test checks.
    void TearDown() override {
        End();
        peer_.reset();
    }

    // Registers EventLog::record under `tag`. It expects a positive result and a nonzero unit id,
    // and returns the id for a later DeleteRequestFromUnitId.
    uint32_t readWith(const Selector& selector, uint32_t tag) {
        uint32_t unitId = 0;
        EXPECT_GT(RequestAsyncRead(selector.data(), &EventLog::record, tag, &unitId), 0);
        EXPECT_NE(unitId, 0u);
        return unitId;
    }

    // Polls the count every 10 ms until it equals `count`. It gives up with false once the
    // deadline, 1500 ms by default, has passed.
    static bool waitForCount(const Selector& selector, int count,
                             std::chrono::milliseconds timeout = 1500ms) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (RequestGetDeviceCount(selector.data(), 0, 0, 0) != count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // Waits until `tag` has seen a device-count event with this value.
    static bool waitForCountEvent(uint32_t tag, uint32_t value) {
        // Scans only this tag's device-count events, so an event of the right value under another
        // tag does not end the wait.
        return EventLog::instance().waitFor([&](const auto& events) {
            for (const auto& event : EventLog::withTag(events, tag, HIDSERV_EVENT_DEVICE_COUNT))
                if (event.value == value)
                    return true;
            return false;
        });
    }

    // Uses at least `count` rather than exactly, so inputs that arrive after the wanted ones do
    // not make the wait fail.
    static bool waitForInputs(uint32_t tag, size_t count) {
        return EventLog::instance().waitFor([&](const auto& events) {
            return EventLog::withTag(events, tag, HIDSERV_EVENT_INPUT).size() >= count;
        });
    }

    // Temporary folder holding the socket, trace files and any other paths a test creates.
    testsupport::TempFolder dir_;
    std::string socketPath_;
    std::unique_ptr<FakeKeyboardPeer> peer_;
};

TEST_F(HidServLibraryTest, ExportsTheTwelveNamesAndTheUnusedOnesReturnZero) {
    // Loads the built library by path so that dlsym looks up its exported symbols directly.
    // RTLD_NOW resolves every symbol at load time.
    void* library = dlopen(KEYTUNE_STAGE_DIR "/libHidServ.so", RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name :
         {"Init", "End", "Debug", "RequestGetDeviceCount", "DeleteRequestFromUnitId",
          "DeleteRequestFromHandle", "RequestWrite", "RequestWriteOne", "RequestStatusWrite",
          "RequestStatusGet", "RequestAsyncRead", "RequestStatusSetFeature"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // This is the mangled name of a C++ member function in namespace hidserv; only the plain C
    // entry-point names above are expected to be exported.
    EXPECT_EQ(dlsym(library, "_ZN7hidserv7Service4initEv"), nullptr) << "internals stay hidden";

    peer_->listen();
    ASSERT_GT(Init(0), 0);
    Bytes data = controlFrame(1);
    uint8_t status[2] = {};
    EXPECT_EQ(Debug(1), 0);
    EXPECT_EQ(DeleteRequestFromHandle(&data), 0);
    EXPECT_EQ(RequestWrite(kControl.data(), 0, 0, data.data(), 64, 0), 0);
    EXPECT_EQ(RequestStatusGet(kStatus.data(), status, 2), 0);
    EXPECT_EQ(RequestStatusSetFeature(kStatus.data(), status, 2), 0);
    // Gives the library 100 ms: if any of the calls above had reached the socket, the peer would
    // have a message by then.
    EXPECT_FALSE(peer_->nextMessage(100ms)) << "the unused names write nothing";
    EXPECT_EQ(End(), 0);
    EXPECT_EQ(End(), 0) << "a second End is harmless";
    dlclose(library);
}

TEST_F(HidServLibraryTest, CountsAKeyboardAlreadyListeningRightAfterInit) {
    peer_->listen();
    ASSERT_GT(Init(0), 0);
    // A keyboard that listens before Init is already counted on every one of its four interfaces
    // when Init returns.
    for (const Selector& selector : {kKeyboard, kConsumer, kControl, kStatus})
        EXPECT_EQ(RequestGetDeviceCount(selector.data(), 0, 0, 0), 1);
    EXPECT_GT(Init(0), 0) << "a second Init keeps the running library";
    EXPECT_EQ(RequestGetDeviceCount(kControl.data(), 0, 0, 0), 1);

    // The keyboard found by Init is not announced again as an arrival: the
    // caller took its count itself.
    readWith(kControl, HIDSERV_TAG_CTRL);
    // Leaves 300 ms for any event to arrive; an empty log means neither an arrival nor anything
    // else was reported to the new read.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(EventLog::instance().events().empty());
}

TEST_F(HidServLibraryTest, SelectorsOtherThanTheKeyboardsFourCountNothing) {
    peer_->listen();
    ASSERT_GT(Init(0), 0);
    // Each bad selector differs from kControl in one field: the vendor, the product or the usage,
    // or it uses a different page and usage altogether.
    std::vector<Selector> bad = {
        makeSelector(HIDSERV_CONTROL_USAGE_PAGE, HIDSERV_CONTROL_USAGE, 0x046D),
        makeSelector(HIDSERV_CONTROL_USAGE_PAGE, HIDSERV_CONTROL_USAGE, HIDSERV_VENDOR_ID, 0x5005),
        makeSelector(HIDSERV_CONTROL_USAGE_PAGE, 0x0093),
        makeSelector(0x0001, 0x0002),
    };
    Selector wrongHead = kControl;
    wrongHead[0] = 0x0E;
    Selector wrongTail = kControl;
    wrongTail[15] = 1;
    bad.push_back(wrongHead);
    bad.push_back(wrongTail);
    for (const Selector& selector : bad) {
        EXPECT_EQ(RequestGetDeviceCount(selector.data(), 0, 0, 0), 0);
        // The unit id is preset to a nonzero value so that the test shows a refused read sets it
        // back to 0.
        uint32_t unitId = 77;
        EXPECT_EQ(RequestAsyncRead(selector.data(), &EventLog::record, HIDSERV_TAG_CTRL, &unitId),
                  0);
        EXPECT_EQ(unitId, 0u);
    }
    // A null selector is refused with 0, just like an unknown one.
    EXPECT_EQ(RequestGetDeviceCount(nullptr, 0, 0, 0), 0);
    EXPECT_EQ(RequestGetDeviceCount(kControl.data(), 0, 0, 0), 1) << "the good one still counts";
}

TEST_F(HidServLibraryTest, ArrivalAndRemovalReachEveryStandingReadWithItsCount) {
    // Init runs with no keyboard listening, so the reads are registered before any device exists.
    ASSERT_GT(Init(0), 0);
    EXPECT_EQ(RequestGetDeviceCount(kControl.data(), 0, 0, 0), 0);
    readWith(kConsumer, HIDSERV_TAG_CONS);
    readWith(kControl, HIDSERV_TAG_CTRL);
    readWith(kKeyboard, kTagKeyboard);

    peer_->listen();
    // The count is polled first; the wait for each tag's event follows, so an event that lags the
    // count still gets its own timeout.
    EXPECT_TRUE(waitForCount(kControl, 1)) << "a keyboard started after Init is noticed";
    for (uint32_t tag : {HIDSERV_TAG_CONS, HIDSERV_TAG_CTRL, kTagKeyboard})
        EXPECT_TRUE(waitForCountEvent(tag, 1)) << std::hex << tag;

    peer_->stop();
    EXPECT_TRUE(waitForCount(kControl, 0));
    for (uint32_t tag : {HIDSERV_TAG_CONS, HIDSERV_TAG_CTRL, kTagKeyboard})
        EXPECT_TRUE(waitForCountEvent(tag, 0)) << std::hex << tag;

    // The library keeps watching: the keyboard may come back.
    peer_ = std::make_unique<FakeKeyboardPeer>(socketPath_);
    peer_->listen();
    EXPECT_TRUE(waitForCount(kControl, 1));
    for (uint32_t tag : {HIDSERV_TAG_CONS, HIDSERV_TAG_CTRL, kTagKeyboard}) {
        // The count can change before the events are out; the first arrival's
        // count of 1 is there already, so the wait is for the third event.
        EXPECT_TRUE(EventLog::instance().waitFor([tag](const auto& events) {
            return EventLog::withTag(events, tag, HIDSERV_EVENT_DEVICE_COUNT).size() >= 3;
        })) << std::hex
            << tag;
        std::vector<uint32_t> counts;
        for (const auto& event :
             EventLog::withTag(EventLog::instance().events(), tag, HIDSERV_EVENT_DEVICE_COUNT))
            counts.push_back(event.value);
        // Each tag must have seen arrival, removal and arrival again, in that order and with
        // nothing in between.
        EXPECT_EQ(counts, (std::vector<uint32_t>{1, 0, 1})) << std::hex << tag;
    }
}

TEST_F(HidServLibraryTest, RequestReachesTheKeyboardAndItsResponseArrivesUnderCtrl) {
    peer_->setHandler(answerEveryRequest);
    peer_->listen();
    ASSERT_GT(Init(0), 0);
    readWith(kConsumer, HIDSERV_TAG_CONS);
    readWith(kControl, HIDSERV_TAG_CTRL);

    Bytes request = controlFrame(0x01, {1, 2, 3});
    // RequestWriteOne returns a positive value once the report is handed to the keyboard, and the
    // peer then receives it unchanged as one control message.
    ASSERT_GT(RequestWriteOne(kControl.data(), 0, 0, request.data(), 64, 0), 0);
    auto sent = peer_->nextMessage(2000ms);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->type, MessageType::ControlReport);
    EXPECT_EQ(sent->payload, request);

    ASSERT_TRUE(waitForInputs(HIDSERV_TAG_CTRL, 1));
    auto inputs =
        EventLog::withTag(EventLog::instance().events(), HIDSERV_TAG_CTRL, HIDSERV_EVENT_INPUT);
    ASSERT_EQ(inputs.size(), 1u);
    // The input event's value is the report length, 64 here. Both the event's input bytes and the
    // read's buffer hold the keyboard's reply.
    EXPECT_EQ(inputs[0].value, 64u);
    EXPECT_EQ(inputs[0].input, responseTo(request));
    EXPECT_EQ(inputs[0].readBuffer, responseTo(request));

    // A short request goes out padded to the 64-byte report; a longer one does not fit.
    Bytes shortRequest = {0x04, 0x00, 0x00, 0x02};
    ASSERT_GT(RequestWriteOne(kControl.data(), 0, 0, shortRequest.data(), 4, 0), 0);
    auto padded = peer_->nextMessage(2000ms);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->payload, controlFrame(0x02));
    Bytes tooLong(65, 0x04);
    // A request of 65 bytes does not fit the 64-byte report and is refused with a result of zero
    // or less.
    EXPECT_LE(RequestWriteOne(kControl.data(), 0, 0, tooLong.data(), 65, 0), 0);

    // The test waits for the reply to the padded short request first, so that by the time it
    // checks the consumer tag, both control replies have been delivered.
    ASSERT_TRUE(waitForInputs(HIDSERV_TAG_CTRL, 2));
    EXPECT_TRUE(
        EventLog::withTag(EventLog::instance().events(), HIDSERV_TAG_CONS, HIDSERV_EVENT_INPUT)
            .empty())
        << "control reports do not reach the consumer read";
}

TEST_F(HidServLibraryTest, ConsumerReportLandsInTheConsReadBuffer) {
    peer_->listen();
    ASSERT_GT(Init(0), 0);
    readWith(kConsumer, HIDSERV_TAG_CONS);
    readWith(kControl, HIDSERV_TAG_CTRL);

    // The peer needs the library connected before send can deliver anything, so the test waits for
    // the connection first.
    ASSERT_TRUE(peer_->waitConnected(2000ms));
    Bytes layerSwitch = {0xFF, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    Bytes lighting = {0x01, 0x04};
    ASSERT_TRUE(peer_->send(MessageType::ConsumerReport, layerSwitch));
    ASSERT_TRUE(peer_->send(MessageType::ConsumerReport, lighting));
    ASSERT_TRUE(waitForInputs(HIDSERV_TAG_CONS, 2));
    auto inputs =
        EventLog::withTag(EventLog::instance().events(), HIDSERV_TAG_CONS, HIDSERV_EVENT_INPUT);
    // Consumer reports keep their own length: 8 and then 2. Each read buffer holds exactly the
    // bytes that were sent, without padding.
    EXPECT_EQ(inputs[0].value, 8u);
    EXPECT_EQ(inputs[0].readBuffer, layerSwitch);
    EXPECT_EQ(inputs[1].value, 2u);
    EXPECT_EQ(inputs[1].readBuffer, lighting);
    EXPECT_TRUE(
        EventLog::withTag(EventLog::instance().events(), HIDSERV_TAG_CTRL, HIDSERV_EVENT_INPUT)
            .empty());
}

TEST_F(HidServLibraryTest, StatusWriteReachesTheKeyboardAndItsRegistrationCanBeReleased) {
    peer_->listen();
    ASSERT_GT(Init(0), 0);
    const uint8_t layerB[2] = {0x05, 0x03};
    uint32_t unitId = 0;
    ASSERT_GT(
        RequestStatusWrite(kStatus.data(), &EventLog::record, HIDSERV_TAG_DEL, layerB, 2, &unitId),
        0);
    EXPECT_NE(unitId, 0u);
    auto written = peer_->nextMessage(2000ms);
    ASSERT_TRUE(written);
    // A status write travels as its own message type, and its two bytes go out as they are, not
    // padded to 64.
    EXPECT_EQ(written->type, MessageType::StatusWrite);
    EXPECT_EQ(written->payload, (Bytes{0x05, 0x03}));

    // Releasing a unit id succeeds once with 1. After that, releasing the same id, 0 or an id
    // never handed out all return 0.
    EXPECT_EQ(DeleteRequestFromUnitId(unitId), 1);
    EXPECT_EQ(DeleteRequestFromUnitId(unitId), 0) << "already released";
    EXPECT_EQ(DeleteRequestFromUnitId(0), 0);
    EXPECT_EQ(DeleteRequestFromUnitId(0xDEADBEEF), 0);

    uint32_t other = 5;
    EXPECT_EQ(
        RequestStatusWrite(kControl.data(), &EventLog::record, HIDSERV_TAG_DEL, layerB, 2, &other),
        0)
        << "only the status interface takes status writes";
    // A refused status write also clears the unit id, here preset to 5.
    EXPECT_EQ(other, 0u);
}

TEST_F(HidServLibraryTest, WithoutAKeyboardNothingIsWrittenAndZeroIsReturned) {
    ASSERT_GT(Init(0), 0);
    Bytes request = controlFrame(0x01);
    // With no keyboard present, a write returns 0 instead of a positive count.
    EXPECT_EQ(RequestWriteOne(kControl.data(), 0, 0, request.data(), 64, 0), 0);
    const uint8_t status[2] = {0x05, 0x02};
    uint32_t unitId = 9;
    EXPECT_EQ(
        RequestStatusWrite(kStatus.data(), &EventLog::record, HIDSERV_TAG_DEL, status, 2, &unitId),
        0);
    EXPECT_EQ(unitId, 0u);
    End();
    // After End the library counts nothing and refuses new reads until the next Init.
    EXPECT_EQ(RequestGetDeviceCount(kControl.data(), 0, 0, 0), 0) << "after End";
    EXPECT_EQ(RequestAsyncRead(kControl.data(), &EventLog::record, HIDSERV_TAG_CTRL, &unitId), 0);
}

TEST_F(HidServLibraryTest, DeletedReadGetsNothingMore) {
    peer_->listen();
    ASSERT_GT(Init(0), 0);
    uint32_t first = readWith(kConsumer, HIDSERV_TAG_CONS);
    readWith(kConsumer, kTagSecondCons);
    // Only the first of the two consumer reads is released; the second stays registered to show
    // that reports still flow.
    EXPECT_EQ(DeleteRequestFromUnitId(first), 1);

    ASSERT_TRUE(peer_->waitConnected(2000ms));
    ASSERT_TRUE(peer_->send(MessageType::ConsumerReport, {0x10, 0x18}));
    ASSERT_TRUE(waitForInputs(kTagSecondCons, 1));
    // Dropping the client produces a removal. Waiting for its count-0 event on the second tag
    // makes sure every delivery is finished before the test checks that the released tag got
    // nothing.
    peer_->dropClient();
    ASSERT_TRUE(waitForCountEvent(kTagSecondCons, 0));
    auto events = EventLog::instance().events();
    EXPECT_TRUE(EventLog::withTag(events, HIDSERV_TAG_CONS, HIDSERV_EVENT_INPUT).empty());
    EXPECT_TRUE(EventLog::withTag(events, HIDSERV_TAG_CONS, HIDSERV_EVENT_DEVICE_COUNT).empty());
}

// A callback that does what the program's callback does: it counts devices,
// writes the status and releases that registration, sends the next request,
// and finally releases its own registration, all from the library's thread.
std::atomic<uint32_t> gReentrantUnitId{0};
// Atomics, because the library's thread writes them while the test thread reads them. The value -1
// marks that the callback never ran.
std::atomic<int> gReentrantCalls{0};
std::atomic<int> gReentrantCountSeen{-1};

// Device-count events are ignored with 1, so only the first reply triggers the calls back into the
// library. The callback releases its own read last, so the reply to the request it sends here
// never reaches it.
int reentrantCallback(HidServEvent* event) {
    if (event->kind != HIDSERV_EVENT_INPUT)
        return 1;
    ++gReentrantCalls;
    gReentrantCountSeen = RequestGetDeviceCount(kControl.data(), 0, 0, 0);
    const uint8_t status[2] = {0x05, 0x03};
    uint32_t statusId = 0;
    RequestStatusWrite(kStatus.data(), &reentrantCallback, HIDSERV_TAG_DEL, status, 2, &statusId);
    DeleteRequestFromUnitId(statusId);
    Bytes next = controlFrame(0x02);
    RequestWriteOne(kControl.data(), 0, 0, next.data(), 64, 0);
    DeleteRequestFromUnitId(gReentrantUnitId);
    return 1;
}

TEST_F(HidServLibraryTest, CallbacksMayCallBackIntoTheLibrary) {
    peer_->setHandler(answerEveryRequest);
    peer_->listen();
    ASSERT_GT(Init(0), 0);
    // The globals outlive each test, so they are reset before the read is registered.
    gReentrantCalls = 0;
    uint32_t unitId = 0;
    ASSERT_GT(RequestAsyncRead(kControl.data(), &reentrantCallback, HIDSERV_TAG_CTRL, &unitId), 0);
    gReentrantUnitId = unitId;
    // This second read on the control interface, tagged kTagKeyboard, sees both the first reply
    // and the reply to the callback's request.
    readWith(kControl, kTagKeyboard);  // a second read on the same interface, to see replies

    Bytes request = controlFrame(0x01);
    ASSERT_GT(RequestWriteOne(kControl.data(), 0, 0, request.data(), 64, 0), 0);
    std::vector<MessageType> seen;
    for (int i = 0; i < 3; ++i) {
        auto message = peer_->nextMessage(2000ms);
        ASSERT_TRUE(message) << "message " << i;
        seen.push_back(message->type);
    }
    // The order shows the callback's status write and its next request both went out from inside
    // the callback, after the first request.
    EXPECT_EQ(seen, (std::vector<MessageType>{MessageType::ControlReport, MessageType::StatusWrite,
                                              MessageType::ControlReport}));
    // The answer to the callback's own request comes after it released itself.
    ASSERT_TRUE(waitForInputs(kTagKeyboard, 2));
    // Exactly one call: the callback released itself before the second reply arrived. The count it
    // saw from inside the callback was 1.
    EXPECT_EQ(gReentrantCalls, 1);
    EXPECT_EQ(gReentrantCountSeen, 1);
}

// A consumer-report callback that blocks, as one waiting for the program's
// window thread does, until the test releases it.
std::atomic<bool> gBlockedEntered{false};
// Set by the test to let the blocked callback return.
std::atomic<bool> gBlockedRelease{false};

// Sleeps in 1 ms steps until released. The 5 s cap keeps a failing test from stalling the
// library's thread for good.
int blockingCallback(HidServEvent* event) {
    if (event->kind != HIDSERV_EVENT_INPUT)
        return 1;
    gBlockedEntered = true;
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!gBlockedRelease && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    return 1;
}

TEST_F(HidServLibraryTest, BlockedConsumerCallbackDoesNotHoldBackControlResponses) {
    peer_->setHandler(answerEveryRequest);
    peer_->listen();
    ASSERT_GT(Init(0), 0);
    gBlockedEntered = false;
    gBlockedRelease = false;
    uint32_t unitId = 0;
    ASSERT_GT(RequestAsyncRead(kConsumer.data(), &blockingCallback, HIDSERV_TAG_CONS, &unitId), 0);
    readWith(kControl, HIDSERV_TAG_CTRL);
    ASSERT_TRUE(peer_->waitConnected(2000ms));
    ASSERT_TRUE(peer_->send(MessageType::ConsumerReport, {0xFF, 0x02}));
    while (!gBlockedEntered) std::this_thread::sleep_for(1ms);

    Bytes request = controlFrame(0x01);
    // This request is sent only while the consumer callback is known to be blocked.
    ASSERT_GT(RequestWriteOne(kControl.data(), 0, 0, request.data(), 64, 0), 0);
    EXPECT_TRUE(waitForInputs(HIDSERV_TAG_CTRL, 1));
    // The release flag is still false at this point, which proves the control reply was delivered
    // while the consumer callback was still blocked. Releasing it afterwards lets the library's
    // thread finish before TearDown calls End.
    EXPECT_FALSE(gBlockedRelease);
    gBlockedRelease = true;
}

TEST_F(HidServLibraryTest, TraceFileHasOneHexLinePerReportEachWay) {
    std::string tracePath = dir_.file("trace.txt");
    // The trace path is set before Init so that this run of the library picks it up.
    setenv("KEYTUNE_TRACE", tracePath.c_str(), 1);
    peer_->setHandler(answerEveryRequest);
    peer_->listen();
    ASSERT_GT(Init(0), 0);
    readWith(kConsumer, HIDSERV_TAG_CONS);
    readWith(kControl, HIDSERV_TAG_CTRL);

    Bytes request = {0x04, 0xAB, 0x00, 0x01};  // padded to 64 on the way out
    ASSERT_GT(RequestWriteOne(kControl.data(), 0, 0, request.data(), 4, 0), 0);
    ASSERT_TRUE(waitForInputs(HIDSERV_TAG_CTRL, 1));
    ASSERT_TRUE(peer_->waitConnected(2000ms));
    ASSERT_TRUE(peer_->send(MessageType::ConsumerReport, {0xFF, 0x02}));
    ASSERT_TRUE(waitForInputs(HIDSERV_TAG_CONS, 1));
    const uint8_t status[2] = {0x05, 0x03};
    uint32_t unitId = 0;
    ASSERT_GT(
        RequestStatusWrite(kStatus.data(), &EventLog::record, HIDSERV_TAG_DEL, status, 2, &unitId),
        0);
    // The trace file is read only after End has stopped the library.
    End();

    Bytes sent = request;
    sent.resize(64, 0);
    // Four lines are expected, one per report in the order they happened: '>' for what the library
    // sent and '<' for what it received. These are the padded request, its reply, the consumer
    // report and the unpadded status write.
    std::vector<std::string> expected = {hexLine('>', sent), hexLine('<', responseTo(sent)),
                                         "< ff 02", "> 05 03"};
    std::ifstream trace(tracePath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(trace, line);) lines.push_back(line);
    EXPECT_EQ(lines, expected);
    // The first line must start with the four bytes as given, so the zeros that follow it are the
    // padding.
    EXPECT_EQ(lines[0].substr(0, 14), "> 04 ab 00 01 ");
}

// The trace takes everything the program sends: it is never written into a
// file of another account or through a symbolic link, and a FIFO in its place
// (which nobody reads) neither holds up Init nor takes anything.
TEST_F(HidServLibraryTest, TraceRefusesFilesItDoesNotOwn) {
    const std::string real = dir_.file("real.txt");
    // Creates the empty target file that the symbolic link points to.
    std::ofstream(real).flush();
    const std::string link = dir_.file("link.txt");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    const std::string fifo = dir_.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> refused = {link, fifo};
    const std::string foreign = dir_.file("foreign.txt");
    // Only root can give a file to another account, so the foreign-owned case runs only then.
    if (geteuid() == 0) {
        std::ofstream(foreign).flush();
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);  // nobody
        refused.push_back(foreign);
    }
    peer_->setHandler(answerEveryRequest);
    peer_->listen();
    // The event log is not cleared between rounds, so the number of expected inputs grows by one
    // each round.
    size_t answered = 0;
    for (const std::string& path : refused) {
        setenv("KEYTUNE_TRACE", path.c_str(), 1);
        ASSERT_GT(Init(0), 0);
        readWith(kControl, HIDSERV_TAG_CTRL);
        Bytes request = controlFrame(0x01);
        // The exchange with the keyboard still has to work while the trace is refused.
        ASSERT_GT(RequestWriteOne(kControl.data(), 0, 0, request.data(), 64, 0), 0);
        EXPECT_TRUE(waitForInputs(HIDSERV_TAG_CTRL, ++answered));
        End();
        // The FIFO is not read back, since opening a FIFO for reading blocks until a writer opens
        // it.
        if (path != fifo) {
            EXPECT_EQ(testsupport::TempFolder::read(path), "") << path;
        }
        // Nothing may reach the link's target through the link, whichever path is being tried.
        EXPECT_EQ(testsupport::TempFolder::read(real), "") << path;
    }
}

TEST_F(HidServLibraryTest, KeyboardThatClosesMidExchangeIsRemovedWithoutHanging) {
    // The keyboard hangs up on the first request instead of answering.
    peer_->setHandler([](FakeKeyboardPeer& peer, const Message&) { peer.dropClient(); });
    peer_->listen();
    ASSERT_GT(Init(0), 0);
    readWith(kControl, HIDSERV_TAG_CTRL);
    Bytes request = controlFrame(0x01);
    // The write still counts as sent, even though the keyboard hangs up on receiving it.
    EXPECT_GT(RequestWriteOne(kControl.data(), 0, 0, request.data(), 64, 0), 0);
    ASSERT_TRUE(waitForCountEvent(HIDSERV_TAG_CTRL, 0));

    // It comes back (the fake still listens) and this time breaks off inside a
    // message: no input event for the half message, and another removal.
    ASSERT_TRUE(waitForCount(kControl, 1));
    ASSERT_TRUE(peer_->waitConnected(2000ms));
    Bytes halfMessage = vkbd::wire::encode(MessageType::ControlReport, request.data(), 64);
    // Only the first 20 bytes of an encoded control message are sent before the peer drops the
    // connection.
    halfMessage.resize(20);
    ASSERT_TRUE(peer_->sendRaw(halfMessage));
    peer_->dropClient();
    ASSERT_TRUE(EventLog::instance().waitFor([](const auto& events) {
        return EventLog::withTag(events, HIDSERV_TAG_CTRL, HIDSERV_EVENT_DEVICE_COUNT).size() >= 4;
    }));
    // The truncated message must not turn into an input event.
    EXPECT_TRUE(
        EventLog::withTag(EventLog::instance().events(), HIDSERV_TAG_CTRL, HIDSERV_EVENT_INPUT)
            .empty());
}

// Puts environment variables back as they were when the scope ends.
class EnvironmentGuard {
  public:
    // Records whether each variable was set at all, so that a variable that was unset gets unset
    // again instead of being set to an empty value.
    explicit EnvironmentGuard(std::vector<std::string> names) {
        for (auto& name : names) {
            const char* value = getenv(name.c_str());
            saved_.push_back({name, value != nullptr, value ? value : ""});
        }
    }
    // Restores each variable to the state recorded at construction.
    ~EnvironmentGuard() {
        for (const auto& v : saved_)
            v.set ? setenv(v.name.c_str(), v.value.c_str(), 1) : unsetenv(v.name.c_str());
    }

  private:
    struct Saved {
        std::string name;
        bool set;
        std::string value;
    };
    std::vector<Saved> saved_;
};

// Everything the program writes goes to the keyboard: a server that another
// account started on the socket path (here in a folder open to everyone, as
// /tmp is) is not taken for one, and receives nothing. The same server run
// by this user is a keyboard like any other.
TEST_F(HidServLibraryTest, AKeyboardRunByAnotherUserIsNeverTaken) {
    if (geteuid() != 0)
        GTEST_SKIP() << "running a server as another user needs root";
    const std::string shared = dir_.file("shared");
    // The shared folder is sticky and writable by everyone, as /tmp is. The parent folder is
    // opened to 0755 so that the other account can reach it.
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    const Bytes request = controlFrame(0x01);
    for (uid_t user : {testsupport::kNobody, geteuid()}) {
        // Each account gets its own socket name, so the second server does not run into the first
        // one's socket file.
        const std::string path = shared + "/kb" + std::to_string(user) + ".sock";
        setenv("KEYTUNE_VKBD_SOCKET", path.c_str(), 1);
        testsupport::ForeignServer server;
        ASSERT_TRUE(server.start(path, user)) << server.why();
        ASSERT_GT(Init(0), 0);
        readWith(kControl, HIDSERV_TAG_CTRL);
        const bool ours = user == geteuid();
        // A refused socket produces no event, so the test gives the library time for several looks
        // before checking that nothing was taken.
        if (!ours)
            std::this_thread::sleep_for(300ms);  // several looks for the socket
        EXPECT_EQ(RequestGetDeviceCount(kControl.data(), 0, 0, 0), ours ? 1 : 0) << user;
        EXPECT_EQ(RequestWriteOne(kControl.data(), 0, 0, request.data(), 64, 0) > 0, ours) << user;
        // Our own server receives one message: a header plus the 64-byte report. The foreign one
        // receives not a single byte.
        EXPECT_EQ(server.bytesReceived(), ours ? vkbd::wire::kHeaderSize + 64 : 0u) << user;
        End();
    }
}

// Without KEYTUNE_VKBD_SOCKET and XDG_RUNTIME_DIR the socket is looked for in
// the user's own folder keytune-<uid> of the temporary folder, and only while
// that folder is the user's alone.
TEST_F(HidServLibraryTest, FallbackSocketIsTakenOnlyFromAPrivateFolderOfTheUser) {
    // The guard puts these three variables back after the test, since the test changes them beyond
    // what TearDown resets.
    EnvironmentGuard guard({"KEYTUNE_VKBD_SOCKET", "XDG_RUNTIME_DIR", "TMPDIR"});
    unsetenv("KEYTUNE_VKBD_SOCKET");
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", dir_.path().c_str(), 1);
    const std::string folder = dir_.file("keytune-" + std::to_string(geteuid()));
    const std::string real = dir_.file("real");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The peer is replaced by one on the fallback path, keytune-vkbd.sock inside the user's
    // folder.
    peer_ = std::make_unique<FakeKeyboardPeer>(folder + "/keytune-vkbd.sock");
    peer_->listen();
    // The cases run in order, each change starting from the state the one before left behind. The
    // folder first has mode 0711, then is back at 0700 but moved away and replaced by a link, then
    // is moved back in place and given to another account.
    struct Case {
        const char* what;
        std::function<bool()> change;
        int count;
    } cases[] = {
        {"the user's own, mode 0700", [] { return true; }, 1},
        {"open to other users", [&] { return chmod(folder.c_str(), 0711) == 0; }, 0},
        {"a link to a private folder",
         [&] {
             return chmod(folder.c_str(), 0700) == 0 && rename(folder.c_str(), real.c_str()) == 0 &&
                    symlink(real.c_str(), folder.c_str()) == 0;
         },
         0},
        {"another user's",
         [&] {
             return unlink(folder.c_str()) == 0 && rename(real.c_str(), folder.c_str()) == 0 &&
                    chown(folder.c_str(), testsupport::kNobody, testsupport::kNobody) == 0;
         },
         0},
    };
    for (const Case& c : cases) {
        // Skipping the last case leaves the folder as the link from the case before it.
        if (std::string(c.what) == "another user's" && geteuid() != 0)
            continue;  // only root can give a folder away
        // Each round starts a fresh Init so that the library looks for the socket again under the
        // changed folder.
        ASSERT_TRUE(c.change()) << c.what;
        ASSERT_GT(Init(0), 0);
        EXPECT_EQ(RequestGetDeviceCount(kControl.data(), 0, 0, 0), c.count) << c.what;
        End();
    }
}

// Counted for every event kind, not only inputs.
std::atomic<int> gSlowCalls{0};
int slowCallback(HidServEvent* event) {
    ++gSlowCalls;
    // At 20 ms per call, 200 reports would take about 4 s, so a prompt End must cut the delivery
    // short.
    std::this_thread::sleep_for(20ms);
    return 1;
}

TEST_F(HidServLibraryTest, EndReturnsPromptlyWithLiveCallbacksAndConnectionAndInitWorksAgain) {
    peer_->listen();
    ASSERT_GT(Init(0), 0);
    gSlowCalls = 0;
    uint32_t unitId = 0;
    ASSERT_GT(RequestAsyncRead(kConsumer.data(), &slowCallback, HIDSERV_TAG_CONS, &unitId), 0);
    ASSERT_TRUE(peer_->waitConnected(2000ms));
    for (int i = 0; i < 200; ++i) peer_->send(MessageType::ConsumerReport, {0x01, 0x04});
    while (gSlowCalls == 0) std::this_thread::sleep_for(1ms);

    // End runs on another thread so that a hang shows up as a timeout instead of blocking the
    // test.
    auto ended = std::async(std::launch::async, [] { return End(); });
    ASSERT_EQ(ended.wait_for(5s), std::future_status::ready) << "End must not hang";
    EXPECT_EQ(ended.get(), 0);
    int callsAtEnd = gSlowCalls;
    EXPECT_LT(callsAtEnd, 200) << "undelivered reports are dropped at End";
    // End also drops the registration, so its unit id no longer releases anything.
    EXPECT_EQ(DeleteRequestFromUnitId(unitId), 0) << "End released the registration";

    ASSERT_GT(Init(0), 0);
    EXPECT_EQ(RequestGetDeviceCount(kControl.data(), 0, 0, 0), 1);
    std::this_thread::sleep_for(50ms);
    // After 50 ms of the new run, the old callback has had no further calls.
    EXPECT_EQ(gSlowCalls, callsAtEnd) << "registrations of the earlier run stay gone";
}

TEST_F(HidServLibraryTest, HidrawSourceCanBeTurnedOffFromTheEnvironment) {
    // The hidraw source runs a watcher thread of its own; with KEYTUNE_HIDRAW=0
    // the library starts without it.
    size_t before = threadCount();
    ASSERT_GT(Init(0), 0);
    // The hidraw source is off from SetUp, so this is the library's own thread count without it.
    size_t withoutHidraw = threadCount() - before;
    End();
    // Unsetting the variable turns the hidraw source back on, so the second Init should start more
    // threads than the first.
    unsetenv("KEYTUNE_HIDRAW");
    ASSERT_GT(Init(0), 0);
    size_t withHidraw = threadCount() - before;
    End();
    EXPECT_GT(withHidraw, withoutHidraw);
}

}  // namespace
