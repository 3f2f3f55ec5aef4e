/*
 * Shows one leak view at a time under a row of pill tabs and keeps the opportunities view supplied
 * with engine results. begin_refresh sets the scope and render_overview draws; refresh_engine
 * looks up a stored result off to the side, shows what it finds, and requests a run through
 * filtered_flight_ if that result is missing or out of date. Late answers are recognised by a
 * look-up serial, and finished runs by signature, data version and database path, so that they
 * can't overwrite the page's newer state.
 */
#include "ui/pages/improve/leaks_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <mutex>

#include "config/logging.h"
#include "core/analysis/hand_notation.h"
#include "core/coaching/gto_action_mix.h"
#include "database/engine_scope.h"
#include "database/hand_loader.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "ui/kit/motion.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/pill_tabs.h"
#include "ui/kit/theme.h"
#include "ui/pages/improve/leaks_pieces.h"
#include "ui/pages/improve/opportunities_card.h"
#include "ui/pages/improve/overlap_container.h"
#include "ui/web/hand_list_web.h"
#include "ui/web/hand_replayer_web.h"

namespace quillrake::ui::improve {

namespace {

const config::Logger& log() { return config::get_logger("ui.leaks_page"); }

using Lock = std::lock_guard<std::recursive_mutex>;

const QString NO_MATCH = QStringLiteral(
    "No hands match the current Period / Stakes / Site filter \u2014 try widening it.");
const QString CASH_ONLY = QStringLiteral(
    "Biggest Opportunities covers cash games only for now: tournament stack depths change "
    "correct play too much to judge them the same way.");
// The tour's example database lives in memory: no read-only connection can open it.
const QString EXAMPLE_DATA = QStringLiteral(
    "Biggest Opportunities is worked out from your own imported hands, so the example data "
    "doesn't show it.");
const QString ANALYSING_FIRST = QStringLiteral(
    "Analysing your decisions... The first run on a large database can take a minute; after "
    "that it opens instantly until new hands arrive.");
const QString UPDATING = QStringLiteral("Updating with your latest hands...");
const QString ENGINE_FAILED = QStringLiteral(
    "The leak engine couldn't finish this time; it will try again on the next refresh.");
const QString OPPORTUNITIES = QStringLiteral("Biggest Opportunities");

constexpr const char* IN_MEMORY = ":memory:";

// Takes every item out of the layout; the widgets go at the next turn of the event loop, so a
// click that redraws the page may come from one of them.
void clear(QVBoxLayout* layout) {
  // takeAt hands over the layout item but not its widget, so the item is deleted here and the
  // widget separately. A stretch has no widget and only loses its item.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

// Caps the widget's width and centres it in `row`'s own horizontal layout.
void center_in(QWidget* row, QWidget* widget, int max_width) {
  // The widget has the only non-zero stretch factor, so it takes the whole width up to its cap and
  // the two stretches share the rest: a 1200 px row with a cap of 920 leaves 140 px on each side.
  widget->setMaximumWidth(max_width);
  widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch(0);
  layout->addWidget(widget, 1);
  layout->addStretch(0);
}

}  // namespace

const QStringList& LeaksPage::LEAKS_VIEWS() {
  static const QStringList views = {
      OPPORTUNITIES, QStringLiteral("Leaks by Matchup"), QStringLiteral("Leaks vs GTO"),
      QStringLiteral("Leaks by Position"), QStringLiteral("Your Leaks")};
  return views;
}

LeaksPage::LeaksPage(database::PokerDatabase& db, const QString& hero, const QString& currency,
                     LeaksPageHost host, QWidget* parent)
    : QWidget(parent),
      compute_engine([](const std::string& path, const database::Scope& scope,
                        const database::StopCheck& stop) {
        // The engine gets a database path rather than the page's connection, and
        // _start_filtered_engine copies this callable into each run.
        return database::compute_readonly(path, scope, stop);
      }),
      db_(&db),
      hero_(hero.toStdString()),
      currency_(currency),
      host_(std::move(host)),
      layout_(new QVBoxLayout(this)),
      gto_rows_(std::make_shared<const GtoRows>()),
      leaks_view_(OPPORTUNITIES),
      filtered_flight_([this](const EngineToken& token, std::shared_ptr<kit::StopFlag> stop,
                              kit::AnalysisFlight<EngineToken>::Finish finish) {
        _start_filtered_engine(token, std::move(stop), std::move(finish));
      }),
      leak_category_(QStringLiteral("All")) {
  setObjectName(QStringLiteral("leaksPage"));
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(16);
}

// ---- Scope --------------------------------------------------------------------------------

void LeaksPage::begin_refresh(database::PokerDatabase& db, const QString& hero,
                              const QString& currency, const LeaksScope& scope) {
  // Dropping the page arguments makes _rerender do nothing until render_overview supplies new
  // ones. The widgets already drawn stay on screen meanwhile, and a tab chosen in between is only
  // remembered.
  db_ = &db;
  hero_ = hero.toStdString();
  currency_ = currency;
  scope_ = scope;
  matchup_expanded_.clear();
  leaks_page_args_.reset();
  gto_rows_ = std::make_shared<const GtoRows>();
}

// Leaves out the session type, which rows_scope adds. The signature in refresh_engine and the one
// in _on_engine_done both come from this scope, so a filter added here must also go into
// EngineToken and the scope built in _start_filtered_engine.
database::Scope LeaksPage::engine_scope() const {
  return database::Scope::of(hero_)
      .during(scope_.d_from, scope_.d_to)
      .at_stake(scope_.stake)
      .on_site(scope_.site);
}

database::Scope LeaksPage::rows_scope() const {
  return engine_scope().of_type(scope_.session_type);
}

bool LeaksPage::is_tournament() const { return scope_.session_type == "tournament"; }

long long LeaksPage::_locked_hand_count() {
  const Lock hold(database::query_lock());
  return db_->hand_count();
}

// ---- Drawing ------------------------------------------------------------------------------

void LeaksPage::render_overview(const LeaksPageArgs& args, GtoRows gto_rows) {
  leaks_page_args_ = args;
  // A new table replaces the pointer instead of changing the old one, so whoever still holds the
  // earlier pointer keeps unchanged rows.
  gto_rows_ = std::make_shared<const GtoRows>(std::move(gto_rows));
  _rerender();
}

void LeaksPage::_rerender() {
  if (!leaks_page_args_) return;
  ++renders_;
  // The old widgets are about to be deleted, so every pointer and cache that refers to them is
  // reset along with the layout. stack_ matters most: on_leaks_view_changed takes a non-null value
  // to mean that a live container can be switched.
  clear(layout_);
  explain_panels_.clear();
  content_ = nullptr;
  stack_ = nullptr;
  views_.clear();
  matchup_section_ = nullptr;
  matchup_cards_.clear();
  const LeaksPageArgs& args = *leaks_page_args_;

  // Zero hands in the arguments while the database has some means that the filter excluded them. A
  // truly empty database goes on to the normal views. Returning here leaves stack_ null, so a
  // later tab change takes the full redraw.
  if (args.hand_count == 0 && _locked_hand_count() > 0) {
    layout_->addWidget(kit::lbl(NO_MATCH, 13, kit::TEXT, false, true));
    layout_->addStretch(1);
    return;
  }

  auto* pills = new kit::PillTabs(LEAKS_VIEWS(), leaks_view_, leaks_prev_view_.value_or(QString()),
                                  LEAKS_TAB_HEIGHT,
                                  [this](const QString& view) { on_leaks_view_changed(view); });
  // The row and the container are in the page before the card is made: each move of a styled
  // tree into another parent polishes all of it again, so the card moves once at most (the
  // matchup view is made in the container).
  auto* row = new QWidget(this);
  auto* stack = new OverlapContainer(pills, LEAKS_TAB_HEIGHT / 2, row);
  QWidget* content = build_view(args, stack);
  stack->set_bottom(content);
  center_in(row, stack, 920);
  layout_->addWidget(row);
  layout_->addStretch(1);
  content_ = content;
  stack_ = stack;
  // Kept so that _switch_view can show this widget again without building it a second time.
  views_[leaks_view_] = content;

  // The animation flag and the previous view serve one drawing only; a later redraw of the same
  // view, for example on an engine result, then appears without an entry animation.
  if (leaks_animate_) _animate_entry(content);
  leaks_animate_ = false;
  leaks_prev_view_.reset();
}

// Needs a live stack_ and page arguments, both checked by on_leaks_view_changed. It replaces the
// pills and swaps the content, but keeps the container and the views already built.
void LeaksPage::_switch_view() {
  ++renders_;
  stack_->set_top(new kit::PillTabs(LEAKS_VIEWS(), leaks_view_,
                                    leaks_prev_view_.value_or(QString()), LEAKS_TAB_HEIGHT,
                                    [this](const QString& view) { on_leaks_view_changed(view); }));
  // The lookup adds a null entry the first time a view is shown. Because content is a reference,
  // the assignment below also stores the new widget in views_.
  QWidget*& content = views_[leaks_view_];
  // Made in the container, so that it never moves into it (a move polishes all of it again).
  if (content == nullptr) content = build_view(*leaks_page_args_, stack_);
  stack_->set_bottom(content);
  // The new view's height reaches every layout up to the page's host now, as a drawing's fresh
  // row does, not one event-loop turn per level.
  for (QWidget* level = stack_; level != nullptr && level != parentWidget();
       level = level->parentWidget()) {
    level->updateGeometry();
  }
  content_ = content;
  if (leaks_animate_) _animate_entry(content);
  leaks_animate_ = false;
  leaks_prev_view_.reset();
}

void LeaksPage::_animate_entry(QWidget* content) {
  if (!kit::motion_enabled()) return;  // every view shows its end state already
  kit::fade_in(content, 200);
  // A view shown again may still be counting from its last showing: each number starts again
  // from its final text, kept at its first count.
  // The final value is read from the widget at its first count and put back before each later
  // one.
  const auto from_final = [](QObject* target, const char* name, const QVariant& now,
                             const std::function<void(const QVariant&)>& put_back) {
    // On the first showing the property is unset, so the value on display is taken as final and
    // stored. Later showings restore it first: a label stopped at 45 on its way to 120 would
    // otherwise count to 45.
    const QVariant kept = target->property(name);
    if (!kept.isValid()) {
      target->setProperty(name, now);
      return;
    }
    // Running animations must stop before the value is put back, or their next step would
    // overwrite it. Only direct children are stopped, which leaves animations owned by nested
    // widgets alone.
    for (QVariantAnimation* running :
         target->findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly)) {
      running->stop();
    }
    put_back(kept);
  };
  for (QLabel* label : content->findChildren<QLabel*>()) {
    if (!label->property("countup").toBool()) continue;
    from_final(label, "countup_text", label->text(),
               [label](const QVariant& text) { label->setText(text.toString()); });
    kit::count_up(label);
  }
  for (QProgressBar* bar : content->findChildren<QProgressBar*>()) {
    from_final(bar, "grow_value", bar->value(),
               [bar](const QVariant& value) { bar->setValue(value.toInt()); });
    kit::grow_bar(bar);
  }
}

void LeaksPage::_rerender_engine_views() {
  if (!leaks_page_args_) return;
  // A full redraw is needed only while the opportunities view is on screen. Otherwise just its
  // cached widget is dropped, so the view the player is reading keeps its widgets and isn't
  // redrawn.
  if (leaks_view_ == OPPORTUNITIES) {
    _rerender();
  } else if (const auto built = views_.find(OPPORTUNITIES); built != views_.end()) {
    // Built again when it is next shown.
    built->second->deleteLater();
    // The entry must go together with the widget; a pointer left in views_ would be shown by
    // _switch_view after its deletion.
    views_.erase(built);
  }
}

void LeaksPage::on_leaks_view_changed(const QString& view) {
  if (view == leaks_view_) return;
  // The old view is saved before leaks_view_ changes, since the new pills are given both.
  leaks_prev_view_ = leaks_view_;
  leaks_animate_ = true;
  leaks_view_ = view;
  // Without page arguments there is nothing to draw from; the choice and the animation flag wait
  // for the next render_overview.
  if (!leaks_page_args_) return;
  if (stack_ != nullptr) {
    _switch_view();
  } else {
    _rerender();
  }
}

QFrame* LeaksPage::_empty_leaks_card(const QString& message, bool action_needed, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("card"));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(16, 32, 16, 16);
  QLabel* text = action_needed ? kit::lbl(message, 13, kit::ORANGE)
                               : kit::lbl(message, 13, kit::TEXT, false, true);
  text->setWordWrap(true);
  layout->addWidget(text);
  return card;
}

