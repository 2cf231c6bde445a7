/*
 * Answers the wire's bus methods by passing them to the shared transport, the attachment callback
 * and the stored lock path; Exchange checks the sizes before the transport sees anything.
 */
#include "BusWire.h"

#include "device/CommandFrame.h"
#include "device/ResultCodes.h"

namespace app {

bool BusWire::Attached() {
    return attached_();
}

QString BusWire::LockPath() {
    return QString::fromStdString(lockPath_);
}

int BusWire::Exchange(const QByteArray& request, uint capacity, uint minimumLength,
                      QByteArray& response) {
    // Frames are one report long; anything larger is not a request.
    if (request.isEmpty() || request.size() > static_cast<int>(device::kFrameSize) ||
        capacity > device::kFrameSize || minimumLength > capacity) {
        // A rejected request never reaches the transport and leaves response untouched.
        return device::RESULT_WRITE_FAILED;
    }
    uint8_t answer[device::kFrameSize] = {};
    uint32_t received = 0;
    const int result = transport_.ExchangeReport(
        reinterpret_cast<const uint8_t*>(request.constData()), static_cast<size_t>(request.size()),
        answer, capacity, &received, minimumLength);
    // Only the received bytes are copied, so a short answer gives a short response, whatever
    // result the transport returned.
    response = QByteArray(reinterpret_cast<const char*>(answer), static_cast<int>(received));
    return result;
}

}  // namespace app
