/*
 * Edits the assignment record of one key or G button in the current profile's area of the working
 * store. showForButton turns the clicked control id into a record index, and initialise then loads
 * the skin sheets (on the first opening only), places the controls, copies the record under the
 * store's lock and shows one of four pages: single key (keyboard capture or mouse function),
 * macro, media or function. While the single-key page is shown the dialog is capture_'s sink, so
 * captured keys arrive through systemKey and threadKey. Apply commits MacroPage's edits and then
 * writes a fresh record built from the page and its controls. openCount_ pairs each initialise
 * with one closeDialog, which detaches the sink, unloads the macro page and releases the clicked
 * button's down look.
 */
#include "Keytune_DlgComposite.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTableView>
#include <mutex>
#include <set>
#include <vector>

#include "DialogPosition.h"
#include "KeyAssignment.h"
#include "MacroPage.h"
#include "Prompts.h"
#include "keys/KeyEventTranslator.h"
#include "settings/SettingsValues.h"
#include "settings/SkinRect.h"
#include "settings/TextSource.h"
#include "widgets/CPngButton.h"
#include "widgets/Placement.h"

namespace keysui {

using namespace composite;
using widgets::CPngButton;
using widgets::SkinSheet;

namespace {

// The page picture sets, in one list: key, macro, second macro, media and
// function pictures.
const QStringList kSheetFiles = {
    "key_normal.jpg",    "key_over.jpg",    "key_down.jpg",        "macro_normal.jpg",
    "macro_over.jpg",    "macro_down.jpg",  "macro_disable.jpg",   "macro2_normal.jpg",
    "macro2_over.jpg",   "macro2_down.jpg", "macro2_disable.jpg",  "media_normal.jpg",
    "media_over.jpg",    "media_down.jpg",  "function_normal.jpg", "function_over.jpg",
    "function_down.jpg",
};
// The five picture sets, in the same order as their groups in kSheetFiles.
enum class Set { Key, Macro, Macro2, Media, Function };

// The sheets (indices into kSheetFiles) of the slots normal, hover,
// pressed, disabled and checked of each set; the checked look (the tab of
// the current page) is the pressed picture.
std::array<int, 5> SlotSheets(Set set) {
    // Key, Media and Function have no disabled picture, so their disabled slot reuses the normal
    // sheet. Example: Set::Macro gives normal 3, hover 4, pressed 5, disabled 6 and checked 5,
    // that is macro_normal, macro_over, macro_down, macro_disable and macro_down again.
    switch (set) {
        case Set::Key:
            return {0, 1, 2, 0, 2};
        case Set::Macro:
            return {3, 4, 5, 6, 5};
        case Set::Macro2:
            return {7, 8, 9, 10, 9};
        case Set::Media:
            return {11, 12, 13, 11, 13};
        case Set::Function:
            return {14, 15, 16, 14, 16};
    }
    // Reached only for a value outside the enum.
    return {};
}

// The pointers address sheets inside `s`, so they stay valid only as long as `s` does.
std::array<const SkinSheet*, 5> Slots(const widgets::SkinSheets& s, Set set) {
    const std::array<int, 5> n = SlotSheets(set);
    return {&s[n[0]], &s[n[1]], &s[n[2]], &s[n[3]], &s[n[4]]};
}

// Declared ahead because SheetsFor calls it, while its body needs the tables defined below.
std::vector<std::vector<QRect>> PartsCut(const std::string& iniFile);

// The sets are loaded once per run, skin folder and pixel ratio; a missing
// picture ends the program. Of each sheet only the rectangles the dialog's
// controls cut from it are kept: the sheets are dialog-sized, the buttons small.
const widgets::SkinSheets& SheetsFor(const QString& skinFolder, const std::string& iniFile,
                                     qreal devicePixelRatio) {
    // Function-local and static, so the loaded sheets live until the program ends. A screen with
    // another pixel ratio gets its own entry. The rectangles kept for an entry come from the
    // iniFile passed on the call that created it.
    static std::map<std::pair<QString, qreal>, widgets::SkinSheets> loaded;
    const std::pair<QString, qreal> key{skinFolder, devicePixelRatio};
    auto it = loaded.find(key);
    // PartsCut runs only when a folder and ratio pair is first met.
    if (it == loaded.end())
        it = loaded
                 .emplace(key, widgets::SkinSheets::loadPartsOrExit(
                                   skinFolder, kSheetFiles, devicePixelRatio, PartsCut(iniFile)))
                 .first;
    return it->second;
}

// A control id and its key in the skin's button-info section.
struct Placed {
    int id;
    const char* skinKey;
};

// Image buttons with the key set (or the macro set for the macro page's own).
constexpr Placed kKeySetButtons[] = {
    {kPagePicture, "CONTROL_MASK"},
    {kTitle, "CONTROL_TITLE"},
    {kOsk, "CONTROL_OSK"},
    {kClear, "CONTROL_CLEAR"},
    {kTabMedia, "CONTROL_MEDIA"},
    {kTabMacro, "CONTROL_MACRO"},
    {kTabKey, "CONTROL_KEY"},
    {kTabFunction, "CONTROL_FUNCTION"},
    {kOk, "CONTROL_OK"},
    {kCancel, "CONTROL_CANCEL"},
    {kApply, "CONTROL2_APPLY"},
};
// Buttons of the macro page that always take the macro set's pictures.
constexpr Placed kMacroSetButtons[] = {
    {kDeleteMacro, "FUNC_MACRO_DELETE"},   {kAddMacro, "FUNC_MACRO_ADD"},
    {kMoveTop, "FUNC_MACRO_UP_TOP"},       {kMoveUp, "FUNC_MACRO_UP"},
    {kMoveDown, "FUNC_MACRO_DOWN"},        {kMoveBottom, "FUNC_MACRO_DOWN_BOTTOM"},
    {kDeleteAction, "FUNC_MACRO_DELETE2"}, {kClearActions, "FUNC_MACRO_CLEAR"},
    {kRecord, "FUNC_MACRO_RECORD"},
};
// Controls placed by rectangle only; they take no pictures from the sheets.
constexpr Placed kPlainControls[] = {
    {kRecordDelay, "FUNC_MACRO_RECORD_DELAY"},
    {kActionList, "FUNC_MACRO_LIST2"},
    {kCycles, "FUNC_MACRO_CYCLES"},
    {kCyclesLabel, "FUNC_MACRO_CYCLES_PROMPT"},
    {kKeyPrompt, "TISHI_SINGLE_STATIC"},
    {kMacroPrompt, "MARCO_NAME_SETTING"},
    {kHeading, "KEY_SETTING"},
    {kMediaPrompt, "MEDIA_SETTING_TISHI"},
    {kFunctionPrompt, "FUNCTION_KEY_SETTING_TISHI"},
    {kRecordDelayLabel, "FUNC_MACRO_RECORD_DELAY2"},
    {kKeyField, "FUNC_KEY_INPUT"},
    {kMediaList, "FUNC_MEDIA_SELECT"},
    {kMacroChooser, "FUNC_MACRO_LIST"},
    {kFunctionList, "FUNC_FUNCTION_SELECT"},
    {kKeyboardMode, "FUNC_KEY_RADIO_KB"},
    {kKeyboardLabel, "FUNC_KEY_RADIO_KB_STATIC"},
    {kMouseMode, "FUNC_KEY_RADIO_MOU"},
    {kMouseLabel, "FUNC_KEY_RADIO_MOU_STATIC"},
    {kMouseList, "FUNC_KEY_COMBO_MOU"},
};

// The buttons that take the second macro set's pictures on the macro page.
constexpr Placed kRetintedButtons[] = {{kTabKey, "CONTROL_KEY"},
                                       {kTabMedia, "CONTROL_MEDIA"},
                                       {kTabFunction, "CONTROL_FUNCTION"},
                                       {kTitle, "CONTROL_TITLE"},
                                       {kClear, "CONTROL_CLEAR"}};

// What each sheet's controls cut from it: every look of a button from the
// sheets of its set, and of the page picture (which takes neither the
// pointer nor a press) the normal and the disabled look of each page's set.
std::vector<std::vector<QRect>> PartsCut(const std::string& iniFile) {
    // One list of rectangles per sheet, indexed as kSheetFiles is.
    std::vector<std::vector<QRect>> parts(size_t(kSheetFiles.size()));
    // Reads the button's rectangle and adds it to the sheets behind the set's slots. With
    // everyLook false only slot 0 (normal) and slot 3 (disabled) take it. Example:
    // keep(Set::Macro, "CONTROL_MASK", false) adds the rectangle to sheets 3 and 6.
    auto keep = [&](Set set, const char* key, bool everyLook) {
        const QRect cut = widgets::SkinButtonSourceRect(iniFile, widgets::kButtonInfoSection, key);
        const std::array<int, 5> n = SlotSheets(set);
        for (int slot = 0; slot < 5; ++slot)
            if (everyLook || slot == 0 || slot == 3)
                parts[size_t(n[size_t(slot)])].push_back(cut);
    };
    // The page picture is left out here and handled after these loops, where it takes only its
    // normal and disabled looks.
    for (const Placed& p : kKeySetButtons)
        if (p.id != kPagePicture)
            keep(Set::Key, p.skinKey, true);
    for (const Placed& p : kMacroSetButtons) keep(Set::Macro, p.skinKey, true);
    // These buttons are re-placed with the Macro2 set whenever the macro page is shown, so the
    // second macro sheets must keep their rectangles too.
    for (const Placed& p : kRetintedButtons) keep(Set::Macro2, p.skinKey, true);
    // Macro2 is absent from this list because showPage never gives the page picture that set.
    for (Set page : {Set::Key, Set::Macro, Set::Media, Set::Function})
        keep(page, "CONTROL_MASK", false);
    return parts;
}

// Which controls each page shows.
constexpr int kMacroPageControls[] = {
    kMacroChooser, kActionList,  kAddMacro,         kDeleteMacro,  kRecord,       kMoveTop,
    kMoveUp,       kMoveDown,    kMoveBottom,       kDeleteAction, kClearActions, kCycles,
    kCyclesLabel,  kRecordDelay, kRecordDelayLabel, kMacroPrompt};
// These controls also show for kPageNone and for record kinds this dialog does not edit, because
// showPage treats every such page as the key page.
constexpr int kKeyPageControls[] = {kKeyPrompt,     kKeyField,   kKeyboardMode, kMouseMode,
                                    kKeyboardLabel, kMouseLabel, kMouseList};
constexpr int kMediaPageControls[] = {kMediaPrompt, kMediaList};
constexpr int kFunctionPageControls[] = {kFunctionPrompt, kFunctionList};

// Captions (and the same tooltips for the action buttons).
struct Caption {
    int id;
    const char* textKey;
    bool tooltipToo;
};
// Captions of the image buttons; retranslate blanks three of the tabs in macro-only mode.
constexpr Caption kCaptions[] = {
    {kTabKey, "SINGLE_KEY", false},     {kTabMacro, "MACRO_SETTING", false},
    {kTabMedia, "MULTI_MEDIA", false},  {kTabFunction, "FUNCTION_KEY", false},
    {kMoveTop, "A_TOP", true},          {kMoveUp, "A_UP", true},
    {kMoveDown, "A_DOWN", true},        {kMoveBottom, "A_BOTTOM", true},
    {kDeleteAction, "A_DELETE", true},  {kClearActions, "A_CLEAR", true},
    {kOk, "MACRO_OK", false},           {kCancel, "MACRO_CANCLE", false},
    {kApply, "COMPOSITE_APPLY", false},
};
// Texts of the labels; each label's accessible name follows its text.
constexpr Caption kLabels[] = {
    {kKeyPrompt, "SINGLE_STATIC", false},       {kKeyboardLabel, "IDS_MACRO_KB_KEY", false},
    {kMouseLabel, "IDS_MACRO_MOU_KEY", false},  {kMediaPrompt, "MEDIA_EDIT_TISHI", false},
    {kFunctionPrompt, "FUNCTION_TISHI", false}, {kMacroPrompt, "MACRO_NAME_SETTING", false},
    {kCyclesLabel, "MACRO_CYCLES", false},      {kRecordDelayLabel, "RECORD_DELAY", false},
};
// Accessible names of the controls that show no text of their own.
constexpr Caption kNames[] = {
    {kClear, "COMPOSITE_PROMPT_CLEAR", true},
    {kOsk, "COMPOSITE_PROMPT_OSK", true},
    {kAddMacro, "COMPOSITE_ADD_MACRO", true},
    {kDeleteMacro, "COMPOSITE_DELETE_MACRO", true},
    {kKeyField, "COMPOSITE_KEY_FIELD", false},
    {kKeyboardMode, "IDS_MACRO_KB_KEY", false},
    {kMouseMode, "IDS_MACRO_MOU_KEY", false},
    {kMouseList, "IDS_MACRO_MOU_KEY", false},
    {kMediaList, "MULTI_MEDIA", false},
    {kFunctionList, "FUNCTION_KEY", false},
    {kMacroChooser, "MACRO_SETTING", false},
    {kActionList, "COMPOSITE_ACTION_LIST", false},
    {kCycles, "MACRO_CYCLES", false},
    {kRecordDelay, "RECORD_DELAY", false},
    {kPagePicture, "COMPOSITE_PAGE_PICTURE", false},
    {kTitle, "KEY_SETTING_TISHI", false},
};

// The only virtual keys systemKey accepts.
constexpr uint8_t kVkLeftWindows = 0x5B, kVkRightWindows = 0x5C, kVkApplication = 0x5D;
// Captured on every message, not only on the first press (see threadKey).
constexpr keys::KeyCode kPrintScreen = 0x137;
// Light text on a transparent background, so the skin picture behind the label shows through.
constexpr const char* kLabelStyle = "color:#E4E4E4; background:transparent;";
// The keyboard and mouse choice is one of two: its boxes carry the round mark
// of a choice, as the profile manager's list does, without the check mark of
// a plain check box.
constexpr const char* kChoiceStyle =
    "QCheckBox::indicator { width: 14px; height: 14px; border-radius: 8px; }"
    "QCheckBox::indicator:checked { border: 5px solid #00b4ff; background: #1b1e24;"
    " width: 6px; height: 6px; image: none; }";

// The drop-down lists drop down below their field and show as many rows as
// they are told (the desktop style would cover the screen with a long list
// instead); their arrow comes from the application's style.
constexpr const char* kDropDownStyle = "QComboBox { combobox-popup: 0; }";

}  // namespace

// Only creates the controls. The pictures, placement, fonts and texts come later, in initialise.
Keytune_DlgComposite::Keytune_DlgComposite(keys::AssignmentStore& working, keys::Prompts& prompts,
                                           const settings::TextSource& texts,
                                           std::function<int()> currentProfile, QString skinFolder,
                                           std::string compositeIni, QWidget* parent)
    : widgets::CImgDialogBase(parent),
      working_(working),
      prompts_(prompts),
      texts_(texts),
      currentProfile_(std::move(currentProfile)),
      skinFolder_(std::move(skinFolder)),
      iniFile_(std::move(compositeIni)) {
    // The dialog blocks input to other windows while it is shown.
    setModal(true);
    setObjectName("Keytune_DlgComposite");
    createControls();
}

// Clears capture_'s sink, so capture_ keeps no pointer to the dialog being destroyed.
Keytune_DlgComposite::~Keytune_DlgComposite() {
    capture_.setSink(nullptr);
}

// Looks up a key in the current language through TextSource and converts the std::string, which
// QString::fromStdString reads as UTF-8.
QString Keytune_DlgComposite::text(const char* key) const {
    return QString::fromStdString(texts_.Text(key));
}

// Returns nullptr for an id that createControls did not register.
QWidget* Keytune_DlgComposite::control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// Only image buttons can count as unplaced: a button whose source offset is exactly (1,1) is
// unplaced, and every other control counts as placed. initialise disables unplaced buttons and
// showPage keeps them hidden.
bool Keytune_DlgComposite::placed(int id) const {
    const CPngButton* b = button(id);
    return !b || b->sourceOffset() != QPoint(1, 1);
}

// qobject_cast gives nullptr for labels, fields, lists and unknown ids. Callers that dereference
// the result pass only ids created as CPngButton.
CPngButton* Keytune_DlgComposite::button(int id) const {
    return qobject_cast<CPngButton*>(control(id));
}

// Each widget is filed in controls_ under its id and named "control<id>". Every widget has the
// dialog as its parent, so Qt deletes them with it.
void Keytune_DlgComposite::createControls() {
    auto add = [this](int id, QWidget* w) {
        w->setObjectName(QStringLiteral("control%1").arg(id));
        controls_[id] = w;
        return w;
    };
    // The buttons of both sets are only created here; placeControls gives them their place and
    // pictures at every opening.
    for (const Placed& p : kKeySetButtons) add(p.id, new CPngButton(this));
    for (const Placed& p : kMacroSetButtons) add(p.id, new CPngButton(this));
    for (int id : {kHeading, kKeyPrompt, kKeyboardLabel, kMouseLabel, kMediaPrompt, kFunctionPrompt,
                   kMacroPrompt, kCyclesLabel, kRecordDelayLabel}) {
        auto* label = new QLabel(this);
        label->setStyleSheet(kLabelStyle);
        label->setWordWrap(true);
        add(id, label);
    }
    // The casts match the widgets created in the same statement.
    keyField_ = static_cast<QLineEdit*>(add(kKeyField, new QLineEdit(this)));
    // Read-only: the text is set only by capture and showPage, never by typing.
    keyField_->setReadOnly(true);
    keyField_->setAlignment(Qt::AlignCenter);
    keyboardMode_ = static_cast<QCheckBox*>(add(kKeyboardMode, new QCheckBox(this)));
    mouseModeBox_ = static_cast<QCheckBox*>(add(kMouseMode, new QCheckBox(this)));
    mouseList_ = static_cast<QComboBox*>(add(kMouseList, new QComboBox(this)));
    mediaList_ = static_cast<QComboBox*>(add(kMediaList, new QComboBox(this)));
    functionList_ = static_cast<QComboBox*>(add(kFunctionList, new QComboBox(this)));
    chooser_ = static_cast<QComboBox*>(add(kMacroChooser, new QComboBox(this)));
    actions_ = static_cast<QTableView*>(add(kActionList, new QTableView(this)));
    cycles_ = static_cast<QLineEdit*>(add(kCycles, new QLineEdit(this)));
    recordDelay_ = static_cast<QCheckBox*>(add(kRecordDelay, new QCheckBox(this)));
    // Checkable, so showPage can mark the tab of the current page.
    for (int id : {kTabKey, kTabMacro, kTabMedia, kTabFunction}) button(id)->setCheckable(true);
    // The page picture and the title mark are pictures: no focus, no hover.
    for (int id : {kPagePicture, kTitle}) {
        button(id)->setFocusPolicy(Qt::NoFocus);
        // Clicks pass through these two pictures to whatever lies beneath them.
        button(id)->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    keyboardMode_->setStyleSheet(kChoiceStyle);
    mouseModeBox_->setStyleSheet(kChoiceStyle);
    // Each list and field is labelled by the text in front of it, so screen
    // readers name it; a click on a box's text clicks the box.
    const std::pair<int, QWidget*> buddies[] = {
        {kKeyPrompt, keyField_},    {kKeyboardLabel, keyboardMode_},  {kMouseLabel, mouseList_},
        {kMediaPrompt, mediaList_}, {kFunctionPrompt, functionList_}, {kMacroPrompt, chooser_},
        {kCyclesLabel, cycles_},    {kRecordDelayLabel, recordDelay_}};
    // A buddy lets a label's mnemonic move the focus to its control.
    for (const auto& [label, buddy] : buddies)
        static_cast<QLabel*>(control(label))->setBuddy(buddy);
    // See eventFilter: a click on one of these labels clicks its box. kMouseLabel's buddy is a
    // list and not a button, so the filter does nothing for that label.
    for (int id : {kKeyboardLabel, kMouseLabel, kRecordDelayLabel})
        control(id)->installEventFilter(this);
    // The tab of the current page keeps its selected look under the pointer.
    for (int id : {kTabKey, kTabMacro, kTabMedia, kTabFunction})
        button(id)->installEventFilter(this);

    // Tab order: the page tabs and the two tools, the page's controls from
    // the top, then OK, Cancel and Apply (hidden controls are skipped).
    const int order[] = {kTabKey,    kTabMacro,     kTabMedia,     kTabFunction,  kClear,
                         kOsk,       kKeyboardMode, kKeyField,     kMouseMode,    kMouseList,
                         kMediaList, kFunctionList, kMacroChooser, kAddMacro,     kDeleteMacro,
                         kCycles,    kActionList,   kRecord,       kMoveTop,      kMoveUp,
                         kMoveDown,  kMoveBottom,   kDeleteAction, kClearActions, kRecordDelay,
                         kOk,        kCancel,       kApply};
    // setTabOrder is applied to each consecutive pair, chaining all 28 controls in this order.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(control(order[i - 1]), control(order[i]));

    // MacroPage receives the macro page's widgets and handles their behaviour; the dialog itself
    // only switches pages and calls load, commit, unload and stopRecording.
    macros::ui::MacroPageControls c;
    c.chooser = chooser_;
    c.actions = actions_;
    c.cycles = cycles_;
    c.recordDelay = recordDelay_;
    c.add = button(kAddMacro);
    c.remove = button(kDeleteMacro);
    c.record = button(kRecord);
    c.deleteAction = button(kDeleteAction);
    c.clearActions = button(kClearActions);
    c.top = button(kMoveTop);
    c.up = button(kMoveUp);
    c.down = button(kMoveDown);
    c.bottom = button(kMoveBottom);
    // Lets MacroPage change the record button's caption.
    c.setRecordCaption = [this](const QString& caption) { button(kRecord)->setCaption(caption); };
    macroPage_ = std::make_unique<macros::ui::MacroPage>(c, working_, prompts_, texts_);
    // Any macro edit enables Apply.
    connect(macroPage_.get(), &macros::ui::MacroPage::changed, this, [this] { setChanged(true); });

    connect(button(kTabKey), &QAbstractButton::clicked, this, [this] { tab(kPageKey); });
    connect(button(kTabMacro), &QAbstractButton::clicked, this, [this] { tab(kPageMacro); });
    connect(button(kTabMedia), &QAbstractButton::clicked, this, [this] { tab(kPageMedia); });
    connect(button(kTabFunction), &QAbstractButton::clicked, this, [this] { tab(kPageFunction); });
    // Clear, the on-screen keyboard, Apply, OK and Cancel each go to one method of this class.
    connect(button(kClear), &QAbstractButton::clicked, this, &Keytune_DlgComposite::clear);
    connect(button(kOsk), &QAbstractButton::clicked, this,
            &Keytune_DlgComposite::openOnScreenKeyboard);
    connect(button(kApply), &QAbstractButton::clicked, this, &Keytune_DlgComposite::apply);
    connect(button(kOk), &QAbstractButton::clicked, this, &Keytune_DlgComposite::ok);
    connect(button(kCancel), &QAbstractButton::clicked, this, &Keytune_DlgComposite::cancel);
    // The mode boxes also set the page to single key, so a choice made after Clear (which sets
    // kPageNone) is written as a key assignment.
    connect(keyboardMode_, &QAbstractButton::clicked, this, [this] {
        chooseMode(false);
        page_ = kPageKey;
    });
    connect(mouseModeBox_, &QAbstractButton::clicked, this, [this] {
        chooseMode(true);
        page_ = kPageKey;
    });
}

// Returns -1 for an id that is neither a G button nor a key button, 0 when a colour-selection
// toggle was emitted in place of opening, and otherwise the result of exec.
int Keytune_DlgComposite::OpenForButton(int controlId, const KeyDialogOpening& at) {
    if (int r = showForButton(controlId, at); r != 1)
        return r;
    return exec();
}

int Keytune_DlgComposite::showForButton(int controlId, const KeyDialogOpening& at) {
    // This id opens the dialog on the macro page only.
    macroOnly_ = controlId == kMacroOnlyButton;
    // A G button's record lies at kFirstGKeyIndex + g, and layer B adds kGButtonCount. Example: g
    // = 2 on layer B gives kFirstGKeyIndex + 2 + kGButtonCount.
    int index = -1;
    for (int g = 0; g < keys::kGButtonCount; ++g)
        if (keys::GButtonTable[static_cast<size_t>(g)] == controlId)
            index = keys::kFirstGKeyIndex + g + (at.gKeyLayer ? keys::kGButtonCount : 0);
    // A key button's record index comes from its key code through CodeToIndex. Neither loop stops
    // at a match, so the last matching entry wins.
    if (index < 0)
        for (const keys::KeyButton& b : keys::KeyButtonTable)
            if (b.controlId == controlId)
                index = keys::CodeToIndex(b.key);
    if (index < 0)
        return -1;
    keyIndex_ = static_cast<keys::KeyIndex>(index);
    // The profile used for reading and writing is currentProfile_() + areaOffset_.
    areaOffset_ = 0;
    buttonId_ = controlId;
    // In colour-selection mode no dialog opens. keyIndex_ and buttonId_ have still been
    // overwritten above.
    if (at.colourSelection) {
        emit keySelectionToggled(controlId);
        return 0;
    }
    // Pairs with the false that closeDialog emits for buttonId_.
    emit buttonDownChanged(controlId, true);
    initialise(at);
    // show() returns at once. OpenForButton then runs exec for the modal loop.
    show();
    return 1;
}

void Keytune_DlgComposite::initialise(const KeyDialogOpening& at) {
    // Counts openings, so that closeDialog and CloseIfOpen act only while an opening is still
    // unclosed.
    ++openCount_;
    // Done on the first opening only: the sheets, window shape, fonts and list styles are kept for
    // later openings, together with the pixel ratio of that first opening.
    if (sheets_.size() == 0) {
        sheets_ = SheetsFor(skinFolder_, iniFile_, devicePixelRatioF());
        // When the skinned window cannot be set up, the program ends with the main picture's path.
        // With no picture named, the path is the folder followed by "/".
        if (!InitSkinnedWindow(iniFile_, skinFolder_)) {
            const settings::SkinScreen picture = settings::ReadSkinScreen(iniFile_);
            widgets::ExitForMissingSkinPicture(skinFolder_ + "/" +
                                               QString::fromStdString(picture.main.value_or("")));
        }
        applyFonts();
        const QString dropDown = QString::fromLatin1(kDropDownStyle);
        for (QComboBox* list : {mouseList_, mediaList_, functionList_, chooser_})
            list->setStyleSheet(dropDown);
        macroPage_->setEditorStyleSheet(dropDown);
    }
    // Re-placed at every opening; fillLists below also resets each list to its first item.
    placeControls();
    fillLists();
    // The repeat count starts at 1 at every opening; apply stores it with a macro assignment.
    cycles_->setText(QStringLiteral("1"));
    macroPage_->load();

    // A default-constructed record is used when the profile has none at this index. It is copied,
    // so the lock is held only for the lookup.
    keys::KeyAssignment record;
    {
        std::lock_guard<std::recursive_mutex> guard(working_.lock());
        if (const keys::KeyAssignment* r =
                keys::RecordAt(working_, currentProfile_() + areaOffset_, keyIndex_))
            record = *r;
    }
    // Page ids and record types share values: the record's type picks the page here, and apply
    // writes page_ back as the type.
    page_ = record.type;
    loadedData_ = record.data;
    loadedAux_ = record.aux;
    macroShown_ = false;

    // A button the skin does not place is disabled.
    for (const Placed& p : kKeySetButtons) button(p.id)->setEnabled(placed(p.id));
    // In macro-only mode the other tabs and Clear stay disabled.
    for (int id : {kTabKey, kTabMedia, kTabFunction, kClear})
        if (macroOnly_)
            button(id)->setEnabled(false);
    if (macroOnly_)
        page_ = kPageMacro;
    // showPage(true) below fills captured_ and the field from the loaded record.
    captured_ = keys::kNoKey;
    keyField_->clear();
    showPage(true);
    // Called after showPage, so the values loaded there do not enable Apply.
    setChanged(false);
    // Positioned after InitSkinnedWindow, so size() is the skinned size.
    position(at);
    retranslate();
}

// The page picture and the buttons in kRetintedButtons get their pictures again in showPage, to
// match the current page.
void Keytune_DlgComposite::placeControls() {
    for (const Placed& p : kKeySetButtons)
        widgets::PlaceSkinButton(button(p.id), iniFile_, widgets::kButtonInfoSection, p.skinKey,
                                 Slots(sheets_, Set::Key));
    for (const Placed& p : kMacroSetButtons)
        widgets::PlaceSkinButton(button(p.id), iniFile_, widgets::kButtonInfoSection, p.skinKey,
                                 Slots(sheets_, Set::Macro));
    for (const Placed& p : kPlainControls)
        widgets::PlaceControl(control(p.id), iniFile_, widgets::kButtonInfoSection, p.skinKey);
}

// Every font starts from the application font as a normal-weight sans-serif, and only its point
// size changes.
void Keytune_DlgComposite::applyFonts() {
    QFont base = QApplication::font();
    base.setStyleHint(QFont::SansSerif);
    base.setWeight(QFont::Normal);
    auto sized = [&](qreal points) {
        QFont f = base;
        f.setPointSizeF(points);
        return f;
    };
    keyField_->setFont(sized(18));
    for (QWidget* w : {static_cast<QWidget*>(mediaList_), static_cast<QWidget*>(mouseList_),
                       static_cast<QWidget*>(functionList_), static_cast<QWidget*>(chooser_)})
        w->setFont(sized(12));
    actions_->setFont(sized(8));
    // The repeat count's label shares the macro prompt's row and size.
    for (int id : {kHeading, kMacroPrompt, kKeyPrompt, kMediaPrompt, kFunctionPrompt, kCyclesLabel})
        control(id)->setFont(sized(10.8));
    const QFont captions = sized(9);
    // All image buttons, whatever their page, take 9-point captions.
    for (const auto& [id, w] : controls_)
        if (auto* b = qobject_cast<CPngButton*>(w))
            b->setCaptionFont(captions);
}

// The items keep their table order, so a list index is also the table index: apply stores the
// index for media and function assignments, and converts the mouse index back to its key code.
void Keytune_DlgComposite::fillLists() {
    // Cleared first, so reopening does not add the items twice.
    auto fill = [](QComboBox* list, const QStringList& items) {
        list->clear();
        list->addItems(items);
        list->setCurrentIndex(0);
    };
    QStringList media, functions, mouse;
    for (const keys::MediaKey& m : keys::MediaKeyList)
        media << QString::fromStdString(keys::KeyName(m.key, texts_));
    for (const keys::KeyboardFunction& f : keys::KeyboardFunctionList) functions << text(f.nameKey);
    for (const keys::MouseFunction& m : keys::MouseFunctionList) mouse << text(m.nameKey);
    fill(mediaList_, media);
    fill(functionList_, functions);
    fill(mouseList_, mouse);
}

// In macro-only mode the dialog is centred on the screen under the main window's centre; otherwise
// it goes beside the clicked button on the button's screen. The primary screen is used when that
// centre lies on no screen. Example: screen 1920x1080 at (0,0), button at (1800,100) sized 40x40,
// dialog 400x300. Right is 1840 and leaves 80 < 400, but left 1800 ≥ 400 and 940 ≥ 300 below, so
// the dialog goes to (1400,140).
void Keytune_DlgComposite::position(const KeyDialogOpening& at) {
    QRect screen;
    QPoint p;
    if (macroOnly_) {
        const QRect main = at.mainWindow;
        QScreen* s = QGuiApplication::screenAt(main.center());
        screen = (s ? s : QGuiApplication::primaryScreen())->geometry();
        p = DialogPositionCentred(screen, size());
    } else {
        const QRect b = at.button;
        QScreen* s = QGuiApplication::screenAt(b.center());
        screen = (s ? s : QGuiApplication::primaryScreen())->geometry();
        p = DialogPositionBeside(screen, b, size());
    }
    move(p);
}

// keyPage holds for kPageKey, kPageNone and any kind other than macro, media and function. With
// loading set, the values come from the record copied in initialise.
void Keytune_DlgComposite::showPage(bool loading) {
    const bool keyPage = page_ != kPageMacro && page_ != kPageMedia && page_ != kPageFunction;
    Set picture = Set::Key;
    // Off the key page the dialog stops being capture_'s sink, so keystrokes are no longer taken
    // as captures.
    if (!keyPage) {
        capture_.setSink(nullptr);
    }
    // Leaving the macro page stops any recording in progress.
    if (page_ != kPageMacro)
        macroPage_->stopRecording();
    switch (page_) {
        case kPageMacro:
            picture = Set::Macro;
            if (loading) {
                // Only the low 16 bits of the record's data are used as the macro id.
                macroPage_->selectMacroById(static_cast<uint16_t>(loadedData_ & 0xFFFF));
                macroShown_ = true;
            } else if (!macroShown_) {
                // The first look at the page shows the first macro.
                if (macroPage_->current() < 0)
                    macroPage_->selectMacroById(0);
                macroShown_ = true;
            }
            break;
        case kPageMedia:
            picture = Set::Media;
            // Data outside the list's range leaves the first item chosen.
            if (loading && loadedData_ >= 0 && loadedData_ < mediaList_->count())
                mediaList_->setCurrentIndex(loadedData_);
            break;
        case kPageFunction:
            picture = Set::Function;
            if (loading && loadedData_ >= 0 && loadedData_ < functionList_->count())
                functionList_->setCurrentIndex(loadedData_);
            break;
        default:
            // On every key-like page the dialog becomes capture_'s sink.
            capture_.setSink(this);
            if (loading)
                captured_ = static_cast<keys::KeyCode>(loadedData_);
            // A captured code that matches a mouse function's key selects that function in the
            // list and turns on mouse mode; when several match, the last wins. kNoKey leaves the
            // field empty, as initialise cleared it.
            if (page_ == kPageKey) {
                int mouse = -1;
                for (int i = 0; i < keys::kMouseFunctionCount; ++i)
                    if (keys::MouseFunctionList[static_cast<size_t>(i)].key == captured_)
                        mouse = i;
                if (mouse >= 0) {
                    mouseList_->setCurrentIndex(mouse);
                    chooseMode(true);
                } else {
                    if (captured_ != keys::kNoKey)
                        keyField_->setText(
                            QString::fromStdString(keys::KeyName(captured_, texts_)));
                    chooseMode(false);
                }
            } else if (loading || page_ == kPageNone) {
                chooseMode(false);
            }
            break;
    }

    // The page picture takes the set of the page shown.
    widgets::PlaceSkinButton(button(kPagePicture), iniFile_, widgets::kButtonInfoSection,
                             "CONTROL_MASK", Slots(sheets_, picture));
    // On the macro page these buttons take the second macro set.
    const Set tabs = page_ == kPageMacro ? Set::Macro2 : Set::Key;
    for (const Placed& p : kRetintedButtons)
        widgets::PlaceSkinButton(button(p.id), iniFile_, widgets::kButtonInfoSection, p.skinKey,
                                 Slots(sheets_, tabs));

    // Shows or hides each control of a page; a skin button the skin does not place stays hidden.
    auto show = [this](auto&& ids, bool on) {
        for (int id : ids) {
            QWidget* w = control(id);
            // A skin button the skin does not place stays hidden.
            w->setVisible(on && placed(id));
        }
    };
    show(kMacroPageControls, page_ == kPageMacro);
    show(kKeyPageControls, keyPage);
    show(kMediaPageControls, page_ == kPageMedia);
    show(kFunctionPageControls, page_ == kPageFunction);
    button(kTabKey)->setChecked(keyPage);
    button(kTabMacro)->setChecked(page_ == kPageMacro);
    button(kTabMedia)->setChecked(page_ == kPageMedia);
    button(kTabFunction)->setChecked(page_ == kPageFunction);
    // A synthetic Leave clears the hover look of the checked tab; eventFilter then swallows its
    // Enter events, so the selected look stays while the pointer is over it.
    for (int id : {kTabKey, kTabMacro, kTabMedia, kTabFunction})
        if (button(id)->isChecked()) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(button(id), &leave);
        }

    // The page's first control takes the focus (on the single-key page
    // every key is captured, so the field only shows where it goes).
    QWidget* first = keyField_;
    // On the macro page the focus falls to the action list when the chooser is disabled; on key
    // pages in mouse mode it goes to the mouse list.
    if (page_ == kPageMacro)
        first = chooser_->isEnabled() ? static_cast<QWidget*>(chooser_) : actions_;
    else if (page_ == kPageMedia)
        first = mediaList_;
    else if (page_ == kPageFunction)
        first = functionList_;
    else if (mouseMode_)
        first = mouseList_;
    first->setFocus(Qt::OtherFocusReason);
}

// A left-button release on a label whose buddy is an enabled, visible box clicks the box, but only
// if the release lies inside the label, so dragging off the label cancels the click.
bool Keytune_DlgComposite::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter)
        if (auto* tab = qobject_cast<CPngButton*>(watched); tab && tab->isChecked())
            return true;
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (auto* label = qobject_cast<QLabel*>(watched))
            if (auto* box = qobject_cast<QAbstractButton*>(label->buddy());
                box && box->isEnabled() && box->isVisible() &&
                label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
                box->click();
                return true;
            }
    }
    // Every other event goes on to the base dialog's filter.
    return widgets::CImgDialogBase::eventFilter(watched, event);
}

