/*
 * Drives KWin's scripting object over blocking D-Bus calls. running() only checks that KWin is on
 * the bus. load() clears any script named kPluginName, loads the file and starts it. unload()
 * removes the script only while ours_ says this object loaded it, and the destructor calls
 * unload().
 */
#include "autoprofile/watch/KWinFocusScript.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>

namespace autoprofile {

namespace {

const QString kService = QStringLiteral("org.kde.KWin");
const QString kScripting = QStringLiteral("/Scripting");
const QString kInterface = QStringLiteral("org.kde.kwin.Scripting");

// The argument list defaults to empty because start takes none.
QDBusMessage scriptingCall(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kScripting, kInterface, method);
    call.setArguments(arguments);
    return call;
}

}  // namespace

bool KWinFocusScript::running(const QDBusConnection& bus) {
    return bus.isConnected() && bus.interface()->isServiceRegistered(kService).value();
}

bool KWinFocusScript::loaded() const {
    const QDBusReply<bool> reply = bus_.call(
        scriptingCall(QStringLiteral("isScriptLoaded"), {QString::fromLatin1(kPluginName)}));
    // An invalid reply, such as KWin having left the bus, counts as not loaded.
    return reply.isValid() && reply.value();
}

bool KWinFocusScript::load(const QString& path) {
    if (!QFileInfo(path).isFile())
        return false;
    if (loaded())
        bus_.call(
            scriptingCall(QStringLiteral("unloadScript"), {QString::fromLatin1(kPluginName)}));
    // The absolute path keeps the file's location from depending on this process's working
    // directory.
    const QDBusReply<int> id =
        bus_.call(scriptingCall(QStringLiteral("loadScript"), {QFileInfo(path).absoluteFilePath(),
                                                               QString::fromLatin1(kPluginName)}));
    // A negative script id is KWin's refusal.
    if (!id.isValid() || id.value() < 0)
        return false;
    // This is set before start so that unload() in the failure branch really unloads the script.
    ours_ = true;
    // start() runs every loaded script that does not run yet: ours.
    const QDBusMessage started = bus_.call(scriptingCall(QStringLiteral("start")));
    if (started.type() == QDBusMessage::ErrorMessage) {
        unload();
        return false;
    }
    return true;
}

void KWinFocusScript::unload() {
    if (!ours_)
        return;
    ours_ = false;
    bus_.call(scriptingCall(QStringLiteral("unloadScript"), {QString::fromLatin1(kPluginName)}));
}

}  // namespace autoprofile
