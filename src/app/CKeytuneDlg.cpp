/*
 * Runs the keyboard's main settings window: Initialise loads the language file, the skin pictures
 * and the device service library, builds the link, lighting and profile session, places the
 * skinned buttons and key surface, and queues the INIT message. Button clicks, tray and menu
 * commands all come through onCommand, and posted messages come through handleMessage. Keyboard
 * work goes through runArrivalRead or runLongWrite on longWrite_, whose started and finished
 * signals pause the lighting preview, drive the busy indicator and carry out a Shutdown put off by
 * a running write; followModel then refreshes what the window shows from the shared model.
 * Arrivals can put the window into a reading state that disables its controls, and a watch on the
 * keyboard lock's journal follows changes made by another program. Shutdown sets ended_, which
 * handlers such as onCommand and handleMessage check first so that nothing acts afterwards.
 */
#include "CKeytuneDlg.h"

#include "AutoProfiles.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <cstdio>

#include "ControlIds.h"
#include "KeyCatalogue.h"
#include "KeyboardReads.h"
#include "ProfileFile.h"
#include "WindowMessages.h"
#include "device/CurrentProfileIndex.h"
#include "device/DeviceCommands.h"
#include "device/KeyboardLock.h"
#include "device/ResultCodes.h"
#include "settings/IniFile.h"
#include "settings/LanguageTables.h"
#include "settings/SettingsPaths.h"
#include "settings/SettingsValues.h"
#include "settings/SkinRect.h"
#include "settings/TextFormat.h"
#include "widgets/KeyboardSurface.h"
#include "widgets/Placement.h"
#include "widgets/WindowThread.h"

