// libHidServ's hidraw backend, in this process, against emulated keyboards:
// which nodes it takes, the reports it reads and writes, arrival and removal.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "HidrawFixture.h"
#include "device/DeviceLink.h"
#include "device/DeviceSelectors.h"
#include "device/HidServLibrary.h"
#include "support/LibraryLink.h"
#include "support/VkbdRunner.h"

using namespace std::chrono_literals;
using namespace hidrawtest;

namespace {

// libHidServ from the program folder, bound and started, without a device link.
struct Library {
    device::HidServLibrary library;
    bool started = false;
    bool start() {
        started = library.load(testsupport::stageFolder()) == device::BIND_OK &&
                  library.api().Init(0) > 0;
        return started;
    }
    ~Library() {
        if (started)
            library.api().End();
    }
    const device::HidServApi& api() { return library.api(); }
    int count(const device::DeviceSelector& selector) {
        return api().RequestGetDeviceCount(selector.data(), 0, 0, 0);
    }
    std::vector<int> counts() {
        return {count(device::keyboardSelector()), count(device::consumerSelector()),
                count(device::controlSelector()), count(device::statusSelector())};
    }
};

// What the consumer interface's standing read received.
struct ConsumerLog {
    static inline std::mutex mutex;
    static inline std::vector<std::vector<uint8_t>> reports;
    static int record(HidServEvent* event) {
        if (event->kind == HIDSERV_EVENT_INPUT) {
            std::lock_guard lock(mutex);
            reports.emplace_back(event->data->registration->readBuffer,
                                 event->data->registration->readBuffer + event->data->value);
        }
        return 1;
    }
    static std::vector<std::vector<uint8_t>> taken() {
        std::lock_guard lock(mutex);
        return reports;
    }
};

size_t threadCount() {
    size_t count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(dir);
    }
    return count;
}

// The descriptors the library holds for keyboards: open nodes (the emulated
// nodes are pseudo-terminals) and eventfds. The testbed's own descriptors
// (its side of each pty, its sockets) are left out: it keeps those for
// removed devices until it ends.
size_t keyboardDescriptorCount() {
    size_t count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return 0;
    while (dirent* entry = readdir(dir)) {
        char target[256] = {};
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) <= 0)
            continue;
        std::string what = target;
        if (what.rfind("/dev/pts/", 0) == 0 || what == "anon_inode:[eventfd]")
            ++count;
    }
    closedir(dir);
    return count;
}

}  // namespace

// --- Which nodes count ----------------------------------------------------------

struct EnumerationCase {
    const char* name;
    int keyboards;
    bool foreignNode;
    int expectedPerInterface;
};

void PrintTo(const EnumerationCase& value, std::ostream* out) {
    *out << value.name;
}

class HidrawEnumeration : public HidrawTest,
                          public ::testing::WithParamInterface<EnumerationCase> {};

TEST_P(HidrawEnumeration, CountsEachInterfaceOfEachKeyboardOnce) {
    for (int i = 0; i < GetParam().keyboards; ++i)
        keyboards->plugIn(
            {.foreignNode = GetParam().foreignNode, .silentDescriptor = {}, .firmware = {}});
    Library library;
    ASSERT_TRUE(library.start());
    // The first scan is part of Init: the count is right at once.
    const int n = GetParam().expectedPerInterface;
    EXPECT_EQ(library.counts(), (std::vector<int>{n, n, n, n}));
}

