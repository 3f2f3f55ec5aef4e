// The Focus page's side of "Train this leak": which findings can be practised, planning a
// session, opening the practice panel and storing the session as the player goes.
#include <QVBoxLayout>
#include <memory>
#include <mutex>
#include <string>

#include "base/clock.h"
#include "base/iso_datetime.h"
#include "core/coaching/practice_plan.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "ui/kit/guarded.h"
#include "ui/pages/improve/card_kit/card_texts.h"
#include "ui/pages/improve/focus_page.h"
#include "ui/pages/improve/focus_texts.h"
#include "ui/pages/improve/practice_texts.h"
#include "ui/pages/improve/training_panel.h"

namespace quillrake::ui::improve {

namespace {

namespace coaching = core::coaching;
using database::TrackRow;

// Shown by train() when a finding is refused without a reason of its own.
const QString CANT_PRACTISE = QStringLiteral("This finding can't be practised.");

/// Ends a write that failed half-way, so the next one starts clean.
void roll_back(database::PokerDatabase& db) {
  // When a catch block calls this, the guard of its try block has already been released by
  // unwinding, so the lock is not taken twice.
  std::lock_guard lock(database::query_lock());
  if (db.conn.in_transaction()) db.conn.rollback();
}

}  // namespace

std::optional<card_kit::Training> FocusPage::training_info(
    const std::optional<coaching::Leak>& leak, const TrackRow* track) {
  // There are three kinds of answer: none, so the card shows no practice at all; a Training with
  // `ok` unset, which carries whatever reason there is; and one with `ok` set, which train() will
  // start.
  if (!track) return std::nullopt;
  const database::Trainability trainability = database::finding_trainability(leak, track);
  if (!trainability.show) return std::nullopt;
  card_kit::Training training;
  training.reason = utf8(trainability.reason);
  const auto summary = practice_.find(track->key());
  if (summary != practice_.end()) training.summary = summary->second;
  if (training.summary) training.ago = utf8(database::ago(training.summary->last_at));
  // The key is copied because `track` is only borrowed for this call. The callback is set even
  // where practice isn't ready, and train() checks everything again when it is used.
  training.on_train = [this, key = track->key()] { train(key); };
  if (!trainability.ok || !trainability.scope) return training;
  if (!records_) {
    training.reason = QStringLiteral("Preparing practice from your hands...");
    return training;
  }
  int n = 0;
  try {
    n = coaching::leak_spot_count(database::pool_for(*track, *trainability.scope, *records_));
  } catch (const std::exception&) {
    // An unreadable stored coverage: nothing to draw spots from.
    training.reason.clear();
    return training;
  }
  // Exactly the minimum is enough; one spot fewer gives the reason with both numbers.
  if (n < coaching::MIN_LEAK_SPOTS) {
    training.reason =
        QStringLiteral(
            "Not enough of your own decisions in these spots to build a useful session yet (%1 "
            "of the %2 needed).")
            .arg(card_kit::count(n), card_kit::count(coaching::MIN_LEAK_SPOTS));
    return training;
  }
  // Reached only with a scope and with records_ present, so train() may dereference both once it
  // has seen `ok`.
  training.ok = true;
  return training;
}

void FocusPage::train(const std::string& key) {
  if (!model_) return;
  const database::FocusModel& model = *model_;
  // The track is copied out of the model. Active rows are searched first, then paused ones, and
  // the first match wins; the found tracks are a fallback for keys in neither list.
  std::optional<TrackRow> track;
  for (const auto* rows : {&model.active, &model.paused})
    for (const TrackRow& row : *rows)
      if (!track && row.key() == key) track = row;
  if (!track) {
    const auto found = model.found_by_key.find(key);
    if (found != model.found_by_key.end()) track = found->second;
  }
  // A track may carry no finding of its own, in which case the current suggestion with the same
  // key supplies it.
  std::optional<coaching::Leak> leak = track ? track->leak : std::nullopt;
  if (!leak) {
    for (const coaching::Suggestion& s : model.suggestions)
      if (s.key == key) leak = s.leak;
  }
  const std::optional<card_kit::Training> training =
      track ? training_info(leak, &*track) : std::nullopt;
  if (!training || !training->ok || !leak) {
    // The reason can be empty, as after an unreadable coverage, and then the general line stands
    // in for it.
    notice_ = training && !training->reason.isEmpty() ? training->reason : CANT_PRACTISE;
    _render(false);
    return;
  }
  const database::Trainability trainability = database::finding_trainability(leak, &*track);
  std::vector<coaching::Spot> pool = database::pool_for(*track, *trainability.scope, *records_);
  std::vector<coaching::PastAnswer> history;
  {
    std::lock_guard lock(database::query_lock());
    history = database::history(db_.conn, key);
  }
  const double seconds = base::now_seconds();
  // The last argument is the clock in whole seconds: 1000.7 becomes 1000. Sessions planned in
  // different seconds therefore pass different values, even with the same pool and history.
  const coaching::Plan plan =
      coaching::plan_session(pool, history, base::format_iso(base::now_local()),
                             static_cast<std::uint64_t>(static_cast<long long>(seconds)));
  // A plan can still fail with enough spots in the pool; its problem is shown over the list and no
  // panel opens.
  if (plan.problem) {
    notice_ = utf8(*plan.problem);
    _render(false);
    return;
  }
  _open_panel(key, *track, *leak, std::move(pool), plan.spots);
}

void FocusPage::_open_panel(const std::string& key, const TrackRow& track,
                            const coaching::Leak& leak, std::vector<coaching::Spot> pool,
                            std::vector<coaching::Spot> spots) {
  // The session's id once "Start" has stored it; nothing is recorded without one.
  auto session = std::make_shared<std::optional<long long>>();
  // Counted now, because `spots` is moved into the panel further down.
  const auto planned = static_cast<long long>(spots.size());
  TrainingPanelOptions options;
  // The track is captured by copy: the reference points to a local of train(), which is gone by
  // the time the player presses start.
  options.on_start = [this, session, track, planned] {
    try {
      std::lock_guard lock(database::query_lock());
      *session = database::start_session(db_.conn, track, planned);
    } catch (const std::exception& e) {
      roll_back(db_);
      // This runs inside the panel's own callback, so the panel is still on the call stack. It
      // works because _drop_panel() only schedules the deletion.
      _practice_failed(QStringLiteral("Couldn't start practice: %1").arg(utf8(e.what())));
    }
  };
  options.on_answer = [this, session](int seq, const coaching::Spot& spot,
                                      const std::string& chosen, const std::string& grade) {
    // Without a stored session there is no row to attach the answer to, so it is skipped.
    if (!*session) return;
    try {
      std::lock_guard lock(database::query_lock());
      database::record_answer(db_.conn, **session, seq, spot, chosen, grade);
    } catch (const std::exception& e) {
      roll_back(db_);
      _practice_failed(
          QStringLiteral("Couldn't save this practice session: %1").arg(utf8(e.what())));
    }
  };
  options.on_finish = [this, session] {
    if (!*session) return;
    try {
      std::lock_guard lock(database::query_lock());
      database::finish_session(db_.conn, **session);
    } catch (const std::exception& e) {
      roll_back(db_);
      _practice_failed(
          QStringLiteral("Couldn't save this practice session: %1").arg(utf8(e.what())));
    }
  };
  options.on_done = [this] { _leave_training(); };
  options.on_again = [this, key] { _again(key); };
  // The grid callback needs the pool after this method has returned, while training_intro() still
  // reads the original below, so the callback shares a constant copy.
  auto shared_pool = std::make_shared<const std::vector<coaching::Spot>>(pool);
  if (open_grid_) {
    // A snapshot from when the panel opened. A reload during the session may replace records_, and
    // the grid should go on matching the pool being practised.
    auto records = std::make_shared<const database::TrainingRecordMap>(
        records_ ? *records_ : database::TrainingRecordMap{});
    options.open_grid = [this, shared_pool, records](const coaching::Spot& spot) {
      long long n = 0;
      for (const coaching::Spot& s : *shared_pool)
        if (s.seat == spot.seat && s.opener == spot.opener) n += s.record.n();
      coaching::Leak request;
      request.where = spot.matchup();
      request.sample = n;
      const auto mix = database::actual_mix(*records, spot.seat, spot.opener);
      if (open_grid_) open_grid_(request, MixGrid(mix.begin(), mix.end()));
    };
  }
  if (open_hands_) {
    options.open_hands = [this](const coaching::Spot& spot) {
      coaching::Leak finding;
      finding.evidence = coaching::Evidence{};
      finding.evidence->hand_ids = spot.record.hand_ids;
      finding.title = spot.hand + " · " + spot.matchup();
      finding.family = std::string(database::TRAINABLE_FAMILY);
      if (open_hands_) open_hands_(finding);
    };
  }
  const auto summary = practice_.find(key);
  // Stays unset before a first finished session, so the panel has no earlier score to compare
  // with.
  if (summary != practice_.end() && summary->second) options.prev_good = summary->second->last_good;
  if (track.progress)
    options.next_check = QStringLiteral("Next check after about %1 more spots in real games.")
                             .arg(card_kit::count(track.progress->remaining));

  auto* panel = new TrainingPanel(training_title(leak), training_intro(leak, pool),
                                  std::move(spots), std::move(options));
  _clear_layout();
  column_layout_->addWidget(focus_caption(QStringLiteral("Focus · practice")));
  column_layout_->addWidget(panel);
  column_layout_->addStretch();
  // From here on_loaded() holds back its drawing. The member is a QPointer, so it turns null by
  // itself if the column's contents are deleted.
  panel_ = panel;
  panel->setFocus(Qt::OtherFocusReason);
}

void FocusPage::_drop_panel() {
  if (!panel_) return;
  TrainingPanel* panel = panel_;
  // Cleared first, so anything that runs from here on already sees the page without a panel.
  panel_ = nullptr;
  // The panel may be inside one of its own callbacks: detach it now, delete it later.
  panel->hide();
  panel->setParent(nullptr);
  panel->deleteLater();
}

void FocusPage::_practice_failed(const QString& notice) {
  _drop_panel();
  notice_ = notice;
  // Without a model there is no list to draw the notice above, so it takes the whole column.
  if (model_) {
    _render(false);
  } else {
    _message(notice);
  }
}

void FocusPage::_leave_training() {
  _drop_panel();
  // Draws at once from the held state, including loads that arrived during practice; the refresh
  // then brings in the totals of the session just stored.
  _render(false);
  refresh();
}

void FocusPage::_again(const std::string& key) {
  _drop_panel();
  {
    std::lock_guard lock(database::query_lock());
    // The summary is read directly because no load need have arrived since the session finished.
    // train() passes it on, so the new panel compares with the session just played.
    practice_[key] = database::practice_summary(db_.conn, key);
  }
  train(key);
}

}  // namespace quillrake::ui::improve
