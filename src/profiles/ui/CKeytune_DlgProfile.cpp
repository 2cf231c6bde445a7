#include "CKeytune_DlgProfile.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>
#include <mutex>

#include "ProfileFile.h"
#include "RadioMarkDelegate.h"
#include "WindowThreadPrompts.h"
#include "widgets/CPngButton.h"
#include "widgets/LongWrite.h"
#include "widgets/Placement.h"

namespace profiles::ui {

namespace {

constexpr int kColumnActive = 0;
constexpr int kColumnName = 1;
constexpr int kColumnFolder = 2;

// Where a row keeps its file's path and its on-board profile (-1 for a file).
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kOnBoardRole = Qt::UserRole + 2;

QString folderText(const std::filesystem::path& folder) {
    QString text = QString::fromStdString(folder.string());
    while (text.size() > 1 && text.endsWith(u'/')) text.chop(1);
    return text;
}

}  // namespace

QString ChooseProfileFile(QWidget* parent, const ProfileFileQuestion& question) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(question.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(question.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("kpf"));
    dialog.setNameFilters(
        {QStringLiteral("Keytune profile (*.kpf)"), QStringLiteral("All files (*)")});
    dialog.setDirectory(question.folder);
    if (!question.fileName.isEmpty())
        dialog.selectFile(question.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

CKeytune_DlgProfile::CKeytune_DlgProfile(ConfigSession& session, std::string skinIniFile,
                                         QString skinFolder, const settings::TextSource& texts,
                                         QWidget* parent)
    : widgets::CImgDialogBase(parent),
      longWrite_(new widgets::LongWrite(this)),
      session_(session),
      skinIniFile_(std::move(skinIniFile)),
      skinFolder_(std::move(skinFolder)),
      texts_(texts) {
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("profileTitle"));
    QFont heading = title_->font();
    heading.setPixelSize(13);
    heading.setBold(true);
    title_->setFont(heading);
    title_->setStyleSheet(QStringLiteral("color: #ffffff; background: transparent;"));

    list_ = new QTableWidget(0, 3, this);
    list_->setObjectName(QStringLiteral("control%1").arg(kListId));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->setWordWrap(false);
    // Long folders keep their beginning and their end visible.
    list_->setTextElideMode(Qt::ElideMiddle);
    // Only one row can be checked, so the marks look like radio buttons.
    list_->setStyleSheet(QStringLiteral(
        "QTableWidget::indicator { width: 12px; height: 12px; border-radius: 7px;"
        " border: 1px solid #6a7280; background: #1b1e24; }"
        "QTableWidget::indicator:hover { border-color: #00b4ff; }"
        "QTableWidget::indicator:checked { border: 4px solid #00b4ff; width: 6px; height: 6px;"
        " background: #ffffff; }"
        // On a selected row the accent ring would vanish into the selection.
        "QTableWidget::indicator:checked:selected {"
        " border-color: #ffffff; background: #0a86c2; }"));
    list_->setItemDelegate(new RadioMarkDelegate(list_));
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setHighlightSections(false);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setColumnWidth(kColumnActive, 60);
    list_->setColumnWidth(kColumnName, 120);
    list_->setColumnWidth(kColumnFolder, 230);
    connect(list_, &QTableWidget::itemChanged, this, &CKeytune_DlgProfile::onItemChanged);

    buttons_ = {{kOkId, "CONTROL_OK", nullptr},      {kCancelId, "CONTROL_CANCEL", nullptr},
                {kAddId, "FUNC_ADD", nullptr},       {kLoadId, "FUNC_LOAD", nullptr},
                {kDeleteId, "FUNC_DELETE", nullptr}, {kApplyId, "CONTROL2_APPLY", nullptr}};
    for (Button& b : buttons_) {
        b.widget = new widgets::CPngButton(this);
        b.widget->setObjectName(QStringLiteral("control%1").arg(b.id));
        QFont caption = b.widget->font();
        caption.setPixelSize(12);
        b.widget->setCaptionFont(caption);
    }
    connect(button(kAddId), &QAbstractButton::clicked, this, &CKeytune_DlgProfile::AddProfileFile);
    connect(button(kLoadId), &QAbstractButton::clicked, this,
            &CKeytune_DlgProfile::LoadProfileFile);
    connect(button(kDeleteId), &QAbstractButton::clicked, this,
            &CKeytune_DlgProfile::DeleteProfileRow);
    connect(button(kApplyId), &QAbstractButton::clicked, this,
            &CKeytune_DlgProfile::ApplyProfileManager);
    connect(button(kOkId), &QAbstractButton::clicked, this, [this] {
        if (ApplyProfileManager())
            accept();
    });
    connect(button(kCancelId), &QAbstractButton::clicked, this, &QDialog::reject);
    relabel();
    setChanged(false);
}

CKeytune_DlgProfile::~CKeytune_DlgProfile() = default;

widgets::CPngButton* CKeytune_DlgProfile::button(ControlId id) const {
    for (const Button& b : buttons_)
        if (b.id == id)
            return b.widget;
    return nullptr;
}

QString CKeytune_DlgProfile::text(std::string_view key) const {
    return QString::fromStdString(texts_.Text(key));
}

QString CKeytune_DlgProfile::textOr(std::string_view key, const QString& fallback) const {
    const std::string value = texts_.Text(key);
    return value == settings::kMissingText ? fallback : QString::fromStdString(value);
}

void CKeytune_DlgProfile::relabel() {
    setWindowTitle(text("PROFILE_MANAGER_TITLE"));
    title_->setText(windowTitle());
    // The headings were literal texts in the keyboard's first program; they
    // remain the fallback for a language file without them.
    list_->setHorizontalHeaderLabels({textOr("PROFILE_COLUMN_ACTIVE", QStringLiteral("激活")),
                                      textOr("PROFILE_COLUMN_NAME", QStringLiteral("名称")),
                                      textOr("PROFILE_COLUMN_FOLDER", QStringLiteral("路径"))});
    // Each heading lines up with its column's content.
    list_->horizontalHeaderItem(kColumnActive)->setTextAlignment(Qt::AlignCenter);
    for (int c : {kColumnName, kColumnFolder})
        list_->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->setAccessibleName(text("PROFILE_MANAGER_TITLE"));
    const std::pair<ControlId, const char*> labels[] = {
        {kOkId, "PROFILE_OK"},   {kCancelId, "PROFILE_CANCLE"}, {kApplyId, "PROFILE_APPLY"},
        {kAddId, "PROFILE_ADD"}, {kLoadId, "PROFILE_LOAD"},     {kDeleteId, "PROFILE_DELETE"}};
    for (const auto& [id, key] : labels) {
        const QString label = text(key);
        button(id)->setCaption(label);
        button(id)->setAccessibleName(label);
    }
}

void CKeytune_DlgProfile::initialiseSkin() {
    if (sheets_)
        return;
    // The three pictures are loaded once per run; a missing one ends the
    // program, as a broken installation cannot draw the dialog. Of each only
    // the buttons' rectangles are kept (the background is loaded apart).
    std::vector<std::string_view> keys;
    for (const Button& b : buttons_) keys.push_back(b.skinKey);
    sheets_ = widgets::LoadButtonSheetsOrExit(
        skinFolder_,
        {QStringLiteral("Profile_normal.jpg"), QStringLiteral("Profile_over.jpg"),
         QStringLiteral("Profile_down.jpg")},
        devicePixelRatioF(), skinIniFile_, keys);
    InitSkinnedWindow(skinIniFile_, skinFolder_);
    const widgets::SkinSheets& s = *sheets_;
    // Normal, hover, pressed, disabled (the pressed picture), checked.
    const std::array<const widgets::SkinSheet*, 5> pictures = {&s[0], &s[1], &s[2], &s[2], &s[0]};
    for (const Button& b : buttons_)
        widgets::PlaceSkinButton(b.widget, skinIniFile_, widgets::kButtonInfoSection, b.skinKey,
                                 pictures);
    widgets::PlaceControl(list_, skinIniFile_, widgets::kButtonInfoSection, "PROGRAM_LIST");
    widgets::PlaceControl(title_, skinIniFile_, widgets::kButtonInfoSection, "CONTROL_CAPTION");
    setChanged(changed_);
}

void CKeytune_DlgProfile::PrepareOpening() {
    initialiseSkin();
    ++openCount_;
    FillProfileList(true);
}

void CKeytune_DlgProfile::placeOverOwner() {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible())
        return;
    // Centred across the owner, just below its title bar: the owner's fold
    // row, with the busy indicator that Apply shows, stays in view.
    const QRect area = owner->geometry();
    QRect placed(QPoint(area.x() + (area.width() - width()) / 2, area.y() + kBelowOwnerTop),
                 size());
    if (const QScreen* screen = owner->screen()) {
        const QRect free = screen->availableGeometry();
        placed.moveRight(std::min(placed.right(), free.right()));
        placed.moveBottom(std::min(placed.bottom(), free.bottom()));
        placed.moveLeft(std::max(placed.left(), free.left()));
        placed.moveTop(std::max(placed.top(), free.top()));
    }
    move(placed.topLeft());
}

void CKeytune_DlgProfile::OpenProfileManager() {
    PrepareOpening();
    placeOverOwner();
    exec();
}

void CKeytune_DlgProfile::done(int result) {
    if (openCount_ > 0)
        --openCount_;
    widgets::CImgDialogBase::done(result);
}

void CKeytune_DlgProfile::setChanged(bool changed) {
    changed_ = changed;
    button(kApplyId)->setEnabled(changed);
}

void CKeytune_DlgProfile::appendRow(const ProfileRow& row) {
    const int r = list_->rowCount();
    updatingChecks_ = true;
    list_->insertRow(r);
    auto* active = new QTableWidgetItem();
    active->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    active->setCheckState(Qt::Unchecked);
    list_->setItem(r, kColumnActive, active);
    auto* name = new QTableWidgetItem(row.name);
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    list_->setItem(r, kColumnName, name);
    auto* folder = new QTableWidgetItem(QDir::toNativeSeparators(row.folder));
    folder->setData(Qt::UserRole, row.folder);
    folder->setToolTip(QDir::toNativeSeparators(row.folder));
    folder->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    list_->setItem(r, kColumnFolder, folder);
    name->setData(kPathRole, row.path);
    name->setData(kOnBoardRole, row.onBoard);
    // A recorded file that is gone stays listed, greyed, until Delete.
    if (row.onBoard < 0 && !QFileInfo::exists(row.path)) {
        const QString gone = text("PROFILE_FILE_MISSING");
        for (QTableWidgetItem* item : {name, folder}) {
            item->setForeground(QColor(0x8a, 0x90, 0x9b));
            item->setToolTip(gone);
        }
    }
    updatingChecks_ = false;
}

std::vector<ProfileRow> CKeytune_DlgProfile::rows() const {
    std::vector<ProfileRow> result;
    for (int r = 0; r < list_->rowCount(); ++r) {
        const QTableWidgetItem* name = list_->item(r, kColumnName);
        result.push_back({name->text(),
                          list_->item(r, kColumnFolder)->data(Qt::UserRole).toString(),
                          name->data(kPathRole).toString(), name->data(kOnBoardRole).toInt()});
    }
    return result;
}

int CKeytune_DlgProfile::checkedRow() const {
    for (int r = 0; r < list_->rowCount(); ++r)
        if (list_->item(r, kColumnActive)->checkState() == Qt::Checked)
            return r;
    return -1;
}

void CKeytune_DlgProfile::setRowChecked(int row, bool checked) {
    if (row < 0 || row >= list_->rowCount())
        return;
    list_->item(row, kColumnActive)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CKeytune_DlgProfile::onItemChanged(QTableWidgetItem* item) {
    if (updatingChecks_ || item->column() != kColumnActive)
        return;
    updatingChecks_ = true;
    const int row = item->row();
    if (item->checkState() == Qt::Checked) {
        // Radio mode: the newly checked row is the only one.
        for (int r = 0; r < list_->rowCount(); ++r)
            if (r != row)
                list_->item(r, kColumnActive)->setCheckState(Qt::Unchecked);
    }
    updatingChecks_ = false;
    setChanged(true);
}

void CKeytune_DlgProfile::markActiveRow(int row) {
    updatingChecks_ = true;
    for (int r = 0; r < list_->rowCount(); ++r)
        list_->item(r, kColumnActive)->setCheckState(r == row ? Qt::Checked : Qt::Unchecked);
    updatingChecks_ = false;
}

void CKeytune_DlgProfile::FillProfileList(bool first) {
    // Rows are rebuilt at every opening: the keyboard's three profiles, then
    // the files the last Apply recorded.
    (void)first;
    list_->setRowCount(0);
    for (int i = 0; i < 3; ++i) {
        const ProfileRow cache =
            rowForPath(QString::fromStdString(CachePath(session_.locations, i).string()));
        appendRow(onBoardRow(i, text(("PROFILE_" + std::to_string(i + 1)).c_str()),
                             text("PROFILE_ON_KEYBOARD"),
                             cache.folder + cache.name + QStringLiteral(".kpf")));
    }
    for (const QString& file : RecordedProfileFiles()) appendRow(rowForPath(file));
    const int current = session_.keyboard.GetCurrentProfile();
    if (current >= 0)
        markActiveRow(current);
    setChanged(false);
}

void CKeytune_DlgProfile::AddProfileFile() {
    EnsureProfileFolder(session_.locations);
    // The proposal is the profile folder's name followed directly by the
    // language's "new profile" text, so it lies beside the profile folder.
    const QString folder = folderText(ProfileFolderPath(session_.locations));
    const qsizetype slash = folder.lastIndexOf(u'/');
    ProfileFileQuestion question;
    question.save = true;
    question.folder = slash > 0 ? folder.left(slash) : folder;
    question.fileName = folder.mid(slash + 1) + text("PROFILE_NEW");
    const QString chosen = chooseFile_(this, question);
    if (chosen.isEmpty())
        return;
    // A file that cannot be written still gets its row; nothing is reported.
    CreateDefaultProfile(std::filesystem::path(chosen.toStdString()));
    appendRow(rowForPath(chosen));
    setChanged(true);
}

void CKeytune_DlgProfile::LoadProfileFile() {
    EnsureProfileFolder(session_.locations);
    ProfileFileQuestion question;
    question.folder = folderText(ProfileFolderPath(session_.locations));
    const QString chosen = chooseFile_(this, question);
    if (chosen.isEmpty())
        return;
    // The file is only listed; it is neither read nor checked here.
    appendRow(rowForPath(chosen));
    setChanged(true);
}

void CKeytune_DlgProfile::DeleteProfileRow() {
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    // The keyboard's own profiles always stay: the rows after them are files.
    if (selected.isEmpty() || selected.constFirst().row() < 3)
        return;
    list_->removeRow(selected.constFirst().row());
    setChanged(true);
}

bool CKeytune_DlgProfile::ApplyProfileManager() {
    const std::vector<ProfileRow> listed = rows();
    const int checked = checkedRow();
    if (checked >= 3)
        return importFile(listed[static_cast<size_t>(checked)]);
    // The reload below rebuilds the working store from the keyboard, which
    // would drop key changes the main window has not written yet without a
    // word. As a profile switch does, ask first: Yes writes them to the
    // current profile, No lets the reload discard them.
    if (session_.model.pendingChanges.load() &&
        session_.prompts.askYesNo("PROFILE_SELECT_PROMPT")) {
        session_.lastApplyFailed = false;
        longWrite_->run([&] { ApplyChanges(session_); }, this);
        // A write that did not reach the keyboard has said so; its changes
        // stay pending for the profile they were made in, and nothing else
        // happens.
        if (session_.lastApplyFailed.load())
            return false;
    }

    RecordProfilePaths(listed);
    const int target = checked;

    // The runner's busy indicator may lie under another window; the pointer
    // says it too.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    WindowThreadPrompts prompts(session_.prompts);
    ConfigSession worker{session_.model, session_.keyboard, prompts, session_.locations};
    bool switched = true;
    longWrite_->run(
        [&] {
            // A switch the keyboard refused or left unanswered is told
            // ("PROFILE_SWITCH_FAILED"); the keyboard keeps its profile, and the
            // working store, the marks and the pending changes stay as they are.
            switched = SelectOnKeyboard(worker, target);
            if (switched)
                ReloadWorkingStore(worker, false);
        },
        this);
    QApplication::restoreOverrideCursor();
    if (!switched)
        return false;
    // The main window follows the model's pending mark and new store.
    emit applied();
    setChanged(false);
    return true;
}

bool CKeytune_DlgProfile::importFile(const ProfileRow& row) {
    RecordProfilePaths(rows());
    // Everything on the keyboard is replaced: asked first, No preselected.
    if (!session_.prompts.askYesNo("PROFILE_IMPORT_PROMPT",
                                   QDir::toNativeSeparators(row.path).toStdString()))
        return false;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    WindowThreadPrompts prompts(session_.prompts);
    ConfigSession worker{session_.model, session_.keyboard, prompts, session_.locations};
    bool imported = false;
    longWrite_->run(
        [&] {
            imported = ImportProfileFile(worker, std::filesystem::path(row.path.toStdString()));
        },
        this);
    QApplication::restoreOverrideCursor();
    // As after the menu's import: what the keyboard did not take waits for
    // the next Apply, every profile of it; a file that could not be loaded
    // changed nothing.
    const bool keptForApply = !imported && worker.writeAllProfiles.load();
    if (imported || keptForApply) {
        session_.writeAllProfiles = keptForApply;
        session_.model.pendingChanges = keptForApply;
    }
    emit applied();
    markActiveRow(session_.keyboard.GetCurrentProfile());
    setChanged(false);
    return imported;
}

}  // namespace profiles::ui
