/*
 * Asks the session bus whether GNOME Shell is running and, if it is, calls the Shell's
 * GetExtensionInfo for kUuid, turning the answer into one of four states.
 */
#include "autoprofile/watch/GnomeShellExtension.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace autoprofile {

namespace {
// The Shell's ExtensionState: 1 is ENABLED (2 DISABLED, 3 ERROR, 4
// OUT_OF_DATE, 6 INITIALIZED ...).
constexpr int kEnabled = 1;
}  // namespace

GnomeShellExtension::State GnomeShellExtension::state(const QDBusConnection& bus) {
    const QString shell = QStringLiteral("org.gnome.Shell");
    // A reply that cannot be read gives false here, so a bus error counts as NoShell.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(shell).value())
        return State::NoShell;
    QDBusMessage call = QDBusMessage::createMethodCall(shell, QStringLiteral("/org/gnome/Shell"),
                                                       QStringLiteral("org.gnome.Shell.Extensions"),
                                                       QStringLiteral("GetExtensionInfo"));
    call.setArguments({QString::fromLatin1(kUuid)});
    const QDBusReply<QVariantMap> info = bus.call(call);
    // An unknown uuid gives an empty map.
    if (!info.isValid() || info.value().isEmpty())
        return State::Missing;
    // A missing "state" key gives 0, and every value but 1 (error, out of date…) counts as
    // Disabled.
    return info.value().value(QStringLiteral("state")).toInt() == kEnabled ? State::Enabled
                                                                           : State::Disabled;
}

}  // namespace autoprofile