namespace app {

namespace {

// Used for the web button when the skin's SCREEN Link entry is missing or empty (Initialise).
constexpr const char* kDefaultWebAddress = "https://velkor.example/";
// Opened by the three maker-page buttons, in the same order as ids::kMakerPages.
constexpr const char* kMakerPages[3] = {
    "https://velkor.example/", "https://velkor.example/community", "https://velkor.example/news"};
// Started from the program folder by onVersionCheck when the keyboard's firmware is older than
// kOldestFirmware and the update is accepted.
constexpr const char* kFirmwareUpdater = "KB-UPDATE-0102.exe";
// A version read below this, but not zero (zero means the read gave nothing), makes onVersionCheck
// offer the updater and then shut the program down.
constexpr uint16_t kOldestFirmware = 0x0102;
// Decoded only while colour-selection mode is on (setColourSelectionMode); Initialise checks only
// that both files exist, and colourSheets_ uses the same indices.
constexpr const char* kColourSheetNames[2] = {"main_color0.jpg", "main_color1.jpg"};
// A first arrival whose reads last longer shows the window while they run.
constexpr int kReadingShowsAfterMs = 300;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The autostart entry under the XDG config home; its presence alone is read as autostart being on,
// both for the menu's check mark and for toggleAutostart.
QString autostartFile() {
    return QString::fromStdString(settings::XdgConfigHome()) + "/autostart/keytune.desktop";
}

}  // namespace

// Only wires timers, signals and the replaceable dialog hooks; nothing here touches the device,
// which waits for Initialise.
CKeytuneDlg::CKeytuneDlg(const settings::TextSource& texts)
    : texts_(texts),
      longWrite_(new widgets::LongWrite(this)),
      prompts_(texts, stopping_),
      tray_(qs(settings::GetProgramPaths().skinFolder)) {
    setObjectName("CKeytuneDlg");
    // The preview reads the lighting state a write may be changing; a kill
    // that came during a write is carried out once it has ended.
    connect(longWrite_, &widgets::LongWrite::started, this, [this] {
        if (lightingPanel_)
            lightingPanel_->pausePreview(true);
        if (busy_)
            busy_->begin();
    });
    // The Shutdown asked for during the write comes last, after the busy mark, the preview and the
    // state signal have been brought back.
    connect(longWrite_, &widgets::LongWrite::finished, this, [this] {
        if (busy_)
            busy_->end();
        if (lightingPanel_)
            lightingPanel_->pausePreview(false);
        updatePreviewTimer();
        emit stateChanged();
        if (killAfterWrite_)
            Shutdown();
    });
    prompts_.setParentWindow(this);
    // Single-shot with no delay: several onLightingChanged calls in one pass of the event loop
    // restart the same timer and lead to one read.
    lightingReread_.setSingleShot(true);
    lightingReread_.setInterval(0);
    connect(&lightingReread_, &QTimer::timeout, this, [this] {
        if (ended_ || !lighting_)
            return;
        // Not while a write works on the lighting: read once it is done.
        if (writing()) {
            // Tries again every 50 ms until the running write has ended.
            lightingReread_.start(50);
            return;
        }
        readLighting(LightingRead::Again);
    });
    connect(&tray_, &CTrayIcon::command, this, &CKeytuneDlg::onCommand);
    // The reading state only appears when an arrival's reads last longer than
    // kReadingShowsAfterMs, so short arrivals do not flash the window.
    readingTimer_.setSingleShot(true);
    readingTimer_.setInterval(kReadingShowsAfterMs);
    connect(&readingTimer_, &QTimer::timeout, this, [this] {
        if (!arrivalRunning_ || ended_)
            return;
        // The window's start ends by hiding it ("INIT"): shown after that.
        if (!initialised_) {
            // Until onInit has run the window would be hidden again right after being shown, so
            // the timer waits in 50 ms steps.
            readingTimer_.start(50);
            return;
        }
        enterReadingState();
    });
    // Signals from the lock journal another program writes to; onJournalChanged works out what
    // changed.
    connect(&journalWatch_, &QFileSystemWatcher::fileChanged, this, [this] { onJournalChanged(); });

    // The window reaches file choice, questions, notices and links only through these members, so
    // each can be replaced; each default here opens a Qt dialog parented to the window.
    chooseProfileFile = [this](bool save) {
        const QString filter = QStringLiteral("Keytune profile (*.kpf);;All files (*)");
        return save ? QFileDialog::getSaveFileName(this, {}, QDir::homePath(), filter)
                    : QFileDialog::getOpenFileName(this, {}, QDir::homePath(), filter);
    };
    askYesNo = [this](const QString& text) { return MessageBoxPrompts::AskYesNo(this, text); };
    showNotice = [this](const QString& text) {
        MessageBoxPrompts::ShowText(this, QString(), text, false);
    };
    openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // Returns 0 for apply, 1 for discard, and 2 for cancel or anything else (Escape clicks the
    // cancel button); closeByUser acts on these three numbers.
    askClosePending = [this] {
        QMessageBox box(QMessageBox::Question, qs(texts_.Text("MAIN_CAPTION")),
                        qs(texts_.Text("MAIN_CLOSE_PENDING_PROMPT")), QMessageBox::NoButton, this);
        QPushButton* apply =
            box.addButton(qs(texts_.Text("MAIN_CLOSE_PENDING_APPLY")), QMessageBox::AcceptRole);
        QPushButton* discard = box.addButton(qs(texts_.Text("MAIN_CLOSE_PENDING_DISCARD")),
                                             QMessageBox::DestructiveRole);
        QPushButton* cancel =
            box.addButton(qs(texts_.Text("MAIN_CLOSE_PENDING_CANCEL")), QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == apply)
            return 0;
        if (box.clickedButton() == discard)
            return 1;
        return 2;
    };
}

// Puts the threads to rest in the same order as Shutdown: the stopping_ flag, then the connection,
// then the link.
CKeytuneDlg::~CKeytuneDlg() {
    // Without a Shutdown (a failed start, a test) the threads still end here.
    stopping_ = true;
    if (connection_)
        connection_->stop();
    if (link_)
        link_->detach();
    // End is called only after Init succeeded and only if the library provides it.
    if (libraryStarted_ && library_.api().End)
        library_.api().End();
}

// Returns false with a readable reason in reason (when given) for the first step that fails. The
// order matters: the library comes before the link, the link before the keyboard, lighting and
// session built on its commands, the skin sheets before placeControls, and placeControls before
// createSecondaryWindows and the key surface that use the buttons.
bool CKeytuneDlg::Initialise(QString* reason) {
    const auto paths = settings::GetProgramPaths();
    const QString skinFolder = qs(paths.skinFolder);
    // Stores the reason only if the caller asked for one and always yields false, so each failure
    // is a one-line return.
    auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    // Every text comes from the language file: without one, in the person's
    // language or in English, nothing could be said.
    const std::string language =
        settings::LanguageFilePath(paths.programFolder, settings::GetLanguageIndex());
    if (!QFileInfo::exists(qs(language)) &&
        !QFileInfo::exists(qs(settings::LanguageFilePath(paths.programFolder, 0))))
        return fail("cannot find the language file " + qs(language));
    // The skinned frame: background, outline and size.
    if (!InitSkinnedWindow(paths.mainSkinFile, skinFolder))
        return fail("cannot load the main window's background picture " + skinFolder +
                    qs(settings::ReadSkinScreen(paths.mainSkinFile).main.value_or("(Main.ini)")));
    const QString appIcon = skinFolder + "keytune.png";
    if (QFile::exists(appIcon))
        setWindowIcon(QIcon(appIcon));

    // Stays false until onInit runs from the queued INIT; the reading timer and the journal
    // follow-up wait for it.
    initialised_ = false;

    // The device service library and the link to the keyboard.
    if (library_.load(paths.programFolder) != device::BIND_OK)
        return fail(qs(library_.error()));
    // Init must return a positive value; zero or less counts as failure, and End is then never
    // called.
    if (library_.api().Init(0) <= 0)
        return fail("the device service library failed to start");
    // From here on the destructor ends the library too.
    libraryStarted_ = true;
    link_ = std::make_unique<device::DeviceLink>(library_.api());
    link_->commands().InvalidateProfileCache();
    keyboard_ = std::make_unique<profiles::DeviceKeyboardCommands>(link_->commands());
    lighting_ = std::make_unique<lighting::Lighting>(link_->commands());
    // The session is built on the model, the keyboard commands and the prompts, so keyboard_ must
    // exist before it.
    session_.reset(new profiles::ConfigSession{
        model_, *keyboard_, prompts_, profiles::defaultProfileLocations(paths.programFolder)});
    profiles::EnsureProfileFolder(session_->locations);
    // connection_ becomes the link's listener before StartDeviceLink, so the link's first reports
    // already reach it.
    connection_ = std::make_unique<DeviceConnection>(*link_, *this, this);
    link_->setListener(connection_.get());
    // firstShowDone is set to 1 only when the program was started in the tray.
    link_->updateState(
        [this](device::DeviceLinkState& state) { state.firstShowDone = startInTray_ ? 1 : 0; });
    link_->StartDeviceLink();
    // Another Keytune program's writes show in the keyboard lock's journal.
    if (const QString journal = qs(link_->commands().keyboardLock().path()); !journal.isEmpty()) {
        // A watch needs the file: taking the lock once makes it.
        if (!QFileInfo::exists(journal))
            device::KeyboardLockHold(&link_->commands().keyboardLock());
        journalWatch_.addPath(journal);
    }

    // The working store starts as the default profile.
    {
        // The working store is rebuilt under its own lock: its texts are released before the
        // default profile fills it.
        std::lock_guard lock(model_.working.lock());
        model_.working.releaseTexts();
        profiles::CreateDefaultProfile(model_.working);
    }

    // The sheets every control cuts its pictures from.
    QString failed;
    // The sheet indices are fixed from here on: 0 normal, 1 hover, 2 pressed, 3 disabled, 4
    // arrows; makeButton's letters and layOutFlip rely on them.
    auto sheets = widgets::SkinSheets::load(
        skinFolder,
        {"main_normal.jpg", "main_over.jpg", "main_down.jpg", "main_disable.jpg", "Arrow.jpg"},
        devicePixelRatioF(), &failed);
    if (!sheets)
        return fail("cannot load skin picture " + failed);
    sheets_ = *sheets;
    // The two colour-selection sheets are decoded only while that mode is on
    // (they are full-window pictures); here it is only made sure they exist.
    for (const char* name : kColourSheetNames)
        if (!QFileInfo::exists(skinFolder + name))
            return fail("cannot load skin picture " + skinFolder + name);
    // The background is the normal sheet's picture: share it rather than
    // keep a second copy of the same file.
    if (settings::ReadSkinScreen(paths.mainSkinFile).main.value_or("") == "main_normal.jpg")
        setBackground(sheets_[0].pixmap());

    const std::string link =
        settings::ReadIniString(paths.mainSkinFile, "SCREEN", "Link", kDefaultWebAddress);
    // An empty Link entry also falls back to the default address.
    web_ = QUrl(qs(link.empty() ? std::string(kDefaultWebAddress) : link));

    placeControls();
    // The hover, pressed and disabled pictures are window-sized; the buttons
    // show small pieces of them.
    widgets::KeepOnlyWhatButtonsCut(sheets_, {1, 2, 3}, findChildren<widgets::CPngButton*>());
    // The lighting panel made here needs lighting_ and keyButtons_, both created above.
    createSecondaryWindows();
    // Started with the window (INIT); made now, so that the session bus
    // finds it.
    autoProfiles_ =
        std::make_unique<AutoProfiles>(*this, texts_, settings::SharedUserPaths()->appSettingsFile);
    connect(autoProfiles_.get(), &AutoProfiles::noteChanged, this, &CKeytuneDlg::showTrayTip);
    // A hold on a waiting switch may have passed.
    connect(this, &CKeytuneDlg::stateChanged, autoProfiles_.get(), &AutoProfiles::reconsider);
    // A switch held back during a write may be possible once the write has finished.
    connect(longWrite_, &widgets::LongWrite::finished, autoProfiles_.get(),
            &AutoProfiles::reconsider);
    // The key buttons last among the window's children: a key repainted by
    // the preview then has no later sibling for Qt to look through.
    for (widgets::CPngButton* key : keyButtons_->allButtons()) key->raise();
    // One surface draws every key: a preview tick that tints a hundred keys
    // is one paint.
    (new widgets::KeyboardSurface(this))->drawButtons(keyButtons_->allButtons());
    // Apply starts disabled: nothing is pending in a freshly built default store.
    setPendingChanges(false);
    setWindowTitle(qs(texts_.Text("MAIN_CAPTION")));
    labelSwitch();

    // Queued, so onInit runs from the event loop only after Initialise has returned.
    QMetaObject::invokeMethod(
        this, [this] { handleMessage(msg::kInit, msg::kInitTag); }, Qt::QueuedConnection);
    // Run at once rather than queued, so every caption and tooltip is set before the window is
    // first painted.
    handleMessage(msg::kLanguage, msg::kLanguageTag, settings::GetLanguageIndex());
    // The preview starts or stays stopped according to whether the window is visible.
    updatePreviewTimer();
    return true;
}

// Looks first among the window's named controls, then among the key buttons; returns null for an
// id neither knows.
widgets::CPngButton* CKeytuneDlg::control(int id) const {
    if (auto it = controls_.find(id); it != controls_.end())
        return it->second;
    return keyButtons_ ? keyButtons_->button(id) : nullptr;
}

// Each of the five letters in looks fills one of PlaceSkinButton's five picture slots, in order: N
// takes sheet 0, O sheet 1, D sheet 2, X sheet 3, and any other letter leaves the slot empty. For
// example "NODXN" gives sheets 0, 1, 2, 3 and 0, and "NNNNO" gives sheet 0 four times and sheet 1
// last.
widgets::CPngButton* CKeytuneDlg::makeButton(const char* key, int id, const char* looks) {
    auto sheet = [this](char c) -> const widgets::SkinSheet* {
        switch (c) {
            case 'N':
                return &sheets_[0];
            case 'O':
                return &sheets_[1];
            case 'D':
                return &sheets_[2];
            case 'X':
                return &sheets_[3];
            default:
                return nullptr;
        }
    };
    auto* button = new widgets::CPngButton(this);
    button->setObjectName(key);
    button->setProperty("controlId", id);
    widgets::PlaceSkinButton(
        button, settings::GetProgramPaths().mainSkinFile, widgets::kButtonInfoSection, key,
        {sheet(looks[0]), sheet(looks[1]), sheet(looks[2]), sheet(looks[3]), sheet(looks[4])});
    // Clicks go through onCommand with the id, the same path the tray and menus use, so the ended_
    // and writing() checks cover them all.
    connect(button, &QAbstractButton::clicked, this, [this, id] { onCommand(id); });
    // A later button made with the same id replaces the earlier one in the map.
    controls_[id] = button;
    return button;
}

void CKeytuneDlg::placeControls() {
    const auto paths = settings::GetProgramPaths();
    // Code elsewhere reads controls_[id] without checking, so each id used there must be made
    // here; operator[] would otherwise insert a null pointer.
    makeButton("VESTRA_LINK", ids::kWeb, "NOXNN");
    makeButton("FUNC_PROFILES", ids::kProfileManager, "NODNN");
    makeButton("FUNC_MACRO", ids::kMacro, "NODNN");
    makeButton("CONTROL_OK", ids::kOk, "NODNN");
    makeButton("CONTROL_CANCEL", ids::kCancel, "NODNN");
    makeButton("CONTROL_HELP", ids::kHelp, "NODNN");
    makeButton("CONTROL_CLOSE", ids::kClose, "NODNN");
    makeButton("CONTROL_MINIMIZE", ids::kMinimize, "NODNN");
    makeButton("CONTROL_MENU", ids::kMenu, "NODNN");
    makeButton("CONTROL2_APPLY", ids::kApply, "NODXN");
    makeButton("LOCK_CAPS", ids::kCapsLock, "NNNNO");
    makeButton("LOCK_NUM", ids::kNumLock, "NNNNO");
    makeButton("LOCK_SCROLL", ids::kScrollLock, "NNNNO");
    // The indicators are checkable only to show state; onCommand puts a clicked one back to the
    // real state.
    makeButton("LOCK_AB", ids::kLayerIndicator, "NNNNO")->setCheckable(true);
    // Shows the folded layout; clicking it does nothing.
    makeButton("FLIP_0", ids::kFlip0, "NNNNX")->setCheckable(true);
    makeButton("FLIP_1", ids::kFlip1, "NODNX");
    makeButton("FLIP_2", ids::kFlip2, "NODNX");
    // The profile ids are consecutive from kProfile1; onCommand and the profile handlers count on
    // that.
    for (int p = 0; p < 3; ++p) {
        const std::string key = "FUNC_PROFILE" + std::to_string(p + 1);
        makeButton(key.c_str(), ids::kProfile1 + p, "NODNX")->setCheckable(true);
    }
    makeButton("FUNC_DEFAULT", ids::kDefault, "NODNX");
    makeButton("FUNC_SWITCH", ids::kSwitch, "NODNX");
    for (int r = 0; r < 4; ++r) {
        const std::string key = "FUNC_REPORT" + std::to_string(r + 1);
        makeButton(key.c_str(), ids::kReportRates[r], "NODNX")->setCheckable(true);
    }
    makeButton("VESTRA_VER", ids::kVersion, "NNNNN")->setFocusPolicy(Qt::NoFocus);
    const char* makerKeys[3] = {"CONTROL_Network", "CONTROL_Facebook", "CONTROL_twitter"};
    for (int i = 0; i < 3; ++i) makeButton(makerKeys[i], ids::kMakerPages[i], "NODNN");
    // The arrows are not put in controls_ and have no click handler; layOutFlip finds them by
    // object name and gives them their pictures.
    for (const char* key : {"LEFT_ARROW", "RIGHT_ARROW"}) {
        auto* arrow = new widgets::CPngButton(this);
        arrow->setObjectName(key);
        arrow->setFocusPolicy(Qt::NoFocus);
    }

    QFont captionFont(QStringLiteral("DejaVu Sans"));
    captionFont.setPointSizeF(8);
    captionFont.setBold(true);
    // The report-rate buttons are narrow: their rates take a smaller face.
    QFont rateFont(QStringLiteral("DejaVu Sans"));
    rateFont.setPointSizeF(7.5);
    // Runs after the report-rate buttons exist, since controls_[id] would otherwise insert null.
    for (int id : ids::kReportRates) controls_[id]->setCaptionFont(rateFont);

    // The key buttons read the current profile and the G-key layer through these callbacks; the
    // layer reads as 0 while there is no link.
    keyButtons_ = std::make_unique<keysui::KeyButtons>(
        model_.working, texts_, [] { return device::currentProfileIndex(); },
        [this] { return link_ ? link_->gKeyLayer() : 0; });
    // While the panel is shown every click on a key belongs to it (painting in
    // per-key mode, nothing in the other modes), except G6..G9, which the
    // panel hands back.
    keyButtons_->painting = [this] { return lightingPanel_ && lightingPanel_->isShown(); };
    // The fourth picture slot reuses the normal sheet, unlike makeButton's letter scheme; the
    // colour sheets are passed by address and hold pictures only while colour-selection mode is
    // on.
    keyButtons_->PlaceKeyButtons(this, paths.mainSkinFile,
                                 {&sheets_[0], &sheets_[1], &sheets_[2], &sheets_[0], &sheets_[3]},
                                 &colourSheets_[0], &colourSheets_[1]);
    // Only the first five G buttons carry captions (see onGKeysChanged), so only they get the
    // caption font.
    for (int g = 0; g < 5; ++g) keyButtons_->gButton(g)->setCaptionFont(captionFont);
    connect(keyButtons_.get(), &keysui::KeyButtons::changed, this,
            [this] { setPendingChanges(true); });
    connect(keyButtons_.get(), &keysui::KeyButtons::assignmentRequested, this,
            &CKeytuneDlg::openKeyDialog);
    connect(keyButtons_.get(), &keysui::KeyButtons::paintRequested, this,
            [this](lighting::ButtonRef button) {
                if (lightingPanel_)
                    lightingPanel_->PaintKey(button);
            });

    busy_ = std::make_unique<BusyIndicator>(this, paths.mainSkinFile, qs(paths.skinFolder));
    // Input is held back in the reading state (eventFilter).
    qApp->installEventFilter(this);
    keyFilter_ = new KeyFilter(this);
    keyFilter_->help = [this] { openHelp(); };
    // An arrow key on the closed mode list would pick the next effect and
    // write it to the keyboard.
    keyFilter_->modeListHasFocus = [this] {
        const QComboBox* list = lightingPanel_ ? lightingPanel_->modeList() : nullptr;
        return list && list->hasFocus();
    };

    // The two outlines: the full window and the folded one of Flip = 1.
    const settings::SkinScreen screen = settings::ReadSkinScreen(paths.mainSkinFile);
    // The full outline comes from the skin's mask picture, or else from its main picture; with
    // neither it stays null and no outline is set.
    if (screen.mask)
        fullMask_ = QImage(qs(paths.skinFolder) + qs(*screen.mask));
    else if (screen.main)
        fullMask_ = QImage(qs(paths.skinFolder) + qs(*screen.main));
    const std::string flipMask =
        settings::ReadIniString(paths.mainSkinFile, "SCREEN", "MaskFlip", "");
    if (!flipMask.empty())
        flipMask_ = QImage(qs(paths.skinFolder) + qs(flipMask));
    // The outlines are black and white: one bit a pixel is enough to keep.
    fullMask_ = fullMask_.convertToFormat(QImage::Format_Mono);
    flipMask_ = flipMask_.convertToFormat(QImage::Format_Mono);
    // flip_ must hold the stored layout before layOutFlip picks the outline.
    flip_ = settings::ReadFlip();
    layOutFlip();
    // Layer 0, profile 0 and the first rate are shown until the keyboard's arrival reads the real
    // ones.
    onGKeysChanged(0);
    showProfileButtons(0);
    showReportRate(0);
}

// The folded outline is used only when flip_ is 1 and its picture loaded; in every other case the
// full outline. The arrows take offsets "UP_ARROW_LEFT1" and "UP_ARROW_RIGHT1" when folded,
// otherwise the DOWN_ARROW_ keys.
void CKeytuneDlg::layOutFlip() {
    const QImage& mask = (flip_ == 1 && !flipMask_.isNull()) ? flipMask_ : fullMask_;
    if (!mask.isNull())
        setOutlineMask(mask);
    // The arrows take their pictures from the UP offsets in the folded layout.
    const auto paths = settings::GetProgramPaths();
    const char* side[2] = {"LEFT", "RIGHT"};
    for (int i = 0; i < 2; ++i) {
        auto* arrow = findChild<widgets::CPngButton*>(QString(side[i]) + "_ARROW");
        if (!arrow)
            continue;
        const std::string offsetKey =
            std::string(flip_ == 1 ? "UP_ARROW_" : "DOWN_ARROW_") + side[i] + "1";
        widgets::PlaceArrowButton(arrow, paths.mainSkinFile, std::string(side[i]) + "_ARROW",
                                  offsetKey, sheets_[4]);
    }
    // The layout indicator mirrors flip_, whatever changed it.
    controls_[ids::kFlip0]->setChecked(flip_ == 1);
}

void CKeytuneDlg::applyLanguageTexts() {
    setWindowTitle(qs(texts_.Text("MAIN_CAPTION")));
    // Sets the tooltip and the accessible name from the same language text.
    auto name = [this](int id, const char* key) {
        const QString text = qs(texts_.Text(key));
        controls_[id]->setToolTip(text);
        controls_[id]->setAccessibleName(text);
    };
    // The command buttons carry their name as a caption too.
    auto caption = [this, &name](int id, const char* key) {
        name(id, key);
        controls_[id]->setCaption(qs(texts_.Text(key)));
    };
    name(ids::kApply, "MAIN_APPLY_PROMPT");
    // Apply's caption comes from another key than its tooltip, so it does not use caption().
    controls_[ids::kApply]->setCaption(qs(texts_.Text("PROFILE_APPLY")));
    name(ids::kHelp, "MAIN_HELP_PROMPT");
    name(ids::kMinimize, "MAIN_MINIMIZE_PROMPT");
    name(ids::kMenu, "MAIN_MENU_PROMPT");
    name(ids::kClose, "MAIN_CLOSE_PROMPT");
    caption(ids::kOk, "PROFILE_OK");
    // The key must match the language file's spelling exactly.
    caption(ids::kCancel, "PROFILE_CANCLE");
    caption(ids::kDefault, "PROFILE_DEFAULT");
    caption(ids::kMacro, "PROFILE_MACRO");
    name(ids::kProfileManager, "MAIN_PROFILES_PROMPT");
    name(ids::kWeb, "MAIN_WEB_PROMPT");
    name(ids::kFlip1, "MAIN_FLIP_PROMPT");
    name(ids::kFlip2, "MAIN_FLIP_PROMPT");
    name(ids::kLayerIndicator, "MAIN_LAYER_PROMPT");
    name(ids::kFlip0, "MAIN_FLIP_STATE");
    name(ids::kMakerPages[0], "MAIN_MAKER_PAGE1");
    name(ids::kMakerPages[1], "MAIN_MAKER_PAGE2");
    name(ids::kMakerPages[2], "MAIN_MAKER_PAGE3");
    // The lock indicators are named after their keys.
    const std::pair<int, keys::KeyCode> locks[] = {
        {ids::kCapsLock, 0x03A}, {ids::kNumLock, 0x145}, {ids::kScrollLock, 0x046}};
    // The names come from keys::KeyName for the key code paired with each indicator, so they
    // follow the key names of the current language.
    for (const auto& [id, key] : locks)
        controls_[id]->setAccessibleName(qs(keys::KeyName(key, texts_)));
    for (const char* arrow : {"LEFT_ARROW", "RIGHT_ARROW"})
        if (auto* button = findChild<widgets::CPngButton*>(arrow))
            button->setAccessibleName(qs(texts_.Text("MAIN_FLIP_PROMPT")));
    // Captions PROFILE_1 to PROFILE_3, matching the texts trayTip uses.
    for (int p = 0; p < 3; ++p)
        caption(ids::kProfile1 + p, ("PROFILE_" + std::to_string(p + 1)).c_str());
    for (int r = 0; r < 4; ++r) {
        // The same prompt text is formatted with the rate's number, 1 to 4, for each button.
        const QString text = qs(settings::FormatText(texts_.Text("MAIN_REPORT_PROMPT"), {r + 1}));
        controls_[ids::kReportRates[r]]->setToolTip(text);
        controls_[ids::kReportRates[r]]->setAccessibleName(text);
        const std::string key = "MAIN_REPORT_CAPTION" + std::to_string(r + 1);
        controls_[ids::kReportRates[r]]->setCaption(qs(texts_.Text(key)));
    }
    // The tray tip and the switch label hold language texts too, and the key buttons' profile
    // captions are redrawn.
    showTrayTip();
    labelSwitch();
    if (keyButtons_)
        keyButtons_->ShowProfileAssignments();
}

// The caption names the mode that is on at the moment: colour selection or functions.
void CKeytuneDlg::labelSwitch() {
    const bool on = colourSelectionMode();
    const QString text =
        qs(texts_.Text(on ? "MAIN_SWITCH_COLOR_TEXT" : "MAIN_SWITCH_FUNCTION_TEXT"));
    controls_[ids::kSwitch]->setCaption(text);
    controls_[ids::kSwitch]->setAccessibleName(text);
}

// Exactly one profile button ends up checked for 0 to 2; any other value, such as -1, leaves none
// checked.
void CKeytuneDlg::showProfileButtons(int profile) {
    for (int p = 0; p < 3; ++p) controls_[ids::kProfile1 + p]->setChecked(p == profile);
    showTrayTip();
    emit stateChanged();
}

void CKeytuneDlg::showTrayTip() {
    tray_.SetTip(trayTip());
}

// The profile shown is the last checked button. For example, with the second button checked and
// firmware 0x0102 known, the tip is the KEYBOARD_TRAY_DESC text, a dash and the PROFILE_2 text,
// plus the automatic-profile note on its own line when there is one.
QString CKeytuneDlg::trayTip() {
    // The keyboard's name, and while one is attached its current profile, so
    // that a switch made by a shortcut or a script can be seen in the tray.
    QString tip = qs(texts_.Text("KEYBOARD_TRAY_DESC"));
    int shown = -1;
    for (int p = 0; p < 3; ++p)
        if (controls_.count(ids::kProfile1 + p) && controls_[ids::kProfile1 + p]->isChecked())
            shown = p;
    // The firmware version is known from the arrival's first read until removal.
    if (shown >= 0 && firmwareVersion_ != 0) {
        tip += QStringLiteral(" \u2013 ") + qs(texts_.Text("PROFILE_" + std::to_string(shown + 1)));
        // Chosen by an automatic-profile rule, or a switch that waits.
        const QString note = autoProfiles_ ? autoProfiles_->trayNote() : QString();
        if (!note.isEmpty())
            tip += QLatin1Char('\n') + note;
    }
    return tip;
}

// The rate is stored before the marks change; a rate outside 0 to 3 leaves no button checked.
void CKeytuneDlg::showReportRate(int rate) {
    reportRate_ = rate;
    for (int r = 0; r < 4; ++r) controls_[ids::kReportRates[r]]->setChecked(r == rate);
    emit stateChanged();
}

int CKeytuneDlg::currentProfileIndex() const {
    return device::currentProfileIndex();
}

// False after Shutdown, before onInit, without a link, or while the link counts no device.
bool CKeytuneDlg::keyboardAttached() const {
    return !ended_ && initialised() && link_ && link_->state().lastDeviceCount > 0;
}

// True while any of the key, profile-manager or automatic-profile dialogs is open.
bool CKeytuneDlg::dialogOpen() const {
    return (keyDialog_ && keyDialog_->isOpen()) || profileManagerOpen() ||
           (autoDialog_ && autoDialog_->isOpen());
}

// The dialog is made on first use; edited rules go to AutoProfiles, and a failed save is told over
// the dialog.
void CKeytuneDlg::openAutoProfiles() {
    if (!autoProfiles_)
        return;
    if (!autoDialog_) {
        const auto paths = settings::GetProgramPaths();
        autoDialog_ = std::make_unique<autoprofile::ui::AutoProfileDialog>(
            paths.skinFolder + "AutoProfile.ini", qs(paths.skinFolder), texts_, this);
        connect(autoDialog_.get(), &autoprofile::ui::AutoProfileDialog::rulesEdited, this,
                [this](const autoprofile::Rules& rules) {
                    if (!autoProfiles_->setRules(rules))
                        MessageBoxPrompts::ShowText(autoDialog_.get(), windowTitle(),
                                                    qs(texts_.Text("AUTO_SAVE_FAILED")), false);
                });
    }
    autoDialog_->open(autoProfiles_->rules(), autoProfiles_->activeWatcher(),
                      autoProfiles_->needsShellExtension(), autoProfiles_->seenApplications());
}

// With said given, an UnattendedPrompts over prompts_ exists for the length of the call and what
// it recorded is handed back in said. The result is whether the target's button is left checked
// while the window has not ended.
bool CKeytuneDlg::switchAsProfileButton(int profile, QString* said) {
    std::optional<UnattendedPrompts> unattended;
    if (said)
        unattended.emplace(prompts_);
    // As a click on the profile's button: it shows checked, the switch runs.
    showProfileButtons(profile);
    onProfileButton(profile);
    if (said)
        *said = unattended->said();
    return !ended_ && controls_[ids::kProfile1 + profile]->isChecked();
}

// Returns true when the message was handled. Most numbers need their matching tag, so a wrong tag
// is refused; kRemoved and kApplyMessage are taken with any tag, and value is used only by
// kLanguage.
bool CKeytuneDlg::handleMessage(uint32_t number, uint32_t tag, int value) {
    if (ended_)
        return false;
    switch (number) {
        case msg::kOpenOrVersion:
            if (tag == msg::kOpenTag) {
                onOpen();
                return true;
            }
            if (tag == msg::kVersionTag) {
                onVersionCheck();
                return true;
            }
            return false;
        case msg::kProfile:
            if (tag != msg::kProfileTag)
                return false;
            onProfileArrived();
            return true;
        case msg::kRemoved:
            closeSecondaryDialogs();
            return true;
        case msg::kGKeys:
            if (tag != msg::kDelTag)
                return false;
            onGKeysAssigned();
            return true;
        case msg::kKill:
            if (tag != msg::kKillTag)
                return false;
            onKill();
            return true;
        case msg::kInit:
            if (tag != msg::kInitTag)
                return false;
            onInit();
            return true;
        case msg::kLanguage:
            if (tag != msg::kLanguageTag)
                return false;
            onLanguage(settings::LanguageMessageIndex(value));
            return true;
        case msg::kApplyMessage:
            onApply();
            return true;
        default:
            return false;
    }
}

void CKeytuneDlg::onInit() {
    if (ended_)
        return;
    // The tray menu's first three entries are named from the language file, as far as the menu has
    // them.
    tray_.labelMenu = [this](QMenu& menu) {
        const char* keys[3] = {"MENU_11", "MENU_22", "MENU_33"};
        const auto actions = menu.actions();
        for (int i = 0; i < 3 && i < actions.size(); ++i)
            actions[i]->setText(qs(texts_.Text(keys[i])));
    };
    // The tray starts with the no-keyboard picture, which is also remembered for
    // restoreTrayPicture.
    tray_.Create(trayTip(), CTrayIcon::kNoKeyboard);
    rememberedTray_ = CTrayIcon::kNoKeyboard;
    // The menu checks the keyboard's current profile, which the arrival reads
    // (and builds the menu again then): here the window thread must not ask
    // the keyboard in the middle of the arrival's reads.
    buildProfileMenu(false);
    // Set only after the tray and menu exist; the reading timer waits for it before showing the
    // window.
    initialised_ = true;
    // The window starts hidden; an arrival with a person-started program or an open request shows
    // it.
    hide();
    autoProfiles_->start();
}

// Relabels each secondary window that has been made, rebuilds the profile menu without asking the
// keyboard, then the main window's texts.
void CKeytuneDlg::onLanguage(int index) {
    if (about_)
        about_->onLanguage(index);
    if (keyDialog_)
        keyDialog_->onLanguage(index);
    if (lightingPanel_)
        lightingPanel_->Relabel();
    if (profileManager_)
        profileManager_->relabel();
    if (profileMenu_)
        profileMenu_->BuildProfileMenu(false);
    if (autoDialog_)
        autoDialog_->relabel();
    applyLanguageTexts();
}

// The window is shown only while the link counts a device; otherwise a notice says none is there.
void CKeytuneDlg::onOpen() {
    if (ended_)
        return;
    if (link_ && link_->state().lastDeviceCount > 0) {
        showNormal();
        raise();
        activateWindow();
    } else {
        showNotice(qs(texts_.Text("MAIN_NO_DEVICE_PROMPT")));
    }
}

// The two version bytes start at zero, so a read that fills nothing gives version 0, which is
// shown as unknown and ends the check. The low byte comes first: bytes 0x02, 0x01 give 0x0102,
// which is not below kOldestFirmware and returns; bytes 0x01, 0x01 give 0x0101 and lead to the
// update offer.
void CKeytuneDlg::onVersionCheck() {
    if (ended_)
        return;
    uint8_t info[device::kDeviceInfoSize] = {};
    info[device::kDeviceInfoVersionAt] = 0;
    info[device::kDeviceInfoVersionAt + 1] = 0;
    runArrivalRead([this, &info] { link_->commands().ReadDeviceInfo(info); });
    if (ended_)
        return;
    const uint16_t version =
        info[device::kDeviceInfoVersionAt] | (info[device::kDeviceInfoVersionAt + 1] << 8);
    showFirmwareVersion(version);
    if (version == 0 || version >= kOldestFirmware)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Version update"),
                    QStringLiteral("The current version is too low! Please update the program "
                                   "after upgrading."),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    // When the askFirmwareUpdate hook is set it decides instead of the box.
    const bool update = askFirmwareUpdate ? askFirmwareUpdate() : box.exec() == QMessageBox::Ok;
    if (update) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto paths = settings::GetProgramPaths();
        // The updater is started only if it is found in the program folder, with the help folder
        // as its working folder.
        const QString updater = qs(paths.programFolder) + kFirmwareUpdater;
        if (QFile::exists(updater))
            QProcess::startDetached(updater, {QStringLiteral("In the upgrade")},
                                    qs(paths.helpFolder));
    }
    // Whatever was answered, a keyboard this old ends the program.
    firmwareTooOld_ = true;
    Shutdown();
}

