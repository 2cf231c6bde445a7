/*
 * Exports the keyboard's state and actions on the session bus. registerOnSessionBus exports this
 * object, the report wire (when a device link exists, running on its own thread) and the
 * automatic-profile object (when that exists), then claims the service name. If the name is taken,
 * the object paths are unregistered again. Every method slot goes through answer(), which delays
 * the D-Bus reply, queues the call while the keyboard is still being read and otherwise runs it;
 * run() sends the plain reply unless fail() already sent an error. State changes are gathered by
 * schedulePublish and sent on the next event-loop turn as one PropertiesChanged signal.
 */
#include "BusService.h"

#include "BusAutoProfiles.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QTimer>
#include <filesystem>

#include "BusWire.h"
#include "CKeytuneDlg.h"
#include "ControlIds.h"
#include "device/CurrentProfileIndex.h"
#include "device/DeviceSelectors.h"
#include "device/ResultCodes.h"

namespace app {

namespace {

// Error names for the replies; the message text next to each is made at the call site.
constexpr const char* kNoKeyboard = "io.github.keytune.Keytune1.Error.NoKeyboard";
constexpr const char* kBusy = "io.github.keytune.Keytune1.Error.Busy";
constexpr const char* kInvalidArgument = "io.github.keytune.Keytune1.Error.InvalidArgument";
constexpr const char* kWriteFailed = "io.github.keytune.Keytune1.Error.WriteFailed";
constexpr const char* kPendingChanges = "io.github.keytune.Keytune1.Error.PendingChanges";
// A call waits this long at most for the keyboard to be read (then it is
// answered Busy), well within a caller's default time-out of 25 s.
constexpr qint64 kLongestWaitMs = 20000;

// The panel's colour and multi-colour controls write the FY group in these
// modes and the HX group in all others.
bool usesFYGroup(int mode) {
    // SetLighting uses the current mode to choose between the FY and HX writes for colour and
    // multi-colour.
    return mode == 6 || mode == 16;
}

// Example: red 255, green 128, blue 0 gives "#ff8000".
QString colourText(lighting::Colour colour) {
    return QString::asprintf("#%02x%02x%02x", lighting::Red(colour), lighting::Green(colour),
                             lighting::Blue(colour));
}

// "#rrggbb", "rrggbb" or a number 0xRRGGBB.
bool parseColour(const QVariant& value, lighting::Colour& colour) {
    // A string loses one leading '#' and must then be exactly six hex digits: "#FF8000" gives
    // 0xFF8000, split into 255, 128 and 0. Any other type must convert to an integer from 0 to
    // 0xFFFFFF; for example 16744448 gives the same colour, while -1 or 0x1000000 is refused.
    uint rgb = 0;
    if (value.typeId() == QMetaType::QString) {
        QString text = value.toString();
        if (text.startsWith('#'))
            text.remove(0, 1);
        bool ok = false;
        rgb = text.toUInt(&ok, 16);
        if (!ok || text.size() != 6)
            return false;
    } else {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        if (!ok || number < 0 || number > 0xFFFFFF)
            return false;
        rgb = static_cast<uint>(number);
    }
    colour = lighting::MakeColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    return true;
}

// A string is refused even when it would convert, so "3" sent as text fails where the integer 3
// passes. Bounds are inclusive.
bool parseInteger(const QVariant& value, int low, int high, int& out) {
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || value.typeId() == QMetaType::QString || number < low || number > high)
        return false;
    out = static_cast<int>(number);
    return true;
}

// The lighting a SetLighting call asks for, checked before anything is sent.
struct LightingRequest {
    // A field stays empty when its key is absent, and only filled fields are written.
    std::optional<int> profile, mode, brightness, speed;
    std::optional<uint8_t> direction;
    std::optional<lighting::Colour> colour;
    std::optional<bool> multiColour;
};

// Keys are matched exactly, and the first unknown key or bad value stops the parse and names the
// key. A direction other than "left" or "right" is therefore refused. request may be partly filled
// on failure, but the caller then discards it.
QString parseLighting(const QVariantMap& values, LightingRequest& request) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString& key = it.key();
        const QVariant& value = it.value();
        int number = 0;
        if (key == QLatin1String("profile") && parseInteger(value, 0, 2, number))
            request.profile = number;
        else if (key == QLatin1String("mode") && parseInteger(value, 0, 255, number))
            request.mode = number;
        else if (key == QLatin1String("brightness") && parseInteger(value, 0, 5, number))
            request.brightness = number;
        else if (key == QLatin1String("speed") && parseInteger(value, 0, 5, number))
            request.speed = number;
        else if (key == QLatin1String("direction") && value.toString() == QLatin1String("left"))
            request.direction = lighting::kDirectionLeft;
        else if (key == QLatin1String("direction") && value.toString() == QLatin1String("right"))
            request.direction = lighting::kDirectionRight;
        else if (lighting::Colour colour = 0;
                 key == QLatin1String("colour") && parseColour(value, colour))
            request.colour = colour;
        else if (key == QLatin1String("multicolour") && value.typeId() == QMetaType::Bool)
            request.multiColour = value.toBool();
        else
            return QStringLiteral("%1: not a lighting field, or a value out of range").arg(key);
    }
    // Empty means every key was accepted; an empty map gives an empty request, which then writes
    // nothing.
    return QString();
}

}  // namespace

