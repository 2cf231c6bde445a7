// CKeytuneDlg.h - Keytune's main window: the keyboard picture with its key
// buttons, the profile, report-rate and command buttons, the tray icon, and
// the handlers of the messages through which the keyboard connection and
// other instances reach the window.
//
// The window starts hidden and is shown only by "OPEN" (the first arrival of
// a keyboard, the tray icon, a second start). Long keyboard writes run on a
// worker thread while the window keeps painting with its input blocked.
#pragma once

#include <QFileSystemWatcher>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "AboutBox.h"
#include "BusyIndicator.h"
#include "CKeytune_DlgProfile.h"
#include "CTrayIcon.h"
#include "ConfigModel.h"
#include "DeviceConnection.h"
#include "DeviceKeyboardCommands.h"
#include "KeyButtons.h"
#include "KeyFilter.h"
#include "Keytune_DlgComposite.h"
#include "MessageBoxPrompts.h"
#include "ProfileMenu.h"
#include "ProfileOperations.h"
#include "autoprofile/ui/AutoProfileDialog.h"
#include "device/DeviceLink.h"
#include "device/HidServLibrary.h"
#include "lighting/Lighting.h"
#include "lighting/ui/LightingPanel.h"
#include "widgets/CImgDialogBase.h"
#include "widgets/CPngButton.h"
#include "widgets/LongWrite.h"
#include "widgets/SkinSheets.h"

namespace app {

class AutoProfiles;
class BusService;

class CKeytuneDlg : public widgets::CImgDialogBase, public ConnectionHost {
    Q_OBJECT
    // The session-bus interface runs the window's own actions.
    friend class BusService;

  public:
    explicit CKeytuneDlg(const settings::TextSource& texts);
    ~CKeytuneDlg() override;

    // The start of the window, in order: skin, device library and link,
    // default profile, sheets, controls, "INIT" and "LANG". Returns false
    // with a reason when the program cannot run (the caller ends with 0).
    bool Initialise(QString* reason);
    // Every way out: hide, close the dialogs, stop the connection, remove the
    // tray icon, drop the pending changes, free the stores; ends the event
    // loop. Runs once.
    void Shutdown();
    // Asks first when changes are pending (a person closing the window).
    void closeByUser();

    // A private message: dispatched by number; a wrong tag is ignored.
    // Returns whether a handler ran.
    bool handleMessage(uint32_t number, uint32_t tag, int value = 0);
    // The window messages as typed methods.
    void onOpen() override;
    void onVersionCheck() override;
    void onProfileArrived() override;
    void onDeviceRemoved() override;
    void onGKeysChanged(int layer) override;
    // The G buttons show their assignments again (after a layer change, and
    // when another program changed the G keys).
    void onGKeysAssigned();
    void onKill();
    void onInit();
    void onLanguage(int index);
    void onLightingChanged() override;

    // A command by control or command id (buttons, menus, tray).
    void onCommand(int id);

    // "/Start": the first arrival does not show the window.
    void setStartInTray(bool on) { startInTray_ = on; }
    // Run by Shutdown to give up the single-instance lock and socket.
    std::function<void()> releaseInstance;

    // The secondary windows, which Initialise creates (the dialogs when they
    // first open). Null means absent.
    lighting::ui::LightingPanel* lightingPanel() const { return lightingPanel_.get(); }
    keysui::Keytune_DlgComposite* keyDialog() const { return keyDialog_.get(); }
    profiles::ui::CKeytune_DlgProfile* profileManager() const { return profileManager_.get(); }
    QMenu* profileMenu() const { return profileMenuBox_.get(); }
    autoprofile::ui::AutoProfileDialog* autoProfileDialog() const { return autoDialog_.get(); }

