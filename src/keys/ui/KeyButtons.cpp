/*
 * Places the main window's keyboard picture and keeps it current: nine G buttons, 104 key buttons
 * and one Fn button, each a skin button whose checked state marks whether its record in the
 * current profile is assigned. Profile and layer come from callbacks read at each use, so a G
 * button's record follows the layer at that moment, while a key button's record is its key index.
 * Records are read or written under the working store's lock, and button texts and marks are set
 * from the results. A click goes to painting, colour selection or an assignment request, in that
 * order of priority.
 */
#include "KeyButtons.h"

#include <QAccessible>
#include <cstdio>
#include <mutex>

#include "KeyCatalogue.h"
#include "settings/Utf16.h"
#include "widgets/Placement.h"

namespace keysui {

namespace {

// This INI section is passed to PlaceSkinButton together with each button's key name.
constexpr const char* kButtonSection = "BUTTONINFO";

// Linear search over the nine G control ids; -1 means the control is not a G button.
int gButtonOfControl(int controlId) {
    for (int g = 0; g < keys::kGButtonCount; ++g)
        if (keys::GButtonTable[g] == controlId)
            return g;
    return -1;
}

int keyPositionOfControl(int controlId) {
    for (const auto& entry : keys::KeyButtonTable)
        if (entry.controlId == controlId)
            return entry.position;
    return -1;
}

// Returns an empty name when no block is loaded or no macro has the id; the found name is
// converted from UTF-16 to UTF-8.
std::string macroName(const keys::AssignmentStore& store, int id) {
    if (!store.block)
        return {};
    for (const auto& macro : store.macros)
        if (macro.id == id)
            return settings::Utf16ToUtf8(macro.nameText());
    return {};
}

// The tooltip doubles as the accessible description, and the sub caption shows the short legend.
void setButtonTexts(widgets::CPngButton* button, const AssignmentDescription& description,
                    const std::string& base) {
    button->setToolTip(QString::fromStdString(description.tooltip));
    button->setAccessibleName(QString::fromStdString(base));
    button->setAccessibleDescription(QString::fromStdString(description.tooltip));
    button->setSubCaption(QString::fromStdString(description.legend));
}

}  // namespace

// The default type returns the base unchanged and unassigned. Every other type is marked assigned
// and builds base + KEY_PROMPT_SET + a type prompt + name + ")", so a key assigned to Tab reads
// "<base><set><single>Tab)" with Tab's short name as legend. Media or function data out of range
// gives an empty name and no legend. Disabled, stop-macro, launch and text-block assignments add
// only their short legend.
AssignmentDescription DescribeAssignment(const std::string& base, const keys::KeyAssignment& record,
                                         const keys::AssignmentStore& store,
                                         const settings::TextSource& texts) {
    if (record.type == keys::kAssignDefault)
        return {base, false, {}};
    std::string text = base + texts.Text("KEY_PROMPT_SET");
    std::string legend;
    switch (record.type) {
        case keys::kAssignKey: {
            const auto target = static_cast<keys::KeyCode>(record.data);
            text += texts.Text("KEY_PROMPT_SINGLE") + keys::KeyName(target, texts) + ")";
            legend = keys::ShortKeyName(target, texts);
            break;
        }
        case keys::kAssignMacro: {
            // Only the low 16 bits of the data are compared with macro ids.
            const std::string name = macroName(store, record.data & 0xFFFF);
            text += texts.Text("KEY_PROMPT_MACRO") + name + ")";
            legend = texts.Text("KEY_SHORT_MACRO") + name;
            break;
        }
        case keys::kAssignMedia: {
            std::string name;
            if (record.data >= 0 && record.data < keys::kMediaKeyCount) {
                name = keys::KeyName(keys::MediaKeyList[record.data].key, texts);
                legend = keys::ShortKeyName(keys::MediaKeyList[record.data].key, texts);
            }
            text += texts.Text("KEY_PROMPT_MEDIA") + name + ")";
            break;
        }
        case keys::kAssignFunction: {
            std::string name;
            if (record.data >= 0 && record.data < keys::kKeyboardFunctionCount) {
                // Function n is named by number n+1: data 0 uses FUNC_KEY_DESC1 and
                // SHORT_FUNC_KEY_DESC1.
                const std::string key = "FUNC_KEY_DESC" + std::to_string(record.data + 1);
                name = texts.Text(key);
                legend = texts.Text("SHORT_" + key);
            }
            text += texts.Text("KEY_PROMPT_FUNCTION") + name + ")";
            break;
        }
        case keys::kAssignDisabled:
            legend = texts.Text("KEY_SHORT_OFF");
            break;
        case keys::kAssignStopMacro:
            legend = texts.Text("KEY_SHORT_STOP_MACRO");
            break;
        case keys::kAssignLaunch:
            legend = texts.Text("KEY_SHORT_LAUNCH");
            break;
        case keys::kAssignTextBlock:
            legend = texts.Text("KEY_SHORT_TEXT");
            break;
        default:
            break;
    }
    return {text, true, legend};
}

// The store and the texts are kept by reference, so both must outlive this object.
KeyButtons::KeyButtons(keys::AssignmentStore& working, const settings::TextSource& texts,
                       std::function<int()> profile, std::function<int()> layer, QObject* parent)
    : QObject(parent),
      working_(working),
      texts_(texts),
      profile_(std::move(profile)),
      layer_(std::move(layer)) {}

// The button pointers are set only here, and every other method uses them. Buttons are parented to
// the window, which owns them.
void KeyButtons::PlaceKeyButtons(QWidget* window, const std::string& iniFile,
                                 const std::array<const widgets::SkinSheet*, 5>& sheets,
                                 const widgets::SkinSheet* unselected,
                                 const widgets::SkinSheet* selected) {
    auto make = [&](const std::string& key, int controlId) {
        auto* button = new widgets::CPngButton(window);
        button->setObjectName(QString::fromStdString(key));
        button->setProperty("controlId", controlId);
        // The checked state is the assigned mark; a click must not flip it.
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSelectionSheets(unselected, selected);
        widgets::PlaceSkinButton(button, iniFile, kButtonSection, key, sheets);
        connect(button, &QAbstractButton::clicked, this,
                [this, controlId] { OnKeyButtonClick(controlId); });
        return button;
    };
    for (int g = 0; g < keys::kGButtonCount; ++g)
        gButtons_[g] = make("FUNC_G" + std::to_string(g + 1), keys::GButtonTable[g]);
    for (const auto& entry : keys::KeyButtonTable) {
        char key[16];
        // The object name is the key index in three hex digits: key code 0x145 has index 0xC5 and
        // gives "KEY_0C5".
        std::snprintf(key, sizeof key, "KEY_%03X", keys::CodeToIndex(entry.key));
        keyButtons_[entry.position] = make(key, entry.controlId);
    }
    fnButton_ = make("KEY_FN", keys::kFnButtonId);
    // Fn has no record, so it shows no assigned mark and keeps a fixed accessible name.
    fnButton_->setCheckable(false);
    fnButton_->setAccessibleName("Fn");
    ShowProfileAssignments();
}

// The lookup tries Fn, then G, then key buttons; an unknown control id gives nullptr.
widgets::CPngButton* KeyButtons::button(int controlId) const {
    if (controlId == keys::kFnButtonId)
        return fnButton_;
    if (int g = gButtonOfControl(controlId); g >= 0)
        return gButtons_[g];
    if (int p = keyPositionOfControl(controlId); p >= 0)
        return keyButtons_[p];
    return nullptr;
}

// The order is nine G buttons, then the 104 key buttons, then Fn.
std::vector<widgets::CPngButton*> KeyButtons::allButtons() const {
    std::vector<widgets::CPngButton*> all(gButtons_.begin(), gButtons_.end());
    all.insert(all.end(), keyButtons_.begin(), keyButtons_.end());
    all.push_back(fnButton_);
    return all;
}

// Worked example: G3 on the second layer gives kFirstGRecord + 2 + 9. A key button's record is its
// key index whatever the layer. Fn and unknown ids give -1.
int KeyButtons::recordOfControl(int controlId) const {
    if (int g = gButtonOfControl(controlId); g >= 0)
        return keys::kFirstGRecord + g + (layer_() ? keys::kGButtonCount : 0);
    if (int p = keyPositionOfControl(controlId); p >= 0)
        return keys::CodeToIndex(keys::KeyButtonTable[p].key);
    return -1;
}

int KeyButtons::selectionRecordOfControl(int controlId) const {
    // Key buttons keep their selection in the record of their position. G
    // buttons keep theirs in their own record, so selecting G1 does not also
    // select the key button at position 0.
    if (gButtonOfControl(controlId) >= 0)
        return recordOfControl(controlId);
    return keyPositionOfControl(controlId);
}

std::string KeyButtons::baseText(int controlId) const {
    if (int g = gButtonOfControl(controlId); g >= 0)
        return "G" + std::to_string(g + 1);
    if (int p = keyPositionOfControl(controlId); p >= 0)
        return keys::KeyName(keys::KeyButtonTable[p].key, texts_);
    return {};
}

void KeyButtons::OnKeyButtonClick(int controlId) {
    widgets::CPngButton* clicked = button(controlId);
    if (!clicked)
        return;
    // Undo the toggle of the click: the checked state shows the assigned mark.
    if (int record = recordOfControl(controlId); record >= 0)
        showRecord(clicked, baseText(controlId), record, true);
    const int g = gButtonOfControl(controlId);
    const bool assignmentOnly = g >= 5;  // G6..G9 never paint
    // Painting is an optional callback and is tested before it is called. Paint mode takes
    // precedence and returns before selection or assignment.
    if (!assignmentOnly && painting && painting()) {
        if (g >= 0)
            emit paintRequested({lighting::ButtonRef::GButton, static_cast<uint8_t>(g)});
        else if (controlId == keys::kFnButtonId)
            emit paintRequested({lighting::ButtonRef::FnButton, 0});
        else
            emit paintRequested({lighting::ButtonRef::KeyButton,
                                 static_cast<uint8_t>(keyPositionOfControl(controlId))});
        return;
    }
    // Fn takes part only in painting.
    if (controlId == keys::kFnButtonId)
        return;
    if (selectionMode_) {
        toggleSelection(controlId);
        return;
    }
    emit assignmentRequested(controlId);
}

// The selected flag is flipped under the lock. A missing record returns without any signal, and
// the mark is drawn after the lock is released.
void KeyButtons::toggleSelection(int controlId) {
    const int record = selectionRecordOfControl(controlId);
    bool nowSelected = false;
    {
        std::lock_guard lock(working_.lock());
        keys::KeyAssignment* r =
            keys::RecordAt(working_, profile_(), static_cast<uint16_t>(record));
        if (!r)
            return;
        r->selected = r->selected ? 0 : 1;
        nowSelected = r->selected != 0;
    }
    button(controlId)->setSelectionMarking(true, nowSelected);
    emit changed();
}

void KeyButtons::showRecord(widgets::CPngButton* button, const std::string& base, int recordIndex,
                            bool setMark) {
    // If RecordAt finds no record, the button shows the bare base text as unassigned.
    AssignmentDescription description{base, false};
    {
        std::lock_guard lock(working_.lock());
        if (const keys::KeyAssignment* r =
                keys::RecordAt(working_, profile_(), static_cast<uint16_t>(recordIndex)))
            description = DescribeAssignment(base, *r, working_, texts_);
    }
    setButtonTexts(button, description, base);
    nameLayerButton(button, base);
    // With setMark false only texts change, which is how RefreshAllKeyButtons leaves the checked
    // marks alone.
    if (setMark)
        button->setChecked(description.assigned);
}

// G1..G5 carry the layer's label ("A1".."A5" or "B1".."B5") as their caption;
// a screen reader hears it with the key's name.
void KeyButtons::nameLayerButton(widgets::CPngButton* button, const std::string& base) {
    // Only G1..G5 are labelled. G2 on the second layer becomes "G2 B2", which overrides the
    // accessible name setButtonTexts gave it, so this must run after it.
    for (int g = 0; g < 5; ++g)
        if (gButtons_[g] == button) {
            const std::string label = std::string(layer_() ? "B" : "A") + std::to_string(g + 1);
            button->setAccessibleName(QString::fromStdString(base + " " + label));
        }
}

// The button is shown unassigned without reading the record. A G record of the other layer, or any
// index outside 0..255, changes nothing.
void KeyButtons::RefreshKeyButton(int recordIndex) {
    auto showPlain = [&](widgets::CPngButton* button, const std::string& base) {
        setButtonTexts(button, {base, false}, base);
        nameLayerButton(button, base);
        button->setChecked(false);
    };
    const int firstG = keys::kFirstGRecord + (layer_() ? keys::kGButtonCount : 0);
    if (recordIndex >= firstG && recordIndex < firstG + keys::kGButtonCount) {
        const int g = recordIndex - firstG;
        showPlain(gButtons_[g], "G" + std::to_string(g + 1));
        return;
    }
    if (recordIndex < 0 || recordIndex >= keys::kKeyTableSize)
        return;
    const int position =
        keys::KeyButtonPosition(keys::IndexToCode(static_cast<uint16_t>(recordIndex)));
    // The button is taken only if its own key converts back to this same index, so 0xC5 goes
    // through code 0x145 and must index back to 0xC5.
    if (position >= 0 && keys::CodeToIndex(keys::KeyButtonTable[position].key) == recordIndex)
        showPlain(keyButtons_[position], baseText(keys::KeyButtonTable[position].controlId));
}

void KeyButtons::RefreshAllKeyButtons() {
    for (int g = 0; g < keys::kGButtonCount; ++g)
        showRecord(gButtons_[g], baseText(keys::GButtonTable[g]),
                   recordOfControl(keys::GButtonTable[g]), false);
    for (const auto& entry : keys::KeyButtonTable)
        showRecord(keyButtons_[entry.position], baseText(entry.controlId),
                   recordOfControl(entry.controlId), false);
}

// Unlike RefreshAllKeyButtons, this also sets each checked mark from the record.
void KeyButtons::ShowProfileAssignments() {
    for (int g = 0; g < keys::kGButtonCount; ++g)
        showRecord(gButtons_[g], baseText(keys::GButtonTable[g]),
                   recordOfControl(keys::GButtonTable[g]), true);
    for (const auto& entry : keys::KeyButtonTable)
        showRecord(keyButtons_[entry.position], baseText(entry.controlId),
                   recordOfControl(entry.controlId), true);
}

void KeyButtons::ShowGButtonAssignments() {
    for (int g = 0; g < keys::kGButtonCount; ++g)
        showRecord(gButtons_[g], baseText(keys::GButtonTable[g]),
                   recordOfControl(keys::GButtonTable[g]), true);
    // G records change with the layer, so in selection mode their marks are redrawn too.
    if (selectionMode_)
        ShowSelectionMarks();
}

// The lock is released before ShowProfileAssignments, which takes it again for each record.
void KeyButtons::ResetProfileAssignments() {
    {
        std::lock_guard lock(working_.lock());
        const int profile = profile_();
        auto reset = [&](int recordIndex) {
            if (keys::KeyAssignment* r =
                    keys::RecordAt(working_, profile, static_cast<uint16_t>(recordIndex))) {
                *r = keys::KeyAssignment{};
                // A G record keeps its key identifier, as in a new profile.
                r->aux = keys::gKeyIdentifier(static_cast<uint16_t>(recordIndex));
            }
        };
        // Only the current layer's nine G records and the 104 key-button records are reset; the
        // other layer's G records stay as they are.
        for (int g = 0; g < keys::kGButtonCount; ++g) reset(recordOfControl(keys::GButtonTable[g]));
        for (const auto& entry : keys::KeyButtonTable) reset(recordOfControl(entry.controlId));
    }
    ShowProfileAssignments();
    emit changed();
}

// The marks are redrawn in both directions, so leaving the mode clears them.
void KeyButtons::setColourSelectionMode(bool on) {
    selectionMode_ = on;
    ShowSelectionMarks();
}

// The lock is held for the whole pass, including the calls on the buttons.
void KeyButtons::ShowSelectionMarks() {
    std::lock_guard lock(working_.lock());
    const int profile = profile_();
    auto show = [&](widgets::CPngButton* button, int controlId) {
        const keys::KeyAssignment* r = keys::RecordAt(
            working_, profile, static_cast<uint16_t>(selectionRecordOfControl(controlId)));
        // A missing record is shown as unselected.
        button->setSelectionMarking(selectionMode_, r && r->selected != 0);
    };
    for (int g = 0; g < keys::kGButtonCount; ++g) show(gButtons_[g], keys::GButtonTable[g]);
    for (const auto& entry : keys::KeyButtonTable)
        show(keyButtons_[entry.position], entry.controlId);
}

}  // namespace keysui
