// X11FocusWatcher.h - the focused application on an X server: the root
// window's _NET_ACTIVE_WINDOW (kept by every EWMH window manager, and by KWin,
// Mutter and sway for the X11 windows of a Wayland session, where most games
// run), then that window's WM_CLASS, _NET_WM_PID and title.
//
// It has an xcb connection of its own and wakes only when the X server sends
// an event: the active window changed, or the active window's title did (a
// rule may look at the title). Nothing is polled.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <string>

#include "autoprofile/AutoProfileRules.h"
#include "autoprofile/watch/FocusedWindowMetaType.h"

struct xcb_connection_t;

namespace autoprofile {

class X11FocusWatcher : public QObject {
    Q_OBJECT
  public:
    explicit X11FocusWatcher(QObject* parent = nullptr);
    ~X11FocusWatcher() override;

    // Connects to `display` (the environment's DISPLAY when empty) and
    // reports the window focused now. False when there is no X server to
    // watch.
    bool start(const std::string& display = {});

  signals:
    // The focused window; an empty one while nothing has the focus.
    void focusChanged(const autoprofile::FocusedWindow& window);

  private:
    void readEvents();
    void watchActiveWindow();
    FocusedWindow describe(uint32_t window);
    uint32_t intern(const char* name);
    std::string property(uint32_t window, uint32_t name, uint32_t type);

    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    uint32_t root_ = 0;
    uint32_t active_ = 0;  // the window whose title is watched
    uint32_t activeAtom_ = 0, pidAtom_ = 0, nameAtom_ = 0, utf8Atom_ = 0;
};

}  // namespace autoprofile
