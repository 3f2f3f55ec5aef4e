/*
 * Loads and analyses the data behind the Focus list and carries out the player's actions on it.
 * refresh() loads the stored state in a background task and on_loaded() applies it; a stale state
 * goes on to compute(), which debounces requests until _compute_now() hands the data version to
 * flight_. The flight runs _start_engine() and then _on_computed(), whose stored result comes back
 * through on_loaded(). A ready load without practice records starts a separate preparation,
 * guarded by preparing_ and training_stop_. Storage actions go through _focus_action(), which ends
 * in a refresh whether the write worked or not.
 */
#include "ui/pages/improve/focus_page.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "base/errors.h"
#include "config/logging.h"
#include "database/engine_cache.h"
#include "database/engine_scope.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "database/scope.h"
#include "ui/kit/asker.h"
#include "ui/kit/guarded.h"
#include "ui/pages/improve/card_kit/resolved_card.h"
#include "ui/pages/improve/practice_texts.h"
#include "ui/pages/improve/training_panel.h"

namespace quillrake::ui::improve {

namespace {

namespace coaching = core::coaching;
using database::FocusModel;
using database::TrackRow;

const config::Logger& focus_log() { return config::get_logger("ui.focus_page"); }

const QString FAILURE_LINE = QStringLiteral(
    "Quillrake couldn't finish analysing this time; it will try again on the next refresh.");

/// The debounce timer of a running program.
class QtDebounceTimer final : public DebounceTimer {
 public:
  QtDebounceTimer() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (on_timeout) on_timeout();
    });
  }
  void start(int ms) override { timer_.start(ms); }
  void stop() override { timer_.stop(); }

 private:
  QTimer timer_;
};

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

/// The practice totals of every key the page may draw a practice line for.
std::map<std::string, std::optional<database::PracticeSummary>> practice_of(
    database::Connection& conn, const FocusModel& model) {
  // A key may sit in more than one of these groups; the result is a map, so it still ends up with
  // one entry per key.
  std::vector<std::string> keys;
  for (const auto* rows : {&model.active, &model.paused})
    for (const TrackRow& row : *rows) keys.push_back(row.key());
  for (const auto& [key, row] : model.found_by_key) keys.push_back(key);
  return database::practice_summaries(conn, keys);
}

/// A ready load of `model` with what practice needs beside it.
FocusPageLoad ready_load(database::PokerDatabase& db, const std::string& hero, std::string state,
                         std::optional<coaching::EngineResult> result, FocusModel model) {
  FocusPageLoad load;
  load.state = std::move(state);
  load.result = std::move(result);
  // The practice totals are read from `model`, so this has to come before the model is moved into
  // the load below.
  load.practice = practice_of(db.conn, model);
  load.records = database::cached_records(db.conn, hero);
  load.model = std::move(model);
  return load;
}

}  // namespace

std::string canonical_signature(const std::string& hero) {
  // Loading and publishing both use this signature. If the two ever differed, a published result
  // would not be found under the key the next load asks for.
  return database::signature(database::Scope::of(hero));
}

FocusPageLoad load_focus_page(database::PokerDatabase& db, const std::string& hero) {
  database::FocusState state = database::load_focus_state(db, hero, canonical_signature(hero));
  // A state without a model is treated as incomplete whatever its name says, so the dereference of
  // state.model further down holds.
  if (state.state == "incomplete" || !state.model) {
    FocusPageLoad load;
    load.state = "incomplete";
    load.nodes_status = state.nodes_status;
    load.hand_count = state.hand_count;
    return load;
  }
  return ready_load(db, hero, state.state, std::move(state.result), std::move(*state.model));
}

