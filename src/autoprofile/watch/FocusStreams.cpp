#include "autoprofile/watch/FocusStreams.h"

namespace autoprofile {

namespace {

bool empty(const FocusedWindow& window) {
    return window.appId.empty() && window.windowClass.empty();
}

// Whether the desktop's report and XWayland's active window are the same
// window: one of the desktop's names is one of WM_CLASS's two (desktops pass
// on the class or the instance, KWin lowercased), or the pids agree.
bool sameWindow(const FocusedWindow& desktop, const FocusedWindow& x11) {
    if (empty(desktop) || empty(x11))
        return false;
    if (desktop.pid != 0 && desktop.pid == x11.pid)
        return true;
    for (const std::string* name : {&desktop.appId, &desktop.windowClass}) {
        if (name->empty())
            continue;
        const std::string id = NormaliseAppId(*name);
        if (id == NormaliseAppId(x11.appId) || id == NormaliseAppId(x11.windowClass))
            return true;
    }
    return false;
}

}  // namespace

FocusedWindow FocusStreams::merged(const FocusedWindow& desktop) const {
    FocusedWindow window = desktop;
    if (!sameWindow(desktop, x11_))
        return window;
    if (window.windowClass.empty())
        window.windowClass = x11_.windowClass.empty() ? x11_.appId : x11_.windowClass;
    if (window.pid == 0)
        window.pid = x11_.pid;
    if (window.title.empty())
        window.title = x11_.title;
    return window;
}

std::optional<FocusedWindow> FocusStreams::fromDesktop(const FocusedWindow& window) {
    desktop_ = window;
    reported_ = merged(window);
    return reported_;
}

std::optional<FocusedWindow> FocusStreams::fromX11(const FocusedWindow& window) {
    if (!desktopWatcher_)
        return window;
    // XWayland reads None while a Wayland window has the focus, and briefly
    // between two windows: that says nothing the desktop has not said. The
    // last window stays for completing a later report of it (a title
    // change); a report of another window does not match it.
    if (empty(window))
        return std::nullopt;
    x11_ = window;
    // Only a completion of the window the desktop has reported already.
    const FocusedWindow completed = merged(desktop_);
    if (empty(desktop_) || completed == reported_)
        return std::nullopt;
    reported_ = completed;
    return completed;
}

}  // namespace autoprofile
