#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>
#include <memory>
#include <string>

#include "core/display/hand_list_table.h"

// The Qt hand-list panel's table as a model over the list's computed rows, so that a list of a
// hundred thousand hands costs one model reset rather than an item per cell, and the filter that
// shows one position's rows.
namespace quillrake::ui::hand_lists {

/// The 22 columns of the rows of a HandListTable taken in so far (take_ready()): the text of
/// each cell (a card column's cards joined by blanks, as an export writes them, with the cards
/// themselves under CARDS_ROLE for the badge delegate), its colour, centred; a missing hand's
/// row only its first cell, left-aligned.
class HandListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  /// Takes the rows of `table` ready now; later ones come with take_ready().
  explicit HandListModel(std::shared_ptr<const core::display::HandListTable> table,
                         QObject* parent = nullptr);

  /// Adds the rows the table made ready since, after the others; returns the rows in the model.
  int take_ready();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  const core::display::HandListTable& table() const { return *table_; }

 private:
  std::shared_ptr<const core::display::HandListTable> table_;
  int rows_ = 0;  // the table fills on other threads: the view sees rows only once told
};

/// Shows the rows of one position ("—" never matches a chosen one), or every row.
class PositionFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  /// The position to show; empty shows every row.
  void set_position(const std::string& position);

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  std::string position_;
};

}  // namespace quillrake::ui::hand_lists