QLabel* LeaksPage::_rebuild_hint(const QString& message) {
  QLabel* hint = kit::lbl(message, 12, kit::ORANGE);
  hint->setWordWrap(true);
  return hint;
}

// The row is created without a parent, so the caller has to put it into a layout or otherwise own
// it.
QWidget* LeaksPage::_center_capped(QWidget* widget, int max_width) {
  auto* row = new QWidget;
  center_in(row, widget, max_width);
  return row;
}

// ---- The engine ---------------------------------------------------------------------------

void LeaksPage::show_engine_note(const QString& message) {
  ++lookups_;  // an older look-up's answer must not replace this note
  // The serial above only stops look-ups; a run already requested has to be superseded separately.
  filtered_flight_.supersede();
  engine_result_.reset();
  engine_status_.clear();
  engine_message_ = message;
  _rerender_engine_views();
}

// Works through the cases that need no engine first: paused, tournament, in-memory database. Only
// then does it start an asynchronous look-up, whose answer goes to _on_engine_cache.
void LeaksPage::refresh_engine() {
  if (analysis_paused_) return;
  if (is_tournament()) {
    show_engine_note(CASH_ONLY);
    return;
  }
  if (db_->db_path() == IN_MEMORY) {
    show_engine_note(EXAMPLE_DATA);
    return;
  }
  const std::string sig = database::signature(engine_scope());
  // A new signature means that the filter or player changed, so the run for the old one is given
  // up. With the same signature a run under way may continue.
  if (sig != engine_requested_sig_) {
    filtered_flight_.supersede();
    engine_requested_sig_ = sig;
  }
  // If a second refresh raises the counter to 2 while look-up 1 is still out, answer 1 no longer
  // matches and _on_engine_cache drops it.
  const long long serial = ++lookups_;
  database::PokerDatabase* db = db_;
  // The look-up captures only the database pointer and the signature, not the page; results reach
  // the members through the second callback.
  run_async(
      [db, sig] {
        EngineLookUp answer;
        if (!database::nodes_available(*db)) {
          answer.incomplete = true;
          answer.nodes_status = db->decision_nodes_status();
          answer.hands = db->hand_count();
        } else {
          answer.cached = database::cached_result(*db, sig);
        }
        return answer;
      },
      [this, serial, sig](EngineLookUp answer) {
        _on_engine_cache(serial, sig, std::move(answer));
      },
      {}, QStringLiteral("leak_cache"), true);
}

