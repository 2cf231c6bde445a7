/*
 * Watches focus over an xcb connection of its own. start() connects, finds the screen's root,
 * interns the atoms, subscribes to the root's property changes and hooks a socket notifier to
 * readEvents(). readEvents() drains the queue; when the root's active-window property or the
 * watched window's title changed, watchActiveWindow() moves the title subscription and emits
 * focusChanged with describe()'s result. Every property read is a blocking request and reply.
 */
#include "autoprofile/watch/X11FocusWatcher.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace autoprofile {

namespace {

// A reply of xcb, freed with free().
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A null reply gives an empty pointer, which free() is never called on.
template <typename T>
Reply<T> owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

}  // namespace

X11FocusWatcher::X11FocusWatcher(QObject* parent) : QObject(parent) {
    qRegisterMetaType<FocusedWindow>();
}

X11FocusWatcher::~X11FocusWatcher() {
    // The notifier goes first so it never watches the fd of a closed connection.
    notifier_.reset();
    if (connection_)
        xcb_disconnect(connection_);
}

bool X11FocusWatcher::start(const std::string& display) {
    int screenNumber = 0;
    connection_ = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    // xcb_connect returns a connection object even on failure, and that object still has to be
    // disconnected.
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // The screen number comes from the display name: for ":0.1" it is 1, so the iterator steps
    // once.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem)
        return false;
    root_ = screens.data->root;
    activeAtom_ = intern("_NET_ACTIVE_WINDOW");
    pidAtom_ = intern("_NET_WM_PID");
    nameAtom_ = intern("_NET_WM_NAME");
    utf8Atom_ = intern("UTF8_STRING");
    // Property changes on the root include _NET_ACTIVE_WINDOW, which the window manager rewrites
    // on every focus change.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                  QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11FocusWatcher::readEvents);
    watchActiveWindow();
    // Replies read above may have brought events along.
    readEvents();
    return true;
}

uint32_t X11FocusWatcher::intern(const char* name) {
    auto reply = owned(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr));
    // A failed intern gives XCB_ATOM_NONE, which matches no real property.
    return reply ? reply->atom : static_cast<uint32_t>(XCB_ATOM_NONE);
}

std::string X11FocusWatcher::property(uint32_t window, uint32_t name, uint32_t type) {
    // The length is in 32-bit units, so at most 4096 bytes are read and longer values are cut. A
    // type mismatch returns no data, which becomes an empty string.
    auto reply = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, name, type, 0, 1024), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    const int length = xcb_get_property_value_length(reply.get());
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<size_t>(length));
}

FocusedWindow X11FocusWatcher::describe(uint32_t window) {
    FocusedWindow focused;
    // WM_CLASS is "instance\0class\0".
    const std::string classes = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    // For "firefox\0Firefox\0", appId is "firefox" and windowClass is "Firefox", because c_str()
    // stops at the next NUL. With no NUL at all, the whole value is the appId.
    const size_t split = classes.find('\0');
    focused.appId = classes.substr(0, split);
    if (split != std::string::npos)
        focused.windowClass = std::string(classes.c_str() + split + 1);
    const std::string pid = property(window, pidAtom_, XCB_ATOM_CARDINAL);
    // Data shorter than one 32-bit word leaves pid at its default.
    if (pid.size() >= sizeof(uint32_t)) {
        uint32_t value = 0;
        std::memcpy(&value, pid.data(), sizeof value);
        focused.pid = static_cast<int>(value);
    }
    focused.title = property(window, nameAtom_, utf8Atom_);
    // The legacy WM_NAME is used when _NET_WM_NAME is absent or empty.
    if (focused.title.empty())
        focused.title = property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    return focused;
}

void X11FocusWatcher::watchActiveWindow() {
    const std::string value = property(root_, activeAtom_, XCB_ATOM_WINDOW);
    uint32_t window = 0;
    // A missing property leaves window 0, which means nothing is focused.
    if (value.size() >= sizeof window)
        std::memcpy(&window, value.data(), sizeof window);
    if (window != active_) {
        // The title of the focused window only: a rule may look at it.
        const uint32_t none = 0, titles = XCB_EVENT_MASK_PROPERTY_CHANGE;
        if (active_)
            xcb_change_window_attributes(connection_, active_, XCB_CW_EVENT_MASK, &none);
        if (window)
            xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &titles);
        xcb_flush(connection_);
        active_ = window;
    }
    // This is emitted even when the window is unchanged, because a title change also lands here.
    emit focusChanged(window ? describe(window) : FocusedWindow{});
}

void X11FocusWatcher::readEvents() {
    bool activeChanged = false;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
        auto event = owned(raw);
        // The 0x7F mask drops the bit set on events sent with SendEvent. Errors have type 0 and
        // are skipped.
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        if (change->window == root_ && change->atom == activeAtom_)
            activeChanged = true;
        else if (change->window == active_ && active_ &&
                 (change->atom == nameAtom_ || change->atom == XCB_ATOM_WM_NAME))
            activeChanged = true;
    }
    if (xcb_connection_has_error(connection_)) {
        // The X server went away: nothing more to watch.
        notifier_.reset();
        return;
    }
    // Several changes in one batch give a single report.
    if (activeChanged) {
        watchActiveWindow();
        // The replies read by watchActiveWindow may have pulled events off the socket, and the
        // notifier will not fire again for those.
        readEvents();
    }
}

}  // namespace autoprofile
