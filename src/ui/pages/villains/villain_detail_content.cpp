// What the villain panel shows of one profile: its loads, the header, the graph's data, the
// Stats cards, the exploit notes, the solver card and the similar players, and the drill-downs
// from them. The frame these fill is built in villain_detail.cpp.
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "base/number_text.h"
#include "core/analysis/hand_notation.h"
#include "core/coaching/gto_action_mix.h"
#include "core/coaching/villain_similarity.h"
#include "database/drilldown_queries.h"
#include "database/population_queries.h"
#include "database/query_lock.h"
#include "database/readonly_connection.h"
#include "database/stats_queries.h"
#include "ui/kit/cards.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"
#include "ui/pages/villains/results_strip.h"
#include "ui/pages/villains/villain_detail.h"
#include "ui/pages/villains/villain_gto_card.h"
#include "ui/web/gto_range_grid_web.h"
#include "ui/web/hand_list_web.h"

namespace quillrake::ui::villains {

namespace analysis = core::analysis;
namespace coaching = core::coaching;
namespace reads = core::coaching::villain_reads;

namespace {

// Session type that load_villain compares the scope with. An exact match skips the three matchup
// queries, while an absent session type counts as not being a tournament.
constexpr const char* TOURNAMENT = "tournament";

// Keeps "no filter" apart from empty text: an absent QString stays absent, while an empty one
// becomes a present, empty std::string.
std::optional<std::string> text_of(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  return text->toStdString();
}

// Period, stake and site of the panel's scope on `who`, and its game type when `with_type`.
database::Scope scoped(database::Scope who, const PanelScope& scope, bool with_type) {
  // Absent parts are passed on as they are, so a scope with nothing set leaves `who` unrestricted.
  database::Scope out = who.during(scope.d_from, scope.d_to)
                            .at_stake(text_of(scope.stake))
                            .on_site(text_of(scope.site));
  return with_type ? out.of_type(text_of(scope.session_type)) : out;
}

// Folds two kinds of missing value into one: an id that is not in the map and an id stored without
// a value both come back as nullopt.
std::optional<double> value_of(const std::map<std::string, std::optional<double>>& values,
                               const char* id) {
  const auto it = values.find(id);
  return it == values.end() ? std::nullopt : it->second;
}

// Empties a layout for good, nested layouts first. An item is deleted after its widget because the
// widget is reached through it, and for a spacer or an inner layout widget() is null, which makes
// that delete do nothing. Widgets die at once, so a raw pointer kept to one of them must be
// cleared by the caller.
void clear_layout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QLayout* inner = item->layout()) clear_layout(inner);
    delete item->widget();
    delete item;
  }
}

// An empty header adds no label, which the stat cards use because they put a button there instead.
// Passing the final container as `parent` creates the card in its place before it joins a layout.
QFrame* titled_card(const QString& header, QWidget* parent = nullptr) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("card"));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(8);
  if (!header.isEmpty()) layout->addWidget(kit::lbl(header, 11, kit::DIM, false, true));
  return card;
}

// Stat card header: "▾  PREFLOP" while open, "▸  PREFLOP" while shut.
QString category_header(std::string_view category, bool open) {
  // A string_view need not end in a null character, so the text is built from pointer and length.
  return (open ? QStringLiteral("\u25be  ") : QStringLiteral("\u25b8  ")) +
         QString::fromUtf8(category.data(), static_cast<qsizetype>(category.size())).toUpper();
}

// add_stat_cards fills %1 with the resting text colour and %2 with the hover colour.
constexpr const char* CATEGORY_STYLE =
    "QPushButton { background: transparent; border: none; color: %1; font-size: 11px; "
    "font-weight: 600; text-align: left; padding: 0px; } "
    "QPushButton:hover { color: %2; }";

}  // namespace

// ---- loads ------------------------------------------------------------------------------------