// Publishing and the deferred calls are driven from here: state reports and journal changes both
// lead to schedulePublish.
BusService::BusService(CKeytuneDlg& window) : window_(window) {
    connect(&window, &CKeytuneDlg::stateChanged, this, &BusService::schedulePublish);
    // Waiting calls run when the reading ends; the window says when its
    // part ends, the connection's last step (the keyboard counted as
    // attached) is looked for while calls wait, and only then.
    deferredCheck_.setInterval(100);
    // runDeferred returns at once while the reading goes on and the wait is under kLongestWaitMs.
    connect(&deferredCheck_, &QTimer::timeout, this, &BusService::runDeferred);
    // Every write of the key configuration, the lighting or the current
    // profile, by this program or another, passes through the journal.
    connect(&window.journalWatch_, &QFileSystemWatcher::fileChanged, this,
            &BusService::schedulePublish);
}

// The wire's object path is unregistered before its thread stops; wait() blocks until that
// thread's event loop has ended.
BusService::~BusService() {
    // No exchange may run once the window's link is taken down.
    if (wire_)
        QDBusConnection::sessionBus().unregisterObject(BusWire::kObjectPath);
    wireThread_.quit();
    wireThread_.wait();
}

// problem is written on each failing path, so a caller must pass a valid pointer.
bool BusService::registerOnSessionBus(QString* problem) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *problem = QStringLiteral("no session bus");
        return false;
    }
    if (!bus.registerObject(
            kObjectPath, this,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)) {
        *problem = QStringLiteral("the object path is taken");
        return false;
    }
    // The report wire exists only when the window has a device link.
    if (window_.link_) {
        device::DeviceLink* link = window_.link_.get();
        // Asked of the library, as every exchange does, from the wire's thread.
        device::ReportTransport* transport = &link->transport();
        // The wire calls this to ask whether a keyboard is attached, using the library's device
        // count for the control selector; it is true only when that count is above zero and the
        // function is loaded.
        auto attached = [transport] {
            const device::HidServApi& api = transport->api();
            return api.RequestGetDeviceCount &&
                   api.RequestGetDeviceCount(device::controlSelector().data(), 0, 0, 0) > 0;
        };
        wire_ =
            std::make_unique<BusWire>(*transport, link->commands().keyboardLock().path(), attached);
        // Moved before the thread starts, so the wire's slots run on wireThread_ and not on the
        // window's thread.
        wire_->moveToThread(&wireThread_);
        wireThread_.setObjectName(QStringLiteral("keyboard wire"));
        wireThread_.start();
        // The result of this registration, and of the one for the automatic-profile object, is not
        // checked.
        bus.registerObject(BusWire::kObjectPath, wire_.get(), QDBusConnection::ExportAllSlots);
    }
    if (window_.autoProfiles()) {
        autoProfiles_ = std::make_unique<BusAutoProfiles>(*window_.autoProfiles());
        bus.registerObject(BusAutoProfiles::kObjectPath, autoProfiles_.get(),
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    }
    // The name is claimed last; a failure takes all three object paths off again, so nothing stays
    // half-exported.
    if (!bus.registerService(kServiceName)) {
        bus.unregisterObject(kObjectPath);
        bus.unregisterObject(BusWire::kObjectPath);
        bus.unregisterObject(BusAutoProfiles::kObjectPath);
        *problem = QStringLiteral("%1 belongs to another program").arg(kServiceName);
        return false;
    }
    // registered_ lets schedulePublish act from now on. Starting published_ from the snapshot
    // means the first signal carries only changes made after registration.
    registered_ = true;
    published_ = snapshot();
    return true;
}

