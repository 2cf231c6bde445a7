// What a peer on the virtual keyboard's socket sends, read by the library's
// socket backend: the input is the byte stream the peer writes before it
// closes its side. The backend runs as in the library, on its own thread,
// connected to a socket this target listens on, with a real dispatcher whose
// standing reads check every event they get.
//
// The stream must come out as a reader of the framing would take it: every
// whole control report and consumer report up to the first corrupt length, in
// order, each to its own interface (cut to the read buffer's size), each
// traced once; nothing on the other interfaces; and the keyboard counted as
// gone once the peer has closed. The same bytes fed to the framing decoder
// in small pieces give the same messages.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "../support/ScratchFile.h"
#include "DeviceTable.h"
#include "Dispatcher.h"
#include "ReportTrace.h"
#include "VkbdBackend.h"
#include "vkbd/VkbdWire.h"

namespace {

using hidserv::Interface;
using vkbd::wire::MessageType;
using Bytes = std::vector<uint8_t>;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

struct Message {
    uint8_t type;
    Bytes payload;
};

// The framing, read independently of the library: u8 type, u32 length
// little-endian, payload; a length above the limit ends the stream.
std::vector<Message> ReferenceMessages(const uint8_t* data, size_t size) {
    std::vector<Message> messages;
    size_t at = 0;
    while (size - at >= vkbd::wire::kHeaderSize) {
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= uint32_t(data[at + 1 + i]) << (8 * i);
        if (length > vkbd::wire::kMaxPayload || size - at - vkbd::wire::kHeaderSize < length)
            break;
        const uint8_t* payload = data + at + vkbd::wire::kHeaderSize;
        messages.push_back({data[at], Bytes(payload, payload + length)});
        at += vkbd::wire::kHeaderSize + length;
    }
    return messages;
}

// What the standing reads saw, filled on the library's callback threads.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> control;
    std::vector<Bytes> consumer;
    int otherInputs = 0;
    int controlCount = -1;  // the latest device count each read was told
    int consumerCount = -1;

    void reset() {
        std::lock_guard lock(mutex);
        control.clear();
        consumer.clear();
        otherInputs = 0;
        controlCount = consumerCount = -1;
    }
};

Seen seen;

// The event as the library promises it: the input and the registration's
// read buffer both hold the report, the buffer zero beyond it.
int OnEvent(HidServEvent* event) {
    Require(event && event->data && event->data->registration);
    const HidServEventData& data = *event->data;
    std::lock_guard lock(seen.mutex);
    if (event->kind == HIDSERV_EVENT_DEVICE_COUNT) {
        Require(data.value <= 1);
        if (data.tag == HIDSERV_TAG_CTRL)
            seen.controlCount = static_cast<int>(data.value);
        else if (data.tag == HIDSERV_TAG_CONS)
            seen.consumerCount = static_cast<int>(data.value);
        seen.changed.notify_all();
        return 1;
    }
    Require(event->kind == HIDSERV_EVENT_INPUT);
    Require(data.value <= hidserv::kMaxReportSize);
    Require(data.value == 0 || data.input != nullptr);
    Bytes input(data.input, data.input + data.value);
    const uint8_t* buffer = data.registration->readBuffer;
    Require(std::equal(input.begin(), input.end(), buffer));
    Require(std::all_of(buffer + input.size(), buffer + hidserv::kMaxReportSize,
                        [](uint8_t b) { return b == 0; }));
    if (data.tag == HIDSERV_TAG_CTRL)
        seen.control.push_back(std::move(input));
    else if (data.tag == HIDSERV_TAG_CONS)
        seen.consumer.push_back(std::move(input));
    else
        ++seen.otherInputs;
    return 1;
}

constexpr uint32_t kTagKeyboard = 0x4B455953u;  // a standing read on the keyboard interface

struct Library {
    hidserv::Dispatcher dispatcher;
    hidserv::DeviceTable table{dispatcher};
    std::string socketPath = fuzzsupport::ScratchPath("vkbd.sock");
    std::string tracePath = fuzzsupport::ScratchPath("trace");

