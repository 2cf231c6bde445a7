#include "InstanceWire.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "device/ResultCodes.h"

namespace cli {

namespace {

constexpr const char* kService = "io.github.keytune.Keytune";
constexpr const char* kPath = "/io/github/keytune/Keytune/Wire";
constexpr const char* kInterface = "io.github.keytune.KeyboardWire1";
// Longer than the longest exchange the running Keytune makes (three attempts
// of a second, the pauses, a wait for its own busy slot).
constexpr int kExchangeTimeoutMs = 15000;
constexpr int kQuestionTimeoutMs = 5000;

// Only a session bus that is there: never one started for this command (the
// bus library would launch one when the address is unset and a display is).
bool sessionBusAddressKnown() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return runtime && *runtime &&
           std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

}  // namespace

struct InstanceWire::Connection {
    // The bus connection wants an application object; it is made with the
    // locale this program had, so that its output does not change.
    int argc = 1;
    char name[16] = "keytune-cli";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    QDBusConnection bus{QString()};
};

std::unique_ptr<InstanceWire> InstanceWire::find() {
    if (!sessionBusAddressKnown())
        return nullptr;
    std::unique_ptr<InstanceWire> wire(new InstanceWire);
    wire->connection_ = std::make_unique<Connection>();
    Connection& c = *wire->connection_;
    if (!QCoreApplication::instance()) {
        const std::string locale = std::setlocale(LC_ALL, nullptr);
        c.application = std::make_unique<QCoreApplication>(c.argc, c.argv);
        std::setlocale(LC_ALL, locale.c_str());
    }
    c.bus = QDBusConnection::sessionBus();
    if (!c.bus.isConnected() || !c.bus.interface() ||
        !c.bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value())
        return nullptr;
    return wire;
}

InstanceWire::~InstanceWire() = default;

bool InstanceWire::keyboardAttached() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Attached"));
    QDBusReply<bool> reply = connection_->bus.call(call, QDBus::Block, kQuestionTimeoutMs);
    return reply.isValid() && reply.value();
}

std::string InstanceWire::lockPath() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("LockPath"));
    QDBusReply<QString> reply = connection_->bus.call(call, QDBus::Block, kQuestionTimeoutMs);
    return reply.isValid() ? reply.value().toStdString() : std::string();
}

int InstanceWire::exchange(const uint8_t* request, size_t requestLength, uint8_t* response,
                           uint32_t capacity, uint32_t* received, uint32_t minimumLength) {
    if (received)
        *received = 0;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Exchange"));
    call << QByteArray(reinterpret_cast<const char*>(request), static_cast<int>(requestLength))
         << static_cast<uint>(capacity) << static_cast<uint>(minimumLength);
    const QDBusMessage reply = connection_->bus.call(call, QDBus::Block, kExchangeTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return device::RESULT_NO_DEVICE;
    const int result = reply.arguments()[0].toInt();
    const QByteArray answer = reply.arguments()[1].toByteArray();
    const size_t length = std::min<size_t>(static_cast<size_t>(answer.size()), capacity);
    if (response && length)
        std::memcpy(response, answer.constData(), length);
    if (received)
        *received = static_cast<uint32_t>(length);
    return result;
}

}  // namespace cli
