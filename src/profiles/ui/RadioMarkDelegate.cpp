/*
 * Paints check-state cells as a lone indicator centred in the cell, and turns a left-button
 * release inside the cell, or Space or Select, into checking that cell. Both paint and editorEvent
 * leave cells without a check indicator or check state to the base delegate. The focus frame is
 * dropped from every cell.
 */
#include "RadioMarkDelegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace profiles::ui {

// All three tests must hold: user-checkable, enabled, and a check state value present. Any other
// cell gets the base delegate's event handling.
bool RadioMarkDelegate::checkable(const QModelIndex& index) {
    return (index.flags() & Qt::ItemIsUserCheckable) && (index.flags() & Qt::ItemIsEnabled) &&
           index.data(Qt::CheckStateRole).isValid();
}

void RadioMarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Selection shows the row; a frame around one cell of it says nothing.
    opt.state &= ~QStyle::State_HasFocus;
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator)) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    // The background and selection as for any cell, then the mark alone in
    // the middle of the cell.
    const Qt::CheckState state = opt.checkState;
    // Without the indicator and text, the base draw paints only the background and selection, so
    // the mark does not also appear at the style's usual spot beside the text.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QStyleOptionViewItem mark = opt;
    mark.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QSize size = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &mark, widget)
                           .size()
                           .expandedTo(QSize(1, 1));
    // The mark is centred in the cell's own rect as passed in.
    mark.rect = QStyle::alignedRect(opt.direction, Qt::AlignCenter, size, option.rect);
    mark.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    // Only Checked draws as on; PartiallyChecked draws as off.
    mark.state |= state == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &mark, painter, widget);
}

bool RadioMarkDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!checkable(index))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The view selects the row; the mark follows the release.
            return false;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A press inside the cell that is released outside it, or released with another
            // button, does not check the cell.
            if (mouse->button() != Qt::LeftButton ||
                !option.rect.contains(mouse->position().toPoint()))
                return false;
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return false;
            break;
        }
        default:
            return false;
    }
    // A cell that is already checked swallows the event without calling setData, so a click never
    // unchecks it.
    if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
        return true;
    // The event counts as handled only if the model accepts the new state.
    return model->setData(index, Qt::Checked, Qt::CheckStateRole);
}

}  // namespace profiles::ui
