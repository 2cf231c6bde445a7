/*
 * Implements a skinned dialog that edits a whole Rules set: the on/off switch, an ordered table of
 * rules (application, title part, profile) and the default profile. prepareOpening() loads the
 * skin once, keeps the given rules as stored_ and fills the controls. editedRules() reads the
 * rules back out of the widgets, and Apply emits rulesEdited with that result and makes it the new
 * stored_. Edits call refreshButtons(), which enables Apply only while editedRules() differs from
 * stored_. The filling_ flag keeps it quiet during bulk row updates. Adding and editing run an
 * ApplicationPicker through runPicker_, fed the seen windows and the other rules for its duplicate
 * check.
 */
#include "autoprofile/ui/AutoProfileDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <filesystem>

#include "autoprofile/ui/ApplicationPicker.h"
#include "autoprofile/ui/ProfileCellDelegate.h"
#include "autoprofile/ui/WatcherStatus.h"
#include "settings/SkinRect.h"
#include "widgets/CPngButton.h"
#include "widgets/Placement.h"
#include "widgets/SkinStyle.h"

namespace autoprofile::ui {

namespace {

// These indexes must match the header labels set in relabel() and the three columns the table is
// created with.
constexpr int kColumnApplication = 0;
constexpr int kColumnTitle = 1;
constexpr int kColumnProfile = 2;
// Profiles 0..2 take their names from the texts PROFILE_1..PROFILE_3.
constexpr int kProfileCount = 3;
constexpr const char* kSkinFile = "AutoProfile.ini";
// The title part as stored; the cell shows "any title" for an empty one.
constexpr int kTitleRole = Qt::UserRole + 2;

// The dialog's skin file. Given the profile manager's file, whose look it
// shares, it takes its own, which lies beside it: the other file places none
// of this dialog's controls.
std::string OwnSkinFile(const std::string& iniFile) {
    // A rectangle equal to {1, 1, 1, 1} is taken to mean the key is not in the file.
    const settings::SkinRect absent{1, 1, 1, 1};
    if (settings::ReadSkinRect(iniFile, widgets::kButtonInfoSection, "AUTO_RULE_LIST") != absent)
        return iniFile;
    // For example, ".../skin/Profile.ini" leads to ".../skin/AutoProfile.ini", which is used only
    // if it exists; otherwise the given file is kept.
    const std::filesystem::path own = std::filesystem::path(iniFile).parent_path() / kSkinFile;
    // The error_code overload makes a filesystem error count as "not there" instead of throwing.
    std::error_code error;
    return std::filesystem::exists(own, error) ? own.string() : iniFile;
}

QString richText(const std::string& text) {
    // The note is rich text, so every text from the text source is escaped before markup is put
    // around it.
    return QString::fromStdString(text).toHtmlEscaped();
}

}  // namespace

std::optional<Rule> RunPickerModally(ApplicationPicker& picker) {
    // A rejected picker gives nothing; an accepted one gives the rule its accept() stored.
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    return picker.rule();
}

AutoProfileDialog::AutoProfileDialog(std::string skinIniFile, QString skinFolder,
                                     const settings::TextSource& texts, QWidget* parent)
    : widgets::CImgDialogBase(parent),
      skinIniFile_(OwnSkinFile(skinIniFile)),
      skinFolder_(std::move(skinFolder)),
      texts_(texts) {
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("autoProfileTitle"));
    QFont heading = title_->font();
    heading.setPixelSize(13);
    heading.setBold(true);
    title_->setFont(heading);
    title_->setStyleSheet(QStringLiteral("color: #ffffff; background: transparent;"));

    switch_ = new QCheckBox(this);
    switch_->setObjectName(QStringLiteral("autoProfileSwitch"));

