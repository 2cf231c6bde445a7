/*
 * Ties the macro page's widgets (name chooser, cycles field, action table and buttons) to items_,
 * a working copy of the store's macro list. current_ indexes the macro shown, whose cycles and
 * actions live in the widgets and the table model. storeMacro writes them back before a switch, an
 * add or a commit. suppress_ makes selectMacro ignore chooser signals raised by the page's own
 * changes. While recording, recorder_ is the sink of capture_, and stopRecording runs before edits
 * that would clash with it.
 */
#include "MacroPage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <mutex>

#include "ActionEditDelegate.h"
#include "AssignmentStore.h"
#include "MacroImage.h"
#include "Prompts.h"
#include "settings/SettingsValues.h"
#include "settings/TextSource.h"

namespace macros::ui {

namespace {

constexpr int kMinCycles = 1;
constexpr int kMaxCycles = 255;
// One unit is kept back for the terminator that MacroRecord::setName preserves.
constexpr int kMaxNameUnits = static_cast<int>(kMacroNameUnits) - 1;
// Wide enough for the longest key names and the pause heading at the list's
// small type; the pause column takes what the list has left.
constexpr int kColumnWidths[] = {104, 56, 68};
constexpr int kRowHeight = 22;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString NameOf(const MacroRecord& record) {
    const std::u16string name = record.nameText();
    return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
}

void SetName(MacroRecord& record, const QString& name) {
    // The QString's UTF-16 units are passed as they are; setName cuts anything beyond
    // kMacroNameUnits-1 units.
    record.setName(std::u16string_view(reinterpret_cast<const char16_t*>(name.utf16()),
                                       static_cast<size_t>(name.size())));
}

}  // namespace

MacroPage::MacroPage(const MacroPageControls& controls, keys::AssignmentStore& working,
                     keys::Prompts& prompts, const settings::TextSource& texts,
                     MacroRecorder::Clock clock, QObject* parent)
    : QObject(parent),
      c_(controls),
      working_(working),
      prompts_(prompts),
      texts_(texts),
      model_(texts),
      delegate_(new ActionEditDelegate(texts, this)),
      recorder_(std::move(clock)) {
    // The chooser's line edit is where names are typed. NoInsert stops Enter from adding items,
    // since renameOrCreate manages them, and without a completer typing is not filled in from
    // another macro's name.
    c_.chooser->setEditable(true);
    c_.chooser->setInsertPolicy(QComboBox::NoInsert);
    c_.chooser->setCompleter(nullptr);
    // Matches setName's limit, so the typed text and the stored name agree.
    c_.chooser->lineEdit()->setMaxLength(kMaxNameUnits);

    QTableView* view = c_.actions;
    view->setModel(&model_);
    view->setItemDelegate(delegate_);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editors open on a double click, a click on an already selected cell, or the platform edit
    // key.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    for (int i = 0; i < ActionTableModel::ColumnCount; ++i)
        view->setColumnWidth(i, kColumnWidths[i]);
    view->horizontalHeader()->setStretchLastSection(true);

    c_.record->setCheckable(true);
    c_.recordDelay->setCheckable(true);

    delegate_->setBeforeDelayEdit([this] { stopRecording(); });
    delegate_->setOnDelayTooLong([this] {
        // Shown after the editor has closed, so the message box cannot pull
        // the focus from an editor that is still committing.
        QTimer::singleShot(0, this, [this] {
            prompts_.showMessage("MACRO_ACTION_ERR_DELAY_MAX", false,
                                 std::to_string(MAX_ACTION_DELAY_MS));
        });
    });
    // The row and column of the edit are dropped; the page only reports that something changed.
    connect(delegate_, &ActionEditDelegate::actionEdited, this, [this] { emit changed(); });

    connect(c_.chooser, &QComboBox::currentIndexChanged, this, &MacroPage::selectMacro);
    // textEdited fires only for user typing, not for setItemText or setCurrentIndex, so
    // renameOrCreate never runs on the page's own changes.
    connect(c_.chooser->lineEdit(), &QLineEdit::textEdited, this, &MacroPage::renameOrCreate);
    connect(c_.cycles, &QLineEdit::textEdited, this, &MacroPage::correctCycles);
    connect(c_.add, &QAbstractButton::clicked, this, &MacroPage::addMacro);
    connect(c_.remove, &QAbstractButton::clicked, this, &MacroPage::deleteMacro);
    connect(c_.record, &QAbstractButton::clicked, this, &MacroPage::toggleRecording);
    connect(c_.deleteAction, &QAbstractButton::clicked, this, &MacroPage::deleteAction);
    connect(c_.clearActions, &QAbstractButton::clicked, this, &MacroPage::clearActions);
    connect(c_.top, &QAbstractButton::clicked, this, [this] { moveAction(MoveTo::Top); });
    connect(c_.up, &QAbstractButton::clicked, this, [this] { moveAction(MoveTo::Up); });
    connect(c_.down, &QAbstractButton::clicked, this, [this] { moveAction(MoveTo::Down); });
    connect(c_.bottom, &QAbstractButton::clicked, this, [this] { moveAction(MoveTo::Bottom); });
    connect(c_.recordDelay, &QAbstractButton::clicked, this, &MacroPage::toggleRecordDelay);

    updateActionButtons();
    updateRecordLook();
}

MacroPage::~MacroPage() {
    // Removes the recorder as the filter's sink, so the application-wide filter stops handing keys
    // to it.
    capture_.setSink(nullptr);
}

void MacroPage::load() {
    // Clears every widget and item first, so loading twice does not duplicate chooser entries.
    unload();
    {
        // The store's lock is held only while the list is copied.
        std::lock_guard<std::recursive_mutex> guard(working_.lock());
        items_ = working_.macros;
    }
    suppress_ = true;
    for (MacroRecord& record : items_) {
        // Loaded macros are already in the store, so none counts as new.
        record.isNew = 0;
        c_.chooser->addItem(NameOf(record));
    }
    // No macro is shown after loading; suppress_ keeps selectMacro from running on this change.
    c_.chooser->setCurrentIndex(-1);
    suppress_ = false;
    current_ = -1;
    c_.cycles->setText(QStringLiteral("1"));
    // The loaded setting is passed through SaveRecordDelay, and its result becomes recordDelay_;
    // the button is checked only for 1.
    recordDelay_ = SaveRecordDelay(texts_, LoadRecordDelay(texts_));
    c_.recordDelay->setChecked(recordDelay_ == 1);
    updateActionButtons();
}

void MacroPage::selectMacroById(uint16_t id) {
    if (items_.empty()) {
        setCurrentItem(-1);
        showMacro();
        return;
    }
    // An id that no macro has falls back to the first macro.
    int position = 0;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].id == id) {
            position = static_cast<int>(i);
            break;
        }
    // The shown macro is stored before switching; showMacro reloads from items_, so unstored edits
    // would be lost.
    if (current_ >= 0)
        storeMacro(current_);
    setCurrentItem(position);
    showMacro();
}