void CKeytuneDlg::showFirmwareVersion(uint16_t version) {
    // The version picture names the attached keyboard's firmware (0x0102
    // reads "1.02"); it is empty while the keyboard is unknown.
    firmwareVersion_ = version;
    emit stateChanged();
    widgets::CPngButton* picture = controls_[ids::kVersion];
    if (version == 0) {
        picture->setCaption(QString());
        picture->setToolTip(QString());
        return;
    }
    // Major part, a dot, then the minor byte padded to two digits: 0x0105 gives "1.05", and 0x010A
    // gives "1.10".
    const std::string number = std::to_string(version >> 8) + "." +
                               (((version & 0xFF) < 10) ? "0" : "") +
                               std::to_string(version & 0xFF);
    const QString text = qs(settings::FormatText(texts_.Text("MAIN_FIRMWARE_VERSION"), {number}));
    picture->setCaption(text);
    picture->setToolTip(text);
    picture->setAccessibleName(text);
}

// Skipped once the window has begun stopping.
void CKeytuneDlg::readArrivalData() {
    if (stopping_)
        return;
    profiles::ReadArrivalData(model_, *keyboard_, prompts_);
}

// Each step runs through runArrivalRead, and ended_ is checked after each, since a Shutdown put
// off by the read is carried out when it finishes.
void CKeytuneDlg::onProfileArrived() {
    if (ended_)
        return;
    runArrivalRead([this] { profiles::ReloadOnArrival(*session_); });
    if (ended_)
        return;
    // A write that did not finish, or memory that does not read back whole,
    // is told now, with the choice to restore the last complete copy.
    runArrivalRead([this] { profiles::OfferRepair(*session_); });
    if (ended_)
        return;
    // A profile outside 0 to 2 from the keyboard is shown as the first profile.
    int profile = keyboard_->GetCurrentProfile();
    if (profile < 0 || profile > 2)
        profile = 0;
    device::setCurrentProfileIndex(profile);
    showProfileButtons(profile);
    buildProfileMenu();
    readLighting(LightingRead::Arrival);
    if (ended_)
        return;
    keyButtons_->ShowProfileAssignments();
    keyButtons_->ShowSelectionMarks();
    // Offered after the lighting read, which is what finds unfinished parameter memory.
    offerLightingRepair();
}

