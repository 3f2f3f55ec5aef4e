#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QCheckBox;
class QPushButton;

// The Trend page's Customise dialog: the stat picker with a check-in interval above a list of
// the percentage statistics alone.
namespace quillrake::ui::stats {

/// One check-in interval the dialog offers.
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

class TrendOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  /// Checks the boxes of `selected_ids` (ids that are unknown or no percentage are ignored) and
  /// the box of `interval_days` (none for an interval not offered).
  TrendOptionsDialog(const std::vector<std::string>& selected_ids, int interval_days,
                     QWidget* parent = nullptr);

  /// The checked percentage statistics in registry order.
  std::vector<std::string> selected_ids() const;
  /// The days of the checked interval, or TREND_DEFAULT_INTERVAL_DAYS when none is checked.
  int selected_interval_days() const;

  /// The box of a registry id; null for an id the list does not offer.
  QCheckBox* box(const std::string& id) const;
  /// The box of an interval, in TREND_INTERVALS order.
  QCheckBox* interval_box(std::size_t index) const { return intervals_.at(index); }
  QPushButton* reset_button() const { return reset_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }

 private:
  void reset_to_default();

  std::vector<std::pair<std::string, QCheckBox*>> boxes_;  // in the order shown
  std::array<QCheckBox*, TREND_INTERVALS.size()> intervals_{};
  QPushButton* reset_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace quillrake::ui::stats
