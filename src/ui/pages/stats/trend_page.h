#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/iso_datetime.h"
#include "database/overview_queries.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/graph_widgets.h"

class QCPItemRect;
class QCheckBox;
class QCustomPlot;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::kit {
class EmptyState;
}

namespace quillrake::ui::stats {

/// Line colours by a statistic's place in the selection, repeating after six.
inline constexpr std::array<const char*, 6> TREND_LINE_COLORS = {"#3fb950", "#388bfd", "#f85149",
                                                                 "#d29922", "#e3b341", "#b48ead"};

/// The band under a single statistic's line: RGBA(63, 185, 80, 40).
inline constexpr std::array<int, 4> TREND_BAND_RGBA = {63, 185, 80, 40};

/// "Weekly", "Every 2 Weeks", "Monthly", or the days and "-day" for another interval.
QString trend_interval_label(int days);

/// The stored Trend selection, or the default when none (or an empty one) is stored.
std::vector<std::string> stored_trend_stat_ids();

/// The filter bar's scope as the page loads it: both days included; absent stake, site and
/// game type ("cash" or "tournament") mean every one.
struct TrendScope {
  std::optional<base::Date> d_from;
  std::optional<base::Date> d_to;
  std::optional<std::string> stake;
  std::optional<std::string> site;
  std::optional<std::string> session_type;

  /// Every stake, site and game type of the days `d_from` to `d_to`.
  static TrendScope days(const base::Date& first, const base::Date& last) {
    return {first, last, std::nullopt, std::nullopt, std::nullopt};
  }
  bool operator==(const TrendScope&) const = default;
};

/// The hero's chosen percentage statistics at regular check-ins across the period: each point is
/// the rate within one bucket of days, so a change in play shows where it happened. Its own
/// background load ("trend") runs on every refresh and after Customise; only the newest is
/// drawn. Lines can be hidden from the legend, values read by hovering, and the plotted
/// statistics backtested against the hero's results.
class TrendPage : public QWidget, public kit::AsyncRunner {
  Q_OBJECT
 public:
  /// Plots `stat_ids` at check-ins of `interval_days`; nothing is loaded before refresh.
  TrendPage(database::PokerDatabase& db, const QString& hero, std::vector<std::string> stat_ids,
            int interval_days, QWidget* parent = nullptr);

  /// Takes the database, hero and scope and starts the load.
  void refresh(database::PokerDatabase& db, const QString& hero, const TrendScope& scope);

  /// Draws a loaded series.
  void render_trend(database::TrendSeries trend);
  /// The read-out's first line at plot position `x`: the start day of the bucket there.
  QString trend_x_label(double x) const;

  /// Runs the page's dialogs (exec() unless a host or test sets it) and returns the code.
  std::function<int(QDialog&)> run_dialog;

  const std::vector<std::string>& trend_stat_ids() const { return stat_ids_; }
  int trend_interval_days() const { return interval_days_; }
  const std::optional<TrendScope>& scope() const { return scope_; }

  QLabel* trend_info_lbl = nullptr;
  kit::EmptyState* trend_empty = nullptr;
  QLabel* trend_hint_lbl = nullptr;
  QCustomPlot* trend_plot = nullptr;
  kit::HoverCrosshair* trend_crosshair = nullptr;
  QHBoxLayout* trend_legend_row = nullptr;
  QWidget* trend_legend_w = nullptr;
  QPushButton* backtest_button = nullptr;
  QPushButton* customise_button = nullptr;

  /// The drawn lines as the read-out sees them, and the start days of the drawn buckets.
  const kit::GraphCurves& trend_curve_specs() const { return _trend_curve_specs; }
  const std::vector<std::string>& trend_bucket_starts() const { return _trend_bucket_starts; }
  /// The legend's boxes, in line order.
  std::vector<QCheckBox*> legend_boxes() const;
  /// The band under a single statistic's line; null when none is drawn.
  QCPItemRect* trend_band() const { return band_; }
  /// Loads started and series drawn so far.
  int load_count() const { return loads_; }
  int render_count() const { return renders_; }

 Q_SIGNALS:
  /// Customise was confirmed: the selection or the interval may have changed (both stored).
  void selectionChanged();

 private:
  int run(QDialog& dialog);
  /// Starts the load of the current scope and selection (nothing before the first refresh).
  void _refresh_trend();
  /// Customise: the options dialog; on OK stores both choices and loads again.
  void _on_trend_customise_clicked();
  /// Backtest Deviations: the backtest of the current selection over the scope.
  void _on_backtest_deviations_clicked();
  /// Takes the lines, the band and the legend boxes off the page.
  void _clear_lines();
  /// One line (and legend box) per known statistic of the selection, without data, and the band
  /// under a single banded statistic.
  void _build_lines();

  database::PokerDatabase* db_;
  QString hero_;
  std::vector<std::string> stat_ids_;
  int interval_days_;
  std::optional<TrendScope> scope_;
  kit::GraphCurves _trend_curve_specs;
  std::vector<std::string> _trend_bucket_starts;
  QCPItemRect* band_ = nullptr;
  std::vector<QCheckBox*> legend_boxes_;
  /// The selection the lines on the plot were built for; none after an empty drawing.
  std::optional<std::vector<std::string>> drawn_ids_;
  int loads_ = 0;
  int renders_ = 0;
};

}  // namespace quillrake::ui::stats
