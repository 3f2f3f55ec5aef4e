#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis/decision_nodes.h"
#include "database/engine_cache.h"
#include "database/focus_store.h"
#include "database/poker_database.h"
#include "database/practice_store.h"
#include "database/query_lock.h"
#include "database/readonly_connection.h"
#include "ui/kit/async_runner.h"
#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/focus_page.h"
#include "ui/pages/improve/practice_fixture.h"

namespace quillrake::ui::improve::test {

/// The debounce timer of a test: it remembers when it was started and fires when told.
class FakeTimer final : public DebounceTimer {
 public:
  void start(int ms) override {
    interval = ms;
    active = true;
    ++starts;
  }
  void stop() override { active = false; }
  void fire() {
    active = false;
    if (on_timeout) on_timeout();
  }
  int interval = -1;
  int starts = 0;
  bool active = false;
};

/// A recorded stand-in for a background analysis: each call is counted and waits until the test
/// releases it or its stop check is set.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  int started = 0;
  int released = 0;  // calls allowed to return
  int stopped = 0;
  std::atomic<bool> hold{true};  ///< false: every call returns at once

  /// Blocks the worker; true when stopped.
  bool wait(const database::StopCheck& stop) {
    std::unique_lock lock(m);
    const int me = started++;
    cv.notify_all();
    if (!hold) return false;
    while (released <= me && !(stop && stop())) cv.wait_for(lock, std::chrono::milliseconds(5));
    if (released <= me) {
      ++stopped;
      return true;
    }
    return false;
  }
  void release() {
    std::lock_guard lock(m);
    ++released;
    cv.notify_all();
  }
  int started_count() {
    std::lock_guard lock(m);
    return started;
  }
  int stopped_count() {
    std::lock_guard lock(m);
    return stopped;
  }
};

/// The container's part for the page: it holds the page in its column and reloads it when the
/// data version moved since it last asked, as the Stats container does.
class FocusHost : public QWidget {
 public:
  explicit FocusHost(FocusPage* page) : page_(page) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page);
  }
  void refresh(database::PokerDatabase& any_db) {
    std::string version;
    {
      std::lock_guard lock(database::query_lock());
      version = database::data_version(any_db.conn);
    }
    if (version == asked_) return;
    asked_ = version;
    page_->refresh();
  }

 private:
  FocusPage* page_;
  std::string asked_;
};

inline const std::string HERO = "Hero";

/// Every CssText text under `root`, in drawing order, joined by new lines.
inline QString texts(const QWidget* root) {
  QStringList out;
  for (const auto* t : root->findChildren<card_kit::CssText*>()) out << t->text();
  return out.join(QLatin1Char('\n'));
}

/// A trainable finding: folding too much as BB against a BTN open, checked against the solver.
inline core::coaching::Leak fold_leak(const std::string& cell = "BB vs BTN") {
  core::coaching::Leak leak;
  leak.leak_id = "fold_vs_open:matchup=" + cell;
  leak.family = "fold_vs_open";
  leak.title = "Folding to opens";
  leak.where = cell;
  leak.direction = "high";
  leak.level = 3;
  leak.confidence = "High";
  leak.comparison = "solver";
  leak.sample = 200;
  leak.hero_rate = 62.0;
  leak.benchmark_rate = 40.0;
  leak.benchmark_name = "Solver";
  leak.pool_rate = 45.0;
  leak.frequency_per_1000 = 30.0;
  leak.street = "PREFLOP";
  leak.tags = {"passive_preflop"};
  return leak;
}

/// Records of every practised matchup: every hand the solver answers, folded twice, with only
/// the first `leak_spots` of those the solver continues with at least half the time.
inline database::TrainingRecordMap fold_records(int leak_spots) {
  database::TrainingRecordMap records;
  int leaks = 0;
  const char* ranks = "AKQJT98765432";
  const auto& seats = core::coaching::SEATS;
  for (size_t o = 0; o < seats.size(); ++o) {
    for (size_t h = o + 1; h < seats.size(); ++h) {
      const std::string seat(seats[h]);
      const std::string opener(seats[o]);
      if (!core::coaching::matchup_trainable(seat, opener)) continue;
      for (int a = 0; a < 13; ++a) {
        for (int b = 0; b < 13; ++b) {
          std::string hand = a == b  ? std::string(2, ranks[a])
                             : a < b ? std::string{ranks[a], ranks[b], 's'}
                                     : std::string{ranks[b], ranks[a], 'o'};
          const auto mix = core::coaching::solver_mix(seat, opener, hand);
          if (!mix) continue;
          const bool leak = mix->fold < core::coaching::LEAK_SOLVER_FOLD_MAX;
          if (leak && leaks >= leak_spots) continue;
          if (leak) ++leaks;
          core::coaching::Record record;
          record.fold = 2;
          record.last = "2024-02-01T10:00:00";
          record.hand_ids = {"H" + hand + "1", "H" + hand + "2"};
          records[seat + "|" + opener + "|" + hand] = record;
        }
      }
    }
  }
  return records;
}

