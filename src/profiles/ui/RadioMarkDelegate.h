// RadioMarkDelegate.h - draws the profile list's cells without a focus frame
// and its check marks as radio buttons centred in their column.
//
// A check mark answers a click anywhere in its cell and the space key, and a
// click only ever checks: the active profile is changed by checking another
// row, never by leaving the list without one (the list unchecks the others).
#pragma once

#include <QStyledItemDelegate>

namespace profiles::ui {

class RadioMarkDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

  private:
    static bool checkable(const QModelIndex& index);
};

}  // namespace profiles::ui