    // State the tests and the tray read.
    int currentProfileIndex() const;
    bool pendingChanges() const { return model_.pendingChanges.load(); }
    bool initialised() const { return initialised_.load(); }
    bool colourSelectionMode() const { return keyButtons_ && keyButtons_->colourSelectionMode(); }
    bool writing() const { return longWrite_->running(); }
    bool ended() const { return ended_; }
    widgets::CPngButton* control(int id) const;
    // A keyboard is attached and its arrival reads are done.
    bool keyboardAttached() const;
    // A write or the arrival's reads are under way: nothing else may start.
    bool keyboardBusy() const { return writing() || arrivalRunning_ || readingState_; }
    // The key assignment dialog or the profile manager is open.
    bool dialogOpen() const;
    // Switches to `profile` as a click on its button does: the same checks,
    // questions and write. With `said`, nothing is shown to the user: what
    // the model said or asked is put there instead (its questions answered
    // No). True when the keyboard has the profile now.
    bool switchAsProfileButton(int profile, QString* said = nullptr);
    AutoProfiles* autoProfiles() const { return autoProfiles_.get(); }
    keysui::KeyButtons* keyButtons() const { return keyButtons_.get(); }
    CTrayIcon& tray() { return tray_; }
    BusyIndicator* busyIndicator() const { return busy_.get(); }
    QPointer<AboutBox> aboutBox() const { return about_; }
    keys::ConfigModel& model() { return model_; }
    device::DeviceLink* link() const { return link_.get(); }
    DeviceConnection* connection() const { return connection_.get(); }
    lighting::Lighting* lighting() const { return lighting_.get(); }
    QMenu* commandMenu() const { return commandMenu_.get(); }
    int reportRate() const { return reportRate_; }
    int flipLayout() const { return flip_; }

    // Overridable in tests: the file dialogs and the questions of the window.
    std::function<QString(bool save)> chooseProfileFile;
    std::function<bool(const QString&)> askYesNo;
    // 0 apply and quit, 1 quit without applying, 2 cancel.
    std::function<int()> askClosePending;
    std::function<void(const QString&)> showNotice;
    std::function<void(const QUrl&)> openUrl;
    // The firmware prompt; true for OK (the updater is started).
    std::function<bool()> askFirmwareUpdate;
    // The firmware check ended the program.
    bool firmwareTooOld() const { return firmwareTooOld_; }

    // ConnectionHost.
    bool windowInitialised() const override { return initialised_.load(); }
    void readArrivalData() override;
    void setTrayPicture(int id, bool remember) override;
    void restoreTrayPicture() override;
    void onArrivalStarted() override;
    void onArrivalFinished() override;
    // The window is shown while the keyboard is still being read: its
    // controls wait, the busy indicator turns, a line says why.
    bool readingState() const { return readingState_; }
    // Sets the pending-changes mark of the model and shows it (Apply).
    void setPendingChanges(bool pending);

  signals:
    // Something the session-bus interface shows may have changed: the
    // keyboard, its profile or layer, the report rate, the lighting, the
    // pending-changes mark.
    void stateChanged();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    widgets::CPngButton* makeButton(const char* key, int id, const char* looks);
    void placeControls();
    void layOutFlip();
    void applyLanguageTexts();
    void labelSwitch();
    void showProfileButtons(int profile);
    void showReportRate(int rate);
    void showTrayTip();
    QString trayTip();
    void showFirmwareVersion(uint16_t version);
    void setColourSelectionMode(bool on);
    void hideToTray();
    void closeSecondaryDialogs();
    void updatePreviewTimer();
    void createSecondaryWindows();
    // A key or G button was clicked outside the lighting panel's painting:
    // the key assignment dialog opens beside it (created the first time, its
    // skin read then).
    void openKeyDialog(int controlId);
    // The profile manager, created when it first opens (its skin is read then).
    profiles::ui::CKeytune_DlgProfile& openedProfileManager();
    bool profileManagerOpen() const { return profileManager_ && profileManager_->isOpen(); }
    // Creates the profile menu (the first time) or fills it again; the
    // profile button's caption and tooltip follow it. askKeyboard false: the
    // keyboard's profile is not asked for (the default entry is checked until
    // the next build).
    void buildProfileMenu(bool askKeyboard = true);
    // The profile buttons, the lighting and the key buttons follow the
    // keyboard's current profile after a switch made elsewhere (the profile
    // menu, the profile manager).
    void followKeyboardProfile();
    // Runs a profile-menu entry's switch as a long write.
    void onProfileMenuCommand(int id);
    // Runs SwitchProfile as a long write, then shows what it did: the profile
    // menu checks the new profile, and an open profile manager marks its row
    // when no question about pending changes came first.
    profiles::SwitchOutcome switchProfile(int target);
    // After the profile manager's Apply: the menu is built again and the
    // window follows the keyboard's profile.
    void followProfileManagerApply();