namespace {

// Runs `read` on a read-only connection of its own to the database file while `rest` runs the
// profile's other queries on the file's connection; one after the other, `read` on the file's
// connection, when the database is no file (an example database in memory) or its connection
// holds a transaction, whose rows another connection would not see. `read` takes the connection
// and the file's path (empty for the file's own connection of a database that is no file).
void beside(database::PokerDatabase& db,
            const std::function<void(database::Connection&, const std::string&)>& read,
            const std::function<void()>& rest) {
  // An empty path is how a database without a file shows itself here, and `read` is given the same
  // path to tell the cases apart.
  const std::string path = database::database_file(db.conn);
  // In this branch `read` finishes before `rest` starts, so work done in `rest` gains no head
  // start over it.
  if (path.empty() || db.conn.in_transaction()) {
    read(db.conn, path);
    rest();
    return;
  }
  // An exception leaving a thread's function would end the program, so it is carried out in this
  // variable. It is declared outside the block to outlive the thread, and it is read only after
  // the join, so it needs no lock.
  std::exception_ptr error;
  {
    // The jthread joins when the block ends, also when `rest` throws, so the references it
    // captures stay valid as long as it runs. If both sides fail, the exception from `rest` is the
    // one that reaches the caller.
    std::jthread thread([&] {
      try {
        // Opened inside the try, so a failure to open the file is reported like a failed query.
        database::Connection conn = database::Connection::open_read_only(
            path, database::ReadOnlyConnection::BUSY_TIMEOUT_MS, false);
        read(conn, path);
      } catch (...) {
        error = std::current_exception();
      }
    });
    // Stays on the calling thread, so the file's own connection is not used by the thread started
    // above.
    rest();
  }
  // Comes after `rest` has completed, so a caller can see the effects of `rest`, such as the call
  // to `ahead` in load_villain, and still get an exception from the load.
  if (error) std::rethrow_exception(error);
}

// The graph of `who` (every hand's actions and seats: the largest read of a profile) beside
// `rest`.
database::VillainGraphResult graph_beside(database::PokerDatabase& db, const std::string& hero,
                                          const database::Scope& who,
                                          const std::function<void()>& rest) {
  // Written by the reading thread and returned only after beside has joined it.
  database::VillainGraphResult graph;
  beside(
      db,
      [&](database::Connection& conn, const std::string& path) {
        // The path is empty only when the database is no file. During a transaction the path is
        // set and `conn` is the file's own connection, so the second form then reads through that
        // connection and sees the uncommitted rows.
        graph = path.empty() ? database::villain_graph_query(db, hero, who)
                             : database::villain_graph_query(conn, path, hero, who);
      },
      rest);
  return graph;
}

}  // namespace

VillainLoad load_villain(database::PokerDatabase& db, const std::string& hero,
                         const std::string& name, const PanelScope& scope,
                         const std::function<void(const VillainLoad&)>& ahead) {
  // The solver data is gathered in its own object and moved into the load at the end. The pool's
  // thread writes only solver.pool and the calling thread writes the other members, so the two
  // never touch the same one.
  VillainLoad load;
  SolverCardData solver;
  // The graph covers the villain's cash hands of the whole period, whatever the other filters;
  // the pool's postflop values, which re-read the villain's rows, are read beside the rest too.
  load.graph =
      graph_beside(db, hero, database::Scope::of(name).during(scope.d_from, scope.d_to), [&] {
        // This second call nests inside the first: with a file and no open transaction, the graph
        // and the pool's values each have a thread while the calling thread runs the remaining
        // queries. It returns once the pool's thread has joined, so solver.pool is complete before
        // `ahead` is called.
        beside(
            db,
            [&](database::Connection& conn, const std::string&) {
              solver.pool = database::pool_postflop_values_query(
                  conn, db.db_path(), scoped(database::Scope::pool_of(hero), scope, true), name);
            },
            [&] {
              // The statistics take the whole scope, game type included, unlike the graph, which
              // takes only the period.
              load.stats =
                  database::villain_stats_query(db, scoped(database::Scope::of(name), scope, true));
              solver.tournament =
                  scope.session_type && *scope.session_type == QLatin1String(TOURNAMENT);
              // For a tournament scope the spots, shown continues and matchup rows stay empty, and
              // only the pool's values and the flag are filled.
              if (!solver.tournament) {
                // The matchup lines are cash hands' alone: no game type.
                const database::Scope lines = scoped(database::Scope::of(name), scope, false);
                solver.spots = database::villain_preflop_spots_query(db, lines);
                solver.shown = database::villain_shown_continues_query(db, lines);
                solver.gto_rows = database::gto_matchup_rows_query(db, lines);
              }
            });
        // Runs inside the graph's `rest`, which is what lets the cards be made while the graph is
        // still being read.
        if (ahead) {
          // A partial copy with the graph left empty. The statistics and solver data are copied,
          // not moved, because the same objects still go into the load returned below.
          VillainLoad read;
          read.stats = load.stats;
          read.solver = solver;
          ahead(read);
        }
      });
  // Set for every villain, also with a tournament scope or no hands; make_exploit_cards decides
  // from the hand count whether a card is drawn.
  load.solver = std::move(solver);
  return load;
}