FocusPage::FocusPage(const QString& hero, database::PokerDatabase& db, OpenHands open_hands,
                     OpenGrid open_grid, QWidget* parent, FocusPageSeams seams)
    : QWidget(parent),
      hero_(hero.toStdString()),
      db_(db),
      open_hands_(std::move(open_hands)),
      open_grid_(std::move(open_grid)),
      seams_(std::move(seams)),
      flight_([this](const std::string& token, std::shared_ptr<kit::StopFlag> stop,
                     kit::AnalysisFlight<std::string>::Finish finish) {
        // This only stores the callback. Nothing runs until flight_.request() is called, by which
        // time the constructor body has filled the empty seams that _start_engine() relies on.
        _start_engine(token, std::move(stop), std::move(finish));
      }) {
  // Each seam is filled only when the caller left it empty, so a test can replace the clock or the
  // timer alone and keep the real engine.
  if (!seams_.monotonic) seams_.monotonic = steady_seconds;
  if (!seams_.timer) seams_.timer = std::make_unique<QtDebounceTimer>();
  if (!seams_.compute) {
    seams_.compute = [](const std::string& path, const std::string& who,
                        const database::StopCheck& stop) {
      return database::compute_readonly(path, database::Scope::of(who), stop);
    };
  }
  if (!seams_.prepare) seams_.prepare = database::compute_records_readonly;
  // The callback holds `this`, and a timer handed in through the seams has its own idea of when to
  // fire; the destructor therefore clears it again.
  seams_.timer->on_timeout = kit::guarded([this] { _compute_now(); });

  setObjectName(QStringLiteral("focusPage"));
  setStyleSheet(QStringLiteral("QWidget#focusPage { background:transparent; }"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  column_ = new QWidget(this);
  column_->setAttribute(Qt::WA_TranslucentBackground);
  column_->setMaximumWidth(COLUMN);
  column_layout_ = new QVBoxLayout(column_);
  column_layout_->setContentsMargins(0, 0, 0, 0);
  column_layout_->setSpacing(10);
  // The stretch factor lets the column take the width first, up to COLUMN; the empty stretch after
  // it takes what is left on a wider window.
  row->addWidget(column_, 1);
  row->addStretch();
  _message(QStringLiteral("Analysing your decisions…"));
}

FocusPage::~FocusPage() {
  // Runs still going end early; their results are no longer delivered.
  seams_.timer->on_timeout = nullptr;
  // Cancelling is final: compute() and _compute_now() return early once the flight is closed.
  // pause_analysis() uses supersede() instead, because analyses must be able to resume.
  flight_.cancel();
  training_stop_->set();
}

void FocusPage::refresh() {
  // The task gets its own copy of the hero but a reference to the database, which must therefore
  // outlive the page's tasks. The last argument is true for tasks that work on the shared db_, and
  // false for those that are given only its path.
  run_async([&db = db_, hero = hero_] { return load_focus_page(db, hero); },
            [this](FocusPageLoad load) { on_loaded(std::move(load)); },
            [this](const QString& message) { _on_failed(message); }, QStringLiteral("focus"), true);
}

void FocusPage::stop_analysis() {
  seams_.timer->stop();
  flight_.cancel();
  training_stop_->set();
}

void FocusPage::pause_analysis() {
  paused_ = true;
  seams_.timer->stop();
  // The waiting target and the start of its burst are both dropped, so the first request after
  // resuming gets a full deferral window instead of one that began before the pause.
  analysis_target_.reset();
  first_request_.reset();
  flight_.supersede();
  training_stop_->set();
}

// Nothing dropped by the pause is restored here. The caller has to refresh, and a stale load then
// asks for the run again.
void FocusPage::resume_analysis() { paused_ = false; }

void FocusPage::on_loaded(FocusPageLoad load) {
  ++loads_applied_;
  // The cached checks belong to the previous load. They go even when the new load is incomplete,
  // so no card can show checks from older data.
  checkpoints_.clear();
  if (load.state == "incomplete") {
    _render_incomplete(load.nodes_status, load.hand_count);
    return;
  }
  result_ = std::move(load.result);
  model_ = std::move(load.model);
  practice_ = std::move(load.practice);
  records_ = std::move(load.records);
  // With a practice panel open the new state is held but not drawn, since drawing would replace
  // the panel in mid-session. _leave_training() draws it later.
  if (!panel_) _render(load.state == "stale");
  if (load.state == "stale") {
    // Practice records are not prepared on this path. The engine run ends in another on_loaded()
    // with a ready state, and that load prepares them if they are still absent. The same reasoning
    // holds for the pending and waiting runs checked below.
    compute();
  } else if (!records_ && !flight_.pending() && !analysis_target_) {
    _prepare_training();
  }
}

void FocusPage::_on_failed(const QString& message) {
  // The detailed message goes to the log only; the player sees the fixed line. Dropping the panel
  // also clears panel_, without which on_loaded() would not draw the next good load over the
  // message.
  focus_log().warning("Focus page: " + message.toStdString());
  _drop_panel();
  _message(FAILURE_LINE);
}

void FocusPage::_on_engine_failed(const QString& message) {
  // A stopped run ends with an empty message and shows nothing.
  if (!message.isEmpty()) _on_failed(message);
}

void FocusPage::compute() {
  if (paused_ || flight_.closed()) return;
  std::string version;
  {
    std::lock_guard lock(database::query_lock());
    version = database::data_version(db_.conn);
  }
  // Repeated calls for a version already analysed end here. While a run is active the request goes
  // on, because that run may be for another version.
  if (flight_.completed() == version && !flight_.active()) return;
  // The preparation is only asked to stop. preparing_ stays true until its callback arrives, so a
  // second one can't start beside it.
  if (preparing_) training_stop_->set();
  const double now = seams_.monotonic();
  // Only the first request of a burst sets this; later ones keep it, which is what bounds the
  // total delay.
  if (!first_request_) first_request_ = now;
  analysis_target_ = version;
  // Each request pushes the run back by the quiet time, but never past the limit counted from the
  // first. With a first request at 100 s, the timer is set for 110 s; another at 155 s would give
  // 165 s, is capped at 160 s and starts the timer with 5000 ms. A request handled after the limit
  // gives a negative wait, which becomes 0.
  const double due = std::min(now + QUIET_SECONDS, *first_request_ + MAX_DEFERRAL_SECONDS);
  seams_.timer->start(static_cast<int>(std::max(0.0, std::trunc((due - now) * 1000.0))));
}

void FocusPage::_compute_now() {
  if (paused_ || flight_.closed()) return;
  // The target is taken out before the flight gets it, so analysis_target_ means a request still
  // waiting for the timer and nothing else. Clearing first_request_ ends the burst, and the next
  // compute() opens a new window.
  std::optional<std::string> target = std::exchange(analysis_target_, std::nullopt);
  first_request_.reset();
  if (target) flight_.request(*target);
}

void FocusPage::_start_engine(const std::string& token, std::shared_ptr<kit::StopFlag> stop,
                              kit::AnalysisFlight<std::string>::Finish finish) {
  // First stage: the engine works from the database path, not from db_, so the shared connection
  // stays free during a long run. Everything is captured by value because the task outlives this
  // call.
  run_async([compute = seams_.compute, path = db_.db_path(), hero = hero_,
             stop] { return compute(path, hero, kit::stop_check(stop)); },
            [this, token, stop, finish](database::ReadOnlyResult computed) {
              // finish is not called here on success. The run is over only when _on_computed() has
              // stored or discarded the result, and that method calls it on both of its outcomes.
              _on_computed(token, stop, finish, std::move(computed));
            },
            [this, finish](const QString& message) {
              _on_engine_failed(message);
              finish(false);
            },
            QStringLiteral("focus_engine"), false);
}

void FocusPage::_on_computed(const std::string& token, std::shared_ptr<kit::StopFlag> stop,
                             kit::AnalysisFlight<std::string>::Finish finish,
                             database::ReadOnlyResult computed) {
  // Second stage: the result is written through the shared database, and only if the snapshot the
  // engine read has exactly the requested version. If version A was requested but the engine read
  // B, nothing is stored and the callback below asks again.
  run_async(
      [&db = db_, hero = hero_, token, stop,
       computed = std::move(computed)]() -> std::optional<FocusPageLoad> {
        // A snapshot newer than the request belongs to a later run.
        if (stop->is_set() || computed.version != token) return std::nullopt;
        std::optional<FocusModel> model =
            database::publish_focus_result(db, hero, canonical_signature(hero), computed.version,
                                           computed.result, kit::stop_check(stop));
        if (!model) return std::nullopt;
        return ready_load(db, hero, "ready", computed.result, std::move(*model));
      },
      [this, stop, finish](std::optional<FocusPageLoad> load) {
        // The flight learns whether the result was stored, not whether it was drawn; a closed page
        // still reports a stored result as published.
        const bool published = load.has_value();
        if (load && !flight_.closed()) on_loaded(std::move(*load));
        finish(published);
        // Nothing was stored although nobody stopped the run, for example because the data changed
        // meanwhile. compute() reads the version again and debounces as usual, so steady changes
        // don't cause runs back to back.
        if (!published && !stop->is_set() && !flight_.closed()) compute();
      },
      [this, finish](const QString& message) {
        _on_engine_failed(message);
        finish(false);
      },
      QStringLiteral("focus_store"), true);
}

void FocusPage::_prepare_training() {
  // One preparation at a time: every way out of the callbacks below sets preparing_ back to false,
  // and a path that forgot to would block preparation for as long as the page lives.
  if (preparing_ || paused_) return;
  preparing_ = true;
  // A new flag for each run, since the old one may already be set and would end this run at once.
  // The tasks keep their own pointer in `stop`, so replacing the member later doesn't affect them.
  training_stop_ = std::make_shared<kit::StopFlag>();
  auto stop = training_stop_;
  // A failure is logged and the list stays as it is. records_ remains empty, so a later ready load
  // tries again.
  auto failed = [this](const QString& message) {
    focus_log().warning("Train This Leak: couldn't prepare practice: " + message.toStdString());
    preparing_ = false;
  };
  run_async(
      [prepare = seams_.prepare, path = db_.db_path(), hero = hero_, stop] {
        return prepare(path, hero, kit::stop_check(stop));
      },
      [this, stop, failed](std::optional<database::PreparedRecords> prepared) {
        if (!prepared) {
          preparing_ = false;
          return;
        }
        run_async(
            [&db = db_, hero = hero_, stop,
             prepared = std::move(*prepared)]() -> std::optional<database::TrainingRecordMap> {
              // The records were prepared away from the shared connection, so the data may have
              // changed since. Storing them under a version that is no longer current would offer
              // practice from old hands.
              if (stop->is_set() || prepared.version != database::data_version(db.conn))
                return std::nullopt;
              database::store_records(db.conn, hero, prepared.version, prepared.chart,
                                      prepared.records);
              return prepared.records;
            },
            [this](std::optional<database::TrainingRecordMap> records) {
              preparing_ = false;
              if (!records) return;
              records_ = std::move(records);
              // Cards drawn earlier still say that practice is being prepared, so the list is
              // drawn again, unless a panel is open or there is no model yet.
              if (!panel_ && model_) _render(false);
            },
            failed, QStringLiteral("training_store"), true);
      },
      failed, QStringLiteral("training_prep"), false);
}

// --- The player's actions ---------------------------------------------------------------------

void FocusPage::_focus_action(
    std::function<std::optional<QString>(database::PokerDatabase&)> action) {
  run_async(
      [&db = db_, action = std::move(action)] {
        try {
          return action(db);
        } catch (...) {
          // A write that failed half-way must not leave its transaction open for the reload.
          if (db.conn.in_transaction()) db.conn.rollback();
          throw;
        }
      },
      [this](std::optional<QString> notice) {
        // An action without a notice leaves an earlier one in place instead of clearing it.
        if (notice) notice_ = std::move(notice);
        refresh();
      },
      [this](const QString& message) {
        // The reload after a failure puts the list back to what is really stored.
        notice_ = QStringLiteral("Couldn't save that change: %1").arg(message);
        refresh();
      },
      QStringLiteral("focus_action"), true);
}

void FocusPage::_work(const std::string& key) {
  // Marked as open before the write, so the card is already expanded when the reload draws it.
  expanded_.insert(key);
  _focus_action([hero = hero_, key](database::PokerDatabase& db) -> std::optional<QString> {
    try {
      database::start_focus(db.conn, hero, key);
    } catch (const database::FocusFull&) {
      // Refusals the player can act on become ordinary notices. Other exceptions pass on to
      // _focus_action(), which reports them as a change that couldn't be saved.
      return QStringLiteral(
          "You're already working on three areas. Resolve or stop one before adding another.");
    } catch (const base::ValueError& refused) {
      return QStringLiteral("Couldn't start: %1.").arg(utf8(refused.what()));
    }
    return std::nullopt;
  });
}

void FocusPage::_stop(const std::string& key) {
  _focus_action([hero = hero_, key](database::PokerDatabase& db) -> std::optional<QString> {
    database::stop_focus(db.conn, hero, key);
    return std::nullopt;
  });
}

void FocusPage::_deliberate(const std::string& key) {
  const QString label = QStringLiteral(
      "Optional: why you play it this way (e.g. \"NL25 pool under-bluffs this river line\").\n"
      "Quillrake stops suggesting it but keeps tracking it quietly. You can undo this.");
  const std::optional<QString> note =
      kit::ask_text(this, QStringLiteral("This is deliberate"), label);
  // A missing answer means the dialog was dismissed and nothing is written. An empty text is still
  // an answer and would be stored as the note.
  if (!note) return;
  _focus_action([hero = hero_, key, note = note->toStdString()](
                    database::PokerDatabase& db) -> std::optional<QString> {
    database::set_deliberate(db.conn, hero, key, note);
    return std::nullopt;
  });
}

void FocusPage::_undo(const std::string& key) {
  _focus_action([hero = hero_, key](database::PokerDatabase& db) -> std::optional<QString> {
    database::clear_deliberate(db.conn, hero, key);
    return std::nullopt;
  });
}

void FocusPage::_acknowledge(const std::string& key) {
  _focus_action([hero = hero_, key](database::PokerDatabase& db) -> std::optional<QString> {
    database::acknowledge_resolved(db.conn, hero, key);
    return std::nullopt;
  });
}

void FocusPage::_share(const database::HistoryEntry& entry) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard) {
    clipboard->setText(card_kit::summary_text(entry));
    notice_ = QStringLiteral("Copied a summary to the clipboard.");
  } else {
    notice_ = QStringLiteral("Couldn't reach the clipboard.");
  }
  // Nothing in storage changed, so a redraw from the held state is enough and no reload is needed.
  _render(false);
}

