// BusService.h - the running Keytune on the session bus: the name
// io.github.keytune.Keytune, the object /io/github/keytune/Keytune and its
// interface io.github.keytune.Keytune1 (docs/dbus.md), so that desktop
// shortcuts and scripts switch profiles, set the lighting and the report
// rate, import and export profile files, as the window's own buttons do.
//
// Each call runs the window's own action: the same model operation, the same
// keyboard writes in the same order, the same refresh of the window and the
// tray. A call never waits for a person: while a write runs or a question or
// dialog is open it answers Busy, and the model's questions get their
// preselected No with nothing shown.
#pragma once

#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

namespace app {

class BusAutoProfiles;
class BusWire;
class CKeytuneDlg;

class BusService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.keytune.Keytune1")
    Q_PROPERTY(bool Connected READ connected)
    Q_PROPERTY(uint FirmwareVersion READ firmwareVersion)
    Q_PROPERTY(int CurrentProfile READ currentProfile)
    Q_PROPERTY(int GKeyLayer READ gKeyLayer)
    Q_PROPERTY(bool PendingChanges READ pendingChanges)
    Q_PROPERTY(int ReportRate READ reportRate)
    Q_PROPERTY(int LightingMode READ lightingMode)
    Q_PROPERTY(int Brightness READ brightness)
    Q_PROPERTY(int Speed READ speed)
    Q_PROPERTY(QString Direction READ direction)
    Q_PROPERTY(QString Colour READ colour)
    Q_PROPERTY(bool MultiColour READ multiColour)

  public:
    static constexpr const char* kServiceName = "io.github.keytune.Keytune";
    static constexpr const char* kObjectPath = "/io/github/keytune/Keytune";
    static constexpr const char* kInterface = "io.github.keytune.Keytune1";

    explicit BusService(CKeytuneDlg& window);
    ~BusService() override;

    // Exports the object (and the keyboard link lent to keytune-cli) and
    // takes the name. False, with the reason, when there is no session bus or
    // another program holds the name; Keytune then runs without them.
    bool registerOnSessionBus(QString* problem);

    bool connected() const;
    uint firmwareVersion() const;
    int currentProfile() const;
    int gKeyLayer() const;
    bool pendingChanges() const;
    int reportRate() const;
    int lightingMode() const;
    int brightness() const;
    int speed() const;
    QString direction() const;
    QString colour() const;
    bool multiColour() const;

  public slots:
    void SwitchProfile(int profile);
    // options: "discard-pending-changes" (b) drops unapplied key edits
    // instead of failing with PendingChanges.
    void SwitchProfileWithOptions(int profile, const QVariantMap& options);
    // Any of "mode" (i), "brightness" (i 0..5), "speed" (i 0..5, the
    // slider), "direction" (s "left"/"right"), "colour" (s "#rrggbb" or u
    // 0xRRGGBB), "multicolour" (b); "profile" (i 0..2) names the profile,
    // else the current one.
    void SetLighting(const QVariantMap& values);
    void SetReportRate(int rate);
    void ImportProfileFile(const QString& path);
    void ExportProfileFile(const QString& path);
    void Apply();
    void ShowWindow();
    void Quit();

  private:
    // The state the properties show, to tell which of them changed.
    QVariantMap snapshot() const;
    // Soon after any change the window reports: PropertiesChanged with the
    // properties whose values differ from those last sent.
    void schedulePublish();
    void publishChanges();

    // Every method answers through here: at once, or once the keyboard's
    // arrival reads are done. The action replies with fail() or succeeds.
    struct Call {
        QDBusMessage message;
        std::function<void()> action;
    };
    void answer(std::function<void()> action);
    void run(Call& call);
    void runDeferred();
    // The keyboard is attached and its arrival reads are not done.
    bool keyboardBeingRead() const;
    void switchProfile(int profile, const QVariantMap& options);

    // The checks before an action; false after an error reply.
    bool mayAct(bool needsKeyboard);
    // Sends the error reply of the call being answered; returns false.
    bool fail(const char* error, const QString& message);

    CKeytuneDlg& window_;
    QThread wireThread_;
    std::unique_ptr<BusWire> wire_;
    std::unique_ptr<BusAutoProfiles> autoProfiles_;
    std::vector<Call> deferred_;
    QTimer deferredCheck_;
    QElapsedTimer waitingSince_;
    QDBusMessage current_;
    bool failed_ = false;
    QVariantMap published_;
    bool publishScheduled_ = false;
    bool registered_ = false;
};

}  // namespace app
