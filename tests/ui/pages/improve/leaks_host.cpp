/*
 * Gathers the data of the Leaks page for one hero and scope, and shows it on a page inside a
 * scroll area. load_leaks runs the queries, feeds their results to the leak finders and returns
 * everything by value. refresh announces the scope to the page and starts its engine look-up
 * before it loads; render then keeps a copy of the load and draws it.
 */
#include "leaks_host.h"

#include <QVBoxLayout>
#include <mutex>

#include "database/population_queries.h"
#include "database/query_lock.h"
#include "database/stats_queries.h"

namespace quillrake::test {

namespace coaching = core::coaching;
using ui::improve::LeaksScope;

namespace {

// The finders have their own types, so the values are copied over one by one. The positions keep
// their order.
coaching::leak_finder::PositionBreakdown finder_breakdown(const database::PositionBreakdown& rows) {
  coaching::leak_finder::PositionBreakdown out;
  for (const auto& [position, stats] : rows) {
    coaching::leak_finder::PositionStats entry;
    for (const auto& [id, value] : stats.values) entry.values.emplace(id, value);
    entry.hands = stats.hand_count;
    for (const auto& [id, n] : stats.opp_counts) entry.opportunities.emplace(id, n);
    out.emplace_back(position, std::move(entry));
  }
  return out;
}

database::Scope rows_of(const std::string& hero, const LeaksScope& s) {
  return database::Scope::of(hero)
      .during(s.d_from, s.d_to)
      .at_stake(s.stake)
      .on_site(s.site)
      .of_type(s.session_type);
}

// Chains the same filters as rows_of, so the hero is compared with players from the same period,
// stake, site and session type.
database::Scope pool_of(const std::string& hero, const LeaksScope& s) {
  return database::Scope::pool_of(hero)
      .during(s.d_from, s.d_to)
      .at_stake(s.stake)
      .on_site(s.site)
      .of_type(s.session_type);
}

}  // namespace

LeaksLoad load_leaks(database::PokerDatabase& db, const std::string& hero,
                     const LeaksScope& scope) {
  // Held across all the queries, so that they describe the same state of the data. The mutex is
  // recursive, so a query may lock it again on this thread.
  const std::lock_guard<std::recursive_mutex> hold(database::query_lock());
  LeaksLoad load;
  const database::Scope own = rows_of(hero, scope);
  const database::StatsQueryResult stats = database::villain_stats_query(db, own);
  const database::PositionBreakdown hero_positions = database::position_breakdown_query(db, own);
  const database::PositionBreakdown pool_positions =
      database::population_by_position_query(db, pool_of(hero, scope));
  coaching::matchup_leak_finder::MatchupBreakdown hero_matchups;
  coaching::matchup_leak_finder::MatchupBreakdown pool_matchups;
  // For tournaments the matchup breakdowns and the GTO rows stay empty, and the finders below get
  // nothing to report from them.
  if (scope.session_type != "tournament") {
    // Drops the session type but keeps the period, stake and site. The pool's scope is widened in
    // the same way below, so both sides still match.
    const database::Scope lines = own.of_type(std::nullopt);
    hero_matchups = database::hero_matchup_breakdown_query(db, lines);
    pool_matchups = database::population_matchup_breakdown_query(
        db, pool_of(hero, scope).of_type(std::nullopt));
    load.gto_rows = database::gto_matchup_rows_query(db, lines);
    load.args.gto_ungraded = database::ungraded_matchup_lines_count(db, lines);
  }
  load.args.values = stats.values;
  load.args.hand_count = stats.hand_count;
  load.args.opp_counts = stats.opp_counts;
  // With no hands the three leak lists stay empty, while the values and counts above are passed on
  // all the same.
  if (stats.hand_count > 0) {
    load.args.cross_leaks = coaching::leak_finder::find_leaks(finder_breakdown(hero_positions),
                                                              finder_breakdown(pool_positions));
    load.args.matchup_leaks = coaching::matchup_leak_finder::find_matchup_leaks(
        hero_matchups, pool_matchups, stats.hand_count);
    load.args.gto_leaks =
        coaching::gto_matchup_leak_finder::find_gto_matchup_leaks(load.gto_rows, stats.hand_count);
  }
  return load;
}

LeaksHost::LeaksHost(database::PokerDatabase& db, const QString& hero, const QString& currency,
                     ui::improve::LeaksPageHost host)
    : db_(&db), hero_(hero), currency_(currency), scroll_(new QScrollArea) {
  scroll_->setWidgetResizable(true);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea{border:none;background:transparent;}"));
  auto* inner = new QWidget;
  auto* layout = new QVBoxLayout(inner);
  layout->setContentsMargins(16, 16, 16, 40);
  layout->setSpacing(16);
  page_ = new ui::improve::LeaksPage(db, hero, currency, std::move(host));
  layout->addWidget(page_);
  scroll_->setWidget(inner);
}

// Frees the page as well: it sits in the layout of the inner widget, which the scroll area owns.
LeaksHost::~LeaksHost() { delete scroll_; }

void LeaksHost::refresh(const LeaksScope& scope) { refresh(*db_, scope); }

void LeaksHost::refresh(database::PokerDatabase& db, const LeaksScope& scope) {
  // Remembered, so that a later refresh with only a scope uses this database. The caller must keep
  // it alive as long as the host uses it.
  db_ = &db;
  page_->begin_refresh(db, hero_, currency_, scope);
  page_->refresh_engine();
  render(load_leaks(db, hero_.toStdString(), scope));
}

void LeaksHost::render(const LeaksLoad& load) {
  last_ = load;
  page_->render_overview(load.args, load.gto_rows);
}

}  // namespace quillrake::test
