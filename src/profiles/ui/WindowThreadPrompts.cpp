/*
 * Wraps another keys::Prompts object so that each call runs on the thread that owns the
 * application object. Callers on that thread, or calls made with no application object, run
 * directly. Every method captures its arguments and result by reference and reads the result after
 * onWindowThread returns, so the forwarded call must have finished by then.
 */
#include "WindowThreadPrompts.h"

#include <QCoreApplication>
#include <QThread>

#include "widgets/WindowThread.h"

namespace profiles::ui {

namespace {

bool onWindowThreadNow() {
    const QCoreApplication* app = QCoreApplication::instance();
    // The window thread is the thread the QCoreApplication object belongs to.
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

void WindowThreadPrompts::onWindowThread(const std::function<void()>& call) {
    // With no application object there is no window thread to reach, so the call runs on the
    // current thread.
    if (onWindowThreadNow() || !QCoreApplication::instance()) {
        call();
        return;
    }
    widgets::CallOnWindowThread(QCoreApplication::instance(), call);
}

void WindowThreadPrompts::showMessage(std::string_view key, bool topMost,
                                      const std::optional<std::string>& formatArgument) {
    onWindowThread([&] { target_.showMessage(key, topMost, formatArgument); });
}

bool WindowThreadPrompts::askYesNo(std::string_view key,
                                   const std::optional<std::string>& formatArgument) {
    bool answer = false;
    onWindowThread([&] { answer = target_.askYesNo(key, formatArgument); });
    // Stays false unless the forwarded call has run and stored its answer.
    return answer;
}

std::string WindowThreadPrompts::text(std::string_view key) {
    std::string result;
    onWindowThread([&] { result = target_.text(key); });
    return result;
}

}  // namespace profiles::ui
