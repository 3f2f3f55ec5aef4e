#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "base/iso_datetime.h"
#include "core/reports/deviation_backtest.h"
#include "database/overview_queries.h"
#include "ui/pages/results/report_look.h"

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::stats {

/// For each statistic the Trend page plots: the hero's bb/100 in the check-in periods where the
/// hero's own rate ran high or low, beside the normal ones. The trend query runs in the
/// background over cash hands alone, whatever the filter bar's game type: bb/100 counts no
/// tournament hand, so tournament hands in the counts would let a few cash hands pass the
/// 30-hand gate. At most four cards, largest impact first.
class DeviationBacktestDialog : public pages::results::ReportDialog {
  Q_OBJECT
 public:
  /// Both days included; absent stake and site mean every one. Starts the load.
  DeviationBacktestDialog(database::PokerDatabase& db, const QString& hero,
                          const base::Date& d_from, const base::Date& d_to,
                          std::vector<std::string> stat_ids, int interval_days,
                          const std::optional<QString>& stake = std::nullopt,
                          const std::optional<QString>& site = std::nullopt,
                          QWidget* parent = nullptr);

  /// The scope the query covers: the hero's cash rows of the period, stake and site.
  const database::Scope& scope() const { return scope_; }

  /// The drawn cards, in order; the no-result message (null while there are cards).
  const std::vector<QLabel*>& card_labels() const { return cards_; }
  QLabel* message_label() const { return message_; }
  /// The cards' calculations, as drawn.
  const std::vector<core::reports::BacktestCard>& cards() const { return shown_; }

 private:
  void _render(const database::TrendSeries& trend);

  std::vector<std::string> stat_ids_;
  database::Scope scope_;
  std::vector<QLabel*> cards_;
  std::vector<core::reports::BacktestCard> shown_;
  QLabel* message_ = nullptr;
};

/// The rich text of one card: the title, an empty line, then a line per group.
QString backtest_card_html(const core::reports::BacktestCard& card);

}  // namespace quillrake::ui::stats