// The unfinished mark is cleared before asking, whatever is answered; without a complete copy only
// a message is shown.
void CKeytuneDlg::offerLightingRepair() {
    std::optional<device::ParameterMemory> lastComplete;
    if (ended_ || !lighting_->UnfinishedParameters(lastComplete))
        return;
    lighting_->ForgetUnfinishedParameters();
    const std::string names = profiles::DescribeRegions(prompts_, device::REGION_PARAMETERS);
    if (!lastComplete) {
        prompts_.showMessage("KEYBOARD_DAMAGED_NO_COPY", true, names);
        return;
    }
    if (!prompts_.askYesNo("KEYBOARD_DAMAGED_RESTORE", names))
        return;
    // Starts as a failure: if runLongWrite skips because a write is running, the failure message
    // is shown.
    int result = device::RESULT_WRITE_FAILED;
    runLongWrite([this, &result, &lastComplete] {
        result = lighting_->RestoreParameterMemory(*lastComplete);
    });
    if (ended_)
        return;
    // Read again whatever the result, so the window shows what the keyboard now holds.
    readLighting(LightingRead::Again);
    if (result != device::RESULT_OK)
        prompts_.showMessage("RESTORE_WRITE_FAILED", true);
}

void CKeytuneDlg::onDeviceRemoved() {
    if (ended_)
        return;
    // Version 0 also takes the profile name out of the tray tip.
    showFirmwareVersion(0);
    showTrayTip();
    closeSecondaryDialogs();
    hideToTray();
}

