/*
 * Shows the hero's normal VPIP rate beside the rate after a loss. The constructor builds the scope
 * and starts a background load, which queries the hand sequence, reshapes it into the
 * calculation's rows and works out the shift. The result is then drawn as one card with a note, or
 * as a single message when there is too little to compare; a failed load ends in show_error()
 * instead. open_tilt_report() owns the dialog for the length of one run.
 */
#include "ui/pages/results/tilt_report_dialog.h"

#include <QLabel>
#include <QVBoxLayout>
#include <utility>

#include "database/poker_database.h"
#include "database/scope.h"
#include "ui/kit/theme.h"
#include "ui/pages/results/report_look.h"

namespace quillrake::ui::pages::results {

namespace reports = core::reports;

namespace {

std::optional<std::string> text_of(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  return text->toStdString();
}

// One figure of the card: its caption, the rate and its sample.
QString figure_html(std::string_view caption, const reports::ToneText& rate,
                    const std::string& hands) {
  const QString dim = QLatin1String(kit::DIM);
  // All four values go in through one arg() call, which substitutes them in a single pass. With
  // chained calls, a percent sign followed by a digit inside an inserted text would be taken for a
  // placeholder.
  return QStringLiteral(
             "<span style=\"font-size:12px;color:%1\">%2</span><br>%3"
             "<span style=\"font-size:12px;color:%1\"> · %4</span>")
      .arg(dim, qs(caption).toHtmlEscaped(),
           tone_span(rate, QStringLiteral("font-size:20px;font-weight:700;")),
           qs(hands).toHtmlEscaped());
}

}  // namespace

std::vector<reports::TiltRow> tilt_rows(std::vector<database::VpipSequenceRow> rows) {
  std::vector<reports::TiltRow> out;
  out.reserve(rows.size());
  for (database::VpipSequenceRow& row : rows) {
    // The braces fill the row by position, so this order has to follow the order of TiltRow's
    // members.
    out.push_back({std::move(row.played_at), row.profit, row.big_blind, row.vpip.value_or(0) != 0,
                   row.vpip_pfr_opp.value_or(0) != 0});
  }
  return out;
}

reports::PostLossVpipShift TiltReportDialog::compute(database::PokerDatabase& db,
                                                     const database::Scope& scope) {
  return reports::compute_post_loss_vpip_shift(
      tilt_rows(database::hero_vpip_sequence_query(db, scope)));
}

TiltReportDialog::TiltReportDialog(database::PokerDatabase& db, const QString& hero,
                                   const base::Date& d_from, const base::Date& d_to,
                                   const std::optional<QString>& stake,
                                   const std::optional<QString>& site, QWidget* parent)
    : ReportDialog(QStringLiteral("Tilt Report"), {480, 320}, reports::tilt_heading(),
                   QStringLiteral("Loading hand sequence..."), parent) {
  const database::Scope scope = database::Scope::of(hero.toStdString())
                                    .during(d_from, d_to)
                                    .at_stake(text_of(stake))
                                    .on_site(text_of(site));
  // The worker gets a pointer to the database and its own copy of the scope, so it needs none of
  // the constructor's locals after they are gone. The database itself has to outlive the load.
  database::PokerDatabase* database = &db;
  run_async([database, scope] { return compute(*database, scope); },
            [this](const reports::PostLossVpipShift& result) { _render(result); },
            [this](const QString& message) { show_error(message); });
}

void TiltReportDialog::_render(const reports::PostLossVpipShift& result) {
  begin_render();
  const std::optional<reports::TiltReportTexts> texts = reports::tilt_report_texts(result);
  // No texts means the sample is too small; card_ and note_ are then not set, only message_.
  if (!texts) {
    message_ = add_dim_line(reports::tilt_not_enough_text());
    layout_->addStretch(1);
    return;
  }
  // The baseline rate is plain text and is given the neutral tone here, while the post-loss rate
  // brings its own.
  const QString html =
      QStringLiteral("%1<br><br>%2")
          .arg(figure_html(reports::NORMAL_VPIP_LABEL, {texts->baseline_rate, reports::Tone::text},
                           texts->baseline_hands),
               figure_html(reports::POST_LOSS_VPIP_LABEL, texts->post_loss_rate,
                           texts->post_loss_hands));
  card_ = report_card(html);
  card_->setMargin(14);  // padding: rich text pads only table cells
  layout_->addWidget(card_);
  note_ = kit::lbl(qs(texts->note), 11, QLatin1String(kit::TEXT), false, true);
  note_->setWordWrap(true);
  layout_->addWidget(note_);
  layout_->addStretch(1);
}

void open_tilt_report(database::PokerDatabase& db, const QString& hero, const base::Date& d_from,
                      const base::Date& d_to, const std::optional<QString>& stake,
                      const std::optional<QString>& site, QWidget* parent,
                      const std::function<int(QDialog&)>& run) {
  // The dialog lives on the stack and is already loading when it is run, so `run` must not return
  // before the dialog is finished with.
  TiltReportDialog dialog(db, hero, d_from, d_to, stake, site, parent);
  if (run) {
    run(dialog);
  } else {
    dialog.exec();
  }
}

}  // namespace quillrake::ui::pages::results
