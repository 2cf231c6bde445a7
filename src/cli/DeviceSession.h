// DeviceSession.h - what every keytune-cli command that talks to the keyboard
// needs: the keyboard's commands. While Keytune runs they go through it (it
// owns the keyboard); otherwise libHidServ.so is bound from the program
// folder, initialised, the device link started, and ended when the command is
// done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "CliCommand.h"
#include "InstanceWire.h"
#include "device/DeviceCommands.h"
#include "device/DeviceLink.h"
#include "device/HidServLibrary.h"

namespace cli {

class DeviceSession {
  public:
    DeviceSession() = default;
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Binds the library, initialises it and starts the link. Returns 0 when a
    // keyboard is attached; otherwise prints the reason and returns the exit
    // status to end with. Without a keyboard it fails at once.
    int open(const CliContext& context);
    // The same without a word on standard error (a caller that explains
    // failures itself): 0, or non-zero when no keyboard can be used.
    int openQuietly(const CliContext& context);

    device::DeviceCommands& commands() { return link_ ? link_->commands() : *wireCommands_; }

  private:
    // 1 when a running Keytune answers and lends its link (0 when it does
    // and a keyboard is attached), -1 when none answers.
    int openThroughRunningKeytune();

    std::unique_ptr<InstanceWire> wire_;
    std::unique_ptr<device::ReportTransport> wireTransport_;
    std::unique_ptr<device::DeviceCommands> wireCommands_;
    device::HidServLibrary library_;
    std::unique_ptr<device::DeviceLink> link_;
    bool initialised_ = false;
};

// Prints "keytune-cli: <what>: <reason> (result N)" and returns exit status 1.
int failWithResult(const std::string& what, int result);

// Lowercase hex pairs separated by spaces, 16 per line.
void printHexDump(const uint8_t* bytes, size_t length);

// Parses a profile number; false when the word is not a whole number.
bool parseInteger(const std::string& word, int& value);

}  // namespace cli
