// GnomeShellExtension.h - the focused application on GNOME Shell (Wayland):
// the Shell refuses ordinary clients its window list, so Keytune ships a
// small Shell extension that reports every focus change to
// FocusReportReceiver. The user enables it once (and logs in again: the Shell
// does not pick up an extension installed while it runs); this class asks the
// running Shell whether it is there and enabled.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace autoprofile {

class GnomeShellExtension {
  public:
    // The extension's uuid, its folder under gnome-shell/extensions/.
    static constexpr const char* kUuid = "keytune-focus@keytune.github.io";

    enum class State { NoShell, Missing, Disabled, Enabled };

    // What the Shell on this session bus says of the extension.
    static State state(const QDBusConnection& bus);
};

}  // namespace autoprofile
