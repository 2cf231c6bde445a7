/*
 * Edits and draws the Profile column of the rule list. createEditor builds a combo box of names_
 * that commits and closes as soon as a choice is taken; setEditorData selects the profile stored
 * under ProfileRole, and setModelData writes back both that index and its name as the shown text.
 * paint draws the normal cell, then a chevron at its right edge. setProfileNames must be called
 * before editing, since the combo's items and the range check both come from names_.
 */
#include "autoprofile/ui/ProfileCellDelegate.h"

#include <QComboBox>
#include <QPainter>
#include <QPainterPath>

#include "widgets/SkinStyle.h"

namespace autoprofile::ui {

ProfileCellDelegate::ProfileCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* ProfileCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex&) const {
    auto* combo = new QComboBox(parent);
    combo->addItems(names_);
    // A choice is taken at once, so the list below stays in step with it.
    connect(combo, &QComboBox::activated, this, [this, combo] {
        // commitData and closeEditor are signals and so not const, while createEditor is;
        // commitData makes the view call setModelData straight away.
        emit const_cast<ProfileCellDelegate*>(this)->commitData(combo);
        emit const_cast<ProfileCellDelegate*>(this)->closeEditor(combo);
    });
    return combo;
}

void ProfileCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    combo->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
    // A cell with no ProfileRole reads as 0, the first profile.
    combo->setCurrentIndex(index.data(ProfileRole).toInt());
}

void ProfileCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const {
    const int profile = static_cast<QComboBox*>(editor)->currentIndex();
    // A combo with nothing chosen (-1), or names_ changed since the editor opened, leaves the cell
    // as it was.
    if (profile < 0 || profile >= names_.size())
        return;
    model->setData(index, profile, ProfileRole);
    // The name is stored as display text too, so the cell reads right without the delegate.
    model->setData(index, names_[profile], Qt::DisplayRole);
}

void ProfileCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // A chevron says that the cell is a choice, as a combo box's arrow does.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(QPen(selected ? widgets::skin::kHeading : widgets::skin::kHint, 1.5));
    // The chevron is 8 pixels wide and 4 high, pointing down, centred 11.5 pixels in from the
    // right edge.
    const QPointF centre(option.rect.right() - 11.5, option.rect.center().y() + 0.5);
    QPainterPath chevron;
    chevron.moveTo(centre + QPointF(-4, -2));
    chevron.lineTo(centre + QPointF(0, 2));
    chevron.lineTo(centre + QPointF(4, -2));
    painter->drawPath(chevron);
    painter->restore();
}

}  // namespace autoprofile::ui
