#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "base/money.h"
#include "core/analysis/population_rows.h"
#include "core/coaching/leak_notes.h"
#include "ui/kit/async_runner.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::kit {
class EmptyState;
}

namespace quillrake::ui::villains {
class VillainDetail;
}

namespace quillrake::ui::population {

/// An entry of the player-type list and the text its type labels must contain (none: all).
struct TypeOption {
  std::string_view text;
  std::optional<std::string_view> contains;
};
inline constexpr std::array<TypeOption, 6> TYPE_OPTIONS{{
    {"All Players", std::nullopt},
    {"Fish \U0001F41F", "Fish"},
    {"Regs \U0001F3AF", "Reg"},
    {"Nits \U0001F9CA", "Nit"},
    {"LAG \U0001F525", "LAG"},
    {"Calling Station \U0001F4DE", "Calling"},
}};

inline constexpr std::array<std::pair<std::string_view, long long>, 5> MIN_HAND_OPTIONS{{
    {"Min 1 hand", 1},
    {"Min 10 hands", 10},
    {"Min 50 hands", 50},
    {"Min 100 hands", 100},
    {"Min 200 hands", 200},
}};

/// The table's columns and their first widths.
inline constexpr std::array<std::pair<std::string_view, int>, 9> COLUMNS{{
    {"Player", 130},
    {"Type", 118},
    {"Hands", 62},
    {"Profit", 95},
    {"VPIP", 72},
    {"PFR", 68},
    {"3Bet", 68},
    {"Fold 3-Bet", 92},
    {"WWSF", 72},
}};

/// The type label without its emoji: the characters below U+2000, trimmed ("Fish", "Unknown").
QString type_text(std::string_view label);

/// A table row's percentage: the shortest two-decimal form with at least one decimal, then "%"
/// ("25.0%", "23.45%"); "—" when absent.
QString percent_text(const std::optional<double>& pct);

/// The Population page: the opponents of the filter bar's scope as a searchable, filterable,
/// sortable table with player types and a pooled row per type, and the villain panel beside it.
class PopulationTab : public QWidget, public kit::AsyncRunner {
  Q_OBJECT
 public:
  /// A row as the table shows it, worked out once per load.
  struct Entry {
    core::analysis::PopulationRow row;
    QString name;
    QString lower;  ///< the name in lower case, for the search and the Player sort
    core::coaching::PlayerType type;
    QString type_text;
    std::array<std::optional<double>, 5> pcts;  ///< VPIP, PFR, 3Bet, Fold 3-Bet, WWSF
    /// What the nine cells show, the Player tooltip and the two coloured cells' colours: made
    /// once per load, so a search, filter or sort only places them.
    std::array<QString, 9> texts;
    QString tip;
    QColor type_color;
    QColor profit_color;
  };

  /// `currency` is the reporting currency's symbol ("£" when empty).
  PopulationTab(const QString& hero, database::PokerDatabase& db,
                const QString& currency = QStringLiteral("\u00a3"), QWidget* parent = nullptr);
  ~PopulationTab() override;

  /// Keeps the scope (both days included; an absent or empty part selects everything) and
  /// loads the pool in the background; returns at once.
  void refresh(const std::optional<base::Date>& d_from, const std::optional<base::Date>& d_to,
               const std::optional<QString>& stake = std::nullopt,
               const std::optional<QString>& site = std::nullopt,
               const std::optional<QString>& session_type = std::nullopt);

  /// Shows table row `row` in the panel (the column is not used): a villain, or the pooled
  /// group of the pooled row.
  void on_select(int row, int column = 0);

  /// Public: the guided tour points them at its example database and hero and back.
  QString hero;
  database::PokerDatabase* db;
  const QString currency;
  QTableWidget* table;
  villains::VillainDetail* detail;

  const std::map<std::string, core::analysis::PopulationRow>& rows() const { return rows_; }
  const core::analysis::PopulationAverages& pop_averages() const { return pop_averages_; }
  const std::optional<QString>& selection() const { return selection_; }
  bool selection_pooled() const { return selection_pooled_; }
  std::optional<int> sort_column() const { return sort_column_; }
  bool sort_ascending() const { return sort_ascending_; }

  QSplitter* splitter() const { return splitter_; }
  QLineEdit* search() const { return search_; }
  QComboBox* type_filter() const { return type_cb_; }
  QComboBox* min_hands() const { return min_cb_; }
  kit::EmptyState* empty_state() const { return empty_; }
  QPushButton* insights_button() const { return insights_btn_; }
  QPushButton* export_button() const { return export_btn_; }

  /// A header click on `column`: the same column flips the direction, another one sorts by it,
  /// descending; the table is filled again.
  void sort_by(int column);
  /// Filters, sorts and fills the table again from the rows loaded.
  void apply_filters();

 private:
  struct Pooled {
    Entry entry;
    QStringList names;
  };

  /// The entry of a row, shown under `name`.
  Entry entry_of(const core::analysis::PopulationRow& row, const QString& name) const;

  void on_loaded(std::map<std::string, core::analysis::PopulationRow> rows);
  void update_empty_state();
  void show_sources(const std::map<std::string, long long>& sources);
  /// The entries passing the three filters, sorted, and the pooled row over them.
  std::vector<const Entry*> visible_sorted() const;
  std::optional<Pooled> pooled_of(const std::vector<const Entry*>& shown) const;
  void fill(const std::vector<const Entry*>& shown, const std::optional<Pooled>& pooled);
  /// The width the table's style needs to show `text` in full in a cell of `column` set in
  /// `font`, as a column sized to its contents would get.
  int cell_width(int column, const QString& text, const QFont& font) const;
  /// The widest cell each value column needs for `entries`, in the table's font; with `bold`,
  /// for the pooled row, whose label in the player column is measured too.
  std::array<int, 9> needed_widths(const std::vector<const Entry*>& entries, bool bold) const;
  /// Widens every column narrower than its values or its title need; wider ones stay as they
  /// are, so the first widths hold wherever the values fit.
  void widen_columns(const std::array<int, 9>& needed);
  void show_selection_again(const std::optional<Pooled>& pooled);
  void select_row_of(const QString& text);
  void open_insights();

  base::ReportingCurrency money_;
  std::optional<base::Date> d_from_, d_to_;
  std::optional<QString> stake_, site_, session_type_;

  std::map<std::string, core::analysis::PopulationRow> rows_;
  std::vector<Entry> entries_;
  /// needed_widths of the loaded entries.
  std::array<int, 9> value_widths_{};
  core::analysis::PopulationAverages pop_averages_;
  std::optional<QString> selection_;
  bool selection_pooled_ = false;
  std::optional<int> sort_column_;
  bool sort_ascending_ = false;

  QSplitter* splitter_;
  QLineEdit* search_;
  QComboBox* type_cb_;
  QComboBox* min_cb_;
  kit::EmptyState* empty_;
  QPushButton* insights_btn_;
  QPushButton* export_btn_;
};

}  // namespace quillrake::ui::population
