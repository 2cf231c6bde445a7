#include "autoprofile/watch/FocusWatcher.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QFileInfo>
#include <algorithm>

#include "autoprofile/watch/FocusReportReceiver.h"
#include "autoprofile/watch/FocusStreams.h"
#include "autoprofile/watch/GnomeShellExtension.h"
#include "autoprofile/watch/KWinFocusScript.h"
#include "autoprofile/watch/WlrFocusWatcher.h"
#include "autoprofile/watch/X11FocusWatcher.h"

namespace autoprofile {

namespace {
// The picker lists at most this many applications.
constexpr std::size_t kSeenLimit = 32;

bool waylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qgetenv("XDG_SESSION_TYPE") == "wayland";
}
}  // namespace

FocusWatcher::FocusWatcher(QObject* parent) : QObject(parent) {
    qRegisterMetaType<FocusedWindow>();
}

FocusWatcher::~FocusWatcher() {
    // The KWin script goes before the receiver it reports to.
    keytuneNamed_.reset();
    kwin_.reset();
}

bool FocusWatcher::start() {
    if (active_ != Watcher::None)
        return true;
    // A watcher reports the focus of the moment as it starts.
    streams_ = std::make_unique<FocusStreams>(true);
    const bool desktop = waylandSession() && startDesktopWatcher();
    if (!desktop)
        streams_ = std::make_unique<FocusStreams>(false);
    // XWayland's windows (or an X11 session's): the X11 watcher, which in a
    // Wayland session with a desktop watcher only completes its reports
    // (FocusStreams.h says why).
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        auto x11 = std::make_unique<X11FocusWatcher>();
        connect(x11.get(), &X11FocusWatcher::focusChanged, this, &FocusWatcher::fromX11);
        if (x11->start()) {
            x11_ = std::move(x11);
            if (!desktop)
                active_ = Watcher::X11;
        }
    }
    return active_ != Watcher::None;
}

bool FocusWatcher::startDesktopWatcher() {
    // A wlroots compositor offers the protocol to anyone: asked first, as it
    // needs no D-Bus and no consent.
    auto wlr = std::make_unique<WlrFocusWatcher>();
    connect(wlr.get(), &WlrFocusWatcher::focusChanged, this, &FocusWatcher::fromDesktop);
    if (wlr->start()) {
        wlr_ = std::move(wlr);
        active_ = Watcher::Wlroots;
        return true;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const bool kwin = KWinFocusScript::running(bus);
    const GnomeShellExtension::State shell =
        kwin ? GnomeShellExtension::State::NoShell : GnomeShellExtension::state(bus);
    if (!kwin && shell == GnomeShellExtension::State::NoShell)
        return false;
    if (shell == GnomeShellExtension::State::Missing ||
        shell == GnomeShellExtension::State::Disabled) {
        needsShellExtension_ = true;
        return false;
    }
    // The script or the extension calls the receiver.
    receiver_ = std::make_unique<FocusReportReceiver>();
    connect(receiver_.get(), &FocusReportReceiver::focusChanged, this, &FocusWatcher::fromDesktop);
    if (!receiver_->registerOn(bus)) {
        receiver_.reset();
        return false;
    }
    if (kwin) {
        kwin_ = std::make_unique<KWinFocusScript>(bus);
        const QString script = kwinScript_.isEmpty() ? QCoreApplication::applicationDirPath() +
                                                           QStringLiteral("/kwin/keytune-focus.js")
                                                     : kwinScript_;
        // The script reports the window focused when it starts, to Keytune's
        // bus name: loaded before Keytune owns the name, that report would
        // be lost, so it is loaded once the name is there.
        const QString name = QString::fromLatin1(FocusReportReceiver::kServiceName);
        if (bus.interface()->isServiceRegistered(name).value()) {
            if (!kwin_->load(script)) {
                kwin_.reset();
                receiver_.reset();
                return false;
            }
        } else if (QFileInfo(script).isFile()) {
            keytuneNamed_ = std::make_unique<QDBusServiceWatcher>(
                name, bus, QDBusServiceWatcher::WatchForRegistration);
            connect(keytuneNamed_.get(), &QDBusServiceWatcher::serviceRegistered, this,
                    [this, script] {
                        keytuneNamed_.release()->deleteLater();
                        kwin_->load(script);
                    });
        } else {
            kwin_.reset();
            receiver_.reset();
            return false;
        }
        active_ = Watcher::KWin;
        return true;
    }
    active_ = Watcher::GnomeShell;
    return true;
}

void FocusWatcher::fromDesktop(const FocusedWindow& window) {
    if (const auto reported = streams_->fromDesktop(window))
        report(*reported);
}

void FocusWatcher::fromX11(const FocusedWindow& window) {
    if (const auto reported = streams_->fromX11(window))
        report(*reported);
}

void FocusWatcher::report(const FocusedWindow& window) {
    if (!window.appId.empty() || !window.windowClass.empty()) {
        const std::string id =
            NormaliseAppId(window.appId.empty() ? window.windowClass : window.appId);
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
