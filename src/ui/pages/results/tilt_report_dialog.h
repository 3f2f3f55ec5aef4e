#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/iso_datetime.h"
#include "core/reports/tilt_report.h"
#include "database/overview_queries.h"
#include "ui/kit/async_runner.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::results {

/// The tilt calculation's rows from the hero's VPIP sequence, the time texts moved over; a flag
/// that is absent or 0 reads as not set.
std::vector<core::reports::TiltRow> tilt_rows(std::vector<database::VpipSequenceRow> rows);

/// Does the hero's VPIP change in the half hour after a big loss? The hero's cash hands of one
/// period (both days included) read and worked out in the background, then drawn as one card
/// and a note. Closing the dialog drops a result still on its way.
class TiltReportDialog : public QDialog, public kit::AsyncRunner {
  Q_OBJECT
 public:
  /// Absent stake and site mean every one. Starts the load.
  TiltReportDialog(database::PokerDatabase& db, const QString& hero, const base::Date& d_from,
                   const base::Date& d_to, const std::optional<QString>& stake = std::nullopt,
                   const std::optional<QString>& site = std::nullopt, QWidget* parent = nullptr);

  /// The hero's cash rows of the scope and the shift over them; the caller holds the query lock.
  static core::reports::PostLossVpipShift compute(database::PokerDatabase& db,
                                                  const database::Scope& scope);

  QLabel* heading_label() const { return heading_; }
  QLabel* status_label() const { return status_; }
  QProgressBar* busy_bar() const { return busy_; }
  /// The card, its note, or the not-enough message; null until a result is drawn.
  QLabel* card_label() const { return card_; }
  QLabel* note_label() const { return note_; }
  QLabel* message_label() const { return message_; }
  /// Results drawn so far (a failure draws none).
  int render_count() const { return renders_; }

  void done(int result) override;

 private:
  void _render(const core::reports::PostLossVpipShift& result);
  void _on_error(const QString& message);

  QVBoxLayout* layout_ = nullptr;
  QLabel* heading_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* busy_ = nullptr;
  QLabel* card_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* message_ = nullptr;
  int renders_ = 0;
};

/// Sessions' "Tilt Report...": the report of the scope over `parent`, run modally by `run`
/// (exec() unless given).
void open_tilt_report(database::PokerDatabase& db, const QString& hero, const base::Date& d_from,
                      const base::Date& d_to, const std::optional<QString>& stake,
                      const std::optional<QString>& site, QWidget* parent,
                      const std::function<int(QDialog&)>& run = {});

}  // namespace quillrake::ui::results