void CKeytuneDlg::onGKeysChanged(int layer) {
    if (ended_)
        return;
    // Any layer but 1 counts as 0 for gKeyLayer_ and the indicator. The first five G buttons read
    // A1 to A5, or B1 to B5 for a nonzero layer: layer 1 and g = 2 give "B3"; later G buttons get
    // no caption.
    gKeyLayer_ = layer == 1 ? 1 : 0;
    emit stateChanged();
    controls_[ids::kLayerIndicator]->setChecked(layer == 1);
    for (int g = 0; g < keys::kGButtonCount; ++g) {
        const QString caption = g < 5 ? QString(layer ? "B%1" : "A%1").arg(g + 1) : QString();
        keyButtons_->gButton(g)->setCaption(caption);
    }
    onGKeysAssigned();
}

void CKeytuneDlg::onGKeysAssigned() {
    if (!ended_ && keyButtons_)
        keyButtons_->ShowGButtonAssignments();
}

// Through the zero-delay timer, so changes arriving together lead to one read.
void CKeytuneDlg::onLightingChanged() {
    if (!ended_)
        lightingReread_.start(0);
}

void CKeytuneDlg::onKill() {
    Shutdown();
}

// With remember, the picture also becomes the one restoreTrayPicture goes back to.
void CKeytuneDlg::setTrayPicture(int id, bool remember) {
    if (ended_)
        return;
    if (remember)
        rememberedTray_ = id;
    tray_.SetPicture(id);
}

void CKeytuneDlg::restoreTrayPicture() {
    setTrayPicture(rememberedTray_, false);
}

// With "/Start" the reading state never appears; arrivalRunning_ is still set so the timer's check
// stays right.
void CKeytuneDlg::onArrivalStarted() {
    arrivalRunning_ = true;
    // A start by the person shows the window; "/Start" stays in the tray.
    if (!startInTray_ && !ended_)
        readingTimer_.start();
}

// Always leaves the reading state, which does nothing if it was never entered.
void CKeytuneDlg::onArrivalFinished() {
    arrivalRunning_ = false;
    readingTimer_.stop();
    leaveReadingState();
    emit stateChanged();
}

// Only controls that were enabled are disabled and recorded, so leaving gives back exactly those
// and keeps controls that were already disabled off.
void CKeytuneDlg::enterReadingState() {
    if (readingState_)
        return;
    readingState_ = true;
    // Every control waits for the reads but the window's own frame buttons.
    waitingControls_.clear();
    auto wait = [this](QWidget* control) {
        if (control && control->isEnabled()) {
            control->setEnabled(false);
            waitingControls_.emplace_back(control);
        }
    };
    for (const auto& [id, control] : controls_)
        if (id != ids::kClose && id != ids::kMinimize && id != ids::kHelp)
            wait(control);
    for (widgets::CPngButton* key : keyButtons_->allButtons()) wait(key);
    if (!readingLine_) {
        readingLine_ = new QLabel(this);
        readingLine_->setObjectName(QStringLiteral("readingLine"));
        readingLine_->setAlignment(Qt::AlignCenter);
        readingLine_->setStyleSheet(QStringLiteral(
            "QLabel { color: #ffffff; background: rgba(18, 20, 24, 215); border: 1px solid #00b4ff;"
            " border-radius: 6px; padding: 8px 18px; font-weight: bold; }"));
    }
    readingLine_->setText(qs(texts_.Text("MAIN_READING_KEYBOARD")));
    readingLine_->setAccessibleName(readingLine_->text());
    readingLine_->adjustSize();
    // Over the middle of the keyboard picture.
    QRect keys;
    for (widgets::CPngButton* key : keyButtons_->allButtons()) keys |= key->geometry();
    QRect line = readingLine_->rect();
    line.moveCenter(keys.isValid() ? keys.center() : rect().center());
    readingLine_->setGeometry(line);
    readingLine_->raise();
    readingLine_->show();
    // Paired with the busy end in leaveReadingState.
    busy_->begin();
    // The reading state shows the window, which may have been hidden in the tray.
    showNormal();
    raise();
    activateWindow();
}

