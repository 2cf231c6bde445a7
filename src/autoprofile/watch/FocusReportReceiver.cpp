/*
 * Takes the focus reports that arrive over D-Bus, bounds their texts and pid, and emits each as a
 * FocusedWindow through focusChanged. registerOn must succeed before calls arrive, and the
 * destructor unregisters the path only when it did.
 */
#include "autoprofile/watch/FocusReportReceiver.h"

#include <climits>

namespace autoprofile {

namespace {

// Names and titles longer than this are cut: a report comes from another
// process, and a rule never needs more.
constexpr qsizetype kLongestText = 1024;

std::string bounded(const QString& text) {
    // left() counts UTF-16 units, so the UTF-8 result can be longer than 1024 bytes.
    return text.left(kLongestText).toStdString();
}

}  // namespace

FocusReportReceiver::FocusReportReceiver(QObject* parent) : QObject(parent) {
    // The registration lets FocusedWindow travel through queued connections.
    qRegisterMetaType<FocusedWindow>();
}

FocusReportReceiver::~FocusReportReceiver() {
    if (bus_)
        bus_->unregisterObject(QString::fromLatin1(kObjectPath));
}

bool FocusReportReceiver::registerOn(QDBusConnection bus) {
    if (!bus.isConnected() || !bus.registerObject(QString::fromLatin1(kObjectPath), this,
                                                  QDBusConnection::ExportScriptableSlots))
        return false;
    bus_ = bus;
    return true;
}

void FocusReportReceiver::WindowFocused(const QString& appId, const QString& windowClass, uint pid,
                                        const QString& title) {
    FocusedWindow window;
    window.appId = bounded(appId);
    window.windowClass = bounded(windowClass);
    // Empty names mean nothing has the focus: pid and title keep their defaults, so the window
    // compares as empty.
    if (!window.appId.empty() || !window.windowClass.empty()) {
        // A pid above INT_MAX, such as 4294967295, becomes 0 rather than a negative number.
        window.pid = pid <= static_cast<uint>(INT_MAX) ? static_cast<int>(pid) : 0;
        window.title = bounded(title);
    }
    emit focusChanged(window);
}

void FocusReportReceiver::WindowFocused(const QString& appId, const QString& windowClass, int pid,
                                        const QString& title) {
    // A zero or negative signed pid, such as -5, becomes 0 before the unsigned overload runs.
    WindowFocused(appId, windowClass, pid > 0 ? static_cast<uint>(pid) : 0u, title);
}

}  // namespace autoprofile
