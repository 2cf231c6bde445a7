// KWinFocusScript.h - the focused application on KDE Plasma (KWin, Wayland):
// KWin keeps the focus to itself, but runs scripts, and a script may call
// D-Bus. Keytune ships one (kwin/keytune-focus.js in its program folder) that
// reports every activation to FocusReportReceiver; this class loads it into
// the running KWin over D-Bus (org.kde.KWin /Scripting) and unloads it again.
//
// A copy left behind by a Keytune that did not exit cleanly is unloaded
// first: KWin refuses a second script of the same name.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace autoprofile {

class KWinFocusScript {
  public:
    static constexpr const char* kPluginName = "keytune-focus";

    explicit KWinFocusScript(QDBusConnection bus) : bus_(bus) {}
    ~KWinFocusScript() { unload(); }
    KWinFocusScript(const KWinFocusScript&) = delete;
    KWinFocusScript& operator=(const KWinFocusScript&) = delete;

    // Whether KWin is on this session bus.
    static bool running(const QDBusConnection& bus);

    // Loads the script at `path` and starts it; false when KWin refused it.
    bool load(const QString& path);
    // Unloads this program's copy (done on destruction too).
    void unload();

  private:
    bool loaded() const;

    QDBusConnection bus_;
    bool ours_ = false;
};

}  // namespace autoprofile
