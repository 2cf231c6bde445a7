/*
 * Runs a long job on a worker thread while the window thread keeps handling events. An
 * application-wide event filter drops user input to the owner window and an optional second window
 * until the job ends. The calls are bracketed by started() and finished(). Before finished(),
 * queued calls posted to either window are delivered.
 */
#include "widgets/LongWrite.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <thread>

#include "widgets/WindowThread.h"

namespace widgets {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
    }
}

LongWrite::LongWrite(QWidget* owner) : QObject(owner), owner_(owner) {}

LongWrite::~LongWrite() = default;

void LongWrite::run(const std::function<void()>& work, QWidget* also) {
    // A nested run, or a call from a thread other than this object's, does the work directly on
    // the calling thread with no filter or signals.
    if (running_ || QThread::currentThread() != thread()) {
        work();
        return;
    }
    running_ = true;
    also_ = also;
    qApp->installEventFilter(this);
    emit started();
    // The window thread keeps handling events until the worker is done; the
    // worker's last post wakes it.
    std::atomic<bool> done{false};
    std::thread worker([this, &work, &done] {
        work();
        done = true;
        // The empty post wakes the waiting processEvents, so the loop sees done without waiting
        // out its 50 ms.
        PostToWindowThread(this, [] {});
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
    worker.join();
    // What the worker posted to the windows (the Apply button's state, say)
    // is shown before the caller goes on.
    if (owner_)
        QCoreApplication::sendPostedEvents(owner_, QEvent::MetaCall);
    if (also_)
        QCoreApplication::sendPostedEvents(also_, QEvent::MetaCall);
    qApp->removeEventFilter(this);
    also_ = nullptr;
    running_ = false;
    emit finished();
}

bool LongWrite::eventFilter(QObject* watched, QEvent* event) {
    // Only mouse, key, wheel, shortcut and context-menu events aimed at widgets in the owner or
    // the second window are swallowed; painting, timers and other windows go on.
    if (running_ && IsUserInput(event->type())) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            QWidget* window = widget->window();
            if (window == owner_ || (also_ && window == also_))
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace widgets