void LeaksPage::_on_engine_cache(long long serial, const std::string& signature,
                                 EngineLookUp answer) {
  if (serial != lookups_) return;
  // Without complete decision nodes the engine isn't asked to run: the page shows the history
  // message and waits for a later refresh.
  if (answer.incomplete) {
    engine_result_.reset();
    engine_status_.clear();
    engine_message_ = qs(database::history_message(answer.nodes_status, answer.hands));
    _rerender_engine_views();
    return;
  }
  // Three outcomes follow: a current result stands alone, an outdated one stays visible with the
  // updating status, and no result shows the first-run message. The last two go on to request a
  // run.
  engine_result_ = std::move(answer.cached.result);
  engine_message_ = engine_result_ ? QString() : ANALYSING_FIRST;
  engine_status_ = engine_result_ && !answer.cached.current ? UPDATING : QString();
  _rerender_engine_views();
  // A look-up that answers after a pause (a rebuild is under way) starts no run either.
  if (answer.cached.current || analysis_paused_) return;

  std::string version;
  {
    const Lock hold(database::query_lock());
    // The version goes into the token so that _on_engine_done can tell whether hands were added or
    // changed between this request and the end of the run.
    version = database::data_version(db_->conn);
  }
  filtered_flight_.request(
      EngineToken{signature, version, scope_.d_from, scope_.d_to, scope_.stake, scope_.site});
}

