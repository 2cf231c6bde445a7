// InstanceWire.h - the keyboard link of a running Keytune, reached on the
// session bus. While Keytune runs it owns the keyboard: keytune-cli sends its
// requests through Keytune rather than opening the keyboard beside it, so the
// two never meet on the wire. The command still takes the keyboard lock for
// its whole operation, as when it talks to the keyboard itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace cli {

class InstanceWire {
  public:
    // The running Keytune's link, or null when none answers on the session
    // bus (none runs, no session bus, or it runs without one).
    static std::unique_ptr<InstanceWire> find();
    ~InstanceWire();

    // A keyboard is attached to the running Keytune.
    bool keyboardAttached();
    // The keyboard lock the running Keytune takes turns on ("" when it does
    // not say): the same as this command's when both work with one set of
    // keyboards.
    std::string lockPath();
    // ReportTransport::ExchangeReport, made by the running Keytune; a Keytune
    // that ended or stopped answering counts as a keyboard gone.
    int exchange(const uint8_t* request, size_t requestLength, uint8_t* response, uint32_t capacity,
                 uint32_t* received, uint32_t minimumLength);

  private:
    InstanceWire() = default;
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace cli