void MacroPage::unload() {
    stopRecording();
    // Recording is stopped and any open editor is committed before the rows are cleared, so
    // neither writes into a list that is being emptied.
    endCellEdit();
    model_.clearActions();
    suppress_ = true;
    c_.chooser->clear();
    suppress_ = false;
    items_.clear();
    current_ = -1;
    recordDelay_ = 0;
    updateActionButtons();
}

keys::CommitResult MacroPage::commit() {
    endCellEdit();
    stopRecording();
    // The shown macro's widgets are written back so the commit includes them.
    if (current_ >= 0)
        storeMacro(current_);
    const keys::CommitResult result = keys::CommitMacroList(working_, items_);
    // isNew is cleared after any commit, whatever its result.
    for (MacroRecord& record : items_) record.isNew = 0;
    return result;
}

void MacroPage::setCurrentItem(int index) {
    // The change is not seen by selectMacro; callers decide whether to store the previous macro
    // first.
    suppress_ = true;
    c_.chooser->setCurrentIndex(index);
    suppress_ = false;
    current_ = index;
}

void MacroPage::selectMacro(int index) {
    if (suppress_)
        return;
    // The previous macro is stored under its old index before current_ moves on.
    if (current_ >= 0 && current_ < macroCount())
        storeMacro(current_);
    current_ = index;
    showMacro();
}

void MacroPage::showMacro() {
    endCellEdit();
    // Rows are rebuilt with keepOwnDelay true, so each action keeps its saved pause.
    model_.clearActions();
    if (current_ >= 0 && current_ < macroCount()) {
        const MacroRecord& record = items_[static_cast<size_t>(current_)];
        c_.cycles->setText(QString::number(record.cycles));
        // actionCount is clamped to the array, since decoding does not check it.
        const size_t count = std::min<size_t>(record.actionCount, MAX_MACRO_ACTIONS);
        for (size_t i = 0; i < count; ++i) model_.insertAction(record.actions[i], true);
    }
    updateActionButtons();
}

