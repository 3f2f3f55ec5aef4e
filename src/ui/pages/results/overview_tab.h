#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/iso_datetime.h"
#include "base/money.h"
#include "database/villain_queries.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/graph_widgets.h"
#include "ui/pages/results/results_scope.h"

class QCPGraph;
class QCPItemTracer;
class QCustomPlot;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QSplitter;
class QVBoxLayout;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::kit {
class EmptyState;
}

namespace quillrake::ui::pages::results {

class TournamentView;

/// What an Overview load hands to the page: the query's figures (money in US dollars) and the
/// running lines of every cash hand in order of play, money already in the reporting currency.
struct OverviewLoad {
  std::map<std::string, std::optional<double>> values;
  /// One running line per kind, of equal length.
  struct Lines {
    std::vector<double> total, showdown, non_showdown, ev, rake;
  };
  Lines money;
  Lines bb;
};

/// The hero's Overview query for `scope` (the hero's rows of a period, stake and site), its money
/// lines converted into the reporting currency `currency`. What the page's worker runs.
OverviewLoad load_overview(database::PokerDatabase& db, const database::Scope& scope,
                           const std::string& currency);

/// The page of the Overview section. For the filter bar's scope it shows the hero's cumulative
/// cash results hand by hand as five lines in money or in big blinds, a draggable stats box over
/// the graph and fifteen headline cards; for tournaments it shows TournamentView instead. Both
/// load on the page's one "default" channel, so only the newest refresh of either kind draws.
class OverviewTab : public QWidget, public kit::AsyncRunner {
  Q_OBJECT
 public:
  /// The lines, in order.
  static inline const QStringList CURVE_NAMES = {
      QStringLiteral("Total"), QStringLiteral("Showdown"), QStringLiteral("Non-Showdown"),
      QStringLiteral("EV"), QStringLiteral("Profit & Rakeback")};
  /// The stats box's rows, in order.
  static inline const QStringList BOX_ROWS = {QStringLiteral("hands"), QStringLiteral("won"),
                                              QStringLiteral("ev"), QStringLiteral("bb100"),
                                              QStringLiteral("ev_bb100")};

  /// Opens the monthly report for the last refresh's database, hero, currency and site.
  using MonthlyReportOpener =
      std::function<void(QWidget* parent, database::PokerDatabase& db, const QString& hero,
                         const QString& currency, const std::optional<QString>& site)>;

  explicit OverviewTab(QWidget* parent = nullptr);
  ~OverviewTab() override;

  /// Stores the scope and loads the cash or the tournament view in the background; returns at
  /// once. The cards count up only when hero, days, stake, site or game type changed.
  void refresh(database::PokerDatabase& db, const QString& hero, const base::Date& d_from,
               const base::Date& d_to, const QString& currency = QStringLiteral("\u00a3"),
               const std::optional<QString>& stake = std::nullopt,
               const std::optional<QString>& site = std::nullopt,
               const QString& game_type = QStringLiteral("cash"));

  /// The scope of the last refresh (no database before the first).
  const ResultsScope& scope() const { return scope_; }
  /// The currency symbol of the last refresh.
  const QString& currency() const { return scope_.currency; }

  /// What "Monthly Report..." opens; until one is set the button does nothing.
  void set_monthly_report_opener(MonthlyReportOpener opener) { monthly_ = std::move(opener); }

  // The page's parts, for tests and tools.
  QWidget* cash_view() const { return cash_view_; }
  TournamentView* tournament_view() const { return tournament_view_; }
  QSplitter* splitter() const { return splitter_; }
  kit::EmptyState* empty_state() const { return empty_; }
  QCustomPlot* plot() const { return plot_; }
  const kit::GraphCurves& curves() const { return curves_; }
  QCheckBox* pill(int curve) const { return pills_.at(static_cast<std::size_t>(curve)); }
  /// The end dot of a line, hidden when the line shows none.
  QCPItemTracer* end_dot(int curve) const { return dots_.at(static_cast<std::size_t>(curve)); }
  kit::UnitSwitch* unit_switch() const { return unit_switch_; }
  /// "$" or "bb".
  const QString& unit() const { return unit_; }
  kit::DraggableStatsBox* stats_box() const { return stats_box_; }
  kit::HoverCrosshair* crosshair() const { return crosshair_; }
  QLabel* hand_end_label() const { return hand_end_; }
  QPushButton* monthly_report_button() const { return monthly_button_; }
  /// The card of an OVERVIEW_STATS key and its value label.
  QFrame* card(const std::string& key) const { return cards_.at(key).frame; }
  QLabel* card_value(const std::string& key) const { return cards_.at(key).value; }
  /// Whether the empty state's spacer takes the free height.
  bool spacer_expanding() const;
  /// Cash loads drawn so far.
  int cash_renders() const { return cash_renders_; }

  /// The read-out's value text: "+12.50 BB" in big blinds, "£+1,234.56" in money.
  QString format_value(double value) const;

  /// Draws a cash load (what the worker delivers) or a tournament list: the delivery steps,
  /// which tests also give made-up loads.
  void render_cash(OverviewLoad load);
  void render_tournament(const std::vector<database::TournamentRow>& rows);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Card {
    QFrame* frame = nullptr;
    QLabel* value = nullptr;
  };
  /// Five lines of one unit; pr empty without a rakeback percentage.
  struct Lines {
    std::vector<double> total, sd, nonsd, ev, pr;
  };
  struct Series {
    Lines money, bb;
    long long n = 0;
  };

  QWidget* build_graph_pane();
  QWidget* build_card_pane();
  void _apply_unit();
  void _set_unit(const QString& unit);
  void _update_end_dots();
  void _position_hand_end_label(std::optional<long long> total);
  void _fit_split();
  void _on_stat_clicked(const std::string& key, const QString& label);
  void _on_monthly_report_clicked();
  void on_pill_toggled(int curve, bool on);
  /// Thinned line data for the plot's present width, for the chosen unit.
  void set_curve_data();
  int thinning_columns() const;
  bool database_has_hands() const;

  ResultsScope scope_;
  bool has_view_ = false;
  bool animate_cards_ = false;
  base::ReportingCurrency money_{"\u00a3"};
  QString unit_ = QString::fromLatin1(kit::UnitSwitch::MONEY);
  std::optional<Series> series_;
  std::optional<long long> hand_end_total_;
  bool user_split_ = false;
  int thinned_columns_ = 0;
  int cash_renders_ = 0;
  MonthlyReportOpener monthly_;

  QWidget* cash_view_ = nullptr;
  TournamentView* tournament_view_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QWidget* graph_pane_ = nullptr;
  QVBoxLayout* graph_layout_ = nullptr;
  QScrollArea* card_pane_ = nullptr;
  kit::EmptyState* empty_ = nullptr;
  QCustomPlot* plot_ = nullptr;
  QSpacerItem* spacer_ = nullptr;
  kit::GraphCurves curves_;
  std::array<QCPItemTracer*, 5> dots_{};
  std::array<QCheckBox*, 5> pills_{};
  kit::UnitSwitch* unit_switch_ = nullptr;
  kit::DraggableStatsBox* stats_box_ = nullptr;
  kit::HoverCrosshair* crosshair_ = nullptr;
  QLabel* hand_end_ = nullptr;
  QPushButton* monthly_button_ = nullptr;
  std::map<std::string, Card> cards_;
};

}  // namespace quillrake::ui::pages::results