void CKeytuneDlg::leaveReadingState() {
    if (!readingState_)
        return;
    readingState_ = false;
    for (const QPointer<QWidget>& control : waitingControls_)
        if (control)
            control->setEnabled(true);
    waitingControls_.clear();
    // The Apply button follows the pending-changes mark, whatever it was.
    if (controls_.count(ids::kApply))
        controls_[ids::kApply]->setEnabled(model_.pendingChanges.load() && !ended_);
    if (readingLine_)
        readingLine_->hide();
    busy_->end();
}

void CKeytuneDlg::setPendingChanges(bool pending) {
    model_.pendingChanges = pending;
    showPendingMark();
}

// Apply is enabled only with pending changes and before Shutdown.
void CKeytuneDlg::showPendingMark() {
    if (auto* apply = controls_.count(ids::kApply) ? controls_[ids::kApply] : nullptr)
        apply->setEnabled(model_.pendingChanges.load() && !ended_);
    emit stateChanged();
}

// storeGeneration changes with the store's contents: the key captions are redrawn, under the
// working store's lock, only when it differs from the generation last shown.
void CKeytuneDlg::followModel() {
    if (ended_)
        return;
    showPendingMark();
    const uint64_t generation = model_.storeGeneration.load();
    if (generation != shownGeneration_ && keyButtons_) {
        shownGeneration_ = generation;
        std::lock_guard guard(model_.working.lock());
        keyButtons_->ShowProfileAssignments();
    }
}

void CKeytuneDlg::createSecondaryWindows() {
    const auto paths = settings::GetProgramPaths();
    const auto userPaths = settings::GetUserPaths();

    lighting::ui::LightingPanelSetup setup;
    setup.window = this;
    setup.skinIniFile = paths.mainSkinFile;
    setup.skinFolder = qs(paths.skinFolder);
    setup.userLightModePrefix = userPaths.lightModePrefix;
    setup.templateLightModeFile = settings::LightModeFileName(paths.skinLightModePrefix, 3);
    setup.texts = &texts_;
    // Goes through runArrivalRead, which unlike runLongWrite does not skip while a write runs; the
    // result stays a write failure if the write never ran.
    setup.runKeyboardWrite = [this](const std::function<int()>& write) {
        int result = device::RESULT_WRITE_FAILED;
        runArrivalRead([&] { result = write(); });
        return result;
    };
    // Maps a lighting reference to its key, G or Fn button; an index beyond its count gives null.
    setup.keyButton = [this](lighting::ButtonRef button) -> widgets::CPngButton* {
        switch (button.kind) {
            case lighting::ButtonRef::KeyButton:
                return button.index < lighting::kKeyButtonCount
                           ? keyButtons_->keyButton(button.index)
                           : nullptr;
            case lighting::ButtonRef::GButton:
                return button.index < lighting::kGButtonCount ? keyButtons_->gButton(button.index)
                                                              : nullptr;
            case lighting::ButtonRef::FnButton:
                return keyButtons_->fnButton();
        }
        return nullptr;
    };
    // Opening the panel confirms the keyboard's current profile first: a
    // switch to it, which asks about pending key changes.
    setup.confirmProfile = [this] {
        // Refused while a write runs or the profile manager is open.
        if (writing() || profileManagerOpen())
            return false;
        return switchProfile(device::currentProfileIndex()).switched && !ended_;
    };
    lightingPanel_ = std::make_unique<lighting::ui::LightingPanel>(*lighting_, std::move(setup));
    // The preview runs only while the panel is shown, so its timer follows the panel too.
    connect(lightingPanel_.get(), &lighting::ui::LightingPanel::shownChanged, this,
            [this] { updatePreviewTimer(); });
    connect(lightingPanel_.get(), &lighting::ui::LightingPanel::keyButtonsReturned, this,
            [this] { keyButtons_->ShowProfileAssignments(); });
}

// The dialog is made on first use. It opens from the current G-key layer, the colour-selection
// mode, the window's frame and the clicked control's global rect; an id with no control uses the
// window's frame instead.
void CKeytuneDlg::openKeyDialog(int controlId) {
    if (!keyDialog_) {
        const auto paths = settings::GetProgramPaths();
        keyDialog_ = std::make_unique<keysui::Keytune_DlgComposite>(
            model_.working, prompts_, texts_, [] { return device::currentProfileIndex(); },
            qs(paths.skinFolder), paths.compositeSkinFile, this);
        using Dialog = keysui::Keytune_DlgComposite;
        connect(keyDialog_.get(), &Dialog::keySelectionToggled, this, [this](int id) {
            // In colour-selection mode a click toggles the key's selection.
            if (keyButtons_->colourSelectionMode())
                keyButtons_->OnKeyButtonClick(id);
        });
        connect(keyDialog_.get(), &Dialog::buttonDownChanged, this, [this](int id, bool down) {
            if (widgets::CPngButton* button = control(id))
                button->setDown(down);
        });
        connect(keyDialog_.get(), &Dialog::assignmentsChanged, this,
                [this] { keyButtons_->ShowProfileAssignments(); });
        connect(keyDialog_.get(), &Dialog::pendingChanged, this,
                [this] { setPendingChanges(true); });
        connect(keyDialog_.get(), &Dialog::helpRequested, this, &CKeytuneDlg::openHelp);
    }
    keysui::KeyDialogOpening at;
    at.gKeyLayer = link_ ? link_->gKeyLayer() : 0;
    at.colourSelection = keyButtons_->colourSelectionMode();
    at.mainWindow = frameGeometry();
    const QWidget* button = control(controlId);
    at.button = button ? QRect(button->mapToGlobal(QPoint(0, 0)), button->size()) : at.mainWindow;
    keyDialog_->OpenForButton(controlId, at);
}

// Made on first use; it shares longWrite_, so its writes also pause the preview and hold back the
// window's commands.
profiles::ui::CKeytune_DlgProfile& CKeytuneDlg::openedProfileManager() {
    if (!profileManager_) {
        const auto paths = settings::GetProgramPaths();
        profileManager_ = std::make_unique<profiles::ui::CKeytune_DlgProfile>(
            *session_, paths.profileSkinFile, qs(paths.skinFolder), texts_, this);
        profileManager_->setLongWrite(longWrite_);
        connect(profileManager_.get(), &profiles::ui::CKeytune_DlgProfile::applied, this,
                &CKeytuneDlg::followProfileManagerApply);
    }
    return *profileManager_;
}

// Does nothing before the lighting panel exists. The first call makes the menu box and fills it;
// later calls only rebuild it. With askKeyboard false the Unread variant builds it without asking
// the keyboard.
void CKeytuneDlg::buildProfileMenu(bool askKeyboard) {
    // The menu comes with the secondary windows, at the end of Initialise.
    if (!lightingPanel_)
        return;
    if (profileMenu_) {
        if (askKeyboard)
            profileMenu_->BuildProfileMenu(false);
        else
            profileMenu_->BuildProfileMenuUnread(false);
        return;
    }
    profileMenuBox_ = std::make_unique<QMenu>();
    profileMenuBox_->setObjectName("ProfileMenu");
    profileMenu_ = std::make_unique<profiles::ui::ProfileMenu>(*session_, texts_);
    profileMenu_->setCommandRouter([this](int id) { onCommand(id); });
    connect(profileMenu_.get(), &profiles::ui::ProfileMenu::profileButtonTextChanged, this,
            [this](const QString& caption, const QString& toolTip) {
                widgets::CPngButton* button = controls_[ids::kProfileManager];
                button->setCaption(caption);
                button->setToolTip(toolTip);
                button->setAccessibleName(toolTip);
            });
    if (askKeyboard)
        profileMenu_->BuildProfileMenu(true, profileMenuBox_.get());
    else
        profileMenu_->BuildProfileMenuUnread(true, profileMenuBox_.get());
}

void CKeytuneDlg::onProfileMenuCommand(int id) {
    // A menu id one past kProfileMenuFirst is profile 0, two past it profile 1, and so on. The
    // window follows the keyboard's profile afterwards whether or not the switch happened.
    switchProfile(id - ids::kProfileMenuFirst - 1);
    if (!ended_)
        followKeyboardProfile();
}

// The switch runs inside runLongWrite, so it is skipped while another write runs. After a switch
// made without a question, an open profile manager marks the new row and disables its own Apply.
profiles::SwitchOutcome CKeytuneDlg::switchProfile(int target) {
    profiles::SwitchContext context;
    context.assignmentDialogOpen = keyDialog_ && keyDialog_->isOpen();
    context.profileManagerPending = profileManager_ && profileManager_->hasPendingChanges();
    profiles::SwitchOutcome outcome;
    runLongWrite([this, target, &context, &outcome] {
        outcome = profiles::SwitchProfile(*session_, target, context);
    });
    if (ended_ || !outcome.switched)
        return outcome;
    if (outcome.withoutQuestion && profileManagerOpen()) {
        profileManager_->markActiveRow(outcome.profile);
        profileManager_->disableApply();
    }
    buildProfileMenu();
    return outcome;
}

