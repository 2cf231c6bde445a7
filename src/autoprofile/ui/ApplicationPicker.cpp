/*
 * Builds a modal picker that turns a seen window or a typed id, an optional title part and a
 * profile into one Rule. The constructor lays out the tree of seen applications, the three form
 * fields, a hidden problem label and OK/Cancel. Choosing a tree row copies its id into the
 * application field, and activating a row accepts. accept() stores a rule only when checkedRule()
 * passes its checks, and the dialog stays open otherwise. Callers fill the picker with setSeen,
 * setExistingRules and, for an edit, setRule before running it.
 */
#include "autoprofile/ui/ApplicationPicker.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "widgets/SkinStyle.h"

namespace autoprofile::ui {

namespace {

// A title part is one line: line breaks pasted into the field become spaces.
QString oneLine(QString text) {
    // Each of '\r' and '\n' becomes its own space, so "a\r\nb" gives "a  b": trimmed() only
    // removes the ends, and a break inside the text still leaves spaces.
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text.trimmed();
}

}  // namespace

// appId wins whenever it is non-empty; the result is empty only when both are empty, and setSeen
// skips such windows.
std::string ApplicationIdOf(const FocusedWindow& window) {
    return window.appId.empty() ? window.windowClass : window.appId;
}

ApplicationPicker::ApplicationPicker(const settings::TextSource& texts,
                                     const QStringList& profileNames, QWidget* parent)
    : QDialog(parent), texts_(texts) {
    // Drawn as the program's message boxes are.
    setObjectName(QStringLiteral("SkinPlainDialog"));
    setWindowTitle(text("AUTO_PICKER_TITLE"));
    setAccessibleName(windowTitle());
    setMinimumWidth(520);

    seenLabel_ = new QLabel(text("AUTO_PICKER_SEEN"), this);
    seen_ = new QTreeWidget(this);
    seen_->setObjectName(QStringLiteral("seenApplications"));
    seen_->setAccessibleName(seenLabel_->text());
    seen_->setRootIsDecorated(false);
    seen_->setColumnCount(2);
    seen_->setHeaderLabels({text("AUTO_COLUMN_APPLICATION"), text("AUTO_PICKER_WINDOW")});
    seen_->header()->setStretchLastSection(true);
    // Column 0 keeps a fixed width while the stretched last section gives the window title
    // whatever width is left.
    seen_->setColumnWidth(0, 200);
    seen_->setMinimumHeight(150);
    seenLabel_->setBuddy(seen_);
    noneSeen_ = new QLabel(text("AUTO_PICKER_NONE_SEEN"), this);
    noneSeen_->setWordWrap(true);
    noneSeen_->setStyleSheet(QStringLiteral("color: %1;").arg(widgets::skin::kHint.name()));

    application_ = new QLineEdit(this);
    application_->setObjectName(QStringLiteral("applicationId"));
    application_->setPlaceholderText(text("AUTO_PICKER_APPLICATION_HINT"));
    title_ = new QLineEdit(this);
    title_->setObjectName(QStringLiteral("titlePart"));
    title_->setPlaceholderText(text("AUTO_PICKER_TITLE_HINT"));
    profile_ = new QComboBox(this);
    profile_->setObjectName(QStringLiteral("ruleProfile"));
    profile_->addItems(profileNames);

    auto* fields = new QFormLayout;
    fields->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const std::pair<const char*, QWidget*> rows[] = {{"AUTO_PICKER_APPLICATION", application_},
                                                     {"AUTO_PICKER_TITLE_PART", title_},
                                                     {"AUTO_PICKER_PROFILE", profile_}};
    for (const auto& [key, field] : rows) {
        auto* label = new QLabel(text(key), this);
        label->setBuddy(field);
        // Screen readers name the field by its label, without the colon.
        QString name = label->text();
        // For example, a label "Profile:" gives the field the accessible name "Profile".
        if (name.endsWith(u':'))
            name.chop(1);
        field->setAccessibleName(name);
        fields->addRow(label, field);
    }

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("pickerProblem"));
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: %1;").arg(widgets::skin::kWarning.name()));
    // It stays hidden until showProblem() sets a reason, and it hides again on a successful check
    // or the user's next edit.
    problem_->hide();

