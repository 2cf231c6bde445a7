// FocusWatcher.h - the one object the window layer asks which application
// has the focus. It starts, at run time, the watchers this session offers and
// passes their reports on as one stream:
//   - X11: the X server's _NET_ACTIVE_WINDOW (X11 sessions, and the XWayland
//     windows of Wayland sessions, where most games run);
//   - further watchers for the Wayland desktops that keep the focus to
//     themselves (KWin, GNOME Shell, wlroots compositors).
// Every watcher is event-driven: nothing wakes while the focus stays put.
#pragma once

#include <QObject>
#include <memory>
#include <vector>

#include "autoprofile/AutoProfileRules.h"
#include "autoprofile/watch/FocusedWindowMetaType.h"

namespace autoprofile {

class X11FocusWatcher;

// Which watcher reports the focus; the dialog names it for the user.
enum class Watcher { None, X11, KWin, GnomeShell, Wlroots };

class FocusWatcher : public QObject {
    Q_OBJECT
  public:
    explicit FocusWatcher(QObject* parent = nullptr);
    ~FocusWatcher() override;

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
    void report(const FocusedWindow& window);

    std::unique_ptr<X11FocusWatcher> x11_;
    Watcher active_ = Watcher::None;
    bool needsShellExtension_ = false;
    std::vector<FocusedWindow> seen_;
};

}  // namespace autoprofile