void LeaksPage::_start_filtered_engine(const EngineToken& token,
                                       std::shared_ptr<kit::StopFlag> stop,
                                       kit::AnalysisFlight<EngineToken>::Finish finish) {
  const std::string path = db_->db_path();
  // Period, stake and site come from the token, so a filter changed after the request doesn't
  // alter what this run computes.
  const database::Scope scope = database::Scope::of(hero_)
                                    .during(token.d_from, token.d_to)
                                    .at_stake(token.stake)
                                    .on_site(token.site);
  const ComputeEngine compute = compute_engine;
  const std::function<bool()> should_stop = kit::stop_check(stop);
  // The work captures copies only and doesn't touch the page. Both callbacks lead to finish, which
  // tells the flight that the run has ended; a new exit path must call it too.
  run_async([compute, path, scope, should_stop] { return compute(path, scope, should_stop); },
            [this, path, token, stop, finish](database::ReadOnlyResult run) {
              _on_engine_done(path, token.signature, std::move(run), token, stop, finish);
            },
            [this, finish](const QString& message) {
              _on_engine_error(message);
              finish(false);
            },
            QStringLiteral("leak_engine"), false);
}

void LeaksPage::_on_engine_done(const std::string& db_path, const std::string& signature,
                                database::ReadOnlyResult run, const EngineToken& token,
                                const std::shared_ptr<kit::StopFlag>& stop,
                                const kit::AnalysisFlight<EngineToken>::Finish& finish) {
  bool stored = false;
  {
    // One lock spans the version check, the scope check and the store, so code that takes the same
    // lock can't change the data between them.
    const Lock hold(database::query_lock());
    const std::string current_version = database::data_version(db_->conn);
    const std::string current_sig = database::signature(engine_scope());
    // A stop, new data since the request or the snapshot, another scope or another database:
    // the result answers a question nobody asks any more.
    if (stop->is_set() || run.version != token.version || run.version != current_version ||
        signature != current_sig || is_tournament() || db_path != db_->db_path()) {
      finish(false);
      return;
    }
    // The store may still decline, for instance on a stop. The page then keeps what it shows, and
    // finish(false) reports that nothing was delivered.
    stored = database::store_result_if_current(*db_, signature, run.version, run.result,
                                               kit::stop_check(stop));
  }
  if (!stored) {
    finish(false);
    return;
  }
  // The page changes only after the result is stored, and finish(true) comes last, when the new
  // state is already drawn.
  engine_result_ = std::move(run.result);
  engine_status_.clear();
  engine_message_.clear();
  _rerender_engine_views();
  finish(true);
}

