#pragma once

#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "analysis/hand_builder.h"
#include "base/iso_datetime.h"
#include "database/drilldown_queries.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "ui/web/hand_list_web.h"

// Stored hands for the hand-list tests of the web window and the Qt panel.
namespace quillrake::test {

inline constexpr const char* HERO = "Hero";

/// A $0.50/$1 hand of three that goes to showdown: Hero (on the button, seat 1) raises to 3 with
/// `hero_cards`, "Villain" folds the small blind, `bb_name` calls from the big blind with J♠ J♥;
/// the board Q♣ 7♦ 2♠ 9♥ 3♣; `winner` takes the pot of 6.5. Another `button` seat moves the
/// position labels only.
inline models::Hand showdown_hand(const std::string& id, const std::string& played_at,
                                  std::initializer_list<std::string> hero_cards,
                                  const std::string& bb_name = "Bob",
                                  const std::string& winner = HERO, int button = 1) {
  models::Hand h = HandBuilder()
                       .id(id)
                       .table({HERO, "Villain", bb_name}, button)
                       .hole(HERO, hero_cards)
                       .hole(bb_name, {"J\u2660", "J\u2665"})
                       .post_blinds("Villain", bb_name)
                       .raise(HERO, 3)
                       .fold("Villain")
                       .call(bb_name, 2)
                       .flop({"Q\u2663", "7\u2666", "2\u2660"})
                       .check(bb_name)
                       .check(HERO)
                       .turn("9\u2665")
                       .check(bb_name)
                       .check(HERO)
                       .river("3\u2663")
                       .check(bb_name)
                       .check(HERO)
                       .win(winner, 6.5)
                       .build();
  h.played_at = base::parse_iso(played_at);
  h.source = "pokerstars";
  h.currency = "$";
  h.native_currency = "$";
  h.native_small_blind = 0.5;
  h.native_big_blind = 1.0;
  h.total_pot = 6.5;
  h.rake = 0.0;
  h.table_size = 6;
  return h;
}

/// A profile database in a temporary folder holding the hands given.
class StoredHands {
 public:
  explicit StoredHands(const std::string& file_name = "hands.db")
      : path_((std::filesystem::path(dir_.path().toStdString()) / file_name).string()) {}

  const std::string& path() const { return path_; }

  void store(const std::vector<models::Hand>& hands, const std::string& hero = HERO) {
    database::PokerDatabase db(path_);
    database::ImportOptions options;
    options.ev_iterations = 20;
    options.hero = hero;
    database::import_hands_with_outcome(db, hands, options);
  }

  /// Runs `sql` with `hand_id` as its one parameter and commits.
  void damage(const std::string& sql, const std::string& hand_id) {
    database::PokerDatabase db(path_);
    db.conn.execute(sql, hand_id);
    db.conn.commit();
  }

  /// Deletes every stored row of the hand, as if it had never been imported.
  void forget(const std::string& hand_id) {
    database::PokerDatabase db(path_);
    for (const char* table :
         {"decision_nodes", "preflop_actors", "preflop_matchup_lines", "population_exploit_lines",
          "hand_player_stats", "actions", "hand_players", "hands"}) {
      db.conn.execute(std::string("DELETE FROM ") + table + " WHERE hand_id = ?", hand_id);
    }
    db.conn.commit();
  }

  /// Every stored hand of `player`, as the drill-down queries give them.
  std::vector<database::HandListRow> rows(const std::string& player = HERO) {
    database::PokerDatabase db(path_);
    return database::hands_for_position_query(db, database::Scope::of(player));
  }

 private:
  QTemporaryDir dir_;
  std::string path_;
};

/// Records the replays that would open, in place of replayer windows, while it lives.
class ReplayRecorder {
 public:
  struct Replay {
    std::string hero;
    std::vector<std::string> hand_ids;  ///< the one hand, or the list
    size_t start_index = 0;
  };

  ReplayRecorder() {
    previous_ = ui::web::hand_list_web::set_replay_opener(
        [this](const models::Hand& hand, std::string_view hero, std::span<const models::Hand> hands,
               size_t start_index) {
          Replay replay;
          replay.hero = std::string(hero);
          if (hands.empty()) {
            replay.hand_ids.push_back(hand.hand_id);
          } else {
            for (const auto& h : hands) replay.hand_ids.push_back(h.hand_id);
          }
          replay.start_index = start_index;
          std::lock_guard lock(mutex_);
          replays_.push_back(std::move(replay));
        });
  }
  ~ReplayRecorder() { ui::web::hand_list_web::set_replay_opener(std::move(previous_)); }
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  std::vector<Replay> replays() const {
    std::lock_guard lock(mutex_);
    return replays_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Replay> replays_;
  ui::web::hand_list_web::ReplayOpener previous_;
};

}  // namespace quillrake::test