    auto* buttons = new QDialogButtonBox(this);
    // As the default button, OK is pressed by Enter inside the line edits, so Enter runs the same
    // checks as a click.
    ok_ = buttons->addButton(text("PROFILE_OK"), QDialogButtonBox::AcceptRole);
    ok_->setDefault(true);
    QPushButton* cancel = buttons->addButton(text("PROFILE_CANCLE"), QDialogButtonBox::RejectRole);
    ok_->setAccessibleName(ok_->text());
    cancel->setAccessibleName(cancel->text());
    // accepted goes to the overridden accept() so the checks run; Cancel goes straight to the base
    // reject().
    connect(buttons, &QDialogButtonBox::accepted, this, &ApplicationPicker::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    layout->addWidget(seenLabel_);
    layout->addWidget(seen_);
    layout->addWidget(noneSeen_);
    layout->addSpacing(4);
    layout->addLayout(fields);
    layout->addWidget(problem_);
    layout->addWidget(buttons);

    // Choosing a seen application fills in its id; a double click takes it.
    connect(seen_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // currentItemChanged can pass a null item, for example when setSeen() clears the tree. The
        // id is read from the UserRole data rather than from the shown text.
        if (item)
            application_->setText(item->data(0, Qt::UserRole).toString());
    });
    // Activation goes through accept() as well, so a seen application that cannot be stored is
    // refused like a typed one.
    connect(seen_, &QTreeWidget::itemActivated, this, [this] { accept(); });
    // A correction takes the old reason away.
    for (QLineEdit* field : {application_, title_})
        connect(field, &QLineEdit::textEdited, problem_, &QWidget::hide);
    // With no windows yet, the tree and its label start hidden and the "none seen" note is shown.
    setSeen({});
}

QString ApplicationPicker::text(const char* key) const {
    return QString::fromStdString(texts_.Text(key));
}

void ApplicationPicker::setSeen(const std::vector<FocusedWindow>& seen) {
    // Each call replaces every earlier row.
    seen_->clear();
    for (const FocusedWindow& window : seen) {
        const QString id = QString::fromStdString(ApplicationIdOf(window));
        if (id.isEmpty())
            continue;
        auto* item = new QTreeWidgetItem(seen_, {id, QString::fromStdString(window.title)});
        // The id is kept in UserRole, which the currentItemChanged handler copies into the field.
        item->setData(0, Qt::UserRole, id);
        item->setToolTip(1, item->text(1));
        item->setForeground(1, widgets::skin::kHint);
    }
    const bool any = seen_->topLevelItemCount() > 0;
    seen_->setVisible(any);
    seenLabel_->setVisible(any);
    noneSeen_->setVisible(!any);
}

void ApplicationPicker::setRule(const Rule& rule) {
    setWindowTitle(text("AUTO_PICKER_EDIT_TITLE"));
    setAccessibleName(windowTitle());
    application_->setText(QString::fromStdString(rule.application));
    title_->setText(QString::fromStdString(rule.titleContains));
    // A profile the keyboard lacks (a hand-edited settings file) shows no
    // choice and stays as it is unless one is made.
    keptProfile_ = rule.profile;
    // A stored profile of 5 with three names gives index -1 (no choice), and checkedRule() then
    // falls back to keptProfile_ = 5. An in-range profile selects its entry, and changing that
    // entry replaces it.
    profile_->setCurrentIndex(rule.profile >= 0 && rule.profile < profile_->count() ? rule.profile
                                                                                    : -1);
}

void ApplicationPicker::showProblem(const char* key) {
    problem_->setText(text(key));
    problem_->setAccessibleName(problem_->text());
    problem_->show();
}

std::optional<Rule> ApplicationPicker::checkedRule() {
    Rule rule;
    rule.application = application_->text().trimmed().toStdString();
    rule.titleContains = oneLine(title_->text()).toStdString();
    // For an added rule keptProfile_ keeps its initial 0, which is used only when the combo box
    // has no current entry.
    rule.profile = profile_->currentIndex() >= 0 ? profile_->currentIndex() : keptProfile_;
    if (!ValidApplication(rule.application)) {
        showProblem("AUTO_PICKER_INVALID");
        application_->setFocus();
        return std::nullopt;
    }
    // An earlier rule for the same windows would always win: this one could
    // never apply.
    const std::string id = NormaliseAppId(rule.application);
    const QString title = QString::fromStdString(rule.titleContains).toCaseFolded();
    for (const Rule& other : existing_)
        if (NormaliseAppId(other.application) == id &&
            QString::fromStdString(other.titleContains).toCaseFolded() == title) {
            showProblem("AUTO_PICKER_DUPLICATE");
            application_->setFocus();
            return std::nullopt;
        }
    // A successful check removes a reason left from an earlier attempt.
    problem_->hide();
    return rule;
}

void ApplicationPicker::accept() {
    // rule_ is overwritten on every attempt, so a refused OK leaves it empty and the dialog stays
    // open for a correction.
    rule_ = checkedRule();
    if (rule_)
        QDialog::accept();
}

}  // namespace autoprofile::ui
