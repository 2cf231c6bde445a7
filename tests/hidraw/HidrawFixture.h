// HidrawFixture.h - a test whose /sys and /dev hold only emulated keyboards,
// and whose libHidServ (and every program it starts) uses the hidraw backend
// and no virtual keyboard.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "EmulatedKeyboard.h"
#include "support/TempFolder.h"

namespace hidrawtest {

class HidrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!EmulatedKeyboards::available())
            GTEST_SKIP() << EmulatedKeyboards::unavailableReason();
        // The testbed comes first: from then on /sys and /dev are its own, so
        // enabling the hidraw backend cannot reach a real keyboard.
        keyboards = std::make_unique<EmulatedKeyboards>();
        setenv("KEYTUNE_HIDRAW", "1", 1);
        // A socket path where no virtual keyboard will ever listen.
        setenv("KEYTUNE_VKBD_SOCKET", folder.file("no-virtual-keyboard.sock").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    }
    void TearDown() override { setenv("KEYTUNE_HIDRAW", "0", 1); }

    // Polls `condition` until it holds or `timeout` passes.
    static bool eventually(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    testsupport::TempFolder folder;
    std::unique_ptr<EmulatedKeyboards> keyboards;
};

}  // namespace hidrawtest