void LeaksPage::_on_engine_error(const QString& message) {
  // A run stopped on request ends with an error without text.
  if (message.isEmpty()) return;
  log().warning("leak engine failed: " + message.toStdString());
  // An earlier result stays on screen after a failure; the failure text is set only when there is
  // nothing else to show. The status is cleared either way, so "Updating" doesn't linger.
  if (!engine_result_) engine_message_ = ENGINE_FAILED;
  engine_status_.clear();
  _rerender_engine_views();
}

// ---- Relays -------------------------------------------------------------------------------

void LeaksPage::stop_analysis() {
  // Cancels without setting analysis_paused_, so the next refresh_engine may start work again;
  // pause_analysis is the one that holds it back.
  filtered_flight_.cancel();
  if (host_.focus_stop_analysis) host_.focus_stop_analysis();
}

void LeaksPage::pause_analysis() {
  // Set before the run is superseded: refresh_engine then returns at once, and a look-up that
  // answers later shows its result but requests no run.
  analysis_paused_ = true;
  filtered_flight_.supersede();
  if (host_.focus_pause_analysis) host_.focus_pause_analysis();
}

void LeaksPage::resume_analysis() {
  // Lifts the pause without starting a run here; the page's own engine resumes with the next
  // refresh_engine call.
  analysis_paused_ = false;
  if (host_.focus_resume_analysis) host_.focus_resume_analysis();
  if (host_.clear_focus_requested_version) host_.clear_focus_requested_version();
}