void MacroPage::storeMacro(int index) {
    if (index < 0 || index >= macroCount())
        return;
    MacroRecord& record = items_[static_cast<size_t>(index)];
    // correctCycles keeps the field within 1..255, which fits the uint8_t.
    record.cycles = static_cast<uint8_t>(settings::ParseDecimal(c_.cycles->text().toStdString()));
    const auto& rows = model_.actions();
    record.actionCount = static_cast<uint16_t>(rows.size());
    // Relies on the model holding at most MAX_MACRO_ACTIONS rows, which insertAction enforces. The
    // tail is reset so that actions removed from the list do not linger in the record.
    std::copy(rows.begin(), rows.end(), record.actions.begin());
    std::fill(record.actions.begin() + static_cast<std::ptrdiff_t>(rows.size()),
              record.actions.end(), MacroAction{});
}

MacroRecord MacroPage::newRecord(const QString& name) const {
    MacroRecord record;
    SetName(record, name);
    record.cycles = 1;
    record.isNew = 1;
    std::vector<uint16_t> ids;
    ids.reserve(items_.size());
    for (const MacroRecord& m : items_) ids.push_back(m.id);
    // The new id comes from AllocateMacroId given every existing id.
    record.id = AllocateMacroId(ids);
    record.actionCount = 0;
    return record;
}

void MacroPage::addMacro() {
    if (items_.size() >= MAX_MACROS) {
        prompts_.showMessage("MACRO_ERR_MAX", false, std::to_string(MAX_MACROS));
        return;
    }
    // With no macros left the numbering starts again.
    if (items_.empty())
        nameCounter_ = 0;
    const QString prefix = Q(texts_.Text("MACRO_NEW_PREFIX"));
    QString name;
    // A name that begins an existing one is skipped; the counter moves on,
    // so the search ends after at most one step per macro.
    do {
        // Example with prefix P and an existing "P1": the counter goes 0 to 1, "P1" matches, so it
        // goes on to "P2". A name that starts an existing one, such as "P1" beside "P12", is
        // skipped too.
        name = prefix + QString::number(++nameCounter_);
    } while (c_.chooser->findText(name, Qt::MatchStartsWith) >= 0);

    MacroRecord record = newRecord(name);
    // storeMacro is given an index, so the push_back after it cannot leave it writing to a moved
    // element.
    if (current_ >= 0)
        storeMacro(current_);
    items_.push_back(record);
    suppress_ = true;
    // Adding the first item can change the chooser's current index, so suppress_ keeps selectMacro
    // from reacting.
    c_.chooser->addItem(NameOf(items_.back()));
    suppress_ = false;
    setCurrentItem(macroCount() - 1);
    showMacro();
    emit changed();
}

void MacroPage::renameOrCreate(const QString& typed) {
    // Typing renames the shown macro; with no macros at all, typing creates the first one under
    // the typed name.
    if (!items_.empty() && current_ >= 0 && current_ < macroCount()) {
        MacroRecord& record = items_[static_cast<size_t>(current_)];
        SetName(record, typed);
        QLineEdit* edit = c_.chooser->lineEdit();
        // setItemText rewrites the line edit and moves its cursor, so the cursor is restored,
        // limited to the new text length.
        const int cursor = edit->cursorPosition();
        suppress_ = true;
        c_.chooser->setItemText(current_, NameOf(record));
        suppress_ = false;
        edit->setCursorPosition(std::min(cursor, static_cast<int>(edit->text().size())));
    } else if (items_.empty()) {
        items_.push_back(newRecord(typed));
        suppress_ = true;
        c_.chooser->insertItem(0, NameOf(items_.front()));
        suppress_ = false;
        setCurrentItem(0);
        showMacro();
    }
    emit changed();
}

void MacroPage::correctCycles(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Empty or non-numeric text becomes 1 and 300 becomes 255; values from 1 to 255 are left as
    // typed.
    if (!ok || v < kMinCycles)
        c_.cycles->setText(QString::number(kMinCycles));
    else if (v > kMaxCycles)
        c_.cycles->setText(QString::number(kMaxCycles));
    emit changed();
}

