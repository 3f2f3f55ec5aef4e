#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/sql_value.h"
#include "models/hand.h"

namespace quillrake::database {

class PokerDatabase;

/// What an import wrote. `problems` holds (hand id, message) for each hand whose analysis
/// failed; such a hand is skipped and the rest are stored.
struct ImportOutcome {
  long long inserted = 0;
  long long cash_inserted = 0;
  std::vector<std::pair<std::string, std::string>> problems;
};

/// Called on the importing thread with (done, total).
using ImportProgress = std::function<void(long long, long long)>;

/// Every row one hand contributes, in table order.
struct HandRowSet {
  SqlRow hand;
  std::vector<SqlRow> players;
  std::vector<SqlRow> actions;
  std::vector<SqlRow> stats;
  std::optional<SqlRow> exploit;
  std::vector<SqlRow> matchups;
  std::vector<SqlRow> actors;
  std::vector<SqlRow> nodes;
  bool cash = false;
};

/// Writes batches of row sets on one connection: one multi-row insert per table and group of
/// rows, one commit per batch. While it lives the connection gets a larger page cache and
/// checkpoints its log less often; the earlier settings come back when it goes. With a
/// non-empty `trim_for_hero` the decision nodes the trim would delete are never written.
class HandRowWriter {
 public:
  explicit HandRowWriter(Connection& conn,
                         const std::optional<std::string>& trim_for_hero = std::nullopt);
  HandRowWriter(const HandRowWriter&) = delete;
  HandRowWriter& operator=(const HandRowWriter&) = delete;
  ~HandRowWriter();

  /// Writes the rows of `sets` table by table in dependency order (the hands, players and
  /// actions only when `primary`), then commits; a failure rolls the batch back before it
  /// propagates, so no later commit can store half of it.
  void write_batch(const std::vector<HandRowSet>& sets, bool primary);

 private:
  struct Tables;
  Connection& conn_;
  std::unique_ptr<Tables> tables_;
  long long saved_cache_size_ = 0;
  long long saved_autocheckpoint_ = 0;
};

/// Works out every row of one hand; reads no database and shares nothing with other hands.
HandRowSet build_hand_data(const models::Hand& hand, int ev_iterations,
                           const std::optional<std::string>& hero);

/// The per-hand analysis the pool runs: (hand, EV iterations, hero) -> its rows.
using HandAnalysis =
    std::function<HandRowSet(const models::Hand&, int, const std::optional<std::string>&)>;

/// How an import or rebuild runs; the defaults are the program's own.
struct ImportOptions {
  /// Monte Carlo runs of each all-in's equity.
  int ev_iterations = 3000;
  /// Told after every batch and at the end.
  ImportProgress on_progress;
  /// Hands gone through (analysed, a failed one included) between two writes: each batch is
  /// written and committed at once, then progress is told. 0 counts as 500.
  size_t batch_size = 500;
  /// Analysis threads; absent: one per core but one, at least one.
  std::optional<int> workers;
  /// The hero's name: on the sites that relabel opponents only the hero's stats rows are kept,
  /// opponents' decision nodes that no leak family reads are left out, and a rebuild without
  /// one is postponed. Absent or empty keeps every node.
  std::optional<std::string> hero;
  /// build_hand_data unless set; tests put a seam here to make chosen hands fail.
  HandAnalysis analyse;
};

/// Whether a full rebuild ran.
enum class RebuildStatus {
  /// Every stored hand was gone through.
  rebuilt,
  /// Nothing was done: no hero name is configured, and the hero-only sites would lose their rows.
  postponed_no_hero,
};

/// What a full rebuild did.
struct RebuildOutcome {
  RebuildStatus status = RebuildStatus::rebuilt;
  /// Stored hands whose derived rows were worked out again.
  long long rebuilt = 0;
  /// (hand id, message) of each stored hand left without derived rows: its stored data does not
  /// decode, or its analysis failed.
  std::vector<std::pair<std::string, std::string>> problems;
};

/// The hand's decision_nodes rows, in the table's column order.
std::vector<SqlRow> node_rows(const models::Hand& hand);

/// Keeps new hands (by id, the first of two with one id wins), analyses them in parallel and
/// writes them in batches, one commit per batch, then trims the opponents' nodes no family reads.
ImportOutcome import_hands_with_outcome(PokerDatabase& db, const std::vector<models::Hand>& hands,
                                        const ImportOptions& options = {});

/// Recomputes every derived per-hand row from the stored hands, in windows of stored hands. A
/// hand that cannot be read back or analysed is skipped and reported; the others are rebuilt.
/// Without a hero nothing is done and the status says so.
RebuildOutcome rebuild_hand_player_stats(PokerDatabase& db, const ImportOptions& options = {});

/// The SQL condition true for a node some leak family measures (street and base condition).
const std::string& family_keep_condition();

}  // namespace quillrake::database
