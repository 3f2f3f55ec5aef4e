#pragma once

#include <QTemporaryDir>
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "analysis/hand_builder.h"
#include "base/iso_datetime.h"
#include "core/display/hand_list_rows.h"
#include "core/display/hand_list_table.h"
#include "database/drilldown_queries.h"
#include "database/hand_import.h"
#include "database/hand_loader.h"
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
  std::vector<models::HandListRow> rows(const std::string& player = HERO) {
    database::PokerDatabase db(path_);
    return database::hands_for_position_query(db, database::Scope::of(player));
  }

 private:
  QTemporaryDir dir_;
  std::string path_;
};

/// One row of a page part read back: its hand id and cells, as the page reads them.
struct PartRow {
  std::string id;
  core::display::HandListCells cells;
  bool operator==(const PartRow&) const = default;
};

/// The rows of a part from rows_part(), decoded the page's way: -1 is none, the second number
/// the availability, card columns split at blanks, the colours and the position with hole cards
/// (from their own entry, else from the Position and Hole Cards cells).
inline std::vector<PartRow> part_rows(const base::Json& part) {
  namespace display = core::display;
  const base::Json& strings = part.at("strings");
  const base::Json& cells = part.at("cells");
  const size_t width = ui::web::hand_list_web::ROW_INTS;
  const auto text = [&](size_t at) -> std::optional<std::string> {
    const long long k = cells.at(at).get<long long>();
    if (k < 0) return std::nullopt;
    return strings.at(static_cast<size_t>(k)).get<std::string>();
  };
  const auto split = [](const std::string& joined, char by) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = joined.find(by, start)) != std::string::npos; start = end + 1)
      out.push_back(joined.substr(start, end - start));
    out.push_back(joined.substr(start));
    return out;
  };
  std::vector<PartRow> out;
  const size_t count = part.at("count").get<size_t>();
  if (cells.size() != count * width) throw std::runtime_error("a part of the wrong size");
  for (size_t r = 0; r < count; ++r) {
    const size_t base = r * width;
    PartRow row;
    row.id = *text(base);
    row.cells.available = cells.at(base + 1).get<int>() == 1;
    for (int col = 0; col < static_cast<int>(display::COLUMN_COUNT); ++col) {
      const auto value = text(base + 2 + static_cast<size_t>(col));
      if (!value) continue;
      const bool card = std::find(display::CARD_COLS.begin(), display::CARD_COLS.end(), col) !=
                        display::CARD_COLS.end();
      if (card) {
        row.cells.cards[col] = display::split_cards(*value);
      } else {
        row.cells.texts[col] = *value;
      }
    }
    if (const auto colors = text(base + 2 + display::COLUMN_COUNT)) {
      const auto items = split(*colors, '\n');
      for (size_t k = 0; k + 1 < items.size(); k += 2)
        row.cells.colors[std::stoi(items[k])] = items[k + 1];
    }
    if (const auto extra = text(base + 3 + display::COLUMN_COUNT)) {
      const auto items = split(*extra, '\n');
      row.cells.position = items.at(0);
      row.cells.hole_cards = display::split_cards(items.at(1));
    } else {
      const auto& t = row.cells.texts;
      const auto position = t.find(display::POSITION_COL);
      row.cells.position = row.cells.available && position != t.end() && !position->second.empty()
                               ? position->second
                               : "\u2014";
      const auto hole = row.cells.cards.find(display::CARD_COLS[0]);
      if (row.cells.available && hole != row.cells.cards.end()) row.cells.hole_cards = hole->second;
    }
    out.push_back(std::move(row));
  }
  return out;
}

/// The all-at-once build the window made before its rows came in parts: the rows newest first,
/// every hand loaded in one bulk load on one connection, the cells of each row. What the parts
/// must equal.
inline std::vector<PartRow> reference_rows(const std::string& db_path,
                                           const std::vector<models::HandListRow>& rows,
                                           const std::string& subject,
                                           const std::string& currency) {
  const std::vector<models::HandListRow> ordered = core::display::sort_rows(rows);
  std::vector<std::string> ids;
  for (const auto& row : ordered) ids.push_back(row.hand_id);
  ui::web::hand_list_web::ReadOnlyDb db(db_path);
  const auto hands = database::load_hands_bulk(db.conn, ids);
  std::vector<PartRow> out;
  for (const auto& row : ordered) {
    const auto it = hands.find(row.hand_id);
    out.push_back({row.hand_id, core::display::build_row(it == hands.end() ? nullptr : &it->second,
                                                         row, subject, currency)});
  }
  return out;
}

/// A table of rows "r0", "r1", ... newest first with the cells given, all ready.
inline std::shared_ptr<core::display::HandListTable> table_of(
    const std::vector<core::display::HandListCells>& cells) {
  std::vector<models::HandListRow> rows;
  for (size_t i = 0; i < cells.size(); ++i) {
    rows.push_back(
        {"r" + std::to_string(i), "2024-01-01T00:00:00", std::nullopt, std::nullopt, std::nullopt});
  }
  auto table = std::make_shared<core::display::HandListTable>(rows);
  table->store(0, cells);
  return table;
}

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

// Holds every batch of a list from `first_held` on until released, while it lives; released at
// the end in any case, so the loading can finish and the child end.
class HeldBatches {
 public:
  explicit HeldBatches(size_t first_held) {
    previous_ = ui::web::hand_list_web::set_batch_hook([this, first_held](size_t first) {
      if (first < first_held) return;
      std::unique_lock lock(mutex_);
      ++waiting_;
      released_cv_.wait(lock, [this] { return released_; });
    });
  }
  ~HeldBatches() {
    release();
    ui::web::hand_list_web::set_batch_hook(std::move(previous_));
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    released_cv_.notify_all();
  }
  int waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
  int waiting_ = 0;
  ui::web::hand_list_web::BatchHook previous_;
};

}  // namespace quillrake::test
