// focus-watch-probe: runs the FocusWatcher the way Keytune runs it and prints
// what it reports, one JSON line each, for the tests and benchmarks that drive
// a desktop from the outside (tests/desktops, bench/autoprofile):
//   {"event":"started","watcher":"Wlroots","needsShellExtension":false}
//   {"event":"focus","appId":"...","windowClass":"...","pid":0,"title":"...","ns":N}
// "ns" is CLOCK_MONOTONIC in nanoseconds when the report came.
//   --own-name   take Keytune's bus name, where the KWin script and the GNOME
//                Shell extension send their reports
//   --kwin-script PATH   the KWin script to load
#include <unistd.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "autoprofile/watch/FocusReportReceiver.h"
#include "autoprofile/watch/FocusWatcher.h"

using namespace autoprofile;

namespace {

int quitPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 0;
    [[maybe_unused]] ssize_t written = write(quitPipe[1], &byte, 1);
}

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void print(const QJsonObject& line) {
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

const char* watcherName(Watcher watcher) {
    switch (watcher) {
        case Watcher::X11:
            return "X11";
        case Watcher::KWin:
            return "KWin";
        case Watcher::GnomeShell:
            return "GnomeShell";
        case Watcher::Wlroots:
            return "Wlroots";
        case Watcher::None:
            break;
    }
    return "None";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();

    // SIGTERM ends the event loop, so the KWin script is unloaded on the way out.
    if (pipe(quitPipe) != 0)
        return 1;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    QSocketNotifier quit(quitPipe[0], QSocketNotifier::Read);
    QObject::connect(&quit, &QSocketNotifier::activated, &application, &QCoreApplication::quit);

    FocusWatcher watcher;
    const qsizetype script = arguments.indexOf(QStringLiteral("--kwin-script"));
    if (script > 0 && script + 1 < arguments.size())
        watcher.setKWinScript(arguments[script + 1]);
    QObject::connect(&watcher, &FocusWatcher::focusChanged, [](const FocusedWindow& window) {
        print({{"event", "focus"},
               {"appId", QString::fromStdString(window.appId)},
               {"windowClass", QString::fromStdString(window.windowClass)},
               {"pid", window.pid},
               {"title", QString::fromStdString(window.title)},
               {"ns", monotonicNs()}});
    });
    const bool started = watcher.start();
    if (arguments.contains(QStringLiteral("--own-name")))
        QDBusConnection::sessionBus().registerService(
            QString::fromLatin1(FocusReportReceiver::kServiceName));
    print({{"event", "started"},
           {"ok", started},
           {"watcher", watcherName(watcher.activeWatcher())},
           {"needsShellExtension", watcher.needsShellExtension()}});
    return application.exec();
}