// --- Properties -----------------------------------------------------------------

bool BusService::connected() const {
    return window_.keyboardAttached();
}

uint BusService::firmwareVersion() const {
    return connected() ? window_.firmwareVersion_ : 0;
}

// -1 while no keyboard is attached, or while the window is still reading its state.
int BusService::currentProfile() const {
    if (!connected() || window_.readingState_)
        return -1;
    return device::currentProfileIndex();
}

int BusService::gKeyLayer() const {
    return window_.gKeyLayer_;
}

bool BusService::pendingChanges() const {
    return window_.pendingChanges();
}

int BusService::reportRate() const {
    return window_.reportRate_;
}

int BusService::lightingMode() const {
    // Without a lighting object, mode, brightness and speed read 0 and multi-colour reads false.
    return window_.lighting_ ? window_.lighting_->state().mode : 0;
}

int BusService::brightness() const {
    return window_.lighting_ ? window_.lighting_->state().brightness : 0;
}

// Example: a stored speed of 2 is reported as 3.
int BusService::speed() const {
    // The slider's position, as SetLighting takes it (stored as 5 - position).
    return window_.lighting_ ? 5 - window_.lighting_->state().speed : 0;
}

// Any stored direction other than left or right reads "other".
QString BusService::direction() const {
    const uint8_t direction = window_.lighting_ ? window_.lighting_->state().direction : 0;
    return direction == lighting::kDirectionLeft    ? QStringLiteral("left")
           : direction == lighting::kDirectionRight ? QStringLiteral("right")
                                                    : QStringLiteral("other");
}

// The HX colour button's colour is reported whatever the mode; without lighting it reads
// "#000000".
QString BusService::colour() const {
    return window_.lighting_
               ? colourText(window_.lighting_->state().colours[lighting::HXColourButton])
               : colourText(0);
}

bool BusService::multiColour() const {
    return window_.lighting_ && window_.lighting_->state().multiColourHX;
}

// The keys are the property names that publishChanges compares and sends.
QVariantMap BusService::snapshot() const {
    return {{"Connected", connected()},
            {"FirmwareVersion", firmwareVersion()},
            {"CurrentProfile", currentProfile()},
            {"GKeyLayer", gKeyLayer()},
            {"PendingChanges", pendingChanges()},
            {"ReportRate", reportRate()},
            {"LightingMode", lightingMode()},
            {"Brightness", brightness()},
            {"Speed", speed()},
            {"Direction", direction()},
            {"Colour", colour()},
            {"MultiColour", multiColour()}};
}

// Coalesces: however many reports come within one event, one queued call publishes. That call also
// tries the deferred calls, since the change reported may be the end of a reading.
void BusService::schedulePublish() {
    if (!registered_ || publishScheduled_)
        return;
    publishScheduled_ = true;
    // After the event that reported the change has run to its end (a read
    // that follows a journal change, the refresh after a write).
    QTimer::singleShot(0, this, [this] {
        publishScheduled_ = false;
        publishChanges();
        runDeferred();
    });
}