// A profile outside 0 to 2 from the keyboard is ignored. Only a real change moves the current
// index, rereads the lighting and leaves colour-selection mode; the buttons and captions are
// refreshed either way.
void CKeytuneDlg::followKeyboardProfile() {
    if (ended_ || !keyboard_)
        return;
    const int profile = keyboard_->GetCurrentProfile();
    if (profile < 0 || profile > 2)
        return;
    if (profile != device::currentProfileIndex()) {
        device::setCurrentProfileIndex(profile);
        readLighting(LightingRead::ProfileSwitch);
        setColourSelectionMode(false);
        labelSwitch();
    }
    showProfileButtons(profile);
    keyButtons_->ShowProfileAssignments();
}

void CKeytuneDlg::followProfileManagerApply() {
    // Posted, so that the manager's Apply has ended first.
    widgets::PostToWindowThread(this, [this] {
        if (ended_)
            return;
        followModel();
        buildProfileMenu();
        // During a write the keyboard's profile is not asked.
        if (!writing())
            followKeyboardProfile();
    });
}

// The main window takes the focus back when it is visible.
void CKeytuneDlg::closeSecondaryDialogs() {
    if (about_)
        about_->close();
    if (keyDialog_)
        keyDialog_->CloseIfOpen();
    if (profileManager_)
        profileManager_->closeIfOpen();
    if (autoDialog_)
        autoDialog_->closeIfOpen();
    if (isVisible())
        activateWindow();
}

void CKeytuneDlg::hideToTray() {
    // Hidden only to a notification area that is there; else minimised, so
    // the window can always be found again.
    if (!isVisible())
        return;
    if (tray_.available())
        hide();
    else
        showMinimized();
}

// The order decides which handler an id reaches: key buttons first, then the three profile ids,
// the profile-menu range, report rates and maker pages, then the single commands. Nothing runs
// after Shutdown or while a write is running.
void CKeytuneDlg::onCommand(int id) {
    if (ended_ || writing())
        return;
    if (keyButtons_ && keyButtons_->button(id)) {
        keyButtons_->OnKeyButtonClick(id);
        return;
    }
    if (id >= ids::kProfile1 && id < ids::kProfile1 + 3) {
        onProfileButton(id - ids::kProfile1);
        return;
    }
    if (id >= ids::kProfileMenuFirst && id <= ids::kProfileMenuLast) {
        onProfileMenuCommand(id);
        return;
    }
    for (int r = 0; r < 4; ++r)
        if (id == ids::kReportRates[r]) {
            onReportRate(r);
            return;
        }
    for (int i = 0; i < 3; ++i)
        if (id == ids::kMakerPages[i]) {
            openUrl(QUrl(kMakerPages[i]));
            return;
        }
    switch (id) {
        case ids::kApply:
            onApply();
            break;
        case ids::kOk:
            onApply();
            hideToTray();
            break;
        case ids::kCancel:
            hideToTray();
            break;
        case ids::kDefault:
            onDefault();
            break;
        case ids::kSwitch:
            onSwitch();
            break;
        case ids::kFlip1:
        case ids::kFlip2:
            onFlip();
            break;
        case ids::kMenu:
            onMenuButton();
            break;
        case ids::kHelp:
            openHelp();
            break;
        case ids::kMinimize:
            showMinimized();
            break;
        case ids::kClose:
            closeByUser();
            break;
        case ids::kWeb:
            openUrl(web_);
            break;
        case ids::kProfileManager:
            openedProfileManager().OpenProfileManager();
            break;
        case ids::kMacro:
            openKeyDialog(ids::kG9);
            break;
        case ids::kImportCommand:
            onImport();
            break;
        case ids::kExportCommand:
            onExport();
            break;
        case ids::kAutostartCommand:
            toggleAutostart();
            break;
        case ids::kReadAgainCommand:
            onReadAgain();
            break;
        case ids::kOpenCommand:
            onOpen();
            break;
        case ids::kAboutCommand:
            openAbout();
            break;
        case ids::kExitCommand:
            closeByUser();
            break;
        case ids::kLayerIndicator:
            // Shows the layer; a click must not change it.
            controls_[ids::kLayerIndicator]->setChecked(link_ && link_->gKeyLayer() == 1);
            break;
        case ids::kFlip0:
            // Shows the layout; a click must not change it.
            controls_[ids::kFlip0]->setChecked(flip_ == 1);
            break;
        default:
            break;
    }
}

// Skipped while another write runs, as runLongWrite does.
void CKeytuneDlg::onApply() {
    runLongWrite([this] { profiles::ApplyChanges(*session_); });
}

// The current index and a lighting read come before the keyboard is asked. For example, with the
// keyboard on profile 2 and its button clicked again, the click unchecked it, no other is checked,
// before is 1 and it is checked again; a click on the button for profile 1 while profile 0 showed
// gives before = 0, which is shown again if the switch fails.
void CKeytuneDlg::onProfileButton(int profile) {
    // The click toggled the button; `before` is the profile the buttons
    // showed until then.
    int before = profile;
    for (int p = 0; p < 3; ++p)
        if (p != profile && controls_[ids::kProfile1 + p]->isChecked())
            before = p;
    device::setCurrentProfileIndex(profile);
    readLighting(LightingRead::ProfileSwitch);  // hides a shown panel
    if (keyboard_->GetCurrentProfile() == profile) {
        showProfileButtons(before);
        return;
    }
    const profiles::SwitchOutcome switched = switchProfile(profile);
    if (ended_)
        return;
    if (!switched.switched) {
        showProfileButtons(before);
        return;
    }
    showProfileButtons(profile);
    setColourSelectionMode(false);
    labelSwitch();
    keyButtons_->ShowProfileAssignments();
}

void CKeytuneDlg::onReportRate(int rate) {
    // The marks show the new rate before the write.
    showReportRate(rate);
    runLongWrite([this, rate] { lighting_->ClickReportRate(rate); });
}

// Asks first. The key assignments are reset; the lighting defaults, and with them the report rate,
// only while the panel is shown; then everything is applied.
void CKeytuneDlg::onDefault() {
    if (!askYesNo(qs(texts_.Text("MAIN_PROMPT_DEFAULT"))))
        return;
    keyButtons_->ResetProfileAssignments();
    if (lightingPanel_ && lightingPanel_->isShown()) {
        lightingPanel_->RestoreDefaults();
        // The defaults include the first report rate.
        showReportRate(lighting_->state().reportRate);
    }
    onApply();
}

// Turning off frees both colour sheets; turning on loads only those not yet loaded, and one that
// fails to load stays empty.
void CKeytuneDlg::setColourSelectionMode(bool on) {
    const QString folder = qs(settings::GetProgramPaths().skinFolder);
    for (int i = 0; i < 2; ++i) {
        if (!on)
            colourSheets_[i] = widgets::SkinSheet();
        else if (colourSheets_[i].isNull())
            if (auto sheet =
                    widgets::LoadSkinPicture(folder, kColourSheetNames[i], devicePixelRatioF()))
                colourSheets_[i] = *sheet;
    }
    keyButtons_->setColourSelectionMode(on);
}

void CKeytuneDlg::onSwitch() {
    // Toggles from the mode the key buttons report, so it stays in step with them.
    setColourSelectionMode(!keyButtons_->colourSelectionMode());
    labelSwitch();
    keyButtons_->ShowProfileAssignments();
}

void CKeytuneDlg::onFlip() {
    // The stored value is toggled, not flip_; flip_ takes the value WriteFlip returns.
    flip_ = settings::WriteFlip(settings::ReadFlip() == 1 ? 0 : 1);
    layOutFlip();
}

// The menu is built anew on each press; assigning the new one deletes the previous.
// profileMenuBox_ joins it as a submenu and stays owned by its own pointer.
void CKeytuneDlg::onMenuButton() {
    commandMenu_ = std::make_unique<QMenu>(this);
    // Each entry runs its handler, as a command does: not once the window
    // ended, not while a write runs.
    auto add = [this](const char* key, void (CKeytuneDlg::*handler)()) {
        QAction* action = commandMenu_->addAction(qs(texts_.Text(key)));
        connect(action, &QAction::triggered, this, [this, handler] {
            if (!ended_ && !writing())
                (this->*handler)();
        });
        return action;
    };
    if (profileMenuBox_) {
        profileMenuBox_->setTitle(qs(texts_.Text("MENU_3")));
        commandMenu_->addMenu(profileMenuBox_.get());
        commandMenu_->addSeparator();
    }
    add("MENU_1", &CKeytuneDlg::onImport);
    add("MENU_2", &CKeytuneDlg::onExport);
    add("MAIN_MENU_READ_AGAIN", &CKeytuneDlg::onReadAgain);
    add("MAIN_MENU_AUTO_PROFILES", &CKeytuneDlg::openAutoProfiles);
    QAction* autostart = add("MAIN_MENU_AUTOSTART", &CKeytuneDlg::toggleAutostart);
    autostart->setCheckable(true);
    // Checked when the autostart entry exists.
    autostart->setChecked(QFile::exists(autostartFile()));
    // Without a notification area its three commands live here.
    if (!tray_.available()) {
        commandMenu_->addSeparator();
        add("MENU_22", &CKeytuneDlg::openAbout);
        add("MENU_33", &CKeytuneDlg::closeByUser);
    }
    // Below the menu button, its right edge on the button's, so that it stays
    // over the window.
    widgets::CPngButton* button = controls_[ids::kMenu];
    // The button's bottom-right corner on screen; the menu is moved left by its own width so its
    // right edge lines up with the button's.
    const QPoint corner = button->mapToGlobal(QPoint(button->width(), button->height()));
    commandMenu_->popup(corner - QPoint(commandMenu_->sizeHint().width(), 0));
}

