#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/display/hand_list_table.h"
#include "models/hand.h"
#include "models/hand_list_row.h"
#include "ui/hand_lists/range_grid_widget.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace quillrake::database {
class PokerDatabase;
}
namespace quillrake::ui::web::hand_list_web {
class ListLoader;
}

// The hand list as Qt widgets, for the one list shown inside a page (the By Position page, under
// its table): the 22 columns of every hand list, a Position filter, the shown-hands grid and the
// CSV export. The list's hands are loaded in batches side by side on read-only connections of
// their own (no query lock), their cells worked out on the same threads, newest first; the panel
// shows the first batch's rows once built and takes the rest as they come, so a long list never
// holds the window. The grid and the export wait for every row. The one-hand loads of a replay
// go through the shared connection under the query lock.
namespace quillrake::ui::hand_lists {

class HandListModel;
class PositionFilter;

class HandListPanel : public QWidget {
  Q_OBJECT

 public:
  /// `rows` of `subject_name`, shown newest first; `db` is the main process's database (only
  /// read); `embedded` fixes the table's height to its rows (between 120 and 520 px). Returns
  /// once the first batch of rows is in (every row for a list of one batch); the others follow.
  HandListPanel(std::vector<models::HandListRow> rows, database::PokerDatabase& db,
                const QString& subject_name, const QString& stat_label,
                const QString& currency = QStringLiteral("$"), QWidget* parent = nullptr,
                bool embedded = false);
  ~HandListPanel() override;

  QLabel* heading() const { return heading_; }
  /// "Loading {n} hands…" (with what waits for every row, or why they cannot come) beside the
  /// heading; hidden once every row is in.
  QLabel* loading_label() const { return loading_; }
  /// True while rows are still to come; false once every row is in or the loading failed.
  bool loading() const { return loader_ != nullptr; }
  QComboBox* position_combo() const { return combo_; }
  QPushButton* range_button() const { return range_button_; }
  QPushButton* export_button() const { return export_button_; }
  QTableView* table() const { return table_; }
  /// The table's model: every row, in list order (the view shows the chosen position's).
  HandListModel* model() const { return model_; }
  /// The open grid popup; null while none is open.
  RangeGridPopup* popup() const { return popup_; }

  /// The rows in list order (newest first).
  const std::vector<models::HandListRow>& rows() const { return list_->rows(); }
  /// The subject's position in list row `row` ("—" when none).
  std::string position_of(int row) const;
  /// Whether list row `row` is shown (the position chosen is its own, or all).
  bool row_shown(int row) const;

  /// Opens the grid over the rows shown, or closes it when open; while rows are still to come,
  /// it opens once every row is in; nothing when the loading failed.
  void toggle_range_grid();
  /// Opens the replayer on the hands of a grid cell that the database still holds, from the
  /// first, and closes the popup; nothing (the popup stays) when none is left.
  void open_cell_hands(const QStringList& hand_ids);
  /// Opens the replayer on the hand of list row `row`; nothing when it is gone.
  void replay_row(int row);
  /// Exports every row, hidden ones too, through the table export ("hands.csv"); while rows are
  /// still to come, it returns false and exports once every row is in; false when the loading
  /// failed.
  bool export_csv();

 private:
  void fill();
  void take_rows();
  void finish_loading();
  void show_loading();
  void fill_positions();
  void apply_position();
  void close_popup();

  std::shared_ptr<core::display::HandListTable> list_;
  database::PokerDatabase& db_;
  const std::string subject_;
  const std::string currency_;
  const bool embedded_;
  QLabel* heading_ = nullptr;
  QLabel* loading_ = nullptr;
  QComboBox* combo_ = nullptr;
  QPushButton* range_button_ = nullptr;
  QPushButton* export_button_ = nullptr;
  QTableView* table_ = nullptr;
  HandListModel* model_ = nullptr;
  PositionFilter* filter_ = nullptr;
  QPointer<RangeGridPopup> popup_;
  std::unique_ptr<web::hand_list_web::ListLoader> loader_;  // none once every row is in
  QTimer poll_;                                             // takes the rows as they come
  size_t positions_seen_ = 0;  // rows whose positions are among positions_
  std::set<std::string, std::less<>> positions_;
  bool position_chosen_ = false;  // the player chose a position while rows still came
  bool grid_waiting_ = false;
  bool export_waiting_ = false;
};

/// A dialog around one HandListPanel; nothing in the program opens it.
class HandListDialog : public QDialog {
  Q_OBJECT

 public:
  HandListDialog(std::vector<models::HandListRow> rows, database::PokerDatabase& db,
                 const QString& subject_name, const QString& stat_label,
                 const QString& currency = QStringLiteral("$"), QWidget* parent = nullptr);

  HandListPanel* panel() const { return panel_; }

 private:
  HandListPanel* panel_;
};

/// The embedded table's height: header + 30 px a row + 4, at least 120 and at most 520.
int embedded_table_height(int header_height, int rows);

/// Horizontal padding of the table's header sections, so that the titles of the narrow columns
/// ("Hole Cards", "Position", "PF Act") fit inside them.
inline constexpr int HEADER_PADDING_X = 2;

}  // namespace quillrake::ui::hand_lists