void FocusPage::_grid(const coaching::Leak& leak) {
  if (!open_grid_) return;
  std::map<std::string, coaching::ActionMix> mix;
  {
    // The lock covers only the read and is released before open_grid_ runs, so the window it opens
    // doesn't hold up other queries.
    std::lock_guard lock(database::query_lock());
    mix = database::actual_mix(db_.conn, hero_, leak);
  }
  open_grid_(leak, MixGrid(mix.begin(), mix.end()));
}

std::vector<database::StoredEvent> FocusPage::_checkpoints(const std::string& key) {
  // A card opened again shows the same checks until the next load.
  if (const auto known = checkpoints_.find(key); known != checkpoints_.end()) return known->second;
  std::vector<database::StoredEvent> out;
  {
    std::lock_guard lock(database::query_lock());
    // Checks from earlier cycles are left out: for a track in cycle 2, those stored under cycle 1
    // are skipped. An unknown track gives an empty list, which is cached like any other.
    const std::optional<database::StoredTrack> track = database::track_row(db_.conn, hero_, key);
    if (track) {
      for (database::StoredEvent& event : database::events_for(db_.conn, hero_, key))
        if (event.kind == "checkpoint" && event.cycle == track->cycle)
          out.push_back(std::move(event));
    }
  }
  checkpoints_.emplace(key, out);
  return out;
}

void FocusPage::_toggle(const std::string& key) {
  // erase() returns 0 when the key was not there, so one call both tests the state and flips it.
  if (!expanded_.erase(key)) expanded_.insert(key);
  // Only the key's own card changes; the others stay as they are.
  if (!_redraw_card(key)) _render(false);
}

card_kit::LeakCardCallbacks FocusPage::_callbacks() {
  card_kit::LeakCardCallbacks callbacks;
  callbacks.work = [this](const std::string& key) { _work(key); };
  callbacks.stop = [this](const std::string& key) { _stop(key); };
  callbacks.hands = [this](const coaching::Leak& leak) {
    if (open_hands_) open_hands_(leak);
  };
  // Set only when a grid can be opened, leaving the callback empty otherwise; the hands callback
  // is set in both cases and checks when it is called.
  if (open_grid_) callbacks.grid = [this](const coaching::Leak& leak) { _grid(leak); };
  callbacks.deliberate = [this](const std::string& key) { _deliberate(key); };
  callbacks.checkpoints = [this](const std::string& key) { return _checkpoints(key); };
  return callbacks;
}

}  // namespace quillrake::ui::improve