VillainLoad load_villain_group(database::PokerDatabase& db, const std::string& hero,
                               const std::vector<std::string>& names, const PanelScope& scope) {
  // `solver` stays absent, which leaves a group without a solver card and without matchup rows.
  VillainLoad load;
  load.graph = graph_beside(db, hero,
                            database::Scope::group_of(names).during(scope.d_from, scope.d_to), [&] {
                              load.stats = database::villain_group_stats_query(
                                  db, scoped(database::Scope::group_of(names), scope, true));
                            });
  return load;
}

// Text for both the hand list's title and the range grid's. Every decision other than
// DECISION_VS_OPEN gets the 3-bet wording, so a further kind of decision would need a branch of
// its own.
QString spot_label(const reads::PreflopRead& read) {
  const QString position = QString::fromStdString(read.position);
  const QString opponent = QString::fromStdString(read.opponent);
  if (read.decision == coaching::DECISION_VS_OPEN)
    return position + QStringLiteral(" vs ") + opponent + QStringLiteral(" open");
  return position + QStringLiteral(" open, facing a 3-bet from ") + opponent;
}

// ---- drawing ----------------------------------------------------------------------------------

void VillainDetail::show_error(const QString& label, const QString& message) {
  // Only the visibility changes: the widgets and data of the profile drawn before stay in the
  // hidden content until the next draw replaces them.
  placeholder_->set_content(QStringLiteral("Couldn't load ") + label, message, {});
  placeholder_->show();
  content_->hide();
}

void VillainDetail::draw_profile(const QString& label, const VillainLoad& load, bool group) {
  // Cards made ahead are in no layout, so clear_layout would not reach them; they are deleted here
  // before everything is built anew from the empty ProfileCards.
  drop_prepared();
  draw_with(label, load, group, {});
}

void VillainDetail::draw_loaded(const QString& label, const VillainLoad& load, bool group,
                                int request) {
  ProfileCards cards;
  // A request that is no longer the newest gets null and `cards` stays empty, so draw_with makes
  // every card itself. The same happens for a card that was not made in time.
  if (ProfileCards* prepared = prepared_for(request)) {
    cards = *prepared;
    // Forgets the cards without deleting them: they now belong to this draw, and a later
    // drop_prepared must not delete widgets that sit in the tabs.
    prepared_.reset();
    // Counts a profile only when both tabs' cards were ready; one of the two is not enough.
    if (cards.exploits && cards.similar_made) ++cards_made_ahead_;
  }
  draw_with(label, load, group, cards);
}

VillainDetail::ProfileCards* VillainDetail::prepared_for(int request) {
  // With request_ at 7 and cards kept for 6, a late call for 6 returns null and changes nothing,
  // while a call for 7 deletes the cards of 6 and starts an empty set. The pointer returned holds
  // only until prepared_ is reset or replaced.
  if (request != request_) return nullptr;
  if (prepared_ && prepared_->first != request) drop_prepared();
  if (!prepared_) prepared_.emplace(request, ProfileCards{});
  return &prepared_->second;
}

void VillainDetail::prepare_exploits(int request, const VillainLoad& ahead) {
  // The flag makes a second call for the same request do nothing, so no card is made twice. The
  // group argument is false because only load_villain reads ahead.
  if (ProfileCards* cards = prepared_for(request))
    if (!cards->exploits) make_exploit_cards(*cards, ahead.stats, ahead.solver, false);
}

void VillainDetail::prepare_similar(int request, const QString& name, const Similar& similar) {
  if (ProfileCards* cards = prepared_for(request))
    if (!cards->similar_made) make_similar_card(*cards, name, similar);
}

void VillainDetail::drop_prepared() {
  if (!prepared_) return;
  // The pointers are copied and prepared_ emptied before anything is deleted, so the panel no
  // longer offers these cards while they are destroyed. A card already destroyed elsewhere reads
  // as null through its QPointer, and deleting null does nothing.
  const ProfileCards cards = prepared_->second;
  prepared_.reset();
  delete cards.notes.data();
  delete cards.gto.data();
  delete cards.similar.data();
}