// ---- Actions on findings ------------------------------------------------------------------

std::vector<models::Hand> LeaksPage::_engine_hands(const coaching::Leak& finding) {
  std::vector<models::Hand> hands;
  if (!finding.evidence) return hands;
  const std::vector<std::string>& ids = finding.evidence->hand_ids;
  // The map is ordered by id, so the loop below walks the evidence list to restore its order. Ids
  // that weren't loaded are skipped, and an id listed twice gives its hand twice.
  const std::map<std::string, models::Hand> found = database::load_hands_bulk(db_->conn, ids);
  for (const std::string& id : ids) {
    if (auto it = found.find(id); it != found.end()) hands.push_back(it->second);
  }
  return hands;
}

void LeaksPage::on_opportunity_study(const coaching::Leak& finding) {
  std::vector<models::Hand> hands;
  {
    // The lock covers only the loading and is released before the window opens, so it isn't held
    // while the replayer is set up.
    const Lock hold(database::query_lock());
    hands = _engine_hands(finding);
  }
  // Missing evidence, or hands that can't be found, leave the list empty, and hands.front() below
  // needs at least one entry.
  if (hands.empty()) return;
  web::hand_replayer_web::open_replayer_window(hands.front(), hero_, hands, 0);
}

void LeaksPage::on_opportunity_view(const coaching::Leak& finding) {
  std::vector<models::HandListRow> rows;
  {
    const Lock hold(database::query_lock());
    // A finding without evidence passes an empty id list; unlike the study action, this one opens
    // its window regardless of how many rows come back.
    rows = database::evidence_rows(
        db_->conn, hero_,
        finding.evidence ? finding.evidence->hand_ids : std::vector<std::string>{});
  }
  web::hand_list_web::open_hand_list_window(rows, *db_, hero_, finding.title,
                                            currency_.toStdString());
}

void LeaksPage::open_focus_grid(const coaching::Leak& request, const MixGrid& actual_mix) {
  const std::string& where = request.where;
  // For "BB vs BTN" the separator is found at 2: the seat is the first two characters, "BB", and
  // the opener starts at 2 + 4 = 6, "BTN". Without a separator the whole text is the seat and the
  // opener is empty.
  const size_t split = where.find(" vs ");
  const std::string seat = split == std::string::npos ? where : where.substr(0, split);
  const std::string opener = split == std::string::npos ? std::string() : where.substr(split + 4);
  MixGrid solver;
  for (const auto& row : core::analysis::grid_layout()) {
    for (const std::string& label : row) {
      // Labels for which there is no solver mix are left out of the list rather than entered as
      // zeros, so solver may hold fewer entries than the grid has cells.
      if (auto mix = coaching::gto_action_mix(coaching::DECISION_VS_OPEN, seat, opener, label)) {
        solver.emplace_back(label, *mix);
      }
    }
  }
  web::gto_range_grid_web::open_range_grid_window(seat + " vs " + opener + " open", request.sample,
                                                  solver, actual_mix);
}

}  // namespace quillrake::ui::improve