// Switching to the key page changes page_ only when coming from the macro, media or function page.
// Example: with page_ kPageNone, a click on the Key tab leaves page_ at kPageNone and Apply stays
// off. A record of a kind this dialog does not edit therefore stays as it is until another tab is
// picked.
void Keytune_DlgComposite::tab(int page) {
    const bool fromOther = page_ == kPageMacro || page_ == kPageMedia || page_ == kPageFunction;
    if (page != page_ && (page != kPageKey || fromOther)) {
        page_ = page;
        showPage(false);
        setChanged(true);
    } else {
        // A click on the current tab changes nothing, but it toggled the
        // button's checked look.
        showPage(false);
    }
}

// Only an assignment on the single-key page is cleared; page_ becomes kPageNone, which apply
// writes with data 0. When page_ was already kPageNone or an unedited kind, tab(kPageKey) leaves
// it unchanged and nothing is cleared.
void Keytune_DlgComposite::clear() {
    tab(kPageKey);
    if (page_ == kPageKey) {
        keyField_->clear();
        page_ = kPageNone;
        chooseMode(false);
    }
}

// Keeps the two boxes mutually exclusive by hand, and enables the field or the list that belongs
// to the chosen mode.
void Keytune_DlgComposite::chooseMode(bool mouse) {
    mouseMode_ = mouse;
    keyField_->setEnabled(!mouse);
    mouseList_->setEnabled(mouse);
    keyboardMode_->setChecked(!mouse);
    mouseModeBox_->setChecked(mouse);
}

