// FocusReportReceiver.h - where the KWin script and the GNOME Shell extension
// shipped with Keytune report the focused window: the object
// /io/github/keytune/Keytune/Focus, interface io.github.keytune.FocusReport1,
// on the session-bus connection of the running Keytune (which owns the name
// io.github.keytune.Keytune they call). docs/dbus.md describes it.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

#include "autoprofile/AutoProfileRules.h"
#include "autoprofile/watch/FocusedWindowMetaType.h"

namespace autoprofile {

class FocusReportReceiver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.keytune.FocusReport1")
  public:
    static constexpr const char* kObjectPath = "/io/github/keytune/Keytune/Focus";
    static constexpr const char* kServiceName = "io.github.keytune.Keytune";

    explicit FocusReportReceiver(QObject* parent = nullptr);
    ~FocusReportReceiver() override;

    // Exports the object on `bus`; false when the path is taken.
    bool registerOn(QDBusConnection bus);

  public slots:
    // The window that has just got the focus (empty names: none). KWin's
    // callDBus passes a script's integer as a signed one, so the pid is
    // taken as either.
    Q_SCRIPTABLE void WindowFocused(const QString& appId, const QString& windowClass, uint pid,
                                    const QString& title);
    Q_SCRIPTABLE void WindowFocused(const QString& appId, const QString& windowClass, int pid,
                                    const QString& title);

  signals:
    void focusChanged(const autoprofile::FocusedWindow& window);

  private:
    std::optional<QDBusConnection> bus_;
};

}  // namespace autoprofile
