// LightingPanelLink.h - the lighting panel inside the main window: creates the
// panel on the window's key buttons and answers what the panel asks of the
// window (its key buttons, the assignment marks, the profile confirmation).
#pragma once

#include <functional>
#include <memory>

#include "Seams.h"
#include "lighting/ui/LightingPanel.h"
#include "lighting/ui/LightingPanelHost.h"

namespace keysui {
class KeyButtons;
}

namespace app {

class LightingPanelLink : public LightingPanelView, public lighting::ui::LightingPanelHost {
  public:
    // confirmProfile: the profile confirmation before the panel opens (the
    // switch to the current profile, which may ask about pending changes).
    LightingPanelLink(lighting::Lighting& lighting, keysui::KeyButtons& keyButtons,
                      lighting::ui::LightingPanelSetup setup, std::function<bool()> confirmProfile);
    ~LightingPanelLink() override;

    lighting::ui::LightingPanel& panel() { return *panel_; }

    // LightingPanelView
    bool isShown() const override;
    void hidePanel() override;
    void restoreDefaults() override;
    void previewTick() override;
    bool paintingKeys() const override;
    bool paintKey(lighting::ButtonRef button) override;
    int readOnArrival() override;
    int readOnProfileSwitch() override;
    int readAgain() override;
    void relabel() override;
    void setWindowVisible(bool visible) override;

    // LightingPanelHost
    widgets::CPngButton* keyButton(lighting::ButtonRef button) override;
    void showProfileAssignments() override;
    bool confirmCurrentProfile() override;

  private:
    keysui::KeyButtons& keyButtons_;
    std::function<bool()> confirmProfile_;
    std::unique_ptr<lighting::ui::LightingPanel> panel_;
};

}  // namespace app
