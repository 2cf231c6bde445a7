#include "LightingPanelLink.h"

#include "KeyButtons.h"

namespace app {

LightingPanelLink::LightingPanelLink(lighting::Lighting& lighting, keysui::KeyButtons& keyButtons,
                                     lighting::ui::LightingPanelSetup setup,
                                     std::function<bool()> confirmProfile)
    : keyButtons_(keyButtons), confirmProfile_(std::move(confirmProfile)) {
    // The main window's timer drives the preview (it knows when the window
    // is visible); the panel must not run a second one.
    setup.ownPreviewTimer = false;
    panel_ = std::make_unique<lighting::ui::LightingPanel>(lighting, *this, std::move(setup));
}

LightingPanelLink::~LightingPanelLink() = default;

bool LightingPanelLink::isShown() const {
    return panel_->isShown();
}

void LightingPanelLink::hidePanel() {
    panel_->HidePanel();
}

void LightingPanelLink::restoreDefaults() {
    panel_->RestoreDefaults();
}

void LightingPanelLink::previewTick() {
    panel_->PreviewTick();
}

bool LightingPanelLink::paintingKeys() const {
    // While the panel is shown every click on a key belongs to it (painting in
    // per-key mode, nothing in the other modes), except G6..G9, which the
    // panel hands back.
    return panel_->isShown();
}

bool LightingPanelLink::paintKey(lighting::ButtonRef button) {
    return panel_->PaintKey(button);
}

int LightingPanelLink::readOnArrival() {
    return panel_->ReadOnArrival();
}

int LightingPanelLink::readOnProfileSwitch() {
    return panel_->ReadOnProfileSwitch();
}

int LightingPanelLink::readAgain() {
    return panel_->ReadAgain();
}

void LightingPanelLink::relabel() {
    panel_->Relabel();
}

void LightingPanelLink::setWindowVisible(bool visible) {
    panel_->setWindowVisible(visible);
}

widgets::CPngButton* LightingPanelLink::keyButton(lighting::ButtonRef button) {
    switch (button.kind) {
        case lighting::ButtonRef::KeyButton:
            return button.index < lighting::kKeyButtonCount ? keyButtons_.keyButton(button.index)
                                                            : nullptr;
        case lighting::ButtonRef::GButton:
            return button.index < lighting::kGButtonCount ? keyButtons_.gButton(button.index)
                                                          : nullptr;
        case lighting::ButtonRef::FnButton:
            return keyButtons_.fnButton();
    }
    return nullptr;
}

void LightingPanelLink::showProfileAssignments() {
    keyButtons_.ShowProfileAssignments();
}

bool LightingPanelLink::confirmCurrentProfile() {
    return !confirmProfile_ || confirmProfile_();
}

}  // namespace app