// Apply is enabled only while there are unapplied changes.
void Keytune_DlgComposite::setChanged(bool changed) {
    changed_ = changed;
    button(kApply)->setEnabled(changed);
}

// The first argument is ignored. Returning true tells the caller the key was taken. The code is
// the virtual key with bit 0x100 set: kVkLeftWindows (0x5B) becomes 0x15B.
bool Keytune_DlgComposite::systemKey(bool, uint8_t vk) {
    if (vk != kVkLeftWindows && vk != kVkRightWindows && vk != kVkApplication)
        return false;
    capture(static_cast<keys::KeyCode>(0x100 | vk));
    return true;
}

// Media keys and codes KeyFromMessage cannot translate are passed on (false). Every other key is
// swallowed even when nothing is captured, for example in mouse mode. Messages flagged as released
// or as previously down are ignored, which skips key releases and auto-repeats, except for
// kPrintScreen.
bool Keytune_DlgComposite::threadKey(uint8_t vk, uint32_t data) {
    const keys::KeyCode key = keys::KeyFromMessage(vk, data);
    if (key == keys::kNoKey || keys::IsMediaKey(key))
        return false;
    const bool firstPress = (data & (keys::kMessageReleased | keys::kMessagePreviousDown)) == 0;
    if (keyboardMode_->isChecked() && (firstPress || key == kPrintScreen))
        capture(key);
    return true;
}

