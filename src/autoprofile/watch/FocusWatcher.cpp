#include "autoprofile/watch/FocusWatcher.h"

#include <algorithm>

#include "autoprofile/watch/X11FocusWatcher.h"

namespace autoprofile {

namespace {
// The picker lists at most this many applications.
constexpr std::size_t kSeenLimit = 32;
}  // namespace

FocusWatcher::FocusWatcher(QObject* parent) : QObject(parent) {
    qRegisterMetaType<FocusedWindow>();
}

FocusWatcher::~FocusWatcher() = default;

bool FocusWatcher::start() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    auto x11 = std::make_unique<X11FocusWatcher>();
    connect(x11.get(), &X11FocusWatcher::focusChanged, this, &FocusWatcher::report);
    if (!x11->start())
        return false;
    x11_ = std::move(x11);
    active_ = Watcher::X11;
    return true;
}

void FocusWatcher::report(const FocusedWindow& window) {
    if (!window.appId.empty() || !window.windowClass.empty()) {
        const std::string id = NormaliseAppId(window.appId.empty() ? window.windowClass : window.appId);
        std::erase_if(seen_, [&](const FocusedWindow& seen) {
            return NormaliseAppId(seen.appId.empty() ? seen.windowClass : seen.appId) == id;
        });
        seen_.insert(seen_.begin(), window);
        if (seen_.size() > kSeenLimit)
            seen_.pop_back();
    }
    emit focusChanged(window);
}

}  // namespace autoprofile
