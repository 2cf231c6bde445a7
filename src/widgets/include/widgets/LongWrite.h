// LongWrite.h - one long keyboard operation, run off the window thread.
//
// A whole write to the keyboard takes seconds on a slow keyboard. The work
// runs on a worker thread; until it ends, the window thread keeps handling
// events (painting, timers, the busy indicator, the message boxes of
// questions the work asks), while user input to the windows taking part is
// dropped, so that nothing starts a second operation meanwhile. What the
// worker posted to those windows is delivered before run() returns, so the
// caller goes on from what the work left.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace widgets {

// Mouse and key input: what a window drops while it must not start anything.
bool IsUserInput(QEvent::Type type);

class LongWrite : public QObject {
    Q_OBJECT
  public:
    // owner: the window whose input is held back during every run.
    explicit LongWrite(QWidget* owner);
    ~LongWrite() override;

    bool running() const { return running_; }

    // Runs work on a worker thread and returns when it has ended; `also` (a
    // dialog that asked for the work) takes no input meanwhile either. While
    // another run is under way, or off the window thread, the work runs in
    // place instead.
    void run(const std::function<void()>& work, QWidget* also = nullptr);

  signals:
    // Around every run on a worker: the busy indicator turns in between, and
    // the owner pauses what reads the state the work may change. finished()
    // comes once running() is false again.
    void started();
    void finished();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> owner_;
    QPointer<QWidget> also_;
    bool running_ = false;
};

}  // namespace widgets
