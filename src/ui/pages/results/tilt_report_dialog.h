#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "base/iso_datetime.h"
#include "core/reports/tilt_report.h"
#include "database/overview_queries.h"
#include "ui/pages/results/report_look.h"

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::pages::results {

/// The tilt calculation's rows from the hero's VPIP sequence, the time texts moved over; a flag
/// that is absent or 0 reads as not set.
std::vector<core::reports::TiltRow> tilt_rows(std::vector<database::VpipSequenceRow> rows);

/// Does the hero's VPIP change in the half hour after a big loss? The hero's cash hands of one
/// period read and worked out in the background, then drawn as one card and a note.
class TiltReportDialog : public ReportDialog {
  Q_OBJECT
 public:
  /// Both days included; absent stake and site mean every one. Starts the load.
  TiltReportDialog(database::PokerDatabase& db, const QString& hero, const base::Date& d_from,
                   const base::Date& d_to, const std::optional<QString>& stake = std::nullopt,
                   const std::optional<QString>& site = std::nullopt, QWidget* parent = nullptr);

  /// The hero's cash rows of the scope and the shift over them; the caller holds the query lock.
  static core::reports::PostLossVpipShift compute(database::PokerDatabase& db,
                                                  const database::Scope& scope);

  /// The card, its note, or the not-enough message; null until a result is drawn.
  QLabel* card_label() const { return card_; }
  QLabel* note_label() const { return note_; }
  QLabel* message_label() const { return message_; }

 private:
  void _render(const core::reports::PostLossVpipShift& result);

  QLabel* card_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* message_ = nullptr;
};

/// Sessions' "Tilt Report...": the report of the scope over `parent`, run modally by `run`
/// (exec() unless given).
void open_tilt_report(database::PokerDatabase& db, const QString& hero, const base::Date& d_from,
                      const base::Date& d_to, const std::optional<QString>& stake,
                      const std::optional<QString>& site, QWidget* parent,
                      const std::function<int(QDialog&)>& run = {});

}  // namespace quillrake::ui::pages::results