    // It starts with no rows and three columns: application, title part and profile.
    list_ = new QTableWidget(0, 3, this);
    list_->setObjectName(QStringLiteral("autoProfileRules"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the Profile column edits in place (a combo box); Tab leaves the list.
    list_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Without this, Tab would move between cells instead of on to the list's tool buttons.
    list_->setTabKeyNavigation(false);
    list_->setShowGrid(true);
    list_->setWordWrap(false);
    list_->setTextElideMode(Qt::ElideRight);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setHighlightSections(false);
    list_->horizontalHeader()->setStretchLastSection(true);
    // The Profile column takes what the two text columns leave.
    list_->setColumnWidth(kColumnApplication, 160);
    list_->setColumnWidth(kColumnTitle, 200);
    // Only the Profile column gets the combo-box delegate. The other two columns' items lack
    // ItemIsEditable, so the edit triggers above only open this editor.
    profileCells_ = new ProfileCellDelegate(list_);
    list_->setItemDelegateForColumn(kColumnProfile, profileCells_);
    // The filter catches Delete and F2 on the list; see eventFilter().
    list_->installEventFilter(this);

    defaultLabel_ = new QLabel(this);
    default_ = new QComboBox(this);
    default_->setObjectName(QStringLiteral("autoProfileDefault"));
    defaultLabel_->setBuddy(default_);

    watcher_ = new QLabel(this);
    watcher_->setObjectName(QStringLiteral("autoProfileWatcher"));
    QFont strong = watcher_->font();
    strong.setBold(true);
    watcher_->setFont(strong);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("autoProfileNote"));
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note_->setTextFormat(Qt::RichText);
    for (QLabel* label : {defaultLabel_, watcher_, note_})
        label->setAttribute(Qt::WA_TranslucentBackground);

    // Each entry holds the control id, the key that names the widget and its rectangle in the skin
    // file, the caption's text key, and the widget created in the loop below.
    buttons_ = {{kAddId, "FUNC_ADD", "AUTO_ADD", nullptr},
                {kRemoveId, "FUNC_DELETE", "AUTO_REMOVE", nullptr},
                {kUpId, "FUNC_UP", "AUTO_MOVE_UP", nullptr},
                {kDownId, "FUNC_DOWN", "AUTO_MOVE_DOWN", nullptr},
                {kOkId, "CONTROL_OK", "PROFILE_OK", nullptr},
                {kCancelId, "CONTROL_CANCEL", "PROFILE_CANCLE", nullptr},
                {kApplyId, "CONTROL2_APPLY", "PROFILE_APPLY", nullptr}};
    for (Button& b : buttons_) {
        b.widget = new widgets::CPngButton(this);
        b.widget->setObjectName(QString::fromLatin1(b.skinKey));
        QFont caption = b.widget->font();
        caption.setPixelSize(12);
        b.widget->setCaptionFont(caption);
    }
    connect(button(kAddId), &QAbstractButton::clicked, this, &AutoProfileDialog::addRule);
    connect(button(kRemoveId), &QAbstractButton::clicked, this,
            &AutoProfileDialog::removeSelectedRule);
    connect(button(kUpId), &QAbstractButton::clicked, this, [this] { moveSelectedRule(-1); });
    connect(button(kDownId), &QAbstractButton::clicked, this, [this] { moveSelectedRule(1); });
    connect(button(kApplyId), &QAbstractButton::clicked, this, &AutoProfileDialog::applyChanges);
    // OK first applies (which does nothing without changes) and then closes the dialog.
    connect(button(kOkId), &QAbstractButton::clicked, this, [this] {
        applyChanges();
        accept();
    });
    connect(button(kCancelId), &QAbstractButton::clicked, this, &QDialog::reject);

    connect(switch_, &QCheckBox::toggled, this, &AutoProfileDialog::refreshButtons);
    connect(default_, &QComboBox::currentIndexChanged, this, &AutoProfileDialog::refreshButtons);
    // setItem() during filling emits itemChanged for every cell; filling_ drops those, and the
    // cell's own edits still refresh Apply.
    connect(list_, &QTableWidget::itemChanged, this, [this] {
        if (!filling_)
            refreshButtons();
    });
    connect(list_, &QTableWidget::itemSelectionChanged, this, &AutoProfileDialog::refreshButtons);
    // The Profile cell edits in place; the rest of a rule in the picker.
    connect(list_, &QTableWidget::itemDoubleClicked, this, [this](QTableWidgetItem* item) {
        if (item->column() != kColumnProfile)
            editSelectedRule();
    });

    // Keyboard order: the switch, the list and its tools, the default, the
    // note (its command can be selected and copied), then OK, Cancel, Apply.
    QList<QWidget*> order = {switch_, list_};
    for (ControlId id : {kAddId, kRemoveId, kUpId, kDownId}) order << button(id);
    order << default_ << note_;
    for (ControlId id : {kOkId, kCancelId, kApplyId}) order << button(id);
    // Chains each widget to the next, giving the order listed above.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    relabel();
    refreshButtons();
}

AutoProfileDialog::~AutoProfileDialog() = default;

// Linear search over the seven buttons; an unknown id gives nullptr.
widgets::CPngButton* AutoProfileDialog::button(ControlId id) const {
    for (const Button& b : buttons_)
        if (b.id == id)
            return b.widget;
    return nullptr;
}

QString AutoProfileDialog::text(const char* key) const {
    return QString::fromStdString(texts_.Text(key));
}

QString AutoProfileDialog::profileName(int profile) const {
    // For example, profile 0 reads the text PROFILE_1.
    if (profile >= 0 && profile < kProfileCount)
        return text(("PROFILE_" + std::to_string(profile + 1)).c_str());
    // A profile the keyboard does not have (a hand-edited settings file) is
    // shown as it is and kept, never changed behind the user's back.
    return QString::number(profile + 1);
}

void AutoProfileDialog::relabel() {
    setWindowTitle(text("AUTO_TITLE"));
    setAccessibleName(windowTitle());
    title_->setText(windowTitle());
    title_->setAccessibleName(windowTitle());
    switch_->setText(text("AUTO_SWITCH"));
    switch_->setAccessibleName(switch_->text());
    list_->setHorizontalHeaderLabels(
        {text("AUTO_COLUMN_APPLICATION"), text("AUTO_COLUMN_TITLE"), text("AUTO_COLUMN_PROFILE")});
    // relabel() rewrites every visible text from texts_, including rows already in the table, so
    // calling it again updates them.
    for (int c = 0; c < list_->columnCount(); ++c)
        list_->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->setAccessibleName(text("AUTO_RULES"));
    QStringList names;
    for (int p = 0; p < kProfileCount; ++p) names << profileName(p);
    profileCells_->setProfileNames(names);
    for (int r = 0; r < list_->rowCount(); ++r) {
        QTableWidgetItem* profile = list_->item(r, kColumnProfile);
        // The name is rebuilt from the number in ProfileRole, not from the old text.
        profile->setText(profileName(profile->data(ProfileCellDelegate::ProfileRole).toInt()));
        // Only rows without a title part show the placeholder; the others keep their title.
        if (list_->item(r, kColumnTitle)->data(kTitleRole).toString().isEmpty())
            list_->item(r, kColumnTitle)->setText(text("AUTO_ANY_TITLE"));
    }

    defaultLabel_->setText(text("AUTO_DEFAULT"));
    defaultLabel_->setAccessibleName(defaultLabel_->text());
    QString defaultName = defaultLabel_->text();
    if (defaultName.endsWith(u':'))
        defaultName.chop(1);
    default_->setAccessibleName(defaultName);
    // Item 0 is "leave as it is" and items 1..3 are profiles 0..2. The blocker keeps clear() and
    // addItem() from reaching refreshButtons() with a passing index. std::max turns the -1 of the
    // first, empty combo box into 0.
    const int chosen = default_->currentIndex();
    const QSignalBlocker quiet(default_);
    default_->clear();
    default_->addItem(text("AUTO_DEFAULT_LEAVE"));
    default_->addItems(names);
    default_->setCurrentIndex(std::max(0, chosen));

    for (const Button& b : buttons_) {
        const QString label = text(b.textKey);
        b.widget->setCaption(label);
        b.widget->setAccessibleName(label);
    }
    // Redraws the watcher line and note from the last values shown, so they also take the current
    // texts.
    showWatcher(watcherShown_, needsExtensionShown_);
}

void AutoProfileDialog::initialiseSkin() {
    // The loaded sheets mark the skin as done; later openings skip all placing.
    if (sheets_)
        return;
    // As the profile manager: the pictures are loaded once per run and only
    // the buttons' rectangles are kept; a missing one ends the program.
    std::vector<std::string_view> keys;
    for (const Button& b : buttons_) keys.push_back(b.skinKey);
    // The three sheets s[0..2] are the normal, hover and pressed pictures, in the order of the
    // names given.
    sheets_ = widgets::LoadButtonSheetsOrExit(
        skinFolder_,
        {QStringLiteral("AutoProfile_normal.jpg"), QStringLiteral("AutoProfile_over.jpg"),
         QStringLiteral("AutoProfile_down.jpg")},
        devicePixelRatioF(), skinIniFile_, keys);
    InitSkinnedWindow(skinIniFile_, skinFolder_);
    const widgets::SkinSheets& s = *sheets_;
    // Normal, hover, pressed, disabled, checked. The skin draws Apply's
    // disabled look in the pressed picture; the list's tools are disabled
    // without a selection and then keep their plain look with a dimmed caption.
    const std::array<const widgets::SkinSheet*, 5> applyPictures = {&s[0], &s[1], &s[2], &s[2],
                                                                    &s[0]};
    const std::array<const widgets::SkinSheet*, 5> pictures = {&s[0], &s[1], &s[2], &s[0], &s[0]};
    for (const Button& b : buttons_)
        widgets::PlaceSkinButton(b.widget, skinIniFile_, widgets::kButtonInfoSection, b.skinKey,
                                 b.id == kApplyId ? applyPictures : pictures);
    // Each control takes its place from its own key in the skin file's button section.
    const std::pair<QWidget*, const char*> places[] = {{title_, "CONTROL_CAPTION"},
                                                       {switch_, "AUTO_SWITCH"},
                                                       {list_, "AUTO_RULE_LIST"},
                                                       {defaultLabel_, "AUTO_DEFAULT_STATIC"},
                                                       {default_, "AUTO_DEFAULT_COMBO"},
                                                       {watcher_, "AUTO_WATCHER"},
                                                       {note_, "AUTO_NOTE"}};
    for (const auto& [control, key] : places)
        widgets::PlaceControl(control, skinIniFile_, widgets::kButtonInfoSection, key);
    // Runs again now that the buttons exist in their skinned form, so their enabled states are
    // set.
    refreshButtons();
}

void AutoProfileDialog::prepareOpening(const Rules& rules, Watcher watcher,
                                       bool needsShellExtension,
                                       const std::vector<FocusedWindow>& seen) {
    initialiseSkin();
    ++openCount_;
    // stored_ is set before the controls are filled, because it is the baseline hasChanges()
    // compares editedRules() against.
    stored_ = rules;
    seen_ = seen;
    showRules(rules);
    showWatcher(watcher, needsShellExtension);
    refreshButtons();
    list_->setFocus();
}

void AutoProfileDialog::open(const Rules& rules, Watcher watcher, bool needsShellExtension,
                             const std::vector<FocusedWindow>& seen) {
    prepareOpening(rules, watcher, needsShellExtension, seen);
    // exec() blocks until done() ends the dialog.
    exec();
}

void AutoProfileDialog::done(int result) {
    // The guard keeps the count from going below zero when the dialog closes without having been
    // opened through prepareOpening().
    if (openCount_ > 0)
        --openCount_;
    widgets::CImgDialogBase::done(result);
}

void AutoProfileDialog::showRules(const Rules& rules) {
    filling_ = true;
    switch_->setChecked(rules.enabled);
    const std::optional<int> shown = rules.defaultProfile;
    // A default the keyboard cannot take reads as "leave as it is".
    default_->setCurrentIndex(shown && *shown >= 0 && *shown < kProfileCount ? *shown + 1 : 0);
    // Clearing the row count drops the rows of an earlier opening before the new rules are added
    // in order.
    list_->setRowCount(0);
    for (const Rule& rule : rules.rules) appendRow(rule);
    filling_ = false;
    // The first row is selected after filling_ is cleared, so its selection change refreshes the
    // buttons.
    if (list_->rowCount() > 0)
        selectRow(0);
}

void AutoProfileDialog::appendRow(const Rule& rule) {
    const int r = list_->rowCount();
    list_->insertRow(r);
    fillRow(r, rule);
}

void AutoProfileDialog::fillRow(int r, const Rule& rule) {
    // Saving and restoring the flag lets fillRow run inside showRules() and on its own, as after
    // editing a rule, without ending the outer fill early.
    const bool wasFilling = filling_;
    filling_ = true;
    auto* application = new QTableWidgetItem(QString::fromStdString(rule.application));
    // The application and title cells are selectable only; they change through the picker, not in
    // place.
    application->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    application->setToolTip(application->text());
    list_->setItem(r, kColumnApplication, application);

    const QString titlePart = QString::fromStdString(rule.titleContains);
    auto* title = new QTableWidgetItem(titlePart.isEmpty() ? text("AUTO_ANY_TITLE") : titlePart);
    title->setData(kTitleRole, titlePart);
    title->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // An empty title part shows the placeholder in the hint colour and italics, without a tooltip.
    if (titlePart.isEmpty()) {
        title->setForeground(widgets::skin::kHint);
        QFont quiet = list_->font();
        quiet.setItalic(true);
        title->setFont(quiet);
    } else {
        title->setToolTip(titlePart);
    }
    list_->setItem(r, kColumnTitle, title);

    auto* profile = new QTableWidgetItem(profileName(rule.profile));
    // The number lives in ProfileRole and the text is only its name; editedRules() and relabel()
    // read the number.
    profile->setData(ProfileCellDelegate::ProfileRole, rule.profile);
    profile->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    list_->setItem(r, kColumnProfile, profile);
    filling_ = wasFilling;
}

void AutoProfileDialog::showWatcher(Watcher watcher, bool needsShellExtension) {
    // Kept so that relabel() can draw the same state again with new texts.
    watcherShown_ = watcher;
    needsExtensionShown_ = needsShellExtension;
    watcher_->setText(QString::fromStdString(WatcherLine(watcher, texts_)));
    watcher_->setAccessibleName(watcher_->text());
    const QColor lineColour =
        watcher == Watcher::None ? widgets::skin::kWarning : widgets::skin::kLegend;
    watcher_->setStyleSheet(QStringLiteral("color: %1;").arg(lineColour.name()));

    QString html;
    QString spoken;
    if (needsShellExtension) {
        // The steps, with the command set apart so it reads (and copies) as one.
        const SetupSteps setup = ShellExtensionSteps(texts_);
        const QString command = QString::fromStdString(ShellExtensionEnableCommand());
        html = QStringLiteral("<p style='margin:0'>%1</p><ol style='margin:2px 0 0 0'>")
                   .arg(richText(setup.intro));
        spoken = QString::fromStdString(setup.intro);
        for (const std::string& step : setup.steps) {
            QString item = richText(step);
            // The step has already been escaped, so the escaped command is searched for; every
            // occurrence is wrapped in a monospace span.
            item.replace(command.toHtmlEscaped(),
                         QStringLiteral("<span style='font-family: monospace; color: %1'>%2</span>")
                             .arg(widgets::skin::kAccent.name(), command.toHtmlEscaped()));
            html += QStringLiteral("<li>%1</li>").arg(item);
            // The accessible name is the plain text of the intro and steps, without the markup.
            spoken += u' ' + QString::fromStdString(step);
        }
        html += QStringLiteral("</ol>");
        note_->setStyleSheet(QStringLiteral("color: %1;").arg(widgets::skin::kText.name()));
        // Selectable and focusable only in this case, so the command can be copied; in the other
        // branch the note is skipped by Tab.
        note_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        note_->setFocusPolicy(Qt::StrongFocus);
    } else {
        spoken = text("AUTO_NOTE_MATCH") + u' ' + text("AUTO_NOTE_BY_HAND");
        html = spoken.toHtmlEscaped();
        note_->setStyleSheet(QStringLiteral("color: %1;").arg(widgets::skin::kHint.name()));
        note_->setTextInteractionFlags(Qt::NoTextInteraction);
        note_->setFocusPolicy(Qt::NoFocus);
    }
    note_->setText(html);
    note_->setAccessibleName(spoken);
}

Rules AutoProfileDialog::editedRules() const {
    Rules rules;
    rules.enabled = switch_->isChecked();
    // Index 0 gives no default; index k gives profile k - 1.
    if (default_->currentIndex() > 0)
        rules.defaultProfile = default_->currentIndex() - 1;
    // Rules come out in table order, which is the order they apply in.
    for (int r = 0; r < list_->rowCount(); ++r) {
        Rule rule;
        rule.application = list_->item(r, kColumnApplication)->text().toStdString();
        rule.titleContains =
            list_->item(r, kColumnTitle)->data(kTitleRole).toString().toStdString();
        rule.profile =
            list_->item(r, kColumnProfile)->data(ProfileCellDelegate::ProfileRole).toInt();
        rules.rules.push_back(std::move(rule));
    }
    // A default the keyboard cannot take was shown as "leave as it is"; kept
    // as it was unless the user chose another.
    if (!rules.defaultProfile && default_->currentIndex() == 0 && stored_.defaultProfile &&
        (*stored_.defaultProfile < 0 || *stored_.defaultProfile >= kProfileCount))
        rules.defaultProfile = stored_.defaultProfile;
    return rules;
}

bool AutoProfileDialog::hasChanges() const {
    return editedRules() != stored_;
}

int AutoProfileDialog::selectedRow() const {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    // With single selection there is at most one selected row; -1 means none.
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void AutoProfileDialog::selectRow(int row) {
    // Out-of-range rows are ignored, such as -1 after the last rule is removed.
    if (row < 0 || row >= list_->rowCount())
        return;
    list_->setCurrentCell(row, kColumnApplication);
    list_->selectRow(row);
}

void AutoProfileDialog::refreshButtons() {
    if (filling_)
        return;
    const int row = selectedRow();
    button(kRemoveId)->setEnabled(row >= 0);
    button(kUpId)->setEnabled(row > 0);
    button(kDownId)->setEnabled(row >= 0 && row + 1 < list_->rowCount());
    // hasChanges() rebuilds the whole edited rule set from the widgets on every refresh.
    button(kApplyId)->setEnabled(hasChanges());
}

void AutoProfileDialog::addRule() {
    // The picker gets the profile names the delegate was given in relabel().
    ApplicationPicker picker(texts_, profileCells_->profileNames(), this);
    picker.setSeen(seen_);
    // Every current row, unapplied edits included, is passed so the picker refuses a rule that an
    // earlier one already covers.
    picker.setExistingRules(editedRules().rules);
    const std::optional<Rule> rule = runPicker_(picker);
    if (!rule)
        return;
    // A new rule goes to the end, where every other rule is checked before it.
    appendRow(*rule);
    selectRow(list_->rowCount() - 1);
    refreshButtons();
    list_->setFocus();
}

void AutoProfileDialog::editSelectedRule() {
    const int row = selectedRow();
    if (row < 0)
        return;
    std::vector<Rule> others = editedRules().rules;
    // The rule is copied before the erase, which would otherwise invalidate it.
    const Rule rule = others[static_cast<size_t>(row)];
    // The edited rule itself is left out, so keeping its application and title is not refused as a
    // duplicate.
    others.erase(others.begin() + row);
    ApplicationPicker picker(texts_, profileCells_->profileNames(), this);
    picker.setSeen(seen_);
    picker.setExistingRules(std::move(others));
    picker.setRule(rule);
    const std::optional<Rule> edited = runPicker_(picker);
    if (!edited)
        return;
    // The row's items are replaced where they are, so the rule keeps its place in the order.
    fillRow(row, *edited);
    selectRow(row);
    refreshButtons();
}

void AutoProfileDialog::removeSelectedRule() {
    const int row = selectedRow();
    if (row < 0)
        return;
    list_->removeRow(row);
    // The next rule (or the last one) takes the selection, so Delete can go on.
    selectRow(std::min(row, list_->rowCount() - 1));
    refreshButtons();
}

void AutoProfileDialog::moveSelectedRule(int step) {
    const int row = selectedRow();
    const int target = row + step;
    // For example, Up on row 0 (target -1) or Down on the last row does nothing.
    if (row < 0 || target < 0 || target >= list_->rowCount())
        return;
    // The items of the two rows are swapped cell by cell; filling_ keeps the setItem() calls from
    // refreshing in the middle of the swap.
    filling_ = true;
    for (int c = 0; c < list_->columnCount(); ++c) {
        QTableWidgetItem* moving = list_->takeItem(row, c);
        list_->setItem(row, c, list_->takeItem(target, c));
        list_->setItem(target, c, moving);
    }
    filling_ = false;
    selectRow(target);
    refreshButtons();
}

void AutoProfileDialog::applyChanges() {
    // Without changes nothing is emitted, so OK on an unchanged dialog sends no rulesEdited.
    if (!hasChanges())
        return;
    stored_ = editedRules();
    emit rulesEdited(stored_);
    refreshButtons();
}

void AutoProfileDialog::keyPressEvent(QKeyEvent* event) {
    // Enter presses the skin button that has the focus, and is OK anywhere
    // else (the list and the combo boxes leave it to the dialog); Escape is
    // Cancel, as in every dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        auto* focused = qobject_cast<widgets::CPngButton*>(focusWidget());
        (focused && focused->isEnabled() ? focused : button(kOkId))->click();
        event->accept();
        return;
    }
    // Every other key, Escape included, goes to the base dialog.
    widgets::CImgDialogBase::keyPressEvent(event);
}

bool AutoProfileDialog::eventFilter(QObject* watched, QEvent* event) {
    // An open profile editor has the focus itself, so Delete here is meant
    // for the selected rule.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete) {
            removeSelectedRule();
            return true;
        }
        // F2 edits the cell in place in the Profile column, the rule elsewhere.
        if (key == Qt::Key_F2 && list_->currentColumn() != kColumnProfile) {
            editSelectedRule();
            return true;
        }
    }
    return widgets::CImgDialogBase::eventFilter(watched, event);
}

}  // namespace autoprofile::ui