INSTANTIATE_TEST_SUITE_P(
    Keyboards, HidrawEnumeration,
    ::testing::Values(EnumerationCase{"none", 0, false, 0}, EnumerationCase{"one", 1, false, 1},
                      // A node with another usage of the same keyboard is left alone.
                      EnumerationCase{"withForeignNode", 1, true, 1},
                      EnumerationCase{"two", 2, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A node that opens but does not answer for its report descriptor (as one of
// a keyboard being pulled out) is left out; the keyboard's other nodes are
// taken. hidapi's own open of such a node wrote into memory it had just freed,
// which the hidraw_memcheck run of this test would show.
TEST_F(HidrawTest, ANodeThatDoesNotTellItsDescriptorIsLeftOut) {
    keyboards->plugIn({.silentDescriptor = {Node::Control}, .firmware = {}});
    Library library;
    ASSERT_TRUE(library.start());
    EXPECT_EQ(library.counts(), (std::vector<int>{1, 1, 0, 1}));
}

// --- Reports --------------------------------------------------------------------

using HidrawReports = HidrawTest;

TEST_F(HidrawReports, ConsumerReportsReachTheStandingReadOneByOneInOrder) {
    EmulatedKeyboard& keyboard = keyboards->plugIn();
    Library library;
    ASSERT_TRUE(library.start());
    uint32_t unit = 0;
    ASSERT_EQ(library.api().RequestAsyncRead(device::consumerSelector().data(),
                                             &ConsumerLog::record, HIDSERV_TAG_CONS, &unit),
              1);
    const std::vector<uint16_t> codes = {0x02FF, 0x0401, 0x1811, 0x1810};
    for (size_t i = 0; i < codes.size(); ++i) {
        ASSERT_TRUE(keyboard.sendConsumer(codes[i]));
        ASSERT_TRUE(eventually([&] { return ConsumerLog::taken().size() > i; }));
    }
    std::vector<std::vector<uint8_t>> expected;
    for (uint16_t code : codes) expected.push_back({uint8_t(code), uint8_t(code >> 8), 0, 0});
    EXPECT_EQ(ConsumerLog::taken(), expected);
}

// The codes the device link passed on to the program.
struct CodeListener : device::DeviceEventListener {
    std::mutex mutex;
    std::vector<uint16_t> codes;
    void onDeviceCount(int) override {}
    void onConsumerCode(uint16_t code) override {
        std::lock_guard lock(mutex);
        codes.push_back(code);
    }
    size_t size() {
        std::lock_guard lock(mutex);
        return codes.size();
    }
};

TEST_F(HidrawReports, LayerSwitchFromTheKeyboardWritesTheNewLayerToTheStatusNode) {
    EmulatedKeyboard& keyboard = keyboards->plugIn();
    testsupport::LibraryLink link;
    ASSERT_EQ(link.connect(), 1);
    CodeListener listener;
    link.link->setListener(&listener);
    ASSERT_EQ(link.link->gKeyLayer(), 0);

    ASSERT_TRUE(keyboard.sendConsumer(device::CONSUMER_LAYER_SWITCH));
    ASSERT_TRUE(eventually([&] { return keyboard.statusWrites().size() == 1; }));
    EXPECT_EQ(keyboard.statusWrites()[0], (std::vector<uint8_t>{0x05, 0x03}));
    EXPECT_EQ(link.link->gKeyLayer(), 1);

    // Other codes leave the layer alone; the next switch goes back to A.
    ASSERT_TRUE(keyboard.sendConsumer(device::CONSUMER_LIGHTING_CHANGED));
    ASSERT_TRUE(eventually([&] { return listener.size() == 2; }));
    ASSERT_TRUE(keyboard.sendConsumer(device::CONSUMER_LAYER_SWITCH));
    ASSERT_TRUE(eventually([&] { return keyboard.statusWrites().size() == 2; }));
    EXPECT_EQ(keyboard.statusWrites()[1], (std::vector<uint8_t>{0x05, 0x02}));
    EXPECT_EQ(link.link->gKeyLayer(), 0);
    keyboard.withFirmware([](vkbd::Firmware& firmware) {
        EXPECT_EQ(firmware.status(), (std::array<uint8_t, 2>{0x05, 0x02}));
    });
    link.link->setListener(nullptr);
}

// --- Arrival and removal --------------------------------------------------------

using HidrawHotplug = HidrawTest;

// Run twice: as it stands (no udev daemon: the backend enumerates again every
// 2 s) and by the hidraw_udev_monitor test, where udev seems to run and the
// backend listens to its monitor instead.
TEST_F(HidrawHotplug, ArrivalAndRemovalAreSeen) {
    Library library;
    ASSERT_TRUE(library.start());
    ASSERT_EQ(library.count(device::controlSelector()), 0);

    EmulatedKeyboard& first = keyboards->plugIn();
    EXPECT_TRUE(eventually([&] { return library.count(device::controlSelector()) == 1; }));
    EmulatedKeyboard& second = keyboards->plugIn();
    EXPECT_TRUE(eventually([&] { return library.count(device::controlSelector()) == 2; }));
    // A node that hangs up ends its reader, which makes the backend look again.
    keyboards->pullOut(first);
    EXPECT_TRUE(eventually([&] { return library.count(device::controlSelector()) == 1; }));
    keyboards->pullOut(second);
    EXPECT_TRUE(eventually([&] { return library.counts() == std::vector<int>{0, 0, 0, 0}; }));
}

TEST_F(HidrawHotplug, RepeatedPlugAndUnplugLeavesNoThreadOrDescriptorBehind) {
    Library library;
    ASSERT_TRUE(library.start());
    auto cycle = [&] {
        EmulatedKeyboard& keyboard = keyboards->plugIn();
        if (!eventually([&] { return library.count(device::controlSelector()) == 1; }))
            return false;
        keyboards->pullOut(keyboard);
        return eventually([&] { return library.count(device::controlSelector()) == 0; });
    };
    // The first cycle lets the libraries set up what they keep for good.
    ASSERT_TRUE(cycle());
    const size_t threads = threadCount();
    const size_t descriptors = keyboardDescriptorCount();
    // Without udev events each arrival waits for the next enumeration (up to
    // 2 s), so that run makes fewer cycles.
    const int cycles = access("/run/udev/control", F_OK) == 0 ? 20 : 5;
    for (int i = 0; i < cycles; ++i) ASSERT_TRUE(cycle()) << "cycle " << i;
    EXPECT_EQ(threadCount(), threads);
    EXPECT_EQ(keyboardDescriptorCount(), descriptors);
}
