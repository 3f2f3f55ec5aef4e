#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QCheckBox;
class QPushButton;

// The one Customise dialog for choosing statistics: every registry statistic as a check box
// under its category. The pages differ in the title, the first line, what Reset to Default
// checks and, for Trend, the percentage statistics alone under a check-in interval row.
namespace quillrake::ui::stats {

/// One check-in interval Trend's picker offers.
struct TrendInterval {
  std::string_view label;
  int days = 0;
};

/// The offered intervals, in the order shown.
inline constexpr std::array<TrendInterval, 3> TREND_INTERVALS = {
    {{"Weekly", 7}, {"Every 2 Weeks", 14}, {"Monthly", 30}}};

/// The interval of an empty or unset choice.
inline constexpr int TREND_DEFAULT_INTERVAL_DAYS = 14;

/// What the Trend page plots when nothing (or an empty list) is stored.
inline constexpr std::array<std::string_view, 3> TREND_DEFAULT_STAT_IDS = {"vpip", "pfr",
                                                                           "three_bet"};

/// What one page's picker says and resets to.
struct StatPickerVariant {
  QString title;
  QString intro;
  /// The ids Reset to Default checks (every other box cleared); absent: every box.
  std::optional<std::vector<std::string>> reset_ids;
  /// Offers only the statistics of kind "pct" (a category without any is left out).
  bool percentages_only = false;
  /// Shows the "Check in every:" interval row above the first line; Reset to Default then
  /// also checks TREND_DEFAULT_INTERVAL_DAYS.
  bool interval_row = false;
};

/// Overall's: "Customise Overall Stats"; Reset checks every box.
StatPickerVariant overall_stats_picker();
/// By Position's: "Customise By Position Columns"; Reset checks the default columns alone.
StatPickerVariant position_columns_picker();
/// Trend's: "Customise Trend", the percentage statistics under the interval row; Reset checks
/// TREND_DEFAULT_STAT_IDS every two weeks.
StatPickerVariant trend_options_picker();

class StatPickerDialog : public QDialog {
  Q_OBJECT
 public:
  /// Checks the box of every id in `selected`; ids the registry does not know (or, for a
  /// percentages-only variant, that are no percentage) are ignored.
  StatPickerDialog(const StatPickerVariant& variant, const std::vector<std::string>& selected,
                   QWidget* parent = nullptr);
  /// As above, with the box of `interval_days` checked when the variant shows the interval row
  /// (none for an interval not offered).
  StatPickerDialog(const StatPickerVariant& variant, const std::vector<std::string>& selected,
                   int interval_days, QWidget* parent = nullptr);

  /// The checked ids in registry order, whatever order the selection was given in.
  std::vector<std::string> selected_ids() const;
  /// The days of the checked interval, or TREND_DEFAULT_INTERVAL_DAYS when none is checked or
  /// the variant has no interval row.
  int selected_interval_days() const;

  /// The box of a registry id; null for an id the list does not offer.
  QCheckBox* box(const std::string& id) const;
  /// The box of an interval, in TREND_INTERVALS order; null without the interval row.
  QCheckBox* interval_box(std::size_t index) const { return intervals_.at(index); }
  QPushButton* reset_button() const { return reset_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }

 private:
  void reset_to_default();

  std::optional<std::vector<std::string>> reset_ids_;
  std::vector<std::pair<std::string, QCheckBox*>> boxes_;  // in the order shown
  std::array<QCheckBox*, TREND_INTERVALS.size()> intervals_{};
  QPushButton* reset_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace quillrake::ui::stats