    Library() {
        dispatcher.start();
        dispatcher.add(Interface::Control, &OnEvent, HIDSERV_TAG_CTRL, true);
        dispatcher.add(Interface::Consumer, &OnEvent, HIDSERV_TAG_CONS, true);
        dispatcher.add(Interface::Keyboard, &OnEvent, kTagKeyboard, true);
    }
};

// A listening socket at the path, gone again (and with it the path) once the
// backend has connected, so the backend's later looks find nothing.
int Listen(const std::string& path) {
    ::unlink(path.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Require(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    Require(path.size() < sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    Require(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
    Require(::listen(fd, 1) == 0);
    return fd;
}

void SendAll(int fd, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t sent = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return;  // the backend gave the connection up (a corrupt stream)
        done += static_cast<size_t>(sent);
    }
}

std::string TraceOf(const std::vector<Message>& messages) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const Message& message : messages) {
        if (message.type != static_cast<uint8_t>(MessageType::ControlReport) &&
            message.type != static_cast<uint8_t>(MessageType::ConsumerReport))
            continue;
        text += '<';
        for (uint8_t b : message.payload) {
            text += ' ';
            text += kHex[b >> 4];
            text += kHex[b & 0x0F];
        }
        if (message.payload.empty())
            text += ' ';
        text += '\n';
    }
    return text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The framing decoder alone, fed in pieces of 1 to 7 bytes.
void CheckPiecewise(const uint8_t* data, size_t size, const std::vector<Message>& expected) {
    vkbd::wire::Decoder decoder;
    std::vector<Message> got;
    size_t at = 0;
    for (size_t piece = 1; at < size; piece = piece % 7 + 1) {
        const size_t n = std::min(piece, size - at);
        decoder.feed(data + at, n);
        at += n;
        while (auto message = decoder.next())
            got.push_back({static_cast<uint8_t>(message->type), std::move(message->payload)});
    }
    Require(got.size() == expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        Require(got[i].type == expected[i].type && got[i].payload == expected[i].payload);
}

// A report as a callback gets it: cut to the registration's read buffer.
Bytes Cut(const Bytes& payload) {
    const size_t length = std::min(payload.size(), hidserv::kMaxReportSize);
    return Bytes(payload.begin(), payload.begin() + static_cast<long>(length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Library* library = new Library;  // lives for the process: its lanes keep running
    const std::vector<Message> messages = ReferenceMessages(data, size);
    CheckPiecewise(data, size, messages);
    // A lane drops inputs beyond this many waiting ones; only a stream longer
    // than libFuzzer's default length could send that many.
    if (messages.size() >= 4096)
        return 0;

    seen.reset();
    ::unlink(library->tracePath.c_str());
    {
        hidserv::ReportTrace trace(library->tracePath);
        hidserv::VkbdBackend backend(library->socketPath, library->table, library->dispatcher,
                                     trace);
        const int listener = Listen(library->socketPath);
        backend.connectNow();
        const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        Require(peer >= 0);
        ::close(listener);
        ::unlink(library->socketPath.c_str());
        Require(library->table.count(Interface::Control) == 1);

        backend.start();
        SendAll(peer, data, size);
        ::shutdown(peer, SHUT_WR);
        {
            // The peer has closed: the keyboard leaves, and both reads hear so
            // after every report before it.
            std::unique_lock lock(seen.mutex);
            Require(seen.changed.wait_for(lock, std::chrono::seconds(20), [] {
                return seen.controlCount == 0 && seen.consumerCount == 0;
            }));
        }
        backend.stop();
        ::close(peer);
    }

    std::vector<Bytes> control, consumer;
    for (const Message& message : messages) {
        if (message.type == static_cast<uint8_t>(MessageType::ControlReport))
            control.push_back(Cut(message.payload));
        else if (message.type == static_cast<uint8_t>(MessageType::ConsumerReport))
            consumer.push_back(Cut(message.payload));
    }
    std::lock_guard lock(seen.mutex);
    Require(seen.otherInputs == 0);
    Require(seen.control == control);
    Require(seen.consumer == consumer);
    Require(ReadFile(library->tracePath) == TraceOf(messages));
    return 0;
}