void VillainDetail::make_exploit_cards(ProfileCards& cards, const database::StatsQueryResult& stats,
                                       const std::optional<SolverCardData>& solver, bool group) {
  // Exploit notes, then the solver card for a villain with hands. Each is made inside the
  // Exploits container, so nothing is styled again as it joins the container's layout.
  cards.exploits = true;
  cards.notes = notes_card(stats, group);
  // The `exploits` flag is already set here, so a missing solver card counts as a finished result
  // and draw_with does not try again.
  if (group || !solver || stats.hand_count <= 0) return;
  reads::StatValues values(stats.values.begin(), stats.values.end());
  reads::StatCounts counts(stats.opp_counts.begin(), stats.opp_counts.end());
  reads::StatValues pool(solver->pool.begin(), solver->pool.end());
  // The preflop parts come from the villain's spots and shown continues, the postflop part from
  // the statistics set beside the pool's values.
  cards.gto = new VillainGtoCard(reads::preflop_reads(solver->spots, solver->shown),
                                 reads::preflop_summary(solver->spots),
                                 reads::postflop_reads(values, counts, pool), stats.hand_count,
                                 solver->tournament, exploits_container_);
  // The card hands back only the read that was clicked; the drill-downs take the villain's name
  // and scope from the panel at the time of the click.
  connect(cards.gto, &VillainGtoCard::preflop_clicked, this,
          kit::guarded([this](const PreflopRead& read) { open_preflop_hands(read); }));
  connect(cards.gto, &VillainGtoCard::grid_clicked, this,
          kit::guarded([this](const PreflopRead& read) { open_range_grid(read); }));
  connect(cards.gto, &VillainGtoCard::postflop_clicked, this,
          kit::guarded([this](const PostflopRead& read) { open_postflop_hands(read); }));
}

void VillainDetail::make_similar_card(ProfileCards& cards, const QString& name,
                                      const Similar& similar) {
  // Set apart from the pointer, since a QPointer turns null when its widget is destroyed and so
  // cannot tell "made" from "not made yet".
  cards.similar_made = true;
  cards.similar = similar_players_card(name, similar);
}

void VillainDetail::draw_with(const QString& label, const VillainLoad& load, bool group,
                              ProfileCards cards) {
  const database::StatsQueryResult& stats = load.stats;
  // 1. The frame, and the matchup rows the range grid reads.
  show_content();
  // Replaced on every draw, with an empty list when there is no solver data, so the range grid
  // cannot read rows of the profile shown before.
  gto_rows_ = load.solver ? load.solver->gto_rows
                          : std::vector<coaching::gto_matchup_leak_finder::GtoMatchupRow>{};

  // 2-3. Type and header; the amounts come from the graph, the hand count from the stats.
  const coaching::PlayerType type = coaching::classify_player(
      value_of(stats.values, "vpip"), value_of(stats.values, "pfr"),
      value_of(stats.values, "three_bet"), value_of(stats.values, "wtsd"));
  name_lbl_->setText(label);
  type_lbl_->setText(
      QString::fromUtf8(type.label.data(), static_cast<qsizetype>(type.label.size())));
  type_lbl_->setStyleSheet(
      QStringLiteral("color: %1; font-size: 13px; font-weight: 600; background: transparent; "
                     "border: none;")
          .arg(kit::note_color(type.color)));
  // The parts of this line can cover different hands: the count follows the whole scope, the
  // amounts only its period. With a stake filter set, the count shrinks and the amounts do not.
  hands_lbl_->setText(QString::fromStdString(base::grouped_int(stats.hand_count)) +
                      QStringLiteral(" hands  \u00b7  Villain: ") +
                      detail::amount_span(money_, load.graph.villain_total) +
                      QStringLiteral("  \u00b7  vs Villain: ") +
                      detail::amount_span(money_, load.graph.hero_total));

  // 4. Graph and strip.
  strip_->set_results(load.graph.graph.total, load.graph.villain_total, load.graph.hero_total,
                      currency);
  set_graph(load.graph.graph);

  // 5-6. The tabs afresh; a group has no similar players.
  gto_card_ = nullptr;
  // gto_card_ is nulled first because clearing deletes the widget it points to. Cards made ahead
  // survive, as they are children of the pages but in no layout yet.
  clear_layout(exploits_layout_);
  clear_layout(similar_layout_);
  clear_layout(stats_layout_);
  below_tabs->setTabVisible(SIMILAR_TAB, !group);

  // 7. Stats: sixty-odd cards, made when their tab shows (at once when it is showing).
  pending_stats_.emplace(stats, group);
  // Statistics still waiting from an earlier profile were overwritten by the emplace above, so a
  // Stats tab that is never opened costs no cards.
  if (below_tabs->currentIndex() == STATS_TAB) build_pending_stats();

  // 8-9. Exploit notes and the solver card.
  if (!cards.exploits) make_exploit_cards(cards, stats, load.solver, group);
  // Joining the layout makes the card part of the shown profile, and the next draw's clear_layout
  // deletes it.
  if (cards.notes) exploits_layout_->addWidget(cards.notes);
  if (cards.gto) {
    gto_card_ = cards.gto;
    exploits_layout_->addWidget(gto_card_);
  }
  // Keeps the cards at the top of the page. It has to be added on every draw because clear_layout
  // removes it with the cards.
  exploits_layout_->addStretch(1);

  // 10-11. Similar players, and the page's closing stretch.
  if (!group && !cards.similar_made)
    make_similar_card(
        cards, label,
        coaching::villain_similarity::find_similar_villains(label.toStdString(), *all_rows_));
  // Null for a group, whose page then holds only the stretch.
  if (cards.similar) similar_layout_->addWidget(cards.similar);
  similar_layout_->addStretch(1);
  // Sent last, when the header, graph and cards are in place. The stat cards may still be pending
  // at this point if their tab is not showing.
  Q_EMIT profile_drawn();
}

