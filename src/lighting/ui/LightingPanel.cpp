// LightingPanel.cpp - the lighting panel's controls, their placement and
// pictures, and every event turned into a lighting write.
#include "lighting/ui/LightingPanel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>

#include "lighting/ui/PerKeyPainting.h"
#include "lighting/ui/PreviewPainter.h"
#include "lighting/ui/WriteOutcome.h"
#include "settings/LanguageTables.h"
#include "settings/SettingsValues.h"
#include "widgets/BitmapSlider.h"
#include "widgets/CPngButton.h"
#include "widgets/ColourButton.h"
#include "widgets/PictureSwitch.h"
#include "widgets/Placement.h"
#include "widgets/SkinSheets.h"
#include "widgets/SkinStyle.h"

namespace lighting::ui {
namespace {

// Builds an opaque QColor from the red, green and blue parts of the packed Colour; FromQColor
// below turns it back and drops any alpha the QColor carries.
QColor ToQColor(Colour c) {
    return QColor(Red(c), Green(c), Blue(c));
}
Colour FromQColor(const QColor& c) {
    return MakeColour(c.red(), c.green(), c.blue());
}

// The controls laid out from the skin that nothing ever shows: the trigger
// group and three further colour groups.
constexpr const char* kNeverShownKeys[] = {
    "CONTROL_FYCFStatic",   "CONTROL_FYdjcfStatic", "CONTROL_FYdjcfStaPic", "CONTROL_FYggcfStatc",
    "CONTROL_FYggcfStaPic", "CONTROL_JTysStatic",   "CONTROL_JTysButton",   "CONTROL_TSysStatic",
    "CONTROL_TSysButton",   "CONTROL_TSsjsStatic",  "CONTROL_TSsjsStaPic",  "CONTROL_CDysStatic",
    "CONTROL_CDysButton",   "CONTROL_CDsjsStatic",  "CONTROL_CDsjsStaPic",
};

// Reads a number the way "%d" does: optional blanks, a sign, digits; nothing
// when no digit follows.
std::optional<long long> ScanDecimal(const QString& text) {
    // Leading blanks are skipped first, as "%d" does, so " 42" reads as 42.
    int i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    // A sign alone reads as no number at all: "-" and "+" return nothing, because no digit follows
    // them.
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    int digits = 0;
    // Digits are read until the first non-digit, so "12ab" gives 12. The value is capped at
    // 1,000,000 after each digit, so a long run such as "99999999999" gives 1,000,000 and never
    // overflows.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        value = std::min<long long>(value * 10 + (text[i].unicode() - '0'), 1'000'000);
    // An empty field, blanks only or letters first all end here with no digits, and rgbEdited then
    // leaves the field as typed.
    if (digits == 0)
        return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

// Every picture of the panel, loaded once. A file that is missing leaves its
// control blank.
struct LightingPanel::Pictures {
    // The two pictures of a two-state switch: unchecked, then checked.
    struct Pair {
        QPixmap off, on;
    };
    Pair panelSwitch;
    // The outer index is int(DirectionSet), the same index showDirection uses for its names table.
    // The inner pair is the left-hand then the right-hand switch.
    std::array<std::array<Pair, 2>, 3> direction;  // set, left/right
    std::array<Pair, 4> colourChoice;
    Pair multiColour;
    std::array<Pair, 2> tools;
    // Each list gets six pictures, one for each slider position 0..5.
    QVector<QPixmap> brightness, speed;
    std::array<QPixmap, 8> presets;

    // dpr is the window's device pixel ratio, passed on so that each picture is loaded for the
    // screen it is shown on.
    Pictures(const QString& folder, qreal dpr) {
        // LoadSkinPicture may give nothing; an empty QPixmap is kept then, so the control is drawn
        // blank and nothing fails.
        auto load = [&](const QString& name) {
            auto picture = widgets::LoadSkinPicture(folder, name, dpr);
            return picture ? picture->pixmap() : QPixmap();
        };
        auto pair = [&](const char* off, const char* on) { return Pair{load(off), load(on)}; };
        panelSwitch = pair("dengup.bmp", "dengdown.bmp");
        // Each of the three DirectionSet values gets its own left and right pair. A mode's set,
        // chosen by DirectionSetOf, picks which pair the two direction switches show.
        direction[int(DirectionSet::LeftRight)] = {pair("leftup.bmp", "leftdown.bmp"),
                                                   pair("rightup.bmp", "rightdown.bmp")};
        direction[int(DirectionSet::UpDown)] = {pair("upup.bmp", "updown.bmp"),
                                                pair("downup.bmp", "downdown.bmp")};
        direction[int(DirectionSet::SpreadGather)] = {pair("kuosan.bmp", "kuosandown.bmp"),
                                                      pair("julong.bmp", "julongdown.bmp")};
        colourChoice = {pair("hong.bmp", "hongok.bmp"), pair("huang.bmp", "huangok.bmp"),
                        pair("lv.bmp", "lvok.bmp"), pair("lan.bmp", "lanok.bmp")};
        multiColour = pair("sjsup.bmp", "sjsdown.bmp");
        tools = {pair("user1up.bmp", "user1down.bmp"), pair("user2up.bmp", "user2down.bmp")};
        // Brightness uses the files 0.bmp..5.bmp and speed uses 6.bmp..11.bmp, in order, six of
        // each.
        for (int i = 0; i <= 5; ++i) brightness.push_back(load(QString("%1.bmp").arg(i)));
        for (int i = 6; i <= 11; ++i) speed.push_back(load(QString("%1.bmp").arg(i)));
        // Preset n (0..7) loads Color(n+1).bmp. The same picture serves both states, because
        // presets are not checkable.
        for (int n = 0; n < 8; ++n) presets[n] = load(QString("Color%1.bmp").arg(n + 1));
    }
};

// The order of steps matters. The setup defaults are filled before anything reads them. Pictures
// must exist before createControls hands them out. Controls must exist before placeAll moves them
// and before PerKeyPainting is given them. RefreshPanel runs last, once the events are connected.
LightingPanel::LightingPanel(Lighting& lighting, LightingPanelSetup setup, QObject* parent)
    : QObject(parent), lighting_(lighting), setup_(std::move(setup)) {
    // The fallback text source is a function-local static. It outlives every panel, so the stored
    // pointer stays valid.
    if (!setup_.texts) {
        static const settings::LanguageTextSource programTexts;
        setup_.texts = &programTexts;
    }
    if (!setup_.readPanelOn)
        setup_.readPanelOn = [] { return settings::ReadPanelOn(); };
    if (!setup_.writePanelOn)
        setup_.writePanelOn = [](bool on) { settings::WritePanelOn(on); };
    // The Lighting object keeps its own panel-setting reader when one is already set; otherwise it
    // shares the panel's reader.
    if (!lighting_.readPanelOn)
        lighting_.readPanelOn = setup_.readPanelOn;

    // setup_.window must already be set here, since its pixel ratio is read and every control is
    // later parented to it.
    pictures_ = std::make_unique<Pictures>(setup_.skinFolder, setup_.window->devicePixelRatioF());
    preview_ =
        std::make_unique<PreviewPainter>([this](ButtonRef b) { return setup_.keyButton(b); });
    createControls();
    placeAll();

    // These are the per-key controls made by createControls, so PerKeyPainting can only be built
    // after that call.
    PerKeyControls perKey{userModeList_, paintColour_, baseColour_, tool0_, tool1_};
    // Per-key writes report through wrote(), so a failed per-key write changes the title just as a
    // panel write does.
    painting_ = std::make_unique<PerKeyPainting>(
        lighting_, setup_.keyButton, setup_.userLightModePrefix, setup_.templateLightModeFile,
        perKey, [this] { return isShown(); }, [this](bool ok) { wrote(ok); });
    painting_->AttachKeyButtons();

    connectEvents();
    // Each time updatePreviewTimer starts the timer it resets the interval to 100 ms. The timeout
    // handler then drops it to 50 ms, so only the first tick after a start is slower.
    previewTimer_.setInterval(100);  // the first tick waits a little longer
    connect(&previewTimer_, &QTimer::timeout, this, [this] {
        previewTimer_.setInterval(50);
        PreviewTick();
    });
    Relabel();
    RefreshPanel();
}

// The destructor is defined here, where Pictures is a complete type, which the unique_ptr members
// need in order to delete it.
LightingPanel::~LightingPanel() = default;

// This forwards to painting_, so it may only be called once the constructor has built painting_.
UserLightModes& LightingPanel::userModes() {
    return painting_->modes();
}

// Whether the panel is shown lives in the lighting state's panelOn, not in the switch widget. The
// switch only mirrors it.
bool LightingPanel::isShown() const {
    return lighting_.state().panelOn;
}

// ---- controls -------------------------------------------------------------

QLabel* LightingPanel::makeLabel(const char* key) {
    // Every control is parented to the window, which owns and deletes it. The object name is the
    // key placeAll looks up in the skin file.
    auto* label = new QLabel(setup_.window);
    label->setObjectName(key);
    QFont font = label->font();
    font.setPointSize(9);
    label->setFont(font);
    label->setStyleSheet(
        QString("color: %1; background: transparent;").arg(widgets::skin::kText.name()));
    return label;
}

// A hint is a label with wrapping, centring and the hint colour, which replaces the text colour
// set by makeLabel.
QLabel* LightingPanel::makeHint(const char* key) {
    QLabel* hint = makeLabel(key);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(
        QString("color: %1; background: transparent;").arg(widgets::skin::kHint.name()));
    return hint;
}

// Presets pass checkable false, so a click on them fires clicked without leaving them in a checked
// state.
widgets::PictureSwitch* LightingPanel::makeSwitch(const char* key, bool checkable) {
    auto* picture = new widgets::PictureSwitch(setup_.window);
    picture->setObjectName(key);
    picture->setCheckable(checkable);
    picture->setFocusPolicy(Qt::TabFocus);
    return picture;
}

widgets::ColourButton* LightingPanel::makeColourButton(const char* key) {
    auto* button = new widgets::ColourButton(setup_.window);
    button->setObjectName(key);
    return button;
}

void LightingPanel::createControls() {
    QWidget* w = setup_.window;
    const Pictures& p = *pictures_;

    title_ = makeLabel("CONTROL_DengStatic");
    QFont heading = title_->font();
    heading.setBold(true);
    heading.setPointSize(10);
    title_->setFont(heading);
    panelSwitch_ = makeSwitch("CONTROL_DengStaPic");
    panelSwitch_->setPictures(p.panelSwitch.off, p.panelSwitch.on);

    modeList_ = new QComboBox(w);
    modeList_->setObjectName("CONTROL_XGcombox");
    // Up to 20 mode names show in the open list before it scrolls.
    modeList_->setMaxVisibleItems(20);

    brightnessLabel_ = makeLabel("CONTROL_LightStatic");
    brightness_ = new widgets::BitmapSlider(w);
    brightness_->setObjectName("CONTROL_LightSlider");
    brightness_->setPictures(p.brightness);
    // Positions 0..5 are the same range that MoveBrightnessSlider takes.
    brightness_->setRange(0, 5);
    speedLabel_ = makeLabel("CONTROL_SpeedStatic");
    speed_ = new widgets::BitmapSlider(w);
    speed_->setObjectName("CONTROL_SpeedSlider");
    speed_->setPictures(p.speed);
    // The speed slider also spans 0..5. The state stores 5 - position, and showSliders turns it
    // back.
    speed_->setRange(0, 5);

    directionLabel_ = makeLabel("CONTROL_BLFXStatic");
    directionLeft_ = makeSwitch("CONTROL_BLFXLStaPic");
    directionRight_ = makeSwitch("CONTROL_BLFXRStaPic");

    fyColourLabel_ = makeLabel("CONTROL_FYYSStatic");
    fyColour_ = makeColourButton("CONTROL_FYYSButton");
    fyMultiLabel_ = makeLabel("CONTROL_FYSJSStatic");
    fyMulti_ = makeSwitch("CONTROL_FYSJSStaPic");
    fyMulti_->setPictures(p.multiColour.off, p.multiColour.on);
    hxColourLabel_ = makeLabel("CONTROL_HXysStatic");
    hxColour_ = makeColourButton("CONTROL_HXysButton");
    hxMultiLabel_ = makeLabel("CONTROL_HXsjsStatic");
    hxMulti_ = makeSwitch("CONTROL_HXsjsStaPic");
    hxMulti_->setPictures(p.multiColour.off, p.multiColour.on);

    choiceLabel_ = makeLabel("CONTROL_ChoiceStatic");
    const char* choiceKeys[] = {"CONTROL_HONGPIC", "CONTROL_HUANGPIC", "CONTROL_LVPIC",
                                "CONTROL_LANPIC"};
    // Index k here is the index ClickColourChoice takes and the index showColourChoice compares
    // with state().colourChoice.
    for (int k = 0; k < 4; ++k) {
        colourChoice_[k] = makeSwitch(choiceKeys[k]);
        colourChoice_[k]->setPictures(p.colourChoice[k].off, p.colourChoice[k].on);
    }

    paintLabel_ = makeLabel("CONTROL_USERysStatic");
    paintColour_ = makeColourButton("CONTROL_USERysButton");
    baseLabel_ = makeLabel("CONTROL_USERjsStatic");
    baseColour_ = makeColourButton("CONTROL_USERjsButton");
    toolLabel_ = makeLabel("CONTROL_USERgjStatic");
    tool0_ = makeSwitch("CONTROL_USERgjStaPic1");
    tool0_->setPictures(p.tools[0].off, p.tools[0].on);
    tool1_ = makeSwitch("CONTROL_USERgjStaPic2");
    tool1_->setPictures(p.tools[1].off, p.tools[1].on);
    userModeLabel_ = makeLabel("CONTROL_umStatic");
    userModeList_ = new QComboBox(w);
    userModeList_->setObjectName("CONTROL_umCombo");

    // Presets are named CONTROL_Color1..CONTROL_Color8 and stand for swatches 1..8.
    for (int n = 0; n < 8; ++n) {
        QByteArray key = "CONTROL_Color" + QByteArray::number(n + 1);
        presets_[n] = makeSwitch(key.constData(), false);
        presets_[n]->setPictures(p.presets[n], p.presets[n]);
        presets_[n]->setCursor(Qt::PointingHandCursor);
    }
    rgbLabel_ = makeLabel("CONTROL_RGBStatic");
    const char* rgbKeys[] = {"COLOR_R", "COLOR_G", "COLOR_B"};
    // Each field accepts at most eight characters. rgbEdited turns whatever is typed into 0..255.
    for (int i = 0; i < 3; ++i) {
        rgb_[i] = new QLineEdit(w);
        rgb_[i]->setObjectName(rgbKeys[i]);
        rgb_[i]->setAlignment(Qt::AlignCenter);
        rgb_[i]->setMaxLength(8);
    }

    usbLabel_ = makeLabel("CONTROL_UsbStatic");
    offHint_ = makeHint("CONTROL_OffHint");
    modeHint_ = makeHint("CONTROL_ModeHint");

    // These labels are made only so that placeAll can place and then hide them; no event or text
    // ever reaches them.
    for (const char* key : kNeverShownKeys) {
        QLabel* hidden = makeLabel(key);
        neverShown_.push_back(hidden);
    }
}

void LightingPanel::placeAll() {
    const std::string& ini = setup_.skinIniFile;
    const auto section = widgets::kButtonInfoSection;
    // PlaceControl looks up the control's object name in the skin's button-information section.
    auto place = [&](QWidget* control) {
        widgets::PlaceControl(control, ini, section, control->objectName().toStdString());
    };
    for (QWidget* c : std::initializer_list<QWidget*>{
             usbLabel_, rgbLabel_, title_, panelSwitch_, modeList_, brightnessLabel_, brightness_,
             speedLabel_, speed_, directionLabel_, directionLeft_, directionRight_, fyColourLabel_,
             fyColour_, fyMulti_, fyMultiLabel_})
        place(c);
    place(choiceLabel_);
    for (QWidget* c : colourChoice_) place(c);
    for (QWidget* c : std::initializer_list<QWidget*>{
             hxColourLabel_, hxColour_, hxMultiLabel_, hxMulti_, paintLabel_, paintColour_,
             baseLabel_, baseColour_, toolLabel_, tool0_, tool1_})
        place(c);
    for (QWidget* c : presets_) place(c);
    for (QWidget* c : rgb_) place(c);
    place(userModeLabel_);
    place(userModeList_);
    place(offHint_);
    place(modeHint_);
    // The never-shown labels are hidden right after placing, and applyVisibility never touches
    // them.
    for (QWidget* c : neverShown_) {
        place(c);
        c->hide();
    }
}

// Each event sends a Lighting write through write() and then redraws only the controls whose state
// that write changed. The state keeps the new value even when the write fails, so the controls
// show what was chosen.
void LightingPanel::connectEvents() {
    connect(panelSwitch_, &QAbstractButton::clicked, this, &LightingPanel::panelSwitchClicked);
    // activated fires only on a choice made by the user, so filling or selecting the list from
    // code does not send a mode.
    connect(modeList_, &QComboBox::activated, this, &LightingPanel::modeChosen);
    connect(brightness_, &widgets::BitmapSlider::positionChanged, this,
            [this](int q) { write([&] { return lighting_.MoveBrightnessSlider(q); }); });
    connect(speed_, &widgets::BitmapSlider::positionChanged, this,
            [this](int q) { write([&] { return lighting_.MoveSpeedSlider(q); }); });
    connect(directionLeft_, &QAbstractButton::clicked, this, [this] {
        write([&] { return lighting_.SetDirection(kDirectionLeft); });
        showDirection();
    });
    connect(directionRight_, &QAbstractButton::clicked, this, [this] {
        write([&] { return lighting_.SetDirection(kDirectionRight); });
        showDirection();
    });
    // The read-out follows the colour just picked, since it shows the last effect colour given to
    // the keyboard.
    connect(fyColour_, &widgets::ColourButton::colourChosen, this, [this](const QColor& c) {
        write([&] { return lighting_.PickColourFY(FromQColor(c)); });
        showMultiColour();
        showRgb(FromQColor(c));
    });
    connect(hxColour_, &widgets::ColourButton::colourChosen, this, [this](const QColor& c) {
        write([&] { return lighting_.PickColourHX(FromQColor(c)); });
        showMultiColour();
        showRgb(FromQColor(c));
    });
    // Both multi-colour toggles redraw both switches, because showMultiColour sets the two from
    // the same multiColourHX flag.
    connect(hxMulti_, &QAbstractButton::clicked, this, [this] {
        write([&] { return lighting_.ToggleMultiColourHX(); });
        showMultiColour();
    });
    connect(fyMulti_, &QAbstractButton::clicked, this, [this] {
        write([&] { return lighting_.ToggleMultiColourFY(); });
        showMultiColour();
    });
    // k is captured by value, so each of the four switches writes its own index.
    for (int k = 0; k < 4; ++k)
        connect(colourChoice_[k], &QAbstractButton::clicked, this, [this, k] {
            write([&] { return lighting_.ClickColourChoice(k); });
            showColourChoice();
        });
    for (int n = 0; n < 8; ++n)
        connect(presets_[n], &QAbstractButton::clicked, this, [this, n] { presetClicked(n + 1); });
    // textEdited fires only for typing, so the setText calls in showRgb and rgbEdited do not call
    // rgbEdited again.
    for (QLineEdit* field : rgb_)
        connect(field, &QLineEdit::textEdited, this, [this, field] { rgbEdited(field); });
}

// ---- writes and their outcome ---------------------------------------------

void LightingPanel::write(const std::function<int()>& write) {
    // When set, the window's runner runs the write; otherwise it runs right here. Only RESULT_OK
    // counts as reaching the keyboard.
    const int result = setup_.runKeyboardWrite ? setup_.runKeyboardWrite(write) : write();
    wrote(result == device::RESULT_OK);
}

// Unlike write(), this runs on the calling thread without the window's runner, and
// WriteReachedKeyboard decides success.
template <typename Write>
void LightingPanel::writeHere(Write&& write) {
    wrote(WriteReachedKeyboard(std::forward<Write>(write)));
}

// Only a change of outcome redraws the title. A failure after a failure returns here; the first
// success after a failure clears the flag and restores the normal title.
void LightingPanel::wrote(bool reached) {
    if (reached == !writeFailed_)
        return;
    writeFailed_ = !reached;
    showTitle();
}

// After a write the keyboard did not take, the title says so until a write
// goes through: the controls show the new value, the keyboard the old one.
void LightingPanel::showTitle() {
    // The failure title uses the WriteFailed text, a tooltip and the warning colour. Otherwise the
    // title is the Deng text in the heading colour, with no tooltip.
    const settings::TextSource& t = *setup_.texts;
    QColor colour = writeFailed_ ? widgets::skin::kWarning : widgets::skin::kHeading;
    title_->setText(QString::fromStdString(t.Light(writeFailed_ ? "WriteFailed" : "Deng")));
    title_->setToolTip(writeFailed_ ? QString::fromStdString(t.Light("WriteFailedTip"))
                                    : QString());
    title_->setStyleSheet(QString("color: %1; background: transparent;").arg(colour.name()));
}

// ---- reads and refresh ----------------------------------------------------

int LightingPanel::ReadOnArrival() {
    // The reads run as the window's keyboard writes do (off its thread, the
    // window painted); the panel is refreshed here afterwards.
    int result = -1;
    // The callback sets refresh when the reads asked for a redraw. The panel itself is redrawn
    // only after the runner has returned.
    bool refresh = false;
    // The lambda always returns RESULT_OK to the runner. The real outcome of the reads travels
    // back in result instead.
    auto read = [&] {
        result = userModes().ReadOnArrival([&refresh] { refresh = true; });
        return device::RESULT_OK;
    };
    if (setup_.runKeyboardWrite)
        setup_.runKeyboardWrite(read);
    else
        read();
    // What the reads showed on the keys arrives first.
    QCoreApplication::sendPostedEvents(painting_.get(), QEvent::MetaCall);
    // The redraw comes after the posted per-key calls for painting_ have been delivered.
    if (refresh)
        RefreshPanel();
    // A failed read may have left the mode table empty, so the list is rebuilt from it even when
    // no redraw was asked for.
    if (result != 0)
        fillModeList();
    return result;
}

// RefreshPanel runs through the callback whenever the switch asks for it. Afterwards a shown panel
// is hidden, which also saves the setting as off and hands the key buttons back.
int LightingPanel::ReadOnProfileSwitch() {
    int result = userModes().ReadOnProfileSwitch([this] { RefreshPanel(); });
    if (result != 0)
        fillModeList();
    if (isShown())
        HidePanel();
    return result;
}

// ReadLighting runs with no inner step, unlike the keyboard-arrival read.
int LightingPanel::ReadAgain() {
    int result = lighting_.ReadLighting();
    if (result == 0)
        RefreshPanel();
    else
        fillModeList();
    return result;
}

// Signals are blocked so that clearing and refilling the list sends no mode. List index i is mode
// table index i, which modeChosen relies on through ModeAt.
void LightingPanel::fillModeList() {
    QSignalBlocker block(modeList_);
    modeList_->clear();
    const ModeTable& modes = lighting_.modes();
    for (int i = 0; i < modes.size(); ++i)
        modeList_->addItem(QString::fromStdString(setup_.texts->Mode(modes.ModeAt(i))));
}

// Every control is redrawn from the state. The RGB read-out takes the HX colour, and the mode is
// selected with signals blocked. Direction controls are moved before showDirection picks their
// pictures. visibility and the preview timer are set last, because both depend on the mode and the
// shown flag.
void LightingPanel::RefreshPanel() {
    const LightingState& s = lighting_.state();
    fillModeList();
    showSliders();
    fyColour_->setColour(ToQColor(s.colours[FYColourButton]));
    hxColour_->setColour(ToQColor(s.colours[HXColourButton]));
    showRgb(s.colours[HXColourButton]);
    showMultiColour();
    showColourChoice();
    painting_->ShowControls();
    {
        QSignalBlocker block(modeList_);
        modeList_->setCurrentIndex(lighting_.modes().ModeIndex(s.mode));
    }
    placeDirectionControls();
    showDirection();
    if (isShown() && s.mode == kPerKeyMode)
        userModes().ShowKeyColours();
    panelSwitch_->setChecked(isShown());
    applyVisibility();
    updatePreviewTimer();
}

void LightingPanel::showSliders() {
    const LightingState& s = lighting_.state();
    // State values come from the keyboard and are clamped to the slider range. Speed is stored as
    // 5 - position, so a stored 1 shows position 4 and a stored 7 gives -2 and shows 0.
    brightness_->setPosition(std::clamp<int>(s.brightness, 0, 5));
    speed_->setPosition(std::clamp(5 - int(s.speed), 0, 5));
}

void LightingPanel::showMultiColour() {
    bool on = lighting_.state().multiColourHX;
    hxMulti_->setChecked(on);
    fyMulti_->setChecked(on);
}

void LightingPanel::showColourChoice() {
    // The switch at index colourChoice is checked; a value outside 0..3 leaves all four unchecked.
    for (int k = 0; k < 4; ++k) colourChoice_[k]->setChecked(k == lighting_.state().colourChoice);
}

void LightingPanel::placeDirectionControls() {
    // The mode's suffix picks other skin entries for the three direction controls. They move there
    // and keep their present sizes.
    std::string suffix = DirectionPlacementSuffix(lighting_.state().mode);
    const auto section = widgets::kButtonInfoSection;
    const std::string& ini = setup_.skinIniFile;
    widgets::MoveControlKeepSize(directionLabel_, ini, section, "CONTROL_BLFXStatic" + suffix);
    widgets::MoveControlKeepSize(directionLeft_, ini, section, "CONTROL_BLFXLStaPic" + suffix);
    widgets::MoveControlKeepSize(directionRight_, ini, section, "CONTROL_BLFXRStaPic" + suffix);
}

void LightingPanel::showDirection() {
    // The picture pair comes from DirectionSetOf(mode). Only kDirectionLeft checks the left
    // switch; every other direction value checks the right one.
    const auto& set = pictures_->direction[int(DirectionSetOf(lighting_.state().mode))];
    directionLeft_->setPictures(set[0].off, set[0].on);
    directionRight_->setPictures(set[1].off, set[1].on);
    bool left = lighting_.state().direction == kDirectionLeft;
    directionLeft_->setChecked(left);
    directionRight_->setChecked(!left);
    const settings::TextSource& t = *setup_.texts;
    // The rows follow the same int(DirectionSet) index as the picture sets, one row of left and
    // right names per set.
    static const char* const names[3][2] = {
        {"Left", "Right"}, {"Up", "Down"}, {"Spread", "Gather"}};
    int index = int(DirectionSetOf(lighting_.state().mode));
    directionLeft_->setAccessibleName(QString::fromStdString(t.Light(names[index][0])));
    directionRight_->setAccessibleName(QString::fromStdString(t.Light(names[index][1])));
    directionLeft_->setToolTip(directionLeft_->accessibleName());
    directionRight_->setToolTip(directionRight_->accessibleName());
}

void LightingPanel::applyVisibility() {
    // While the panel is hidden, every group takes the values of an empty PanelGroups{}. Otherwise
    // the mode decides which groups show.
    PanelGroups g = isShown() ? VisibleGroups(lighting_.state().mode) : PanelGroups{};
    auto show = [](std::initializer_list<QWidget*> controls, bool on) {
        for (QWidget* c : controls) c->setVisible(on);
    };
    show({modeList_}, g.modeList);
    show({brightnessLabel_, brightness_}, g.brightness);
    show({speedLabel_, speed_}, g.speed);
    show({directionLabel_, directionLeft_, directionRight_}, g.direction);
    for (QWidget* c : colourChoice_) c->setVisible(g.colourChoice);
    show({fyColourLabel_, fyColour_, fyMultiLabel_, fyMulti_}, g.colourFY);
    show({hxColourLabel_, hxColour_, hxMultiLabel_, hxMulti_}, g.colourHX);
    show({paintLabel_, paintColour_, baseLabel_, baseColour_, toolLabel_, tool0_, tool1_,
          userModeList_},
         g.perKey);
    for (QWidget* c : presets_) c->setVisible(g.presets);
    // The RGB label and fields show and hide with the preset group.
    show({rgbLabel_}, g.presets);
    for (QWidget* c : rgb_) c->setVisible(g.presets);
    choiceLabel_->setVisible(g.colourChoice);
    userModeLabel_->setVisible(g.perKey);
    showHints();
}

// The panel switched off leaves the brightness group with a hint on what it
// offers; a shown mode without presets tells in their place how it colours
// the keys (per-key painting, the chosen colour, or colours of its own).
void LightingPanel::showHints() {
    // The off hint shows exactly when the panel is hidden. The mode hint is picked in order:
    // per-key painting first, then the colour choice, then a mode list without presets. A mode
    // that has both colourChoice and presets therefore gets ChoiceHint.
    const settings::TextSource& t = *setup_.texts;
    const int mode = lighting_.state().mode;
    const PanelGroups g = VisibleGroups(mode);
    offHint_->setText(QString::fromStdString(t.Light("OffHint")));
    offHint_->setVisible(!isShown());
    const char* modeHint = nullptr;
    if (isShown() && g.perKey)
        modeHint = "PaintHint";
    else if (isShown() && g.colourChoice)
        modeHint = "ChoiceHint";
    else if (isShown() && g.modeList && !g.presets)
        modeHint = "OwnColours";
    if (modeHint)
        modeHint_->setText(QString::fromStdString(t.Light(modeHint)));
    modeHint_->setVisible(modeHint != nullptr);
}

// ---- the panel switch -----------------------------------------------------

void LightingPanel::panelSwitchClicked() {
    // The shown flag in the state decides the action, not the switch's own checked state.
    if (isShown())
        HidePanel();
    else
        showPanel();
}

// This does nothing when the panel is already hidden. The setting is saved before the state
// changes. The preview is cleared from the key buttons before keyButtonsReturned tells listeners
// they are free. updatePreviewTimer then stops the timer and emits shownChanged.
void LightingPanel::HidePanel() {
    if (!isShown())
        return;
    setup_.writePanelOn(false);
    lighting_.state().panelOn = false;
    panelSwitch_->setChecked(false);
    clearKeyButtons();
    emit keyButtonsReturned();
    applyVisibility();
    updatePreviewTimer();
}

void LightingPanel::showPanel() {
    // A refused confirmation unchecks the switch again, since the click has already toggled it,
    // and leaves everything else as it was.
    if (setup_.confirmProfile && !setup_.confirmProfile()) {
        panelSwitch_->setChecked(false);
        return;
    }
    setup_.writePanelOn(true);
    lighting_.state().panelOn = true;
    panelSwitch_->setChecked(true);
    clearKeyButtons();
    if (lighting_.state().mode == kPerKeyMode)
        userModes().ShowKeyColours();
    applyVisibility();
    // The base colour button is set from the state each time the panel is shown.
    baseColour_->setColour(ToQColor(lighting_.state().baseColour));
    preview_->Restart();
    updatePreviewTimer();
}

void LightingPanel::clearKeyButtons() {
    preview_->ClearAll();
}

// ---- mode selection and the other events ----------------------------------

void LightingPanel::modeChosen(int listIndex) {
    // A negative list index, or a mode code of 0, sends nothing.
    int code = lighting_.modes().ModeAt(listIndex);
    if (listIndex < 0 || code == 0)
        return;
    // The key buttons are cleared before the write, so nothing of the old mode's preview stays on
    // them.
    clearKeyButtons();
    write([&] { return lighting_.SelectMode(code); });
    placeDirectionControls();
    showDirection();
    if (code == kPerKeyMode)
        userModes().ShowKeyColours();
    preview_->Restart();
    applyVisibility();
    updatePreviewTimer();
}

// The read-out shows the preset's colour before the write. PresetColors is indexed from 0, hence
// swatch - 1.
void LightingPanel::presetClicked(int swatch) {
    showRgb(PresetColors[swatch - 1]);
    write([&] { return lighting_.ClickPreset(swatch); });
}

// The read-out shows the effect colour the keyboard was last given: as read,
// as picked, or the last preset.
void LightingPanel::showRgb(Colour c) {
    // Signals are blocked one field at a time, so setting the text does not look like typing.
    const int parts[3] = {Red(c), Green(c), Blue(c)};
    for (int i = 0; i < 3; ++i) {
        QSignalBlocker block(rgb_[i]);
        rgb_[i]->setText(QString::number(parts[i]));
    }
}

// The fields are a read-out of red, green and blue: whatever is typed is
// read as a number and kept within 0..255.
void LightingPanel::rgbEdited(QLineEdit* field) {
    // Examples: "300" becomes "255", "-5" becomes "0", "12ab" becomes "12" and "007" becomes "7".
    // Text with no number, such as "ab", is left as typed. Nothing is written to the keyboard
    // here.
    std::optional<long long> value = ScanDecimal(field->text());
    if (!value)
        return;
    QString text = QString::number(std::clamp<long long>(*value, 0, 255));
    if (text != field->text()) {
        QSignalBlocker block(field);
        field->setText(text);
    }
}

// The click goes to PerKeyPainting, whose result is returned unchanged.
bool LightingPanel::PaintKey(ButtonRef button) {
    return painting_->KeyClicked(button);
}

// This does nothing while the panel is hidden. The list shows mode 1 before SelectMode(1) is sent.
// User modes are reset only when offered, on this thread through writeHere. The default parameters
// are written afterwards, and the controls are redrawn from the state those writes left.
void LightingPanel::RestoreDefaults() {
    if (!isShown())
        return;
    {
        QSignalBlocker block(modeList_);
        modeList_->setCurrentIndex(lighting_.modes().ModeIndex(1));
    }
    clearKeyButtons();
    write([&] { return lighting_.SelectMode(1); });
    placeDirectionControls();
    preview_->Restart();
    if (userModes().Offered())
        writeHere([&] { return userModes().ResetUserModes(); });
    write([&] { return lighting_.RestoreDefaultParameters(); });
    const LightingState& s = lighting_.state();
    showSliders();
    showDirection();
    fyColour_->setColour(ToQColor(s.colours[FYColourButton]));
    hxColour_->setColour(ToQColor(s.colours[HXColourButton]));
    showMultiColour();
    showColourChoice();
    painting_->ShowControls();
    applyVisibility();
    updatePreviewTimer();
}

// The labels, hints, tooltips and accessible names are all retexted in the current language. The
// title is redrawn through showTitle, so a failed-write title stays.
void LightingPanel::Relabel() {
    const settings::TextSource& t = *setup_.texts;
    auto text = [&](const char* key) { return QString::fromStdString(t.Light(key)); };
    showTitle();
    brightnessLabel_->setText(text("Light"));
    speedLabel_->setText(text("Speed"));
    directionLabel_->setText(text("FX"));
    fyColourLabel_->setText(text("Color"));
    fyMultiLabel_->setText(text("DC"));
    hxColourLabel_->setText(text("Color"));
    hxMultiLabel_->setText(text("DC"));
    paintLabel_->setText(text("Color"));
    baseLabel_->setText(text("JColor"));
    toolLabel_->setText(text("Tool"));
    choiceLabel_->setText(text("Color"));
    userModeLabel_->setText(text("UserMode"));
    usbLabel_->setText(text("Usb"));
    // The RGB label is the same literal text in every language.
    rgbLabel_->setText("RGB");
    showHints();

    panelSwitch_->setAccessibleName(text("Deng"));
    panelSwitch_->setToolTip(text("Deng"));
    modeList_->setAccessibleName(text("Mode"));
    brightness_->setAccessibleName(text("Light"));
    speed_->setAccessibleName(text("Speed"));
    fyColour_->setAccessibleName(text("Color"));
    hxColour_->setAccessibleName(text("Color"));
    fyMulti_->setAccessibleName(text("DC"));
    hxMulti_->setAccessibleName(text("DC"));
    paintColour_->setAccessibleName(text("Color"));
    baseColour_->setAccessibleName(text("JColor"));
    tool0_->setAccessibleName(text("Tool1"));
    tool1_->setAccessibleName(text("Tool2"));
    tool0_->setToolTip(text("Tool1"));
    tool1_->setToolTip(text("Tool2"));
    userModeList_->setAccessibleName(text("UserMode"));
    const char* choices[] = {"Red", "Yellow", "Green", "Blue"};
    for (int k = 0; k < 4; ++k) {
        colourChoice_[k]->setAccessibleName(text(choices[k]));
        colourChoice_[k]->setToolTip(text(choices[k]));
    }
    for (int n = 0; n < 8; ++n) {
        QString name = text("Preset") + QChar(' ') + QString::number(n + 1);
        presets_[n]->setAccessibleName(name);
        presets_[n]->setToolTip(name);
    }
    const char* fields[] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) rgb_[i]->setAccessibleName(text(fields[i]));
    for (widgets::ColourButton* b : {fyColour_, hxColour_, paintColour_, baseColour_})
        b->setOtherText(text("Other"));
    showDirection();
    const ModeTable& modes = lighting_.modes();
    // Only items present both in the mode table and in the list are renamed, so a list out of step
    // with the table cannot be indexed past its end.
    for (int i = 0; i < modes.size() && i < modeList_->count(); ++i)
        modeList_->setItemText(i, QString::fromStdString(t.Mode(modes.ModeAt(i))));
}

// ---- preview --------------------------------------------------------------

void LightingPanel::setWindowVisible(bool visible) {
    // The window's visibility is one of the conditions updatePreviewTimer checks before running
    // the preview.
    windowVisible_ = visible;
    updatePreviewTimer();
}

// While paused, such as during a keyboard write, the timer stops. If the panel is still showing,
// one last tick paints it.
void LightingPanel::pausePreview(bool paused) {
    previewPaused_ = paused;
    updatePreviewTimer();
}

// The preview timer runs only while it has something to show: the panel and
// the window are shown, no write runs, and the mode is not the per-key one,
// whose colours stand still on the buttons: one tick shows them.
void LightingPanel::updatePreviewTimer() {
    // shownChanged is emitted only when the shown flag differs from the last value seen here, so
    // every show and hide path reports it once.
    if (isShown() != lastShown_) {
        lastShown_ = isShown();
        emit shownChanged(lastShown_);
    }
    const bool showing = isShown() && windowVisible_ && !previewPaused_;
    const bool run = showing && lighting_.state().mode != kPerKeyMode;
    // Starting resets the interval to 100 ms. Stopping while still showing, as when the mode
    // becomes per-key, runs one tick to paint the still colours.
    if (run && !previewTimer_.isActive()) {
        previewTimer_.setInterval(100);
        previewTimer_.start();
    } else if (!run && previewTimer_.isActive()) {
        previewTimer_.stop();
        if (showing)
            PreviewTick();
    }
}

// A hidden panel paints nothing, even if a late tick arrives.
void LightingPanel::PreviewTick() {
    if (!isShown())
        return;
    PreviewInput input = lighting_.PreviewState();
    // The per-key colours live in this local array. input.keyColours points at it, so the pointer
    // is valid only until Tick returns, and it is set only in per-key mode.
    std::array<Colour, preview::kPreviewKeyCount> keyColours{};
    if (input.mode == kPerKeyMode) {
        keyColours = userModes().PreviewKeyColours();
        input.keyColours = &keyColours;
    }
    preview_->Tick(input);
}

}  // namespace lighting::ui