void MacroPage::deleteMacro() {
    if (items_.empty() || current_ < 0 || current_ >= macroCount())
        return;
    // A false result from FindMacroUse leaves the macro in place.
    if (!keys::FindMacroUse(working_, prompts_, items_[static_cast<size_t>(current_)]))
        return;
    const int removed = current_;
    items_.erase(items_.begin() + removed);
    suppress_ = true;
    c_.chooser->removeItem(removed);
    suppress_ = false;
    current_ = -1;  // the removed macro's rows must not be stored anywhere
    // The macro before the removed one is shown next: removing index 3 shows 2, and removing index
    // 0 shows the new first macro.
    setCurrentItem(items_.empty() ? -1 : std::max(0, removed - 1));
    showMacro();
    emit changed();
}

int MacroPage::selectedRow() const {
    const QModelIndexList rows = c_.actions->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void MacroPage::selectRow(int row) {
    const QModelIndex index = model_.index(row, 0);
    c_.actions->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    c_.actions->scrollTo(index);
}

void MacroPage::insertRecorded(const MacroAction& action) {
    // The action goes after the selected row, or at the end when none is selected, and is then
    // selected, so the next one follows it.
    const int row = model_.insertAction(action, false, selectedRow());
    if (row < 0)
        return;
    selectRow(row);
    emit changed();
}

void MacroPage::deleteAction() {
    const int row = selectedRow();
    if (row < 0)
        return;
    endCellEdit();
    model_.removeAction(row);
    emit changed();
}

void MacroPage::clearActions() {
    if (model_.rowCount() == 0)
        return;
    // Clearing needs the user's confirmation; deleting one action does not.
    if (!prompts_.askYesNo("MACRO_ACTION_CLEAR_CONFIRM"))
        return;
    endCellEdit();
    model_.clearActions();
    emit changed();
}

void MacroPage::moveAction(MoveTo to) {
    const int row = selectedRow();
    if (row < 0)
        return;
    endCellEdit();
    // moveAction returns the row the action ended up in (unchanged at an edge), which is
    // reselected.
    selectRow(model_.moveAction(row, to));
    // Gives the focus back to the table after a button click.
    c_.actions->setFocus();
    emit changed();
}

void MacroPage::toggleRecordDelay() {
    // Toggles between 0 and 1; the value kept is the one SaveRecordDelay returns.
    recordDelay_ = SaveRecordDelay(texts_, recordDelay_ == 1 ? 0 : 1);
    c_.recordDelay->setChecked(recordDelay_ == 1);
}

void MacroPage::toggleRecording() {
    if (recorder_.recording()) {
        stopRecording();
        return;
    }
    // With no macro shown there is nothing to record into.
    if (current_ < 0)
        return;
    // The recorder is started before it becomes the sink, so it is ready for the first key the
    // filter hands over.
    recorder_.start(*this);
    capture_.setSink(&recorder_);
    updateRecordLook();
}

void MacroPage::stopRecording() {
    // Either an active recorder or an active filter is enough to go on, so both are always shut
    // down together.
    if (!recorder_.recording() && !capture_.active())
        return;
    capture_.setSink(nullptr);
    recorder_.stop();
    updateRecordLook();
}

void MacroPage::endCellEdit() {
    // The view keeps an open editor as the index widget of its cell; the
    // delegate's two signals make the view write it back and close it.
    if (QWidget* editor = c_.actions->indexWidget(c_.actions->currentIndex())) {
        // commitData makes the view write the editor's value back; closeEditor then removes the
        // editor.
        emit delegate_->commitData(editor);
        emit delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void MacroPage::updateActionButtons() {
    // The action buttons work only while a macro is shown.
    const bool on = current_ >= 0;
    for (QAbstractButton* b :
         {c_.record, c_.deleteAction, c_.clearActions, c_.top, c_.up, c_.down, c_.bottom})
        b->setEnabled(on);
}

void MacroPage::updateRecordLook() {
    const bool on = recorder_.recording();
    const QString caption = Q(texts_.Text(on ? "MACRO_ACTION_STOP_RECORD" : "MACRO_ACTION_RECORD"));
    // An optional caption setter from the controls takes precedence over the button's own text.
    if (c_.setRecordCaption)
        c_.setRecordCaption(caption);
    else
        c_.record->setText(caption);
    c_.record->setAccessibleName(caption);
    c_.record->setChecked(on);
    // Adding, removing and choosing macros are locked while recording, so the shown macro cannot
    // change under the recorder.
    c_.add->setEnabled(!on);
    c_.remove->setEnabled(!on);
    c_.chooser->setEnabled(!on);
}

void MacroPage::setEditorStyleSheet(const QString& sheet) {
    delegate_->setEditorStyleSheet(sheet);
}

void MacroPage::retranslate() {
    model_.retranslate();
    updateRecordLook();
}

}  // namespace macros::ui