void VillainDetail::build_pending_stats() {
  // With nothing pending the call does nothing, so it can be repeated freely.
  if (!pending_stats_) return;
  // Taken out and reset before the cards are built, so a second call cannot add the same cards
  // again.
  const auto [stats, group] = std::move(*pending_stats_);
  pending_stats_.reset();
  add_stat_cards(stats, group);
  stats_layout_->addStretch(1);
}

void VillainDetail::add_stat_cards(const database::StatsQueryResult& stats, bool group) {
  // Averages without a value are left out, so a missing id means there is no average to compare
  // with.
  kit::LiveAverages averages;
  for (const auto& [id, value] : pop_averages_)
    if (value) averages.emplace(id, *value);
  // Stays an empty function for a group, because open_stat_hands queries the one villain in
  // current_name_.
  std::function<void(const analysis::StatEntry&)> on_click;
  if (!group) on_click = [this](const analysis::StatEntry& stat) { open_stat_hands(stat); };
  // The categories' order gives the order of the cards, and the registry's order that of the
  // statistics within a card. A category without entries gets no card.
  for (std::string_view category : analysis::STAT_CATEGORIES) {
    std::vector<const analysis::StatEntry*> entries;
    for (const analysis::StatEntry& stat : analysis::STAT_REGISTRY)
      if (stat.category == category) entries.push_back(&stat);
    if (entries.empty()) continue;
    QFrame* card = titled_card(QString());
    auto* header = new QPushButton(category_header(category, true));
    header->setCheckable(true);
    // Checked means open. It is set before the toggled signal is connected, so the handler does
    // not run while the card is built; text and grid already start open.
    header->setChecked(true);
    header->setCursor(Qt::PointingHandCursor);
    header->setStyleSheet(
        QString::fromLatin1(CATEGORY_STYLE).arg(QLatin1String(kit::DIM), QLatin1String(kit::TEXT)));
    // The grid sits in a widget of its own so that hiding this one widget folds the whole category
    // while the header stays.
    auto* grid_holder = new QWidget;
    auto* grid = new QGridLayout(grid_holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const analysis::StatEntry& stat = *entries[i];
      // An owned copy, since the lookups need a std::string or null-terminated text and the
      // registry's id may be a plain view.
      const std::string id(stat.id);
      const auto opps = stats.opp_counts.find(id);
      // Eight cards to a row: entry 10 lands in row 1, column 2, both counted from zero. A
      // statistic without a recorded count passes nullopt, which is kept apart from a count of
      // zero.
      grid->addWidget(
          kit::make_stat_card(
              stat, value_of(stats.values, id.c_str()), averages, on_click,
              opps != stats.opp_counts.end() ? std::optional(opps->second) : std::nullopt, true),
          static_cast<int>(i / 8), static_cast<int>(i % 8));
    }
    // The header is the connection's context, so the handler goes with it; the grid it captures
    // belongs to the same card and is deleted along with it.
    connect(header, &QPushButton::toggled, header,
            kit::guarded([header, grid_holder, category](bool open) {
              grid_holder->setVisible(open);
              header->setText(category_header(category, open));
            }));
    card->layout()->addWidget(header);
    card->layout()->addWidget(grid_holder);
    stats_layout_->addWidget(card);
  }
}

