// KeyCaptureFilter.h - an application-wide event filter that turns every
// QKeyEvent into the Windows-style key message (through keys::TranslateKeyEvent,
// from the event's native scan code) and hands it to a KeyHookSink, which
// decides whether the event still reaches the focused widget.
//
// The filter is on the application only while a sink is set, so nothing
// watches the keyboard while neither key capture nor recording runs.
//
// Windows repeats a held key as repeated presses; X11 as release and press
// pairs with one time stamp. A release with a time stamp therefore waits a
// moment (swallowed meanwhile): a press of the same key with the same time
// makes the pair one repeated press; anything else hands the release on
// first. Events without a time stamp (sent by the program itself) never wait.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <optional>

#include "KeyHookSink.h"
#include "keys/KeyEventTranslator.h"

class QKeyEvent;

namespace macros::ui {

class KeyCaptureFilter : public QObject {
    Q_OBJECT
  public:
    explicit KeyCaptureFilter(QObject* parent = nullptr);
    ~KeyCaptureFilter() override;

    // Installs the filter for this sink (replacing any earlier sink); nullptr
    // removes it.
    void setSink(KeyHookSink* sink);
    KeyHookSink* sink() const { return sink_; }
    bool active() const { return sink_ != nullptr; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // How long a release waits for the press that would make it part of an
    // X11 auto-repeat pair.
    static constexpr int kRepeatPairWaitMs = 15;

  private:
    bool handleKey(QKeyEvent* event);
    bool report(bool press, const keys::KeyMessage& message, uint32_t ageMs = 0);
    // Hands a release that is still waiting to the sink; it happened ageMs ago.
    void flushRelease(uint32_t ageMs);
    void flushReleaseNow();

    // A release held back: X11 repeats a held key as a release and a press
    // with the same time, and Qt does not always mark them as auto-repeat.
    struct PendingRelease {
        quint32 nativeScanCode;
        quint64 timestamp;
        keys::KeyMessage message;
    };
    std::optional<PendingRelease> pending_;
    QElapsedTimer pendingSince_;
    QTimer releaseTimer_;
    KeyHookSink* sink_ = nullptr;
};

}  // namespace macros::ui
