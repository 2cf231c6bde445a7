// ProfileManagerLink.h - the profile manager and the profile menu inside the
// main window. The manager is created when it first opens (its skin is read
// then); the menu exists from the window's "INIT" on.
#pragma once

#include <QMenu>
#include <QPointer>
#include <functional>
#include <memory>

#include "CKeytune_DlgProfile.h"
#include "ProfileOperations.h"
#include "Seams.h"

class QWidget;
namespace widgets {
class LongWrite;
}
namespace settings {
class TextSource;
}
namespace profiles::ui {
class ProfileMenu;
}  // namespace profiles::ui

namespace app {

class ProfileManagerLink : public ProfileManagerView {
  public:
    ProfileManagerLink(profiles::ConfigSession& session, const settings::TextSource& texts,
                       QWidget* window);
    ~ProfileManagerLink() override;

    // The manager, created on first use.
    profiles::ui::CKeytune_DlgProfile& dialog();
    bool created() const { return dialog_ != nullptr; }

    // Creates the profile menu (the first time) or refills it; the caption
    // and tooltip of the profile button follow through `captionChanged`.
    // askKeyboard false: the keyboard's profile is not asked for (the default
    // entry is checked until the next build).
    void buildMenu(bool askKeyboard = true);
    QMenu* menu() const { return menu_.get(); }
    profiles::ui::ProfileMenu* profileMenu() const { return profileMenu_.get(); }
    std::function<void(const QString& caption, const QString& toolTip)> captionChanged;
    // Where a chosen menu entry goes (the main window's command handler).
    std::function<void(int)> routeCommand;
    // The manager's Apply or import ended.
    std::function<void()> managerApplied;
    // The main window's long-write runner, which the manager's keyboard work
    // goes through.
    widgets::LongWrite* longWrite = nullptr;

    // ProfileManagerView
    void open() override;
    bool isOpen() const override;
    void closeIfOpen() override;
    bool hasPendingChanges() const override;
    void markActiveRow(int row) override;
    void disableApply() override;
    void relabel() override;

  private:
    profiles::ConfigSession& session_;
    const settings::TextSource& texts_;
    QWidget* window_;
    QPointer<profiles::ui::CKeytune_DlgProfile> dialog_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<profiles::ui::ProfileMenu> profileMenu_;
};

}  // namespace app