QWidget* VillainDetail::notes_card(const database::StatsQueryResult& stats, bool group) {
  QFrame* card = titled_card(group ? QStringLiteral("EXPLOIT NOTES")
                                   : QStringLiteral("EXPLOIT NOTES  \u00b7  click one to see "
                                                    "example hands"),
                             exploits_container_);
  // With no leaks found the card is still made and holds only its title.
  for (const coaching::LeakNote& note : coaching::generate_leaks(stats.values, stats.opp_counts)) {
    // A note opens hands only for a single villain and only when it carries a leak id. The cast to
    // ClickableFrame further down relies on this same flag.
    const bool clickable = !group && note.leak_id.has_value();
    QFrame* row = clickable ? new kit::ClickableFrame : new QFrame;
    row->setObjectName(QStringLiteral("exploitNote"));
    // The rule names the row's object name because QLabel is itself a QFrame: a plain QFrame rule
    // would put the border and background on the labels inside too.
    row->setStyleSheet(
        QStringLiteral("QFrame#exploitNote { background: %1; border: none; border-radius: 6px; "
                       "border-left: 3px solid %2; }")
            .arg(QLatin1String(kit::BG3),
                 kit::note_color(coaching::severity_color(note.severity))));
    auto* rows = new QVBoxLayout(row);
    rows->setContentsMargins(14, 8, 12, 8);
    rows->setSpacing(2);
    rows->addWidget(kit::lbl(QString::fromStdString(note.title), 12, kit::TEXT, true));
    QLabel* advice = kit::lbl(QString::fromStdString(note.advice), 11, kit::DIM, false, true);
    advice->setWordWrap(false);
    rows->addWidget(advice);
    if (clickable) {
      row->setCursor(Qt::PointingHandCursor);
      row->setToolTip(QStringLiteral("Click to see example hands"));
      // The note is captured by value, as the list it comes from is a temporary that is gone after
      // the loop.
      connect(static_cast<kit::ClickableFrame*>(row), &kit::ClickableFrame::clicked, this,
              kit::guarded([this, note] { open_leak_hands(note); }));
    }
    card->layout()->addWidget(row);
  }
  return card;
}

