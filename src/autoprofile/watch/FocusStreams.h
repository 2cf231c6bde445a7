// FocusStreams.h - one focus out of two watchers in a Wayland session: the
// desktop's own watcher (KWin script, GNOME Shell extension, wlroots protocol)
// and the X11 watcher on XWayland.
//
// The desktop's watcher decides which window has the focus: it sees every
// window, the XWayland ones included, while XWayland's _NET_ACTIVE_WINDOW
// reads None whenever a Wayland window has the focus (so the X11 stream alone
// cannot tell "a Wayland window" from "nothing"). The X11 watcher only fills
// in what the desktop's report of an XWayland window lacks: the wlroots
// protocol tells no pid and one name where X11 has WM_CLASS's two. Which of
// the two reports of the same focus change comes first is a matter of
// scheduling, so a completion that comes second is reported again, merged.
//
// Without a desktop watcher (GNOME Shell without Keytune's extension, a
// Wayland compositor that offers none of them) the X11 stream is passed on
// as it is: the XWayland windows, where most games run, are seen.
#pragma once

#include <optional>

#include "autoprofile/AutoProfileRules.h"

namespace autoprofile {

class FocusStreams {
  public:
    explicit FocusStreams(bool desktopWatcher) : desktopWatcher_(desktopWatcher) {}

    // Each returns what to report, or nothing.
    std::optional<FocusedWindow> fromDesktop(const FocusedWindow& window);
    std::optional<FocusedWindow> fromX11(const FocusedWindow& window);

  private:
    FocusedWindow merged(const FocusedWindow& desktop) const;

    bool desktopWatcher_;
    FocusedWindow desktop_;  // the desktop watcher's last report
    FocusedWindow x11_;      // the X11 watcher's last report
    FocusedWindow reported_;
};

}  // namespace autoprofile