/// An open-raising finding by position (a level-2 comparison with the pool).
inline core::coaching::Leak rfi(const std::string& cell, std::vector<std::string> tags = {}) {
  core::coaching::Leak leak;
  leak.leak_id = "rfi:position=" + cell;
  leak.family = "rfi";
  leak.where = cell;
  leak.direction = "high";
  leak.level = 2;
  leak.confidence = "Medium";
  leak.sample = 300;
  leak.hero_rate = 40.0;
  leak.pool_rate = 25.0;
  leak.frequency_per_1000 = 120.0;
  leak.priority = 10.0;
  leak.street = "PREFLOP";
  leak.tags = tags.empty() ? std::vector<std::string>{"loose_preflop_" + cell} : std::move(tags);
  return leak;
}

inline std::string key_of(const core::coaching::Leak& leak) {
  return database::question_for_leak(leak).key();
}

inline core::coaching::EngineResult result_of(std::vector<core::coaching::Leak> found) {
  core::coaching::EngineResult r;
  r.hands = 1000;
  r.opportunities = std::move(found);
  return r;
}

/// Calls the link of the first run starting with `label` under `root`; false when there is none.
inline bool click_link(QWidget* root, const QString& label) {
  for (auto* t : root->findChildren<card_kit::CssText*>())
    for (const card_kit::Run& run : t->runs())
      if (run.text.startsWith(label) && run.link) {
        run.link();
        return true;
      }
  return false;
}

/// A page over a temporary profile whose decision nodes are analysed, with the fake clock and
/// timer and recorded engine and preparation runs.
class FocusPageTest : public PracticeTest {
 protected:
  void SetUp() override {
    PracticeTest::SetUp();
    prep_.hold = false;  // preparation tests hold it themselves
    path_ = (std::filesystem::path(dir_.path().toStdString()) / "focus.db").string();
    db_ = std::make_unique<database::PokerDatabase>(path_);
    db_->set_derived_state("decision_nodes_version", std::to_string(core::analysis::NODES_VERSION));
    db_->conn.commit();
  }
  void TearDown() override {
    if (page_) {
      page_->stop_analysis();
      engine_.release();
      prep_.release();
      kit::wait_for_async_work(page_.get());
      page_.reset();
    }
    PracticeTest::TearDown();
  }

  FocusPage& make_page(bool with_grid = true) {
    FocusPageSeams seams;
    seams.monotonic = [this] { return now_; };
    auto timer = std::make_unique<FakeTimer>();
    timer_ = timer.get();
    seams.timer = std::move(timer);
    seams.compute = [this](const std::string& path, const std::string& hero,
                           const database::StopCheck& stop) {
      if (engine_error_) throw std::runtime_error(*engine_error_);
      if (engine_.wait(stop)) throw database::EngineCancelled();
      database::ReadOnlyResult out;
      out.version = snapshot_version_ ? *snapshot_version_ : version_at(path);
      out.result = engine_result_;
      (void)hero;
      return out;
    };
    seams.prepare =
        [this](const std::string& path, const std::string& hero,
               const database::StopCheck& stop) -> std::optional<database::PreparedRecords> {
      const std::string version = version_at(path);
      (void)hero;
      if (prep_.wait(stop)) return std::nullopt;
      return database::PreparedRecords{version, database::chart_version(), prepared_};
    };
    OpenGrid grid;
    if (with_grid)
      grid = [this](const core::coaching::Leak& request, const MixGrid& mix) {
        grids_.push_back({request, mix});
      };
    page_ = std::make_unique<FocusPage>(
        QString::fromStdString(HERO), *db_,
        [this](const core::coaching::Leak& finding) { hands_.push_back(finding); }, grid, nullptr,
        std::move(seams));
    page_->resize(800, 1400);
    return *page_;
  }

  static std::string version_at(const std::string& path) {
    return database::with_readonly_connection(
        path, {}, [](database::Connection& c) { return database::data_version(c); });
  }
  std::string version() {
    std::lock_guard lock(database::query_lock());
    return database::data_version(db_->conn);
  }
  /// A new cash hand: the data version moves.
  void add_hand() {
    std::lock_guard lock(database::query_lock());
    db_->conn.execute(
        "INSERT INTO hands (hand_id, played_at, session_type) VALUES (?, '2024-02-01T10:00:00', "
        "'cash')",
        "X" + std::to_string(++hands_added_));
    db_->conn.commit();
  }
  /// Refreshes and waits for the load to be applied.
  void load() {
    const int before = page_->loads_applied();
    page_->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page_->loads_applied() > before; }, 10000));
  }
  void settle() { kit::wait_for_async_work(page_.get()); }

  QTemporaryDir dir_;
  std::string path_;
  std::unique_ptr<database::PokerDatabase> db_;
  std::unique_ptr<FocusPage> page_;
  FakeTimer* timer_ = nullptr;
  double now_ = 0.0;
  Gate engine_;
  Gate prep_;
  std::optional<std::string> snapshot_version_;
  std::optional<std::string> engine_error_;
  core::coaching::EngineResult engine_result_;
  database::TrainingRecordMap prepared_;
  std::vector<core::coaching::Leak> hands_;
  std::vector<std::pair<core::coaching::Leak, MixGrid>> grids_;
  int hands_added_ = 0;
};

}  // namespace quillrake::ui::improve::test
