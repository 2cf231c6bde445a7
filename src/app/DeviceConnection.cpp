/*
 * Keyboard counts from the callback thread are queued under the mutex and handled one at a time,
 * in arrival order, by a worker thread that starts on the first count. handleCount runs a fixed
 * sequence: wait for the window's start, check the firmware on the window thread, read on the
 * worker, reload on the window, then set the tray picture and record the state. Consumer codes are
 * only posted to the window thread, so neither path blocks the caller. stop() sets the shared
 * stopping_ flag, which every later step checks, and joins the worker.
 */
#include "DeviceConnection.h"

#include <chrono>

#include "CTrayIcon.h"
#include "widgets/WindowThread.h"

namespace app {

DeviceConnection::DeviceConnection(device::DeviceLink& link, ConnectionHost& host, QObject* window)
    : link_(link), host_(host), window_(window) {}

DeviceConnection::~DeviceConnection() {
    stop();
}

void DeviceConnection::onDeviceCount(int count) {
    std::lock_guard lock(mutex_);
    // Once stop() has begun, counts are dropped and no new worker can be started.
    if (stopping_)
        return;
    counts_.push_back(count);
    // Only the first count starts the worker; later counts just wake it.
    if (!worker_.joinable())
        worker_ = std::thread([this] { run(); });
    wake_.notify_one();
}

void DeviceConnection::onConsumerCode(uint16_t code) {
    // stopping_ is atomic, so it is read here without the mutex.
    if (stopping_)
        return;
    switch (code) {
        case device::CONSUMER_LAYER_SWITCH: {
            // The link has flipped the layer and written the status already.
            const int layer = link_.gKeyLayer();
            widgets::PostToWindowThread(window_, [this, layer] { host_.onGKeysChanged(layer); });
            break;
        }
        case device::CONSUMER_LIGHTING_CHANGED:
            widgets::PostToWindowThread(window_, [this] { host_.onLightingChanged(); });
            break;
        case device::CONSUMER_TRAY_HIGHLIGHT:
            widgets::PostToWindowThread(
                window_, [this] { host_.setTrayPicture(CTrayIcon::kHighlight, false); });
            break;
        case device::CONSUMER_TRAY_NORMAL:
            widgets::PostToWindowThread(window_, [this] { host_.restoreTrayPicture(); });
            break;
        default:
            break;
    }
}

void DeviceConnection::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
    }
    // stop() can run on the worker itself, for example from a handler; a thread cannot join
    // itself, so the join is skipped there.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
        worker_.join();
}

void DeviceConnection::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    // Stopping also ends the wait, so a waiter is not left blocked on counts that will never be
    // handled.
    idle_.wait(lock, [this] { return stopping_ || (counts_.empty() && !busy_); });
}

void DeviceConnection::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !counts_.empty(); });
        // Counts still queued when stopping are discarded.
        if (stopping_)
            break;
        const int count = counts_.front();
        counts_.pop_front();
        busy_ = true;
        // The lock is released while a count is handled, so onDeviceCount can queue the next one
        // without waiting for a long read.
        lock.unlock();
        handleCount(count);
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
    // Wakes any waitUntilIdle caller once the worker leaves.
    idle_.notify_all();
}

bool DeviceConnection::onWindow(std::function<void()> fn) {
    // stopping_ is passed along so a window call still waiting can give up; false means the step
    // did not complete and the sequence ends.
    return !stopping_ && widgets::CallOnWindowThread(window_, std::move(fn), stopping_);
}

bool DeviceConnection::waitForWindowStart() {
    // Polls every 10 ms until the window reports its start is done.
    while (!host_.windowInitialised()) {
        if (stopping_)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void DeviceConnection::handleCount(int count) {
    const int last = link_.state().lastDeviceCount;
    // A repeated count changes nothing, for example a second report of 1 while one keyboard is
    // already known.
    if (count == last)
        return;
    if (count > 0) {
        const bool firstShow = link_.state().firstShowDone == 0;
        if (firstShow)
            widgets::PostToWindowThread(window_, [this] { host_.onArrivalStarted(); });
        // However the arrival ends, the window hears that it did.
        struct Finished {
            DeviceConnection* connection;
            bool firstShow;
            // The destructor runs on every return below, early or not, so the arrival-finished
            // call is posted whenever the arrival-started one was, unless stopping.
            ~Finished() {
                if (firstShow && !connection->stopping_)
                    widgets::PostToWindowThread(connection->window_,
                                                [c = connection] { c->host_.onArrivalFinished(); });
            }
        } finished{this, firstShow};
        // The window finishes its start ("INIT") before the keyboard is
        // checked and read.
        if (!waitForWindowStart())
            return;
        if (!onWindow([this] { host_.onVersionCheck(); }))
            return;
        // Checked again because readArrivalData runs here on the worker, not on the window thread.
        if (stopping_)
            return;
        host_.readArrivalData();
        if (!onWindow([this] { host_.onProfileArrived(); }))
            return;
    } else if (last != 0) {
        // The cached profile is dropped so the next arrival reads it from the keyboard again.
        link_.commands().InvalidateProfileCache();
        if (!onWindow([this] { host_.onDeviceRemoved(); }))
            return;
    }
    if (!waitForWindowStart())
        return;
    const int picture = count > 0 ? CTrayIcon::kKeyboard : CTrayIcon::kNoKeyboard;
    if (!onWindow([this, picture] { host_.setTrayPicture(picture, true); }))
        return;
    bool show = false;
    // The count is recorded only after the tray picture is set. show is true only for the first
    // arrival with a keyboard: firstShowDone 0 and count 1 gives true, and every later pass finds
    // firstShowDone 1.
    link_.updateState([&](device::DeviceLinkState& state) {
        state.lastDeviceCount = count;
        show = state.firstShowDone == 0 && count > 0;
        state.firstShowDone = 1;
    });
    if (show)
        widgets::PostToWindowThread(window_, [this] { host_.onOpen(); });
}

}  // namespace app