    void onApply();
    void onProfileButton(int profile);
    void onReportRate(int rate);
    void onDefault();
    void onSwitch();
    void onFlip();
    void onMenuButton();
    void onImport();
    void onExport();
    // "Read the keyboard again": the key configuration and the lighting.
    void onReadAgain();
    // The "Automatic profiles" dialog (created when it first opens); the
    // rules it hands back are stored and used at once.
    void openAutoProfiles();
    // Reads the lighting and shows the report rate it holds. With the panel
    // the read goes through it, so that it shows what was read (and hides
    // itself on a profile switch); without it the lighting model reads.
    enum class LightingRead { Arrival, ProfileSwitch, Again };
    void readLighting(LightingRead why);
    // A lighting write that did not finish is told once, with the choice to
    // write back the parameter memory last known complete.
    void offerLightingRepair();
    // The keyboard lock's journal changed: another program may have written
    // the keyboard, and what the window shows follows it.
    void onJournalChanged();
    void toggleAutostart();
    void openHelp();
    void openAbout();

    // Runs work through longWrite_: off the window thread with the window
    // painted, its input blocked and the busy indicator animating; returns
    // when work is done. Nothing runs while another write is under way.
    void runLongWrite(const std::function<void()>& work);
    // After an operation: the Apply button follows the model's
    // pending-changes mark, and the key buttons draw the working store again
    // when an operation put another configuration in it.
    void followModel();
    void showPendingMark();
    // The arrival's keyboard reads: as a long write, or at once when one
    // runs already (an arrival handled while a write finishes).
    void runArrivalRead(const std::function<void()>& work);
    void enterReadingState();
    void leaveReadingState();
    bool eventFilter(QObject* watched, QEvent* event) override;

    const settings::TextSource& texts_;
    // Every long keyboard operation of the window, the profile manager's and
    // the lighting panel's writes included.
    widgets::LongWrite* longWrite_;
    std::atomic<bool> stopping_{false};
    device::HidServLibrary library_;
    bool libraryStarted_ = false;
    std::unique_ptr<device::DeviceLink> link_;
    std::unique_ptr<profiles::DeviceKeyboardCommands> keyboard_;
    keys::ConfigModel model_;
    MessageBoxPrompts prompts_;
    std::unique_ptr<profiles::ConfigSession> session_;
    std::unique_ptr<lighting::Lighting> lighting_;
    std::unique_ptr<DeviceConnection> connection_;

    widgets::SkinSheets sheets_;
    widgets::SkinSheet colourSheets_[2];  // unselected, selected
    std::map<int, widgets::CPngButton*> controls_;
    std::unique_ptr<keysui::KeyButtons> keyButtons_;
    std::unique_ptr<BusyIndicator> busy_;
    KeyFilter* keyFilter_ = nullptr;
    CTrayIcon tray_;
    std::unique_ptr<QMenu> commandMenu_;
    QPointer<AboutBox> about_;
    QImage fullMask_;
    QImage flipMask_;
    QUrl web_;

    // The secondary windows go before the stores and controls they use.
    std::unique_ptr<lighting::ui::LightingPanel> lightingPanel_;
    std::unique_ptr<keysui::Keytune_DlgComposite> keyDialog_;
    std::unique_ptr<QMenu> profileMenuBox_;
    std::unique_ptr<profiles::ui::ProfileMenu> profileMenu_;
    std::unique_ptr<profiles::ui::CKeytune_DlgProfile> profileManager_;
    std::unique_ptr<AutoProfiles> autoProfiles_;
    std::unique_ptr<autoprofile::ui::AutoProfileDialog> autoDialog_;

    QTimer lightingReread_;  // timer 1051
    QFileSystemWatcher journalWatch_;
    // The first arrival's reads take longer than this: the window shows.
    QTimer readingTimer_;
    QLabel* readingLine_ = nullptr;
    std::vector<QPointer<QWidget>> waitingControls_;
    bool arrivalRunning_ = false;
    bool readingState_ = false;
    bool followingJournal_ = false;

    // The working store's generation the key buttons show.
    uint64_t shownGeneration_ = 0;
    std::atomic<bool> initialised_{false};
    bool startInTray_ = false;
    bool killAfterWrite_ = false;
    bool ended_ = false;
    bool firmwareTooOld_ = false;
    int rememberedTray_ = CTrayIcon::kNoKeyboard;
    int reportRate_ = 0;
    uint16_t firmwareVersion_ = 0;
    int gKeyLayer_ = 0;
    int flip_ = 0;
};

}  // namespace app
