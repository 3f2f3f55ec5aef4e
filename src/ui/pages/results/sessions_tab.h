#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "base/iso_datetime.h"
#include "base/money.h"
#include "database/overview_queries.h"
#include "database/villain_queries.h"
#include "ui/kit/async_runner.h"
#include "ui/pages/results/results_scope.h"

class QDialog;
class QLabel;
class QPushButton;
class QTableWidget;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::kit {
class EmptyState;
}

namespace quillrake::ui::pages::results {

/// The page of the Sessions section. For cash it lists the hero's sessions of the scope, one row
/// per calendar day and stakes label, under five summary tiles; a double-click opens the
/// session's hands in the hand-list window. For tournaments the same table lists the hero's
/// tournaments with their logged results, and a double-click opens the form that logs or edits
/// one. Both tables export to CSV and to a printable PDF.
class SessionsTab : public QWidget, public kit::AsyncRunner {
  Q_OBJECT
 public:
  static inline const QStringList CASH_COLUMNS = {
      QStringLiteral("Date"),   QStringLiteral("Stakes"), QStringLiteral("Hands"),
      QStringLiteral("Profit"), QStringLiteral("BB/100"), QStringLiteral("EV BB/100"),
      QStringLiteral("Hours")};
  static inline const QStringList TOURNAMENT_COLUMNS = {
      QStringLiteral("Date"),   QStringLiteral("Site"),   QStringLiteral("Tournament"),
      QStringLiteral("Hands"),  QStringLiteral("Buy-in"), QStringLiteral("Field"),
      QStringLiteral("Finish"), QStringLiteral("Payout"), QStringLiteral("ROI"),
      QStringLiteral("Result")};
  static inline const QStringList TILE_TITLES = {
      QStringLiteral("Sessions"), QStringLiteral("Winning"), QStringLiteral("Profit"),
      QStringLiteral("BB/100"), QStringLiteral("Hours")};

  /// Opens the tilt report for the last refresh's database, hero, days, stake and site.
  using TiltReportOpener =
      std::function<void(QWidget* parent, database::PokerDatabase& db, const QString& hero,
                         const base::Date& d_from, const base::Date& d_to,
                         const std::optional<QString>& stake, const std::optional<QString>& site)>;
  /// Runs a dialog of the page and returns its result (exec() unless set).
  using DialogRunner = std::function<int(QDialog&)>;

  explicit SessionsTab(QWidget* parent = nullptr);
  ~SessionsTab() override;

  /// Stores the scope and loads the sessions or the tournaments in the background; returns at
  /// once.
  void refresh(database::PokerDatabase& db, const QString& hero, const base::Date& d_from,
               const base::Date& d_to, const QString& currency = QStringLiteral("\u00a3"),
               const std::optional<QString>& stake = std::nullopt,
               const std::optional<QString>& site = std::nullopt,
               const QString& game_type = QStringLiteral("cash"));

  const ResultsScope& scope() const { return scope_; }
  const QString& currency() const { return scope_.currency; }

  /// What "Tilt Report..." opens in place of the tilt report dialog (run as the page runs its
  /// dialogs).
  void set_tilt_report_opener(TiltReportOpener opener) { tilt_ = std::move(opener); }
  /// How the result form and the tilt report run (tests answer them).
  void set_run_dialog(DialogRunner run) { run_dialog_ = std::move(run); }

  /// A double-click on a cell: the session's hands, or the tournament's result form.
  void on_double_click(int row, int column);
  /// The PDF's subtitle for what the table shows.
  QString pdf_subtitle() const;

  /// Draws the sessions or the tournaments (what the worker delivers): the delivery steps,
  /// which tests also give made-up rows.
  void render_cash(std::vector<database::SessionRow> rows);
  void render_tournament(std::vector<database::TournamentRow> rows);

  QTableWidget* table() const { return table_; }
  kit::EmptyState* empty_state() const { return empty_; }
  QWidget* summary_strip() const { return strip_; }
  QLabel* tile_value(const QString& title) const { return tiles_.at(title); }
  QPushButton* csv_button() const { return csv_button_; }
  QPushButton* pdf_button() const { return pdf_button_; }
  QPushButton* tilt_button() const { return tilt_button_; }
  const std::vector<database::SessionRow>& cash_rows() const { return cash_rows_; }
  const std::vector<database::TournamentRow>& tournament_rows() const { return tournament_rows_; }

 private:
  void _fill_summary();
  void _on_log_result_clicked(int row);
  void _export_csv();
  void _export_pdf();
  void _on_tilt_report_clicked();
  void reset_table(const QStringList& columns, int rows);
  bool database_has_hands() const;

  ResultsScope scope_;
  base::ReportingCurrency money_{"\u00a3"};
  std::vector<database::SessionRow> cash_rows_;
  std::vector<database::TournamentRow> tournament_rows_;
  /// Whether the table shows tournaments (what was drawn last, not what was asked for last).
  bool showing_tournaments_ = false;
  TiltReportOpener tilt_;
  DialogRunner run_dialog_;

  QPushButton* csv_button_;
  QPushButton* pdf_button_;
  QPushButton* tilt_button_;
  kit::EmptyState* empty_;
  QWidget* strip_;
  std::map<QString, QLabel*> tiles_;
  QTableWidget* table_;
};

}  // namespace quillrake::ui::pages::results
