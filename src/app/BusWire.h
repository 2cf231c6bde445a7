// BusWire.h - the running Keytune's keyboard link lent to keytune-cli over the
// session bus, so that one program talks to the keyboard: a command-line
// command run while Keytune runs sends each request through here instead of
// opening the keyboard beside Keytune.
//
// It lives on a thread of its own: an exchange never waits for the window
// thread, which may itself be waiting for the keyboard lock the command
// holds. keytune-cli takes that lock for its whole operation, exactly as when
// it talks to the keyboard itself.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "device/ReportTransport.h"

namespace app {

class BusWire : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.keytune.KeyboardWire1")

  public:
    static constexpr const char* kObjectPath = "/io/github/keytune/Keytune/Wire";

    BusWire(device::ReportTransport& transport, std::string lockPath,
            std::function<bool()> attached)
        : transport_(transport), lockPath_(std::move(lockPath)), attached_(std::move(attached)) {}

  public slots:
    // A keyboard is attached.
    bool Attached();
    // The keyboard lock this Keytune takes turns on: the command takes the
    // same one, whatever its own environment says.
    QString LockPath();
    // One request frame, one response frame (at most `capacity` bytes), as
    // ReportTransport::ExchangeReport: returns its result code.
    int Exchange(const QByteArray& request, uint capacity, uint minimumLength,
                 QByteArray& response);

  private:
    device::ReportTransport& transport_;
    const std::string lockPath_;
    std::function<bool()> attached_;
};

}  // namespace app
