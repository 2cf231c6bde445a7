// ProfileCellDelegate.h - the Profile column of the rule list: the cell shows
// the profile's name ("Profile 2") with a drop-down mark, and editing it
// (a click, F2 or a typed key) opens a combo box of the three profiles. The
// cell keeps the profile as stored, 0..2, under ProfileRole.
#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

namespace autoprofile::ui {

class ProfileCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int ProfileRole = Qt::UserRole + 1;

    explicit ProfileCellDelegate(QObject* parent = nullptr);
    // The names of profiles 0..2 as the user reads them.
    void setProfileNames(const QStringList& names) { names_ = names; }
    const QStringList& profileNames() const { return names_; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    QStringList names_;
};

}  // namespace autoprofile::ui
