/*
 * Builds a modal report that sets the size of river bets against the strength of the hands shown
 * later. The constructor lays out a status line and a progress bar and at once hands the counting
 * to run_async, with one callback for the result and one for a failure. count_pool_insights does
 * the database work and touches no widget; it returns plain counts and a flag. show_result or
 * show_error then replaces the loading state and sets finished_. One dialog serves one load, since
 * result labels are appended and never cleared.
 */
#include "ui/pages/population/pool_insights_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <vector>

#include "base/number_text.h"
#include "base/rounding.h"
#include "database/hand_loader.h"
#include "database/poker_database.h"
#include "database/population_queries.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::population {

namespace {

// An empty string and a missing value both come out as nullopt, so a blank stake or site reaches
// the scope as no value.
std::optional<std::string> text_of(const std::optional<QString>& s) {
  if (!s || s->isEmpty()) return std::nullopt;
  return s->toStdString();
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

InsightsResult count_pool_insights(database::PokerDatabase& db, const std::string& hero,
                                   const std::optional<base::Date>& d_from,
                                   const std::optional<base::Date>& d_to,
                                   const std::optional<QString>& stake,
                                   const std::optional<QString>& site) {
  const database::Scope scope = database::Scope::pool_of(hero)
                                    .during(d_from, d_to)
                                    .at_stake(text_of(stake))
                                    .on_site(text_of(site));
  // The ids are picked first, at most INSIGHTS_HAND_CAP of them, which bounds the loading of whole
  // hands below.
  const std::vector<std::string> ids =
      database::showdown_hand_ids_query(db, scope, INSIGHTS_HAND_CAP);
  std::map<std::string, models::Hand> loaded = database::load_hands_bulk(db.conn, ids);
  std::vector<models::Hand> hands;
  hands.reserve(loaded.size());
  // Moves each hand out of the map, which is not used again; the classifier takes a plain list.
  for (auto& [id, hand] : loaded) hands.push_back(std::move(hand));
  InsightsResult result;
  result.counts = core::analysis::classify_river_sizing_vs_strength(hands, hero);
  // Counts the ids found, not the hands loaded, and reaching the cap is enough: 5,000 ids give
  // true, 4,999 give false.
  result.capped = static_cast<long long>(ids.size()) >= INSIGHTS_HAND_CAP;
  return result;
}

PoolInsightsDialog::PoolInsightsDialog(database::PokerDatabase& db, const QString& hero,
                                       const std::optional<base::Date>& d_from,
                                       const std::optional<base::Date>& d_to,
                                       const std::optional<QString>& stake,
                                       const std::optional<QString>& site, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Pool Insights"));
  resize(480, 360);
  setModal(true);
  setStyleSheet(kit::STYLE);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(20, 20, 20, 20);
  layout_->setSpacing(10);
  auto* header = kit::lbl(QString::fromUtf8(HEADER), 11, kit::DIM, false, true);
  header->setWordWrap(true);
  layout_->addWidget(header);
  status_ = kit::lbl(QStringLiteral("Loading showdown hands..."), 13, kit::DIM, false, true);
  status_->setWordWrap(true);
  layout_->addWidget(status_);
  bar_ = new QProgressBar(this);
  // A range of 0 to 0 makes a QProgressBar show a busy indicator, as the load reports no steps.
  bar_->setRange(0, 0);
  layout_->addWidget(bar_);

  // The work captures a pointer and copies but no dialog member, so it does not read the dialog
  // while it runs. The database must outlive the load. The widgets that the callbacks change are
  // already built here.
  database::PokerDatabase* database = &db;
  const std::string who = hero.toStdString();
  run_async([database, who, d_from, d_to, stake,
             site] { return count_pool_insights(*database, who, d_from, d_to, stake, site); },
            [this](const InsightsResult& result) { show_result(result); },
            [this](const QString& message) { show_error(message); });
}

void PoolInsightsDialog::show_result(const InsightsResult& result) {
  finished_ = true;
  status_->hide();
  bar_->hide();
  long long total = 0;
  for (const auto& bucket : result.counts) total += bucket.strong + bucket.weak;
  if (total == 0) {
    auto* line = kit::lbl(QString::fromUtf8(NOT_ENOUGH), 13, kit::DIM, false, true);
    line->setWordWrap(true);
    layout_->addWidget(line);
    result_labels_.append(line);
    layout_->addStretch(1);
    return;
  }
  for (std::size_t i = 0; i < result.counts.size(); ++i) {
    const core::analysis::BucketCounts& bucket = result.counts[i];
    const std::string_view label = core::analysis::SIZING_BUCKETS[i].label;
    const long long n = bucket.strong + bucket.weak;
    // Leaves before the division below, which needs n above zero. As total is not zero, at least
    // one bucket still gets a row.
    if (n == 0) continue;
    // One strong and two weak hands give 100 * 1 / 3 = 33.33..., rounded to 33.3.
    const double share =
        base::round_to(100.0 * static_cast<double>(bucket.strong) / static_cast<double>(n), 1);
    // Bucket labels are our own texts; nothing here comes from a hand history.
    const QString html =
        QStringLiteral(
            "<div style='font-size:13px; font-weight:600; color:%1;'>%2</div>"
            "<div style='font-size:12px; color:%3;'><span style='color:%4; font-weight:600;'>"
            "%5%</span> three-of-a-kind or better \u00b7 %6 hand(s)</div>")
            .arg(QLatin1String(kit::TEXT),
                 QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())),
                 QLatin1String(kit::DIM), QLatin1String(kit::GREEN), q(base::fixed(share, 1)),
                 q(base::grouped_int(n)));
    auto* row = new QLabel(html, this);
    row->setTextFormat(Qt::RichText);
    row->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 10px 14px; }")
            .arg(QLatin1String(kit::BG3)));
    layout_->addWidget(row);
    result_labels_.append(row);
  }
  // The total counts only hands that landed in a bucket, so the capped wording also names how many
  // showdowns they were drawn from.
  const QString among = result.capped ? QStringLiteral("among the newest ") +
                                            q(base::grouped_int(INSIGHTS_HAND_CAP)) +
                                            QStringLiteral(" showdowns of this period")
                                      : QStringLiteral("in this period");
  auto* foot = kit::lbl(QStringLiteral("Drawn from ") + q(base::grouped_int(total)) +
                            QStringLiteral(" showdown hand(s) with a river bet ") + among +
                            QStringLiteral(" \u2014 a pattern for your own player pool, not a "
                                           "universal claim."),
                        11, kit::DIM, false, true);
  foot->setWordWrap(true);
  layout_->addWidget(foot);
  result_labels_.append(foot);
  layout_->addStretch(1);
}

// The status line stays visible and carries the message; only the bar goes, and no result label is
// added.
void PoolInsightsDialog::show_error(const QString& message) {
  finished_ = true;
  status_->setText(QStringLiteral("Couldn't build this report: ") + message);
  bar_->hide();
}

}  // namespace quillrake::ui::population