// A capture also moves page_ from kPageNone back to kPageKey and enables Apply.
void Keytune_DlgComposite::capture(keys::KeyCode key) {
    captured_ = key;
    keyField_->setText(QString::fromStdString(keys::KeyName(key, texts_)));
    page_ = kPageKey;
    setChanged(true);
}

// Macro edits are committed first, so that the macro id read below refers to the committed list.
void Keytune_DlgComposite::apply() {
    const keys::CommitResult committed = macroPage_->commit();
    if (committed.applyNeeded)
        emit pendingChanged();

    // editable is false while page_ still holds a kind this dialog does not edit; the record is
    // then left untouched, but the signals below are still emitted.
    const int profile = currentProfile_() + areaOffset_;
    // Records of kinds this dialog does not edit (disabled, launch, stop,
    // text) stay as they are unless the user chose something else.
    const bool editable = page_ == kPageNone || page_ == kPageKey || page_ == kPageMacro ||
                          page_ == kPageMedia || page_ == kPageFunction;
    if (editable) {
        keys::KeyAssignment fresh;
        // The page becomes the record type, and aux starts as the G-key identifier of keyIndex_.
        fresh.type = static_cast<uint16_t>(page_);
        fresh.aux = keys::gKeyIdentifier(keyIndex_);
        fresh.data = 0;
        switch (page_) {
            case kPageKey:
                // In mouse mode the data is the key code of the chosen mouse function, or 0 when
                // none is chosen.
                if (mouseMode_) {
                    const int i = mouseList_->currentIndex();
                    fresh.data = (i >= 0 && i < keys::kMouseFunctionCount)
                                     ? keys::MouseFunctionList[static_cast<size_t>(i)].key
                                     : 0;
                } else {
                    // No captured key, or the key the button itself stands for, makes the record
                    // the default type. Example: capturing A on the button of key A.
                    fresh.data = captured_;
                    if (captured_ == keys::kNoKey || keys::CodeToIndex(captured_) == keyIndex_)
                        fresh.type = keys::kAssignDefault;
                }
                break;
            case kPageMacro:
                // The id of the macro at the chooser's index, read under the lock; an index
                // outside the store's macro list gives 0. aux is overwritten with the repeat
                // count.
                if (macroPage_->macroCount() > 0) {
                    const int at = macroPage_->current();
                    std::lock_guard<std::recursive_mutex> guard(working_.lock());
                    fresh.data = (at >= 0 && static_cast<size_t>(at) < working_.macros.size())
                                     ? working_.macros[static_cast<size_t>(at)].id
                                     : 0;
                    fresh.aux = static_cast<uint16_t>(
                        settings::ParseDecimal(cycles_->text().toStdString()));
                } else {
                    // With no macros the record falls back to the default type.
                    fresh.type = keys::kAssignDefault;
                }
                break;
            case kPageMedia:
                // currentIndex is -1 for an empty list, so the stored index is at least 0.
                fresh.data = std::max(0, mediaList_->currentIndex());
                break;
            case kPageFunction:
                fresh.data = std::max(0, functionList_->currentIndex());
                break;
            default:
                break;
        }
        // For kPageNone the record has the type kPageNone and data 0.
        keys::Assign(working_, profile, keyIndex_, fresh);
    }
    emit assignmentsChanged();
    setChanged(false);
    emit pendingChanged();
}

