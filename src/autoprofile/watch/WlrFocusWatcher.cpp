#include "autoprofile/watch/WlrFocusWatcher.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace autoprofile {

namespace {

// The newest version of the protocol this watcher knows (version 3 adds the
// parent event, which it ignores).
constexpr uint32_t kManagerVersion = 3;

using Toplevel = WlrFocusWatcher::Toplevel;

Toplevel* toplevelOf(void* data) {
    return static_cast<Toplevel*>(data);
}

void onTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
    toplevelOf(data)->pendingTitle = title ? title : "";
}

void onAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
    toplevelOf(data)->pendingAppId = appId ? appId : "";
}

void onOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}

void onState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    bool activated = false;
    const auto* state = static_cast<const uint32_t*>(states->data);
    for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
        activated |= state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    toplevelOf(data)->pendingActivated = activated;
}

void onDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
    Toplevel* toplevel = toplevelOf(data);
    toplevel->owner->toplevelDone(toplevel);
}

void onClosed(void* data, zwlr_foreign_toplevel_handle_v1*) {
    Toplevel* toplevel = toplevelOf(data);
    toplevel->owner->toplevelClosed(toplevel);
}

void onParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

// Every event needs a function: libwayland calls whatever the table holds.
const zwlr_foreign_toplevel_handle_v1_listener kToplevelListener = {
    onTitle, onAppId, onOutput, onOutput, onState, onDone, onClosed, onParent,
};

void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                zwlr_foreign_toplevel_handle_v1* handle) {
    static_cast<WlrFocusWatcher*>(data)->toplevelCreated(handle);
}

void onFinished(void* data, zwlr_foreign_toplevel_manager_v1*) {
    static_cast<WlrFocusWatcher*>(data)->managerFinished();
}

const zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {onToplevel, onFinished};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
    static_cast<WlrFocusWatcher*>(data)->globalAnnounced(registry, name, interface, version);
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

}  // namespace

WlrFocusWatcher::WlrFocusWatcher(QObject* parent) : QObject(parent) {
    qRegisterMetaType<FocusedWindow>();
}

WlrFocusWatcher::~WlrFocusWatcher() {
    stop();
}

void WlrFocusWatcher::stop() {
    notifier_.reset();
    for (auto& toplevel : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    toplevels_.clear();
    active_ = nullptr;
    if (manager_) {
        zwlr_foreign_toplevel_manager_v1_destroy(manager_);
        manager_ = nullptr;
    }
    if (registry_) {
        wl_registry_destroy(registry_);
        registry_ = nullptr;
    }
    if (display_) {
        wl_display_disconnect(display_);
        display_ = nullptr;
    }
}

bool WlrFocusWatcher::start(const std::string& display) {
    display_ = wl_display_connect(display.empty() ? nullptr : display.c_str());
    if (!display_)
        return false;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The globals, then (the manager bound) every toplevel as it is now.
    if (wl_display_roundtrip(display_) < 0 || !manager_ || wl_display_roundtrip(display_) < 0) {
        stop();
        return false;
    }
    notifier_ =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &WlrFocusWatcher::readEvents);
    afterDispatch();
    return true;
}

void WlrFocusWatcher::globalAnnounced(wl_registry* registry, uint32_t name, const char* interface,
                                      uint32_t version) {
    if (manager_ || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
        return;
    manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                         std::min(version, kManagerVersion)));
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &kManagerListener, this);
}

void WlrFocusWatcher::toplevelCreated(zwlr_foreign_toplevel_handle_v1* handle) {
    auto toplevel = std::make_unique<Toplevel>();
    toplevel->owner = this;
    toplevel->handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevelListener, toplevel.get());
    toplevels_.push_back(std::move(toplevel));
}

void WlrFocusWatcher::toplevelDone(Toplevel* toplevel) {
    toplevel->appId = toplevel->pendingAppId;
    toplevel->title = toplevel->pendingTitle;
    toplevel->activated = toplevel->pendingActivated;
    if (toplevel->activated)
        active_ = toplevel;
    else if (active_ == toplevel)
        active_ = nullptr;
}

void WlrFocusWatcher::toplevelClosed(Toplevel* toplevel) {
    if (active_ == toplevel)
        active_ = nullptr;
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    std::erase_if(toplevels_, [&](const auto& kept) { return kept.get() == toplevel; });
}

void WlrFocusWatcher::managerFinished() {
    // The compositor has destroyed the manager: nothing more will come.
    zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    manager_ = nullptr;
}

void WlrFocusWatcher::readEvents() {
    // The reading protocol of a connection shared with nobody: whatever is
    // queued already is dispatched first, then the socket is read (it is
    // readable: the notifier said so) and what came is dispatched.
    while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) {
        // The compositor went away (or broke the connection): nothing more
        // to watch.
        notifier_.reset();
        return;
    }
    // Requests made while dispatching (a closed toplevel's destroy).
    wl_display_flush(display_);
    afterDispatch();
}

void WlrFocusWatcher::afterDispatch() {
    // Reported once a whole batch has been dispatched: a focus moving from
    // one window to another deactivates the first and activates the second
    // in the same batch, and needs no "nothing focused" in between.
    FocusedWindow now;
    if (active_) {
        now.appId = active_->appId;
        now.title = active_->title;
    }
    if (reportedOnce_ && now == reported_)
        return;
    reported_ = now;
    reportedOnce_ = true;
    emit focusChanged(now);
}

}  // namespace autoprofile