QWidget* VillainDetail::similar_players_card(const QString& name, const Similar& similar) {
  QFrame* card = titled_card(
      QStringLiteral("SIMILAR PLAYERS  \u00b7  overall stat profile closest to ") + name,
      similar_layout_->parentWidget());
  // The rows' look once on the card: a sheet on each row would be applied again as it joins.
  card->setStyleSheet(
      QStringLiteral("QFrame#similarRow { background: %1; border: none; border-radius: 6px; }")
          .arg(QLatin1String(kit::BG3)));
  // The card is made even when nobody is similar, with this sentence in place of rows.
  if (similar.empty())
    card->layout()->addWidget(
        kit::lbl(QStringLiteral("No one in your current data has a close enough overall stat "
                                "profile yet."),
                 12, kit::DIM, false, true));
  for (const auto& player : similar) {
    auto* row = new kit::ClickableFrame;
    row->setObjectName(QStringLiteral("similarRow"));
    row->setCursor(Qt::PointingHandCursor);
    row->setToolTip(QStringLiteral("Click to view this player's profile"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    // A copy of its own for the click handler, which outlives the list being looped over.
    const QString player_name = QString::fromStdString(player.name);
    // kit::lbl shows plain text: a seat name is never markup.
    line->addWidget(kit::lbl(player_name, 12), 1);
    line->addWidget(kit::lbl(QString::fromStdString(base::fixed(player.similarity, 0)) +
                                 QStringLiteral("% similar  \u00b7  ") +
                                 QString::fromStdString(base::grouped_int(player.hands)) +
                                 QStringLiteral(" hands"),
                             11, kit::DIM, false, true));
    // Opens the other player with the same scope, averages and pool. The arguments are the panel's
    // own members passed by reference, so show_villain has to copy each one before it replaces or
    // releases it.
    connect(row, &kit::ClickableFrame::clicked, this, kit::guarded([this, player_name] {
              show_villain(player_name, scope_.d_from, scope_.d_to, scope_.stake, pop_averages_,
                           *all_rows_, scope_.site, scope_.session_type);
            }));
    card->layout()->addWidget(row);
  }
  return card;
}

// ---- drill-downs ------------------------------------------------------------------------------

database::Scope VillainDetail::query_scope(bool with_type) const {
  // Built anew at each call from the panel's current name and scope. It names one villain, so it
  // does not describe a pooled group.
  return scoped(database::Scope::of(current_name_.toStdString()), scope_, with_type);
}

namespace {

// The query comes as a callable so that it runs here, under the lock, and not while the caller
// prepares its arguments. It finishes before this function returns, so the callers may capture
// their locals by reference.
template <class Query>
void open_hands(database::PokerDatabase& db, const QString& name, const QString& title,
                const QString& currency, Query query) {
  std::vector<models::HandListRow> rows;
  {
    // Held for the query alone: the inner block releases it before the window opens, so other
    // queries are not kept waiting by the window. If the query throws, the lock is released and no
    // window opens.
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    rows = query();
  }
  web::hand_list_web::open_hand_list_window(rows, db, name.toStdString(), title.toStdString(),
                                            currency.toStdString());
}

}  // namespace

void VillainDetail::open_stat_hands(const analysis::StatEntry& stat) {
  const database::Scope scope = query_scope();
  open_hands(*db, current_name_,
             QString::fromUtf8(stat.label.data(), static_cast<qsizetype>(stat.label.size())),
             currency, [&] { return database::hands_for_stat_query(*db, scope, stat.id); });
}

void VillainDetail::open_leak_hands(const coaching::LeakNote& note) {
  // notes_card leaves such notes without a click, but the method is public and may be called with
  // any note.
  if (!note.leak_id) return;
  const database::Scope scope = query_scope();
  open_hands(*db, current_name_, QString::fromStdString(note.title), currency,
             [&] { return database::hands_for_leak_query(*db, scope, *note.leak_id); });
}

void VillainDetail::open_preflop_hands(const reads::PreflopRead& read) {
  // Leaves out the game type as load_villain does for the matchup lines, so the list draws on the
  // same period, stake and site as the read that was clicked.
  const database::Scope scope = query_scope(false);
  open_hands(*db, current_name_, spot_label(read), currency, [&] {
    return database::hands_for_preflop_matchup_query(*db, scope, read.decision, read.position,
                                                     read.opponent);
  });
}

void VillainDetail::open_postflop_hands(const reads::PostflopRead& read) {
  // Keeps the game type, because the postflop reads come from statistics loaded with the whole
  // scope.
  const database::Scope scope = query_scope();
  open_hands(*db, current_name_,
             QString::fromStdString(read.street) + QStringLiteral(": ") +
                 QString::fromStdString(read.name),
             currency,
             [&] { return database::hands_for_postflop_chance_query(*db, scope, read.stat_id); });
}

void VillainDetail::open_range_grid(const reads::PreflopRead& read) {
  // The solver's side of the grid: one entry for each hand label that has a mix in this spot.
  // Labels without one are left out, not entered as zeros.
  web::gto_range_grid_web::MixGrid solver;
  for (const auto& row : analysis::grid_layout())
    for (const std::string& label : row)
      if (auto mix = coaching::gto_action_mix(read.decision, read.position, read.opponent, label))
        solver.emplace_back(label, *mix);
  // The villain's own side comes from the matchup rows kept by the last draw, which is why the
  // grid needs neither a query nor the lock.
  const web::gto_range_grid_web::MixGrid actual =
      coaching::gto_matchup_leak_finder::actual_action_mix_grid(gto_rows_, read.decision,
                                                                read.position, read.opponent);
  // Counts the rows of exactly this spot. For a BB against BTN read, a row with BB against CO or
  // SB against BTN does not count, nor does one with another decision. The row's hero_position is
  // matched with the position of the profiled player.
  long long shown = 0;
  for (const auto& row : gto_rows_)
    if (row.decision_type == read.decision && row.hero_position == read.position &&
        row.opponent_position == read.opponent)
      ++shown;
  web::gto_range_grid_web::open_range_grid_window(
      (current_name_ + QStringLiteral(": ") + spot_label(read)).toStdString(), shown, solver,
      actual);
}

}  // namespace quillrake::ui::villains