// Applies before closing, so OK always writes the current page's choice.
void Keytune_DlgComposite::ok() {
    apply();
    closeDialog();
    QDialog::accept();
}

void Keytune_DlgComposite::cancel() {
    closeDialog();
    QDialog::reject();
}

// Escape and the window's close button call reject, so they also run closeDialog.
void Keytune_DlgComposite::reject() {
    cancel();
}

// Cancels only while an opening has not yet been closed.
void Keytune_DlgComposite::CloseIfOpen() {
    if (openCount_ > 0)
        cancel();
}

// Returns at once when no opening is unclosed, so a second close does nothing and
// buttonDownChanged false is emitted once per opening.
void Keytune_DlgComposite::closeDialog() {
    if (openCount_ <= 0)
        return;
    capture_.setSink(nullptr);
    macroPage_->unload();
    setChanged(false);
    // A hidden window gets no leave events: the button under the pointer
    // (OK, Cancel) would still look hovered when the dialog opens again.
    for (const auto& [id, w] : controls_)
        if (CPngButton* b = qobject_cast<CPngButton*>(w)) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(b, &leave);
        }
    --openCount_;
    emit buttonDownChanged(buttonId_, false);
}

// Starts the program found under this name on the PATH, detached from this process; nothing
// happens when it is not found.
void Keytune_DlgComposite::openOnScreenKeyboard() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("onboard"));
    if (!program.isEmpty())
        QProcess::startDetached(program, {});
}

