#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

#include "database/hand_list_row.h"
#include "models/hand.h"
#include "ui/hand_lists/range_grid_widget.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace quillrake::database {
class PokerDatabase;
}

// The hand list as Qt widgets, for the one list shown inside a page (the By Position page, under
// its table): the 22 columns of every hand list, a Position filter, the shown-hands grid and the
// CSV export. Loads run on the UI thread under the query lock, through the shared connection.
namespace quillrake::ui::hand_lists {

class HandListPanel : public QWidget {
  Q_OBJECT

 public:
  /// `rows` of `subject_name`, shown newest first; `db` is the main process's database (only
  /// read); `embedded` fixes the table's height to its rows (between 120 and 520 px).
  HandListPanel(std::vector<database::HandListRow> rows, database::PokerDatabase& db,
                const QString& subject_name, const QString& stat_label,
                const QString& currency = QStringLiteral("$"), QWidget* parent = nullptr,
                bool embedded = false);
  ~HandListPanel() override;

  QLabel* heading() const { return heading_; }
  QComboBox* position_combo() const { return combo_; }
  QPushButton* range_button() const { return range_button_; }
  QPushButton* export_button() const { return export_button_; }
  QTableWidget* table() const { return table_; }
  /// The open grid popup; null while none is open.
  RangeGridPopup* popup() const { return popup_; }

  /// The rows in table order (newest first).
  const std::vector<database::HandListRow>& rows() const { return rows_; }
  /// The subject's position in table row `row` ("—" when none).
  const std::string& position_of(int row) const;

  /// Opens the grid over the rows shown, or closes it when open.
  void toggle_range_grid();
  /// Opens the replayer on the hands of a grid cell that the database still holds, from the
  /// first, and closes the popup; nothing (the popup stays) when none is left.
  void open_cell_hands(const QStringList& hand_ids);
  /// Opens the replayer on the hand of table row `row`; nothing when it is gone.
  void replay_row(int row);
  /// Exports every row, hidden ones too, through the table export ("hands.csv").
  bool export_csv();

 private:
  void fill();
  void fill_positions();
  void apply_position();
  void close_popup();

  std::vector<database::HandListRow> rows_;
  database::PokerDatabase& db_;
  const std::string subject_;
  const std::string currency_;
  const bool embedded_;
  std::vector<std::string> positions_;
  std::vector<std::vector<models::DisplayCard>> hole_cards_;
  QLabel* heading_ = nullptr;
  QComboBox* combo_ = nullptr;
  QPushButton* range_button_ = nullptr;
  QPushButton* export_button_ = nullptr;
  QTableWidget* table_ = nullptr;
  QPointer<RangeGridPopup> popup_;
};

/// A dialog around one HandListPanel; nothing in the program opens it.
class HandListDialog : public QDialog {
  Q_OBJECT

 public:
  HandListDialog(std::vector<database::HandListRow> rows, database::PokerDatabase& db,
                 const QString& subject_name, const QString& stat_label,
                 const QString& currency = QStringLiteral("$"), QWidget* parent = nullptr);

  HandListPanel* panel() const { return panel_; }

 private:
  HandListPanel* panel_;
};

/// The embedded table's height: header + 30 px a row + 4, at least 120 and at most 520.
int embedded_table_height(int header_height, int rows);

}  // namespace quillrake::ui::hand_lists
