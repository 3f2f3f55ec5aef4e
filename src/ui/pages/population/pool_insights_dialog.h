#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "base/iso_datetime.h"
#include "core/analysis/river_sizing.h"
#include "ui/kit/async_runner.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::population {

/// The most showdown hands the report loads: the newest of the period.
inline constexpr long long INSIGHTS_HAND_CAP = 5000;

/// What the report's worker brings back: the counts and whether the cap cut the hands short.
struct InsightsResult {
  core::analysis::RiverSizingCounts counts{};
  bool capped = false;
};

/// Counts the river sizings of the newest INSIGHTS_HAND_CAP hands of the period, stake and site
/// (both game types) in which an opponent of `hero` reached showdown. Runs on a worker, under
/// the query lock.
InsightsResult count_pool_insights(database::PokerDatabase& db, const std::string& hero,
                                   const std::optional<base::Date>& d_from,
                                   const std::optional<base::Date>& d_to,
                                   const std::optional<QString>& stake,
                                   const std::optional<QString>& site);

/// The Pool Insights report: how often the pool's river bettors showed three of a kind or
/// better, by the size of the bet against the pot. Built for one opening; it starts its load at
/// once and the caller shows it modally. Closing it early drops the result.
class PoolInsightsDialog : public QDialog, public kit::AsyncRunner {
  Q_OBJECT
 public:
  static constexpr const char* HEADER =
      "RIVER BET SIZE vs REVEALED HAND STRENGTH  \u00b7  pooled across the showdowns in this "
      "period";
  static constexpr const char* NOT_ENOUGH =
      "Not enough showdown hands with a river bet in this period to build this report yet.";

  PoolInsightsDialog(database::PokerDatabase& db, const QString& hero,
                     const std::optional<base::Date>& d_from = std::nullopt,
                     const std::optional<base::Date>& d_to = std::nullopt,
                     const std::optional<QString>& stake = std::nullopt,
                     const std::optional<QString>& site = std::nullopt, QWidget* parent = nullptr);

  QLabel* status() const { return status_; }
  QProgressBar* bar() const { return bar_; }
  /// The labels built from the result, in order (rows, then the footnote; or the one line).
  const QList<QLabel*>& result_labels() const { return result_labels_; }
  /// Whether the result or the failure has arrived.
  bool finished() const { return finished_; }

  /// Draws a result: one row per bucket with hands and the footnote, or the not-enough line.
  void show_result(const InsightsResult& result);
  void show_error(const QString& message);

 private:
  QVBoxLayout* layout_;
  QLabel* status_;
  QProgressBar* bar_;
  QList<QLabel*> result_labels_;
  bool finished_ = false;
};

}  // namespace quillrake::ui::population