// Return, Enter and Escape are swallowed here. While a macro is being recorded, F1 does not emit
// helpRequested.
void Keytune_DlgComposite::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();  // neither confirms nor cancels the dialog
            return;
        case Qt::Key_F1:
            if (!macroPage_->recording())
                emit helpRequested();
            event->accept();
            return;
        default:
            widgets::CImgDialogBase::keyPressEvent(event);
    }
}

// The releases of the same keys are swallowed as well.
void Keytune_DlgComposite::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    widgets::CImgDialogBase::keyReleaseEvent(event);
}

// The argument is ignored; every text is read again in the current language.
void Keytune_DlgComposite::onLanguage(int) {
    retranslate();
}

// In macro-only mode the Key, Media and Function tabs show no caption but keep their accessible
// names.
void Keytune_DlgComposite::retranslate() {
    for (const Caption& c : kCaptions) {
        CPngButton* b = button(c.id);
        const QString t = text(c.textKey);
        const bool blank =
            macroOnly_ && (c.id == kTabKey || c.id == kTabMedia || c.id == kTabFunction);
        b->setCaption(blank ? QString() : t);
        b->setAccessibleName(t);
        if (c.tooltipToo)
            b->setToolTip(t);
    }
    for (const Caption& c : kLabels) {
        auto* label = static_cast<QLabel*>(control(c.id));
        label->setText(text(c.textKey));
        label->setAccessibleName(label->text());
    }
    auto* heading = static_cast<QLabel*>(control(kHeading));
    // The heading's text key depends on macro-only mode.
    heading->setText(text(macroOnly_ ? "MACRO_EDIT_TISHI" : "KEY_SETTING_TISHI"));
    heading->setAccessibleName(heading->text());
    for (const Caption& c : kNames) {
        QWidget* w = control(c.id);
        w->setAccessibleName(text(c.textKey));
        if (c.tooltipToo)
            w->setToolTip(text(c.textKey));
    }
    keyField_->setPlaceholderText(text("COMPOSITE_KEY_PLACEHOLDER"));
    chooser_->lineEdit()->setAccessibleName(text("MACRO_SETTING"));
    // The window's title and accessible name follow the heading.
    setAccessibleName(heading->text());
    setWindowTitle(heading->text());
    macroPage_->retranslate();
}

}  // namespace keysui
