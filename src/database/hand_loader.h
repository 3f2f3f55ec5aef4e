#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/sqlite.h"
#include "models/hand.h"

namespace quillrake::database {

/// A stored hand that cannot be read back: (hand id, message).
using LoadProblems = std::vector<std::pair<std::string, std::string>>;

/// The hand stored under `hand_id`, rebuilt from its hands, hand_players and actions rows; none
/// when no hand has that id. A hand whose stored JSON (board, hole cards) does not decode is
/// none as well and, when `problems` is given, reported there: one damaged cell costs one hand.
std::optional<models::Hand> load_hand(Connection& conn, const std::string& hand_id,
                                      LoadProblems* problems = nullptr);

/// Hand id -> hand for the stored ones among `hand_ids` (batches of 500 ids per statement).
/// Hands whose stored JSON does not decode are left out and reported in `problems`.
std::map<std::string, models::Hand> load_hands_bulk(Connection& conn,
                                                    const std::vector<std::string>& hand_ids,
                                                    LoadProblems* problems = nullptr);

/// How a batched load runs (load_hands_in_batches).
/// Positions a batch of load_hands_in_batches covers, at most.
inline constexpr size_t LOAD_BATCH = 500;

struct BatchLoadOptions {
  /// Batches loaded at the same time, each on a connection of its own; at least 1.
  int workers = 1;
  /// Positions per batch, 1 to LOAD_BATCH: smaller batches spread a short list over the workers.
  size_t batch_size = LOAD_BATCH;
  /// Reads only what a hand list's cells show: the hand's id, source, big blinds, native
  /// currency, played-at time, button seat, pot, rake and board, the players' names, seats and
  /// hole cards, the winnings and the actions. Every other field keeps its default (none). A
  /// hand whose stored time, board or hole cards do not decode is left out as in a whole load.
  bool list_columns_only = false;
  /// When set, no batch starts once it holds true.
  const std::atomic<bool>* stop = nullptr;
  /// Called on the loading thread before each batch is read, with its first position; a test's
  /// way to hold a load in the middle.
  std::function<void(size_t first)> before_batch;
  /// Damaged hands found, in no defined order.
  LoadProblems* problems = nullptr;
};

/// Receives one loaded batch: its first position in the list, its number of positions and the
/// stored hands among its ids (each once, damaged ones left out). Runs on a loading thread.
using BatchSink =
    std::function<void(size_t first, size_t count, std::vector<models::Hand>&& hands)>;

/// Opens a connection of its own, runs `work` on it and closes it; called once per loading thread,
/// on that thread.
using ConnectionScope = std::function<void(const std::function<void(Connection&)>& work)>;

/// A ConnectionScope for load_hands_in_batches: each loading thread opens `db_path` read-only
/// (waiting up to `busy_ms` for a writer) without the engine's per-call lock, which only its own
/// thread takes, and reads every batch in one read transaction. Throws SqliteError when the
/// file cannot be opened.
ConnectionScope loading_connections(std::string db_path, int busy_ms);

/// Loads the hands of `hand_ids` in consecutive batches of `options.batch_size` positions,
/// `options.workers` batches at a time, each worker on a connection of its own from
/// `with_connection`; batches are taken in list order, so the first ones come first, and each is
/// given to `sink` as soon as it is read. Returns once every batch is given (or the stop flag
/// held). The first failure (opening, a statement or `sink`) stops the other workers and is
/// rethrown here.
void load_hands_in_batches(const ConnectionScope& with_connection,
                           const std::vector<std::string>& hand_ids, const BatchSink& sink,
                           const BatchLoadOptions& options = {});

/// Hand id -> (actions in order, name -> winnings) for every requested id; an id with no
/// stored rows maps to empty values.
std::map<std::string, std::pair<std::vector<models::Action>, models::NameAmounts>>
load_actions_and_winnings(Connection& conn, const std::vector<std::string>& hand_ids);

/// Up to `window` stored hands whose row id is above `after`, in rowid order, with the last row
/// id read (`after` when there are none). Undecodable hands are left out and reported.
std::pair<std::vector<models::Hand>, long long> load_stored_window(
    Connection& conn, long long after, size_t window, LoadProblems* problems = nullptr);

/// Every stored hand in rowid order, read in windows of `window` hands so memory stays bounded;
/// `sink` is called once per window. Undecodable hands are left out and reported.
void for_each_stored_hand(Connection& conn, size_t window,
                          const std::function<void(std::vector<models::Hand>&&)>& sink,
                          LoadProblems* problems = nullptr);

/// Every stored hand that the loaders leave out because a stored cell does not decode, in
/// rowid order, with the first damage found.
LoadProblems find_undecodable_hands(Connection& conn);

/// Decodes a stored JSON list of card texts ("[]", empty or null give an empty list). Throws
/// base::ValueError "not a JSON list of card texts" for anything else.
std::vector<models::DisplayCard> decode_cards(const std::optional<std::string>& json);

}  // namespace quillrake::database