// Example: after a switch from profile 0 to 1, changed holds {"CurrentProfile": 1}, plus any
// lighting value that differs for the new profile.
void BusService::publishChanges() {
    // Mid-write the lighting and the profile are half-way; the write's end
    // reports again.
    if (window_.writing())
        return;
    const QVariantMap now = snapshot();
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (published_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    if (changed.isEmpty())
        return;
    // published_ moves on only when a signal goes out.
    published_ = now;
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(kInterface) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

// --- Methods --------------------------------------------------------------------

void BusService::answer(std::function<void()> action) {
    // Tells Qt D-Bus not to reply when the slot returns; run() or fail() reply instead. message()
    // is copied into the Call now, because it belongs to the slot being called.
    setDelayedReply(true);
    Call call{message(), std::move(action)};
    // A call that comes while the keyboard is being read (the call that
    // started Keytune, say) is answered once the reading is done.
    if (keyboardBeingRead()) {
        // The first queued call starts the wait clock and the check timer. Later calls join
        // without restarting them, so the limit counts from the first call that waited.
        if (deferred_.empty()) {
            waitingSince_.start();
            deferredCheck_.start();
        }
        deferred_.push_back(std::move(call));
        return;
    }
    run(call);
}

// True while the window runs its arrival or reads its state. It is also true when the library
// already counts a keyboard that the window has not yet recorded, that is while lastDeviceCount is
// still zero.
bool BusService::keyboardBeingRead() const {
    if (window_.arrivalRunning_ || window_.readingState_)
        return true;
    // Attached (the library counts it) and not read yet: the window takes
    // the keyboard as attached only once its arrival reads are done.
    if (!window_.link_ || window_.link_->state().lastDeviceCount > 0)
        return false;
    // The same device-count question the wire asks.
    const device::HidServApi& api = window_.link_->transport().api();
    return api.RequestGetDeviceCount &&
           api.RequestGetDeviceCount(device::controlSelector().data(), 0, 0, 0) > 0;
}

// current_ and failed_ are the state fail() works on; they are saved and restored around the
// action so that a nested call leaves the outer one as it found it.
void BusService::run(Call& call) {
    // A call answered inside another's long write (it is refused as Busy)
    // must not take the outer call's place.
    const QDBusMessage outer = current_;
    const bool outerFailed = failed_;
    current_ = call.message;
    failed_ = false;
    call.action();
    if (!failed_)
        QDBusConnection::sessionBus().send(current_.createReply());
    current_ = outer;
    failed_ = outerFailed;
}

// Once the reading is over, or kLongestWaitMs has passed since the first call queued, every
// waiting call runs in arrival order. mayAct then refuses any call that finds the keyboard still
// busy.
void BusService::runDeferred() {
    if (deferred_.empty() || (keyboardBeingRead() && waitingSince_.elapsed() < kLongestWaitMs))
        return;
    deferredCheck_.stop();
    std::vector<Call> calls;
    // The queue is emptied before the calls run, so a call that arrives meanwhile starts a new
    // queue and restarts the timer.
    calls.swap(deferred_);
    for (Call& call : calls) run(call);
}

// Only the first error for a call is sent; later fail calls for the same call just return false.
bool BusService::fail(const char* error, const QString& message) {
    if (!failed_)
        QDBusConnection::sessionBus().send(
            current_.createErrorReply(QString::fromLatin1(error), message));
    failed_ = true;
    return false;
}

// The checks run in this order: ending, keyboard busy, modal dialog, and then (when needsKeyboard
// is set) keyboard attached. The first that fails gives the error.
bool BusService::mayAct(bool needsKeyboard) {
    if (window_.ended_)
        return fail(kBusy, QStringLiteral("Keytune is ending"));
    if (window_.keyboardBusy())
        return fail(kBusy, QStringLiteral("Keytune is reading or writing the keyboard"));
    if (QApplication::activeModalWidget())
        return fail(kBusy, QStringLiteral("a dialog or question is open in Keytune's window"));
    if (needsKeyboard && !connected())
        return fail(kNoKeyboard, QString::fromUtf8(device::resultReason(device::RESULT_NO_DEVICE)));
    return true;
}

// Same as SwitchProfileWithOptions with no options.
void BusService::SwitchProfile(int profile) {
    answer([this, profile] { switchProfile(profile, {}); });
}

void BusService::SwitchProfileWithOptions(int profile, const QVariantMap& options) {
    answer([this, profile, options] { switchProfile(profile, options); });
}

// The arguments are checked before mayAct, so a bad profile or option is answered InvalidArgument
// even while the keyboard is busy.
void BusService::switchProfile(int profile, const QVariantMap& options) {
    if (profile < 0 || profile > 2) {
        fail(kInvalidArgument, QStringLiteral("profile %1: profiles are 0, 1 and 2").arg(profile));
        return;
    }
    // The only option is discard-pending-changes, and its value must be a bool; any other key or
    // value type is refused.
    for (auto it = options.begin(); it != options.end(); ++it)
        if (it.key() != QLatin1String("discard-pending-changes") ||
            it.value().typeId() != QMetaType::Bool) {
            fail(kInvalidArgument, QStringLiteral("%1: not an option").arg(it.key()));
            return;
        }
    if (!mayAct(true))
        return;
    const bool discard = options.value(QStringLiteral("discard-pending-changes")).toBool();
    // With pending edits, the switch goes ahead only when the caller asked for them to be
    // discarded.
    if (window_.pendingChanges() && !discard) {
        fail(kPendingChanges,
             QStringLiteral("key edits are not applied yet; apply them first, or switch with "
                            "discard-pending-changes"));
        return;
    }
    QString said;
    // A failure while the window is ending sends no error, so run() sends a plain reply.
    if (!window_.switchAsProfileButton(profile, &said) && !window_.ended_)
        fail(kWriteFailed, said.isEmpty() ? QStringLiteral("the keyboard did not switch") : said);
    schedulePublish();
}

// The request is parsed in full before mayAct, so nothing is written unless every key is valid.
void BusService::SetLighting(const QVariantMap& values) {
    answer([this, values] {
        LightingRequest request;
        const QString wrong = parseLighting(values, request);
        if (!wrong.isEmpty()) {
            fail(kInvalidArgument, wrong);
            return;
        }
        if (!mayAct(true))
            return;
        lighting::Lighting& lighting = *window_.lighting_;
        // The profile the library has selected now; a request without "profile" writes to this
        // one.
        const int shown = device::currentProfileIndex();
        const int profile = request.profile.value_or(shown);
        int result = device::RESULT_OK;
        // What a prompt would have shown during the write is held by this object while it lives;
        // the error text comes from result here, not from it.
        UnattendedPrompts unattended(window_.prompts_);
        window_.runLongWrite([&] {
            // Another profile's lighting is read, written and left; the shown
            // profile's is read again afterwards.
            if (profile != shown) {
                // The other profile is selected and its lighting read. A failed read sets result,
                // which stops every step below, but the selection is still restored at the end.
                device::setCurrentProfileIndex(profile);
                if (lighting.ReadLighting() != 0 || !lighting.StateRead())
                    result = lighting.ReadResult() != device::RESULT_OK
                                 ? lighting.ReadResult()
                                 : device::RESULT_STATE_UNREAD;
            }
            const lighting::LightingState& state = lighting.state();
            // A step writes only when its field was given and everything before it succeeded, so
            // the first failure stops the rest. The order is mode, brightness, speed, direction,
            // colour, multi-colour.
            auto step = [&](const auto& value, const auto& write) {
                if (result == device::RESULT_OK && value)
                    result = write(*value);
            };
            step(request.mode, [&](int mode) { return lighting.SelectMode(mode); });
            step(request.brightness, [&](int at) { return lighting.MoveBrightnessSlider(at); });
            step(request.speed, [&](int at) { return lighting.MoveSpeedSlider(at); });
            step(request.direction, [&](uint8_t to) { return lighting.SetDirection(to); });
            step(request.colour, [&](lighting::Colour colour) {
                return usesFYGroup(state.mode) ? lighting.PickColourFY(colour)
                                               : lighting.PickColourHX(colour);
            });
            // Compares with multiColourHX in every mode; when the state already matches, the step
            // succeeds without writing.
            step(request.multiColour, [&](bool on) {
                // The panel's switch toggles; a call toggles only when needed.
                if (state.multiColourHX == on)
                    return int(device::RESULT_OK);
                return usesFYGroup(state.mode) ? lighting.ToggleMultiColourFY()
                                               : lighting.ToggleMultiColourHX();
            });
            // The shown profile is selected again after the other profile's lighting is written.
            if (profile != shown)
                device::setCurrentProfileIndex(shown);
        });
        // When the window ended during the write, nothing more is done and run() sends a plain
        // reply.
        if (window_.ended_)
            return;
        // The panel, the preview and the report rate show the keyboard again.
        window_.readLighting(CKeytuneDlg::LightingRead::Again);
        // RESULT_BUSY is answered Busy and every other result WriteFailed, each with the library's
        // reason text.
        if (result != device::RESULT_OK)
            fail(result == device::RESULT_BUSY ? kBusy : kWriteFailed,
                 QString::fromUtf8(device::resultReason(result)));
        schedulePublish();
    });
}

// Rates 0 to 3 only. The rate is shown before the write; after a failed write the lighting is read
// again so the control goes back to the keyboard's value.
void BusService::SetReportRate(int rate) {
    answer([this, rate] {
        if (rate < 0 || rate > 3) {
            fail(kInvalidArgument, QStringLiteral("report rate %1: rates are 0 to 3").arg(rate));
            return;
        }
        if (!mayAct(true))
            return;
        int result = device::RESULT_OK;
        window_.showReportRate(rate);
        window_.runLongWrite([&] { result = window_.lighting_->ClickReportRate(rate); });
        if (result != device::RESULT_OK && !window_.ended_) {
            window_.readLighting(CKeytuneDlg::LightingRead::Again);
            fail(result == device::RESULT_BUSY ? kBusy : kWriteFailed,
                 QString::fromUtf8(device::resultReason(result)));
        }
        schedulePublish();
    });
}

// Only an absolute path to an existing, readable regular file is accepted.
void BusService::ImportProfileFile(const QString& path) {
    answer([this, path] {
        const QFileInfo file(path);
        if (!file.isAbsolute() || !file.isFile() || !file.isReadable()) {
            fail(kInvalidArgument,
                 QStringLiteral("%1: not a readable file (give the whole path)").arg(path));
            return;
        }
        if (!mayAct(true))
            return;
        UnattendedPrompts unattended(window_.prompts_);
        bool written = false;
        window_.runLongWrite([&] {
            written = profiles::ImportProfileFile(*window_.session_,
                                                  std::filesystem::path(path.toStdString()));
        });
        if (window_.ended_)
            return;
        // The assignment buttons are refreshed whether or not the import was written.
        window_.keyButtons_->ShowProfileAssignments();
        if (!written) {
            // The text held from the prompts becomes the error message; without any, the message
            // names the path.
            const QString said = unattended.said();
            fail(kWriteFailed, said.isEmpty() ? path + QStringLiteral(" was not written") : said);
        }
        schedulePublish();
    });
}

// Accepts an absolute path whose folder exists; an existing target must be a regular file.
void BusService::ExportProfileFile(const QString& path) {
    answer([this, path] {
        const QFileInfo file(path);
        if (!file.isAbsolute() || !QFileInfo(file.absolutePath()).isDir() ||
            (file.exists() && !file.isFile())) {
            fail(kInvalidArgument,
                 QStringLiteral("%1: not a file in an existing folder (give the whole path)")
                     .arg(path));
            return;
        }
        if (!mayAct(true))
            return;
        UnattendedPrompts unattended(window_.prompts_);
        if (!profiles::ExportProfileFile(*window_.session_,
                                         std::filesystem::path(path.toStdString()))) {
            const QString said = unattended.said();
            fail(kWriteFailed, said.isEmpty() ? path + QStringLiteral(" was not written") : said);
        }
    });
}

// With no pending edits, nothing is written and the caller gets a plain reply.
void BusService::Apply() {
    answer([this] {
        if (!mayAct(true))
            return;
        if (!window_.pendingChanges())
            return;
        UnattendedPrompts unattended(window_.prompts_);
        bool written = false;
        window_.runLongWrite([&] { written = profiles::ApplyChanges(*window_.session_); });
        if (!written && !window_.ended_) {
            const QString said = unattended.said();
            fail(kWriteFailed,
                 said.isEmpty() ? QStringLiteral("the changes were not written") : said);
        }
        schedulePublish();
    });
}

// Requires an attached keyboard like the other actions.
void BusService::ShowWindow() {
    answer([this] {
        if (!mayAct(true))
            return;
        window_.onOpen();
    });
}

// mayAct(false) lets Quit work without a keyboard, but not while the window is busy, a dialog is
// open or edits are pending.
void BusService::Quit() {
    answer([this] {
        if (!mayAct(false))
            return;
        if (window_.pendingChanges()) {
            fail(kPendingChanges,
                 QStringLiteral("key edits are not applied yet; apply them first"));
            return;
        }
        // The reply goes out before the program ends.
        QTimer::singleShot(0, &window_, [this] { window_.Shutdown(); });
    });
}

}  // namespace app