// An empty path means the file choice was cancelled.
void CKeytuneDlg::onImport() {
    const QString path = chooseProfileFile(false);
    if (path.isEmpty())
        return;
    runLongWrite([this, path] {
        profiles::ImportProfileFile(*session_, std::filesystem::path(path.toStdString()));
    });
    if (!ended_)
        keyButtons_->ShowProfileAssignments();
}

// An empty path means the file choice was cancelled; a failed export names the path in its
// message.
void CKeytuneDlg::onExport() {
    const QString path = chooseProfileFile(true);
    if (path.isEmpty())
        return;
    if (!profiles::ExportProfileFile(*session_, std::filesystem::path(path.toStdString())))
        prompts_.showMessage("EXPORT_WRITE_FAILED", false, path.toStdString());
}

// With the panel, the panel chooses how to read. Without it, an arrival's read runs through
// runArrivalRead and the other reads run directly. The report-rate buttons then follow the
// lighting state's rate.
void CKeytuneDlg::readLighting(LightingRead why) {
    if (lightingPanel_) {
        switch (why) {
            case LightingRead::Arrival:
                lightingPanel_->ReadOnArrival();
                break;
            case LightingRead::ProfileSwitch:
                lightingPanel_->ReadOnProfileSwitch();
                break;
            case LightingRead::Again:
                lightingPanel_->ReadAgain();
                break;
        }
    } else if (why == LightingRead::Arrival) {
        runArrivalRead([this] { lighting_->ReadLighting(); });
    } else {
        lighting_->ReadLighting();
    }
    if (!ended_)
        showReportRate(lighting_->state().reportRate);
}

void CKeytuneDlg::onReadAgain() {
    // With pending changes the read goes on only if the loss is accepted.
    if (pendingChanges() && !askYesNo(qs(texts_.Text("READ_AGAIN_DROPS_CHANGES"))))
        return;
    runLongWrite([this] { profiles::ReloadWorkingStore(*session_, false); });
    if (ended_)
        return;
    readLighting(LightingRead::Again);
    followKeyboardProfile();
    keyButtons_->ShowProfileAssignments();
}

// The watch is put back first, even when nothing else runs. The lock is tried with no wait; a busy
// lock retries in 200 ms. The changed regions then decide what is followed, and followingJournal_
// keeps a change noticed during this from starting a second pass.
void CKeytuneDlg::onJournalChanged() {
    // A file replaced under the watch is watched again.
    const QString journal = qs(link_ ? link_->commands().keyboardLock().path() : std::string());
    if (!journal.isEmpty() && !journalWatch_.files().contains(journal))
        journalWatch_.addPath(journal);
    if (ended_ || writing() || followingJournal_ || !initialised_ || !link_ ||
        link_->state().lastDeviceCount <= 0)
        return;
    device::KeyboardLock& lock = link_->commands().keyboardLock();
    uint32_t changed = 0;
    {
        device::KeyboardLockHold hold(&lock, std::chrono::milliseconds(0));
        if (!hold) {
            // Another program is in the middle of its operation: look again
            // once it is done (its release changes nothing in the file).
            QTimer::singleShot(200, this, [this] { onJournalChanged(); });
            return;
        }
        changed = lock.changedElsewhere(device::REGION_ALL);
    }
    if (changed == 0)
        return;
    followingJournal_ = true;
    if (changed & device::REGION_ASSIGNMENTS) {
        bool reread = false;
        runLongWrite([this, &reread] { reread = profiles::FollowChangesElsewhere(*session_); });
        if (reread && !ended_)
            keyButtons_->ShowProfileAssignments();
    }
    if (!ended_ && (changed & device::REGION_CURRENT_PROFILE)) {
        // The cache is cleared so the following read gets the profile written elsewhere.
        link_->commands().InvalidateProfileCache();
        followKeyboardProfile();
    }
    if (!ended_ && (changed & device::REGION_LIGHTING))
        lightingReread_.start(0);
    followingJournal_ = false;
}

// Removes the entry when it exists, otherwise writes one that starts this executable with
// "/Start"; if the file cannot be opened nothing is written and nothing is said.
void CKeytuneDlg::toggleAutostart() {
    const QString file = autostartFile();
    if (QFile::exists(file)) {
        QFile::remove(file);
        return;
    }
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const QString program = qs(settings::GetProgramPaths().executablePath);
    out.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Keytune\n"
                             "Comment=Velkor TX20 keyboard settings\nExec=\"%1\" /Start\n"
                             "Icon=keytune\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
                  .arg(program)
                  .toUtf8());
}

void CKeytuneDlg::openHelp() {
    // The help is the index page in the help folder, opened through openUrl.
    openUrl(QUrl::fromLocalFile(qs(settings::GetProgramPaths().helpFolder) + "index.html"));
}

// Made on first use and given the current language then; later language changes reach it through
// onLanguage.
void CKeytuneDlg::openAbout() {
    if (!about_) {
        about_ = new AboutBox(texts_, web_, this);
        about_->onLanguage(settings::GetLanguageIndex());
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}

// Pending changes are applied, dropped or keep the window open, as askClosePending answers; only
// the cancel answer returns without Shutdown.
void CKeytuneDlg::closeByUser() {
    if (ended_)
        return;
    if (pendingChanges()) {
        switch (askClosePending()) {
            case 0:
                onApply();
                break;
            case 1:
                break;
            default:
                return;
        }
    }
    Shutdown();
}

void CKeytuneDlg::Shutdown() {
    if (ended_)
        return;
    // The finished handler calls Shutdown again once killAfterWrite_ is set.
    if (writing()) {
        // The write ends first; the window is blocked meanwhile.
        killAfterWrite_ = true;
        return;
    }
    // Set before anything is closed, so handlers reached while closing return at once.
    ended_ = true;
    hide();
    if (autoProfiles_)
        autoProfiles_->stop();
    if (about_)
        about_->close();
    if (keyDialog_)
        keyDialog_->CloseIfOpen();
    if (profileManager_)
        profileManager_->closeIfOpen();
    if (autoDialog_)
        autoDialog_->closeIfOpen();
    // No worker and no library event may reach the window from here on.
    stopping_ = true;
    if (connection_)
        connection_->stop();
    if (link_)
        link_->detach();
    if (releaseInstance)
        releaseInstance();
    tray_.Remove();
    // Cleared so nothing counts as pending from here on.
    model_.pendingChanges = false;
    if (controls_.count(ids::kApply))
        controls_[ids::kApply]->setEnabled(false);
    {
        // Each store is released under its own lock.
        std::lock_guard lock(model_.working.lock());
        model_.working.releaseAll();
    }
    {
        std::lock_guard lock(model_.device.lock());
        model_.device.releaseAll();
    }
    lightingReread_.stop();
    if (lightingPanel_)
        lightingPanel_->setWindowVisible(false);
    // Ends the event loop with code 0.
    QCoreApplication::exit(0);
}

// The preview runs only while the window is shown and not minimised, and never after Shutdown.
void CKeytuneDlg::updatePreviewTimer() {
    // The panel runs the preview while it and the window are shown.
    if (lightingPanel_)
        lightingPanel_->setWindowVisible(!ended_ && isVisible() && !isMinimized());
}

void CKeytuneDlg::showEvent(QShowEvent* event) {
    CImgDialogBase::showEvent(event);
    // Each visibility change, including minimising below, reconsiders the preview.
    updatePreviewTimer();
}

void CKeytuneDlg::hideEvent(QHideEvent* event) {
    CImgDialogBase::hideEvent(event);
    updatePreviewTimer();
}

void CKeytuneDlg::changeEvent(QEvent* event) {
    CImgDialogBase::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        updatePreviewTimer();
}

void CKeytuneDlg::closeEvent(QCloseEvent* event) {
    // The close is ignored here; closeByUser decides, and a cancelled question keeps the window
    // open.
    event->ignore();
    closeByUser();
}

// Unlike runLongWrite it does not check writing() first; followModel afterwards shows what the
// work changed.
void CKeytuneDlg::runArrivalRead(const std::function<void()>& work) {
    longWrite_->run(work);
    followModel();
}

void CKeytuneDlg::runLongWrite(const std::function<void()>& work) {
    // Skipped entirely while a write runs, so callers must not count on the work having run.
    if (!writing()) {
        longWrite_->run(work);
        followModel();
    }
}

bool CKeytuneDlg::eventFilter(QObject* watched, QEvent* event) {
    // While the keyboard is read with the window shown, the window takes no
    // input but for its own close and minimise buttons (during a write,
    // longWrite_ holds back all of it).
    if (readingState_ && widgets::IsUserInput(event->type())) {
        // Input to any widget in this window is swallowed while reading, except the close and
        // minimise buttons when no write runs; widgets in other windows are left alone.
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool frameButton =
            widget && !writing() &&
            (widget == controls_[ids::kClose] || widget == controls_[ids::kMinimize]);
        if (widget && widget->window() == this && !frameButton)
            return true;
    }
    return CImgDialogBase::eventFilter(watched, event);
}

}  // namespace app
