/*
 * Connects the main window to the profile manager dialog and the profile menu. dialog() creates
 * the dialog on first use, with paths from GetProgramPaths. At that moment it also passes
 * longWrite and forwards the dialog's applied signal to managerApplied. The first buildMenu
 * creates the QMenu and the ProfileMenu and wires their callbacks; later calls only refill. The
 * ProfileManagerView methods other than open() never create the dialog: before it exists they
 * return false or do nothing.
 */
#include "ProfileManagerLink.h"

#include "CKeytune_DlgProfile.h"
#include "ProfileMenu.h"
#include "settings/SettingsPaths.h"

namespace app {

ProfileManagerLink::ProfileManagerLink(profiles::ConfigSession& session,
                                       const settings::TextSource& texts, QWidget* window)
    : session_(session), texts_(texts), window_(window) {}

ProfileManagerLink::~ProfileManagerLink() {
    // If the dialog was already destroyed elsewhere, the QPointer reads null and the delete does
    // nothing.
    delete dialog_.data();
}

profiles::ui::CKeytune_DlgProfile& ProfileManagerLink::dialog() {
    if (!dialog_) {
        const auto paths = settings::GetProgramPaths();
        dialog_ = new profiles::ui::CKeytune_DlgProfile(session_, paths.profileSkinFile,
                                                        QString::fromStdString(paths.skinFolder),
                                                        texts_, window_);
        // longWrite is read only here, so it must be set before the first dialog() call to reach
        // the dialog.
        if (longWrite)
            dialog_->setLongWrite(longWrite);
        // managerApplied is tested at each emission, so it may be assigned or cleared after the
        // dialog exists.
        QObject::connect(dialog_, &profiles::ui::CKeytune_DlgProfile::applied, [this] {
            if (managerApplied)
                managerApplied();
        });
    }
    return *dialog_;
}

void ProfileManagerLink::buildMenu(bool askKeyboard) {
    if (!profileMenu_) {
        menu_ = std::make_unique<QMenu>();
        menu_->setObjectName("ProfileMenu");
        profileMenu_ = std::make_unique<profiles::ui::ProfileMenu>(session_, texts_);
        // routeCommand is checked at each choice; while it is unset, the profile menu handles its
        // own command ids.
        profileMenu_->setCommandRouter([this](int id) {
            if (routeCommand)
                routeCommand(id);
            else
                profileMenu_->routeCommand(id);
        });
        QObject::connect(profileMenu_.get(), &profiles::ui::ProfileMenu::profileButtonTextChanged,
                         [this](const QString& caption, const QString& toolTip) {
                             if (captionChanged)
                                 captionChanged(caption, toolTip);
                         });
        // Only the first build receives the new QMenu, with true; later builds pass false and
        // reuse the menu already given.
        if (askKeyboard)
            profileMenu_->BuildProfileMenu(true, menu_.get());
        else
            profileMenu_->BuildProfileMenuUnread(true, menu_.get());
        // Returning here keeps the first call from building the menu a second time below.
        return;
    }
    if (askKeyboard)
        profileMenu_->BuildProfileMenu(false);
    else
        profileMenu_->BuildProfileMenuUnread(false);
}

void ProfileManagerLink::open() {
    dialog().OpenProfileManager();
}

bool ProfileManagerLink::isOpen() const {
    // Asking does not create the dialog: no dialog yet means not open.
    return dialog_ && dialog_->isOpen();
}

void ProfileManagerLink::closeIfOpen() {
    if (dialog_)
        dialog_->closeIfOpen();
}

bool ProfileManagerLink::hasPendingChanges() const {
    return dialog_ && dialog_->hasPendingChanges();
}

void ProfileManagerLink::markActiveRow(int row) {
    if (dialog_)
        dialog_->markActiveRow(row);
}

void ProfileManagerLink::disableApply() {
    if (dialog_)
        dialog_->disableApply();
}

void ProfileManagerLink::relabel() {
    if (dialog_)
        dialog_->relabel();
    // A language change rebuilds the menu the way buildMenu(true) does on a later call, asking the
    // keyboard again.
    if (profileMenu_)
        profileMenu_->BuildProfileMenu(false);
}

}  // namespace app
