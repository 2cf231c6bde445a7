// Seams.h - the secondary windows the main window drives but does not own the
// code of: the lighting panel, the key-assignment dialog and the profile
// manager. The main window holds each through a possibly-null pointer and
// works without it.
#pragma once

#include "lighting/ButtonRef.h"

namespace app {

class LightingPanelView {
  public:
    virtual ~LightingPanelView() = default;
    virtual bool isShown() const = 0;
    virtual void hidePanel() = 0;
    // Default's Yes while the panel is shown.
    virtual void restoreDefaults() = 0;
    // Timer 1052: one frame of the preview.
    virtual void previewTick() = 0;
    // Key clicks belong to the panel (it is shown): they paint in per-key
    // mode and are handed to paintKey.
    virtual bool paintingKeys() const = 0;
    virtual bool paintKey(lighting::ButtonRef button) = 0;
    // The reads that end in a panel refresh: after the keyboard arrived,
    // after a profile button, after the keyboard reported a lighting change.
    virtual int readOnArrival() = 0;
    virtual int readOnProfileSwitch() = 0;
    virtual int readAgain() = 0;
    // The language changed.
    virtual void relabel() = 0;
    // The main window was shown or hidden.
    virtual void setWindowVisible(bool visible) = 0;
};

class KeyAssignmentOpener {
  public:
    virtual ~KeyAssignmentOpener() = default;
    // A key or G button was clicked outside colour-selection mode.
    virtual void OpenForButton(int controlId) = 0;
    virtual bool isOpen() const = 0;
    virtual void closeIfOpen() = 0;
    virtual void onLanguage(int index) = 0;
};

class ProfileManagerView {
  public:
    virtual ~ProfileManagerView() = default;
    virtual void open() = 0;
    virtual bool isOpen() const = 0;
    virtual void closeIfOpen() = 0;
    virtual bool hasPendingChanges() const = 0;
    virtual void markActiveRow(int row) = 0;
    virtual void disableApply() = 0;
    virtual void relabel() = 0;
};

}  // namespace app
