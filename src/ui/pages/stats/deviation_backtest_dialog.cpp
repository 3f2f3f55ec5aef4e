/*
 * Sets the hero's bb/100 in periods of unusual play beside the normal ones, one card for each
 * statistic that stands out. The constructor fixes the statistics and a cash-only scope, then
 * starts the trend query in the background. When the series arrives, the same statistics are
 * ranked into cards, and each card is turned into rich text and put in a label; with no card to
 * show, one message takes their place. A failed query ends in show_error().
 */
#include "ui/pages/stats/deviation_backtest_dialog.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <utility>

#include "database/poker_database.h"
#include "ui/kit/theme.h"
#include "ui/pages/results/report_look.h"

namespace quillrake::ui::stats {

namespace reports = core::reports;
using pages::results::qs;

namespace {

std::optional<std::string> text_of(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  return text->toStdString();
}

}  // namespace

QString backtest_card_html(const reports::BacktestCard& card) {
  const QString dim = QLatin1String(kit::DIM);
  QStringList lines;
  lines.append(QStringLiteral("<span style=\"font-size:13px;font-weight:600;color:%1\">%2</span>")
                   .arg(QLatin1String(kit::TEXT),
                        qs(reports::backtest_card_title(card.stat_id)).toHtmlEscaped()));
  // The empty entry becomes a blank line under the title, because the join below puts a break on
  // both sides of it.
  lines.append(QString());
  for (const reports::BacktestLine& line : reports::backtest_lines(card)) {
    // A dim tone marks a line whose rate text is not emphasized; with other tones the rate is set
    // in semi-bold.
    const bool number = line.bb100.tone != reports::Tone::dim;
    lines.append(QStringLiteral("<span style=\"color:%1\">%2</span> · %3 bb/100 "
                                "<span style=\"color:%1\">%4</span>")
                     .arg(dim, qs(line.lead).toHtmlEscaped(),
                          pages::results::tone_span(
                              line.bb100, number ? QStringLiteral("font-weight:600;") : QString()),
                          qs(line.hands).toHtmlEscaped()));
  }
  return QStringLiteral("<div style=\"font-size:12px;color:%1\">%2</div>")
      .arg(QLatin1String(kit::TEXT), lines.join(QStringLiteral("<br>")));
}

DeviationBacktestDialog::DeviationBacktestDialog(
    database::PokerDatabase& db, const QString& hero, const base::Date& d_from,
    const base::Date& d_to, std::vector<std::string> stat_ids, int interval_days,
    const std::optional<QString>& stake, const std::optional<QString>& site, QWidget* parent)
    : ReportDialog(QStringLiteral("Backtest Deviations"), {520, 400}, reports::BACKTEST_HEADING,
                   QStringLiteral("Loading trend history..."), parent),
      stat_ids_(std::move(stat_ids)),
      scope_(database::Scope::of(hero.toStdString())
                 .during(d_from, d_to)
                 .at_stake(text_of(stake))
                 .on_site(text_of(site))
                 .of_type(std::string("cash"))) {
  database::PokerDatabase* database = &db;
  // The worker takes copies of the scope, the query ids and the interval and does not touch the
  // dialog. The ids come from the member because the stat_ids parameter has already been moved
  // from at this point.
  run_async(
      [database, scope = scope_, ids = reports::backtest_query_ids(stat_ids_), interval_days] {
        return database::pct_trend_query(*database, scope, ids, interval_days);
      },
      [this](const database::TrendSeries& trend) { _render(trend); },
      [this](const QString& message) { show_error(message); });
}

void DeviationBacktestDialog::_render(const database::TrendSeries& trend) {
  begin_render();
  // The calculated cards are kept in the member so that cards() can return what the labels were
  // drawn from.
  shown_ = reports::top_backtest_cards(stat_ids_, trend.values, trend.hand_counts);
  if (shown_.empty()) {
    message_ = kit::lbl(qs(reports::NO_DEVIATION_TEXT), 13, QLatin1String(kit::TEXT), false, true);
    message_->setWordWrap(true);
    layout_->addWidget(message_);
    layout_->addStretch(1);
    return;
  }
  for (const reports::BacktestCard& card : shown_) {
    QLabel* label = pages::results::report_card(backtest_card_html(card));
    label->setContentsMargins(14, 10, 14,
                              10);  // the rich text's own padding does not reach a block
    cards_.push_back(label);
    layout_->addWidget(label);
  }
  // The stretch takes up the spare height, so a few cards stay at the top at their own size.
  layout_->addStretch(1);
}

}  // namespace quillrake::ui::stats
