/*
 * Presents a table that fills on other threads to Qt views. The row count is a snapshot that grows
 * only in take_ready(), inside the insert notifications, so a view never meets a row it was not
 * told about. data() looks each cell up in the table when asked, and PositionFilter reads
 * positions from the table directly rather than through a model role.
 */
#include "ui/hand_lists/hand_list_model.h"

#include <QColor>
#include <QStringList>

#include "ui/hand_lists/card_badges.h"

namespace quillrake::ui::hand_lists {

namespace display = core::display;

namespace {

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// rows_ is initialised from table_, which works because table_ is declared first in the class; the
// table must not be null.
HandListModel::HandListModel(std::shared_ptr<const display::HandListTable> table, QObject* parent)
    : QAbstractTableModel(parent),
      table_(std::move(table)),
      rows_(static_cast<int>(table_->ready())) {}

int HandListModel::take_ready() {
  const int ready = static_cast<int>(table_->ready());
  if (ready > rows_) {
    // The range is inclusive: going from 100 rows to 250 announces 100 to 249.
    beginInsertRows({}, rows_, ready - 1);
    rows_ = ready;
    endInsertRows();
  }
  return rows_;
}

int HandListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int HandListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(display::COLUMN_COUNT);
}

QVariant HandListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const display::CellsView cells = table_->view(static_cast<size_t>(index.row()));
  const auto col = static_cast<size_t>(index.column());
  if (cells.kind[col] == display::CellKind::none) return {};
  switch (role) {
    case Qt::DisplayRole:
      return qs(cells.text[col]);
    case Qt::ForegroundRole:
      if (cells.color[col].empty()) return {};
      return QColor(qs(cells.color[col]));
    case Qt::TextAlignmentRole:
      // This test comes before the one for cards, so a missing hand's row is left-aligned whatever
      // the kind of its cell.
      if (!cells.available) return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
      if (cells.kind[col] == display::CellKind::cards) return {};
      return static_cast<int>(Qt::AlignCenter);
    case CARDS_ROLE: {
      if (cells.kind[col] != display::CellKind::cards) return {};
      QStringList cards;
      for (const auto& card : display::split_cards(cells.text[col])) cards << qs(card);
      return cards;
    }
    default:
      return {};
  }
}

QVariant HandListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= columnCount())
    return QAbstractTableModel::headerData(section, orientation, role);
  return qs(display::COLUMNS[static_cast<size_t>(section)]);
}

void PositionFilter::set_position(const std::string& position) {
  // Callers may set the same position repeatedly, as the panel does while rows come in; only a
  // real change pays for filtering every row again.
  if (position == position_) return;
  position_ = position;
  invalidateFilter();
}

bool PositionFilter::filterAcceptsRow(int source_row, const QModelIndex&) const {
  if (position_.empty()) return true;
  // The cast is unchecked: the source model has to be a HandListModel.
  const auto* model = static_cast<const HandListModel*>(sourceModel());
  return model->table().view(static_cast<size_t>(source_row)).position == position_;
}

}  // namespace quillrake::ui::hand_lists
