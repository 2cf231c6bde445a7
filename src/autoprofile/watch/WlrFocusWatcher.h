// WlrFocusWatcher.h - the focused application on a wlroots compositor (sway,
// Hyprland, labwc, river...): zwlr_foreign_toplevel_manager_v1, the protocol
// taskbars use, on a Wayland connection of its own. The compositor tells every
// toplevel's app_id, title and states; the one whose states hold "activated"
// has the focus. The protocol does not tell the pid: it is reported as 0.
//
// It wakes only when the compositor sends something (a QSocketNotifier on the
// connection's fd); nothing is polled.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <string>
#include <vector>

#include "autoprofile/AutoProfileRules.h"
#include "autoprofile/watch/FocusedWindowMetaType.h"

struct wl_display;
struct wl_registry;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace autoprofile {

class WlrFocusWatcher : public QObject {
    Q_OBJECT
  public:
    explicit WlrFocusWatcher(QObject* parent = nullptr);
    ~WlrFocusWatcher() override;

    // Connects to the Wayland display `display` (the environment's
    // WAYLAND_DISPLAY when empty) and reports the window focused now. False
    // when there is no compositor or it does not offer the protocol.
    bool start(const std::string& display = {});

  signals:
    // The focused window; an empty one while nothing has the focus.
    void focusChanged(const autoprofile::FocusedWindow& window);

  public:
    // One toplevel as the compositor last described it. The events before
    // a "done" are collected in `pending` and take effect together.
    struct Toplevel {
        WlrFocusWatcher* owner = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        std::string appId, title;
        bool activated = false;
        std::string pendingAppId, pendingTitle;
        bool pendingActivated = false;
    };
    // Called from the protocol's listeners.
    void toplevelCreated(zwlr_foreign_toplevel_handle_v1* handle);
    void toplevelDone(Toplevel* toplevel);
    void toplevelClosed(Toplevel* toplevel);
    void managerFinished();
    void globalAnnounced(wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version);

  private:
    void readEvents();
    void afterDispatch();
    void stop();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::unique_ptr<Toplevel>> toplevels_;
    Toplevel* active_ = nullptr;
    FocusedWindow reported_;
    bool reportedOnce_ = false;
};

}  // namespace autoprofile
