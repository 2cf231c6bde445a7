#include "KeyCaptureFilter.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>

#include "keys/KeyCatalogue.h"
#include "keys/KeyEventTranslator.h"

namespace macros::ui {

namespace {

// X11's modifier bit for Num Lock (Mod2) in the event's native modifiers.
constexpr quint32 kNativeNumLock = 0x10;

std::optional<keys::KeyMessage> Translate(const QKeyEvent& event) {
    keys::KeyEvent in;
    in.nativeScanCode = event.nativeScanCode();
    if (event.type() == QEvent::KeyRelease)
        in.transition = keys::KeyTransition::Release;
    else if (event.isAutoRepeat())
        in.transition = keys::KeyTransition::AutoRepeat;
    in.numLockOn = (event.nativeModifiers() & kNativeNumLock) != 0;
    in.altDown = event.modifiers().testFlag(Qt::AltModifier);
    return keys::TranslateKeyEvent(in);
}

}  // namespace

KeyCaptureFilter::KeyCaptureFilter(QObject* parent) : QObject(parent) {
    releaseTimer_.setSingleShot(true);
    releaseTimer_.setInterval(kRepeatPairWaitMs);
    connect(&releaseTimer_, &QTimer::timeout, this, &KeyCaptureFilter::flushReleaseNow);
}

KeyCaptureFilter::~KeyCaptureFilter() {
    pending_.reset();  // the sink may be gone already
    setSink(nullptr);
}

void KeyCaptureFilter::setSink(KeyHookSink* sink) {
    if (sink_ == sink)
        return;
    // A release that is still waiting belongs to the sink it happened under.
    flushReleaseNow();
    QCoreApplication* app = QCoreApplication::instance();
    if (app && sink_)
        app->removeEventFilter(this);
    sink_ = sink;
    if (app && sink_)
        app->installEventFilter(this);
}

bool KeyCaptureFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!sink_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return handleKey(static_cast<QKeyEvent*>(event));
        case QEvent::ContextMenu:
            // The desktop turns the Application key into a context menu of
            // the focused widget besides the key event; the key is taken
            // here, so its menu must not open.
            return static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
        case QEvent::ShortcutOverride: {
            // A key that will be swallowed must not trigger a shortcut first:
            // accepting the override makes Qt deliver it as a plain key press.
            auto* key = static_cast<QKeyEvent*>(event);
            const auto message = Translate(*key);
            if (message && !keys::IsMediaKey(message->key)) {
                key->accept();
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

bool KeyCaptureFilter::handleKey(QKeyEvent* event) {
    auto message = Translate(*event);
    if (!message)
        return false;
    const bool press = event->type() == QEvent::KeyPress;
    const bool media = keys::IsMediaKey(message->key);
    if (press && pending_ && pending_->nativeScanCode == event->nativeScanCode() &&
        pending_->timestamp == event->timestamp()) {
        // The waiting release and this press are one repeat of a held key.
        pending_.reset();
        releaseTimer_.stop();
        keys::KeyEvent repeat;
        repeat.nativeScanCode = event->nativeScanCode();
        repeat.transition = keys::KeyTransition::AutoRepeat;
        repeat.numLockOn = (event->nativeModifiers() & kNativeNumLock) != 0;
        repeat.altDown = event->modifiers().testFlag(Qt::AltModifier);
        message = keys::TranslateKeyEvent(repeat);
        if (!message)
            return true;
    } else if (pending_) {
        // The waiting release came first. Both time stamps are the display
        // server's milliseconds, so its age is their difference.
        const quint64 at = pending_->timestamp;
        const quint64 now = event->timestamp();
        if (now >= at && now - at <= UINT32_MAX)
            flushRelease(static_cast<uint32_t>(now - at));
        else
            flushReleaseNow();
        if (!sink_)
            return false;
    }
    // Windows hooks never see the press of Print Screen and its kind; the
    // release stands for both, so the press goes nowhere.
    if (message->pressOfReleaseOnlyKey)
        return true;
    if (!press && event->isAutoRepeat())
        return !media;  // a repeat pair that Qt recognised: the key is still down
    if (!press && !media && event->timestamp() != 0) {
        pending_ = PendingRelease{event->nativeScanCode(), event->timestamp(), *message};
        pendingSince_.start();
        releaseTimer_.start();
        return true;
    }
    return report(press, *message);
}

bool KeyCaptureFilter::report(bool press, const keys::KeyMessage& message, uint32_t ageMs) {
    if (!sink_)
        return false;
    KeyHookSink* sink = sink_;
    sink->eventAgeMs = ageMs;
    bool swallowed = sink->systemKey(press, message.lowLevelVk);
    // The sink may have been removed by the first view.
    if (!swallowed && sink_ == sink)
        swallowed = sink->threadKey(message.vk, message.data);
    sink->eventAgeMs = 0;
    return swallowed;
}

void KeyCaptureFilter::flushRelease(uint32_t ageMs) {
    releaseTimer_.stop();
    if (!pending_)
        return;
    const keys::KeyMessage message = pending_->message;
    pending_.reset();
    report(false, message, ageMs);
}

void KeyCaptureFilter::flushReleaseNow() {
    flushRelease(pending_ ? static_cast<uint32_t>(pendingSince_.elapsed()) : 0);
}

}  // namespace macros::ui
