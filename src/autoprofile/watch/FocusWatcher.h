// FocusWatcher.h - the one object the window layer asks which application
// has the focus. It starts, at run time, the watchers this session offers and
// passes their reports on as one stream:
//   - X11: the X server's _NET_ACTIVE_WINDOW (X11 sessions, and the XWayland
//     windows of Wayland sessions, where most games run);
//   - on Wayland, the desktop's own: the wlroots protocol (sway and its
//     kin), the KWin script (KDE Plasma) or the GNOME Shell extension, the
//     last two reporting over D-Bus to a FocusReportReceiver.
// FocusStreams says how the two streams of a Wayland session combine.
// Every watcher is event-driven: nothing wakes while the focus stays put.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "autoprofile/AutoProfileRules.h"
#include "autoprofile/watch/FocusedWindowMetaType.h"

class QDBusServiceWatcher;

namespace autoprofile {

class X11FocusWatcher;
class WlrFocusWatcher;
class FocusReportReceiver;
class KWinFocusScript;
class FocusStreams;

// Which watcher reports the focus; the dialog names it for the user.
enum class Watcher { None, X11, KWin, GnomeShell, Wlroots };

class FocusWatcher : public QObject {
    Q_OBJECT
  public:
    explicit FocusWatcher(QObject* parent = nullptr);
    ~FocusWatcher() override;

    // Where the KWin script is (kwin/keytune-focus.js in the program folder
    // unless set before start()).
    void setKWinScript(const QString& path) { kwinScript_ = path; }

    // Starts the watchers that fit this session; false when none can run
    // (the rules then wait, and the dialog says why).
    bool start();

    // The watcher that reports the focus in this session.
    Watcher activeWatcher() const { return active_; }
    // GNOME Shell on Wayland without Keytune's extension enabled: the user
    // has to enable it once (and log in again) before focus can be seen.
    bool needsShellExtension() const { return needsShellExtension_; }

    // The applications seen with the focus since start, the most recent
    // first, one per application: what the dialog's picker offers.
    const std::vector<FocusedWindow>& seenApplications() const { return seen_; }

  signals:
    // The focused window; an empty one while nothing has the focus.
    void focusChanged(const autoprofile::FocusedWindow& window);

  private:
    bool startDesktopWatcher();
    void fromDesktop(const FocusedWindow& window);
    void fromX11(const FocusedWindow& window);
    void report(const FocusedWindow& window);

    QString kwinScript_;
    std::unique_ptr<FocusStreams> streams_;
    std::unique_ptr<FocusReportReceiver> receiver_;
    std::unique_ptr<KWinFocusScript> kwin_;
    std::unique_ptr<QDBusServiceWatcher> keytuneNamed_;  // the KWin script waits for the name
    std::unique_ptr<WlrFocusWatcher> wlr_;
    std::unique_ptr<X11FocusWatcher> x11_;
    Watcher active_ = Watcher::None;
    bool needsShellExtension_ = false;
    std::vector<FocusedWindow> seen_;
};

}  // namespace autoprofile
