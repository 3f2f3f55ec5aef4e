#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/iso_datetime.h"
#include "core/reports/deviation_backtest.h"
#include "database/overview_queries.h"
#include "ui/kit/async_runner.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::stats {

/// For each statistic the Trend page plots: the hero's bb/100 in the check-in periods where the
/// hero's own rate ran high or low, beside the normal ones. The trend query runs in the
/// background over cash hands alone, whatever the filter bar's game type: bb/100 counts no
/// tournament hand, so tournament hands in the counts would let a few cash hands pass the
/// 30-hand gate. At most four cards, largest impact first. Closing the dialog drops a result
/// still on its way.
class DeviationBacktestDialog : public QDialog, public kit::AsyncRunner {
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

  QLabel* heading_label() const { return heading_; }
  QLabel* status_label() const { return status_; }
  QProgressBar* busy_bar() const { return busy_; }
  /// The drawn cards, in order; the no-result message (null while there are cards).
  const std::vector<QLabel*>& card_labels() const { return cards_; }
  QLabel* message_label() const { return message_; }
  /// The cards' calculations, as drawn.
  const std::vector<core::reports::BacktestCard>& cards() const { return shown_; }
  /// Results drawn so far (a failure draws none).
  int render_count() const { return renders_; }

  void done(int result) override;

 private:
  void _render(const database::TrendSeries& trend);
  void _on_error(const QString& message);

  std::vector<std::string> stat_ids_;
  database::Scope scope_;
  QVBoxLayout* layout_ = nullptr;
  QLabel* heading_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* busy_ = nullptr;
  std::vector<QLabel*> cards_;
  std::vector<core::reports::BacktestCard> shown_;
  QLabel* message_ = nullptr;
  int renders_ = 0;
};

/// The rich text of one card: the title, an empty line, then a line per group.
QString backtest_card_html(const core::reports::BacktestCard& card);

}  // namespace quillrake::ui::stats
