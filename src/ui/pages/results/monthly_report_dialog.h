#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "core/reports/monthly_report.h"
#include "ui/kit/async_runner.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::pages::results {

/// One calendar month of the hero's play against the month before, stepped back and forth a
/// month at a time; each month is worked out in the background from its own six queries and
/// only the newest month asked for is drawn.
class MonthlyReportDialog : public QDialog, public kit::AsyncRunner {
  Q_OBJECT
 public:
  /// `site` absent for every site; `year` and `month` absent for the current month by the
  /// program's clock. Money is shown in `currency`'s reporting form. Starts the first load.
  MonthlyReportDialog(database::PokerDatabase& db, const QString& hero,
                      const QString& currency = QStringLiteral("£"),
                      const std::optional<QString>& site = std::nullopt,
                      std::optional<int> year = std::nullopt,
                      std::optional<int> month = std::nullopt, QWidget* parent = nullptr);

  int year() const { return year_; }
  int month() const { return month_; }

  /// "◀": the month before, with no lower limit. "▶": the month after, only while the shown
  /// month is before the current one.
  void step_back();
  void step_forward();

  QPushButton* back_button() const { return back_; }
  QPushButton* forward_button() const { return forward_; }
  QLabel* month_label() const { return month_label_; }
  QLabel* status_label() const { return status_; }
  QProgressBar* busy_bar() const { return busy_; }
  /// The holder of each drawing's widgets.
  QWidget* body() const { return body_; }
  /// Months drawn so far (a failure draws none).
  int render_count() const { return renders_; }

  /// The report of one month and the month before, from the six queries; the caller holds the
  /// query lock.
  static core::reports::MonthlyReport compute(database::PokerDatabase& db, const std::string& hero,
                                              const std::optional<std::string>& site, int year,
                                              int month);

 private:
  void _refresh();
  void _render(const core::reports::MonthlyReport& report);
  void _on_error(const QString& message);
  void clear_body();

  database::PokerDatabase& db_;
  std::string hero_;
  std::string currency_;
  std::optional<std::string> site_;
  int year_ = 1970;
  int month_ = 1;
  int renders_ = 0;
  QPushButton* back_ = nullptr;
  QPushButton* forward_ = nullptr;
  QLabel* month_label_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* busy_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* body_layout_ = nullptr;
};

/// The Overview's "Monthly Report...": the report of the current month over `parent`, run
/// modally by `run` (exec() unless given).
void open_monthly_report(database::PokerDatabase& db, const QString& hero, const QString& currency,
                         const std::optional<QString>& site, QWidget* parent,
                         const std::function<int(QDialog&)>& run = {});

}  // namespace quillrake::ui::pages::results
