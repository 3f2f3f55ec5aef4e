#include "database/hand_loader.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/errors.h"
#include "base/iso_datetime.h"
#include "base/json_writer.h"
#include "base/text.h"
#include "config/logging.h"

namespace quillrake::database {

namespace {

constexpr size_t BATCH = LOAD_BATCH;

constexpr const char* HAND_COLUMNS =
    "hand_id, source, game_type, currency, small_blind, big_blind, native_currency, "
    "native_small_blind, native_big_blind, played_at, table_name, table_size, button_seat, "
    "total_pot, rake, board, raw_text, session_type, tournament_id, buy_in, fee";
// What a hand list's cells read, with a null in every other column's place so the row reads
// alike. The played-at time and the board are still read: a hand whose stored cell does not
// decode shows as unavailable in a list as everywhere else.
constexpr const char* LIST_HAND_COLUMNS =
    "hand_id, source, NULL, NULL, NULL, big_blind, native_currency, NULL, native_big_blind, "
    "played_at, NULL, NULL, button_seat, total_pot, rake, board, NULL, NULL, NULL, NULL, NULL";

// Reads a card list and names the cell in the error of one that does not decode.
std::vector<models::DisplayCard> decode_cells(std::string_view what,
                                              const std::optional<std::string>& json) {
  try {
    return decode_cards(json);
  } catch (const base::ValueError& e) {
    throw base::ValueError("stored " + std::string(what) + " cannot be read: " + e.what());
  }
}

// A stored time that does not read as one names itself; a hand without one has none.
std::optional<base::DateTime> decode_time(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  auto time = base::parse_iso(*text);
  if (!time) throw base::ValueError("stored time cannot be read: '" + *text + "'");
  return time;
}

std::string placeholders(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
  return out;
}

std::optional<int> opt_int(const Statement& st, int col) {
  if (auto v = st.column_opt_int64(col)) return static_cast<int>(*v);
  return std::nullopt;
}

// decode_cards() of a cell's text (empty for null).
std::vector<models::DisplayCard> decode_card_text(std::string_view json);

// A text cell as the engine holds it, valid until the statement moves on; empty for null.
std::string_view text_view(const Statement& st, int col) {
  const auto* text = sqlite3_column_text(st.raw(), col);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text),
          static_cast<size_t>(sqlite3_column_bytes(st.raw(), col))};
}

models::Hand hand_from_row(const Statement& st) {
  models::Hand h;
  h.hand_id = st.column_text(0);
  h.source = st.column_opt_text(1);
  if (auto v = st.column_opt_text(2)) h.game_type = *v;
  if (auto v = st.column_opt_text(3)) h.currency = *v;
  h.small_blind = st.column_opt_double(4);
  h.big_blind = st.column_opt_double(5);
  h.native_currency = st.column_opt_text(6);
  h.native_small_blind = st.column_opt_double(7);
  h.native_big_blind = st.column_opt_double(8);
  h.played_at = decode_time(st.column_opt_text(9));
  h.table_name = st.column_opt_text(10);
  h.table_size = opt_int(st, 11);
  h.button_seat = opt_int(st, 12);
  h.total_pot = st.column_opt_double(13);
  h.rake = st.column_opt_double(14);
  h.board = decode_cells("board", st.column_opt_text(15));
  h.raw_text = st.column_opt_text(16);
  if (auto v = st.column_opt_text(17)) h.session_type = *v;
  h.tournament_id = st.column_opt_text(18);
  h.buy_in = st.column_opt_double(19);
  h.fee = st.column_opt_double(20);
  return h;
}

// The ids of one batch with their positions, so that a row read finds its hand without a text
// made for it.
class BatchIds {
 public:
  explicit BatchIds(const std::vector<std::string>& ids) : ids_(ids) {
    at_.reserve(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) at_.emplace(ids[i], i);
  }
  size_t size() const { return ids_.size(); }
  /// The position of `id`; size() when the batch has none. Rows come grouped by hand, so the
  /// last answer is tried first.
  size_t find(std::string_view id) {
    if (last_ < ids_.size() && ids_[last_] == id) return last_;
    const auto it = at_.find(id);
    last_ = it == at_.end() ? ids_.size() : it->second;
    return last_;
  }
  void bind(Statement& st) const {
    for (size_t i = 0; i < ids_.size(); ++i) st.bind(static_cast<int>(i + 1), ids_[i]);
  }

 private:
  const std::vector<std::string>& ids_;
  std::unordered_map<std::string_view, size_t> at_;
  size_t last_ = 0;
};

// A batch's statements on one connection, kept for the next batch of as many ids: parsing a
// statement of 500 parameters costs about as much as reading a dozen hands.
class BatchQueries {
 public:
  enum Kind { HANDS, SEATS, ACTIONS };

  BatchQueries(Connection& conn, bool list_columns_only)
      : conn_(conn), list_columns_only_(list_columns_only) {}
  bool list_columns_only() const { return list_columns_only_; }

  /// The statement of `kind` for `n` ids, reset and ready for its parameters.
  Statement& get(Kind kind, size_t n) {
    Kept& kept = kept_[kind];
    if (kept.n == n && kept.st.raw() != nullptr) {
      kept.st.reset();
      return kept.st;
    }
    const std::string in = "hand_id IN (" + placeholders(n) + ")";
    switch (kind) {
      case HANDS:
        kept.st = conn_.prepare(std::string("SELECT ") +
                                (list_columns_only_ ? LIST_HAND_COLUMNS : HAND_COLUMNS) +
                                " FROM hands WHERE " + in);
        break;
      case SEATS:
        kept.st = conn_.prepare(
            "SELECT hand_id, player_name, seat, stack, hole_cards, winnings, rowid FROM "
            "hand_players WHERE " +
            in);
        break;
      case ACTIONS:
        kept.st = conn_.prepare(
            "SELECT hand_id, street, player_name, action, amount FROM actions WHERE " + in +
            " ORDER BY hand_id, sequence_no");
        break;
    }
    kept.n = n;
    return kept.st;
  }

 private:
  struct Kept {
    size_t n = 0;
    Statement st;
  };
  Connection& conn_;
  const bool list_columns_only_;
  std::array<Kept, 3> kept_;
};

struct Seats {
  std::vector<models::Player> players;
  models::NameAmounts winnings;
};

// Reads the hand_players rows of the batch into `out` (by position), each hand's in stored
// order. With players, a seat whose hole cards do not decode marks its hand in `damage` (the
// first damage of a hand counts) and is left out.
void read_seats(Statement& st, BatchIds& ids, std::vector<Seats>& out, bool with_players,
                bool with_stacks, std::vector<std::optional<std::string>>* damage) {
  // The engine finds the rows through the (hand, name) index; putting them back in stored
  // order here spares it a sort of every row read.
  struct Seat {
    std::int64_t rowid = 0;
    size_t pos = 0;
    models::Player player;
    double winnings = 0.0;
    std::optional<std::string> error;
  };
  std::vector<Seat> seats;
  seats.reserve(ids.size() * 6);
  ids.bind(st);
  while (st.step()) {
    const size_t pos = ids.find(text_view(st, 0));
    if (pos == ids.size()) continue;
    Seat& seat = seats.emplace_back();
    seat.rowid = st.column_int64(6);
    seat.pos = pos;
    seat.winnings = st.column_opt_double(5).value_or(0.0);
    seat.player.name = std::string(text_view(st, 1));
    if (with_players) {
      seat.player.seat = opt_int(st, 2);
      if (with_stacks) seat.player.stack = st.column_opt_double(3);
      try {
        seat.player.hole_cards = decode_card_text(text_view(st, 4));
      } catch (const base::ValueError& e) {
        // Named as decode_cells names a cell, the name put together only when it is needed.
        seat.error = "stored hole cards of " + seat.player.name + " cannot be read: " + e.what();
      }
    }
  }
  std::vector<size_t> order(seats.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return seats[a].rowid < seats[b].rowid; });
  for (size_t i : order) {
    Seat& seat = seats[i];
    Seats& hand = out[seat.pos];
    if (seat.error) {
      if (damage && !(*damage)[seat.pos]) (*damage)[seat.pos] = std::move(seat.error);
      continue;
    }
    hand.winnings.set(seat.player.name, seat.winnings);
    if (with_players) hand.players.push_back(std::move(seat.player));
  }
}

// Reads the actions of the batch into `out` (by position), in order.
void read_actions(Statement& st, BatchIds& ids, std::vector<std::vector<models::Action>>& out) {
  ids.bind(st);
  while (st.step()) {
    const size_t pos = ids.find(text_view(st, 0));
    if (pos == ids.size()) continue;
    out[pos].push_back({std::string(text_view(st, 1)), std::string(text_view(st, 2)),
                        std::string(text_view(st, 3)), st.column_opt_double(4)});
  }
}

// The distinct ids in first-seen order, cut into batches.
std::vector<std::vector<std::string>> batches(const std::vector<std::string>& ids) {
  std::vector<std::vector<std::string>> out;
  std::unordered_map<std::string, bool> seen;
  for (const auto& id : ids) {
    if (!seen.emplace(id, true).second) continue;
    if (out.empty() || out.back().size() == BATCH) out.emplace_back();
    out.back().push_back(id);
  }
  return out;
}

// Loads the stored hands among `ids` (each once), in `ids` order. A hand with a cell that does
// not decode is left out, logged and reported in `problems`. For a list, only what its cells
// read (LIST_HAND_COLUMNS, the players without stacks).
void load_batch(BatchQueries& queries, const std::vector<std::string>& ids,
                std::vector<models::Hand>& hands, LoadProblems* problems) {
  BatchIds batch(ids);
  std::vector<std::optional<models::Hand>> found(ids.size());
  std::vector<std::optional<std::string>> damage(ids.size());
  {
    Statement& st = queries.get(BatchQueries::HANDS, ids.size());
    batch.bind(st);
    while (st.step()) {
      const size_t pos = batch.find(text_view(st, 0));
      if (pos == ids.size()) continue;
      try {
        found[pos] = hand_from_row(st);
      } catch (const base::ValueError& e) {
        damage[pos] = e.what();
      }
    }
  }
  std::vector<Seats> seats(ids.size());
  read_seats(queries.get(BatchQueries::SEATS, ids.size()), batch, seats, true,
             !queries.list_columns_only(), &damage);
  std::vector<std::vector<models::Action>> actions(ids.size());
  read_actions(queries.get(BatchQueries::ACTIONS, ids.size()), batch, actions);
  for (size_t pos = 0; pos < ids.size(); ++pos) {
    if (damage[pos]) {
      config::get_logger("database.hand_loader")
          .warning("Skipped stored hand " + ids[pos] + ": " + *damage[pos]);
      if (problems) problems->emplace_back(ids[pos], *damage[pos]);
      continue;
    }
    if (!found[pos]) continue;
    models::Hand& h = *found[pos];
    h.players = std::move(seats[pos].players);
    h.winnings = std::move(seats[pos].winnings);
    h.actions = std::move(actions[pos]);
    hands.push_back(std::move(h));
  }
}

}  // namespace

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The stored card lists as the program writes them: ["A\u2660", "K\u2666"] with ", " between
// plain ASCII strings whose only escapes are \uXXXX outside the surrogates. Anything else (none
// when the list is as written) is left to the JSON reader: false.
bool read_written_cards(std::string_view text, std::vector<models::DisplayCard>& cards) {
  size_t i = 0;
  const auto skip_blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\t')) ++i;
  };
  skip_blanks();
  if (i == text.size() || text[i++] != '[') return false;
  skip_blanks();
  if (i < text.size() && text[i] == ']')
    return text.find_first_not_of(" \n\t", i + 1) == std::string_view::npos;
  for (;;) {
    if (i == text.size() || text[i++] != '"') return false;
    std::string card;
    for (;;) {
      if (i == text.size()) return false;
      const char c = text[i++];
      if (c == '"') break;
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80)
        return false;
      if (c != '\\') {
        card += c;
        continue;
      }
      if (i + 5 > text.size() || text[i] != 'u') return false;
      unsigned code = 0;
      for (size_t k = 1; k <= 4; ++k) {
        const int digit = hex_value(text[i + k]);
        if (digit < 0) return false;
        code = code * 16 + static_cast<unsigned>(digit);
      }
      if (code >= 0xD800 && code <= 0xDFFF) return false;
      base::append_utf8(card, static_cast<char32_t>(code));
      i += 5;
    }
    cards.push_back(std::move(card));
    skip_blanks();
    if (i == text.size()) return false;
    if (text[i] == ']') return text.find_first_not_of(" \n\t", i + 1) == std::string_view::npos;
    if (text[i++] != ',') return false;
    skip_blanks();
  }
}

std::vector<models::DisplayCard> decode_card_text(std::string_view json) {
  std::vector<models::DisplayCard> cards;
  if (json.empty()) return cards;
  if (read_written_cards(json, cards)) return cards;
  cards.clear();
  base::Json value;
  try {
    value = base::read_json(json);
  } catch (const std::exception&) {
    value = nullptr;
  }
  if (!value.is_array()) throw base::ValueError("not a JSON list of card texts");
  for (const auto& item : value) {
    if (!item.is_string()) throw base::ValueError("not a JSON list of card texts");
    cards.push_back(item.get<std::string>());
  }
  return cards;
}

}  // namespace

std::vector<models::DisplayCard> decode_cards(const std::optional<std::string>& json) {
  return json ? decode_card_text(*json) : std::vector<models::DisplayCard>();
}

std::optional<models::Hand> load_hand(Connection& conn, const std::string& hand_id,
                                      LoadProblems* problems) {
  std::vector<models::Hand> hands;
  BatchQueries queries(conn, false);
  load_batch(queries, {hand_id}, hands, problems);
  if (hands.empty()) return std::nullopt;
  return std::move(hands.front());
}

std::map<std::string, models::Hand> load_hands_bulk(Connection& conn,
                                                    const std::vector<std::string>& hand_ids,
                                                    LoadProblems* problems) {
  std::map<std::string, models::Hand> out;
  BatchQueries queries(conn, false);
  for (const auto& batch : batches(hand_ids)) {
    std::vector<models::Hand> hands;
    load_batch(queries, batch, hands, problems);
    for (auto& h : hands) {
      std::string id = h.hand_id;
      out.emplace(std::move(id), std::move(h));
    }
  }
  return out;
}

ConnectionScope loading_connections(std::string db_path, int busy_ms) {
  return [db_path = std::move(db_path), busy_ms](const std::function<void(Connection&)>& work) {
    Connection conn = Connection::open_read_only(db_path, busy_ms, false);
    // Deferred: the first read takes the snapshot that the thread's later batches share.
    conn.exec_script("BEGIN");
    work(conn);
    conn.rollback();
  };
}

void load_hands_in_batches(const ConnectionScope& with_connection,
                           const std::vector<std::string>& hand_ids, const BatchSink& sink,
                           const BatchLoadOptions& options) {
  const size_t count = hand_ids.size();
  const size_t size = std::clamp(options.batch_size, size_t{1}, BATCH);
  const size_t batches = (count + size - 1) / size;
  if (batches == 0) return;
  const size_t workers = std::min(batches, static_cast<size_t>(std::max(1, options.workers)));
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;  // the first error and the problems
  std::exception_ptr error;
  const auto stopped = [&] {
    return failed.load() || (options.stop != nullptr && options.stop->load());
  };
  const auto batches_on = [&](Connection& conn) {
    BatchQueries queries(conn, options.list_columns_only);
    for (;;) {
      if (stopped()) return;
      const size_t batch = next.fetch_add(1);
      if (batch >= batches) return;
      const size_t first = batch * size;
      const size_t n = std::min(size, count - first);
      if (options.before_batch) options.before_batch(first);
      if (stopped()) return;
      // Each id once: a list may name a hand twice.
      std::vector<std::string> ids;
      ids.reserve(n);
      std::unordered_set<std::string_view> seen;
      for (size_t i = first; i < first + n; ++i)
        if (seen.insert(hand_ids[i]).second) ids.push_back(hand_ids[i]);
      std::vector<models::Hand> hands;
      hands.reserve(ids.size());
      LoadProblems problems;
      load_batch(queries, ids, hands, options.problems ? &problems : nullptr);
      if (!problems.empty()) {
        std::lock_guard lock(mutex);
        for (auto& p : problems) options.problems->push_back(std::move(p));
      }
      sink(first, n, std::move(hands));
    }
  };
  const auto work = [&] {
    try {
      with_connection(batches_on);
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!error) error = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  for (size_t i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.join();
  if (error) std::rethrow_exception(error);
}

std::map<std::string, std::pair<std::vector<models::Action>, models::NameAmounts>>
load_actions_and_winnings(Connection& conn, const std::vector<std::string>& hand_ids) {
  std::map<std::string, std::pair<std::vector<models::Action>, models::NameAmounts>> out;
  BatchQueries queries(conn, false);
  for (const auto& ids : batches(hand_ids)) {
    BatchIds batch(ids);
    std::vector<Seats> seats(ids.size());
    read_seats(queries.get(BatchQueries::SEATS, ids.size()), batch, seats, false, false, nullptr);
    std::vector<std::vector<models::Action>> actions(ids.size());
    read_actions(queries.get(BatchQueries::ACTIONS, ids.size()), batch, actions);
    for (size_t pos = 0; pos < ids.size(); ++pos) {
      auto& entry = out[ids[pos]];
      entry.first = std::move(actions[pos]);
      entry.second = std::move(seats[pos].winnings);
    }
  }
  return out;
}

std::pair<std::vector<models::Hand>, long long> load_stored_window(Connection& conn,
                                                                   long long after, size_t window,
                                                                   LoadProblems* problems) {
  std::vector<std::string> ids;
  long long last = after;
  {
    Statement st = conn.prepare(
        "SELECT rowid, hand_id FROM hands WHERE rowid > ? "
        "ORDER BY rowid LIMIT ?");
    st.bind_all(after, static_cast<long long>(window));
    while (st.step()) {
      last = st.column_int64(0);
      ids.push_back(st.column_text(1));
    }
  }
  std::vector<models::Hand> hands;
  hands.reserve(ids.size());
  BatchQueries queries(conn, false);
  for (size_t i = 0; i < ids.size(); i += BATCH) {
    std::vector<std::string> part(ids.begin() + static_cast<long>(i),
                                  ids.begin() + static_cast<long>(std::min(ids.size(), i + BATCH)));
    load_batch(queries, part, hands, problems);
  }
  return {std::move(hands), last};
}

void for_each_stored_hand(Connection& conn, size_t window,
                          const std::function<void(std::vector<models::Hand>&&)>& sink,
                          LoadProblems* problems) {
  long long after = 0;
  for (;;) {
    auto [hands, last] = load_stored_window(conn, after, window, problems);
    if (last == after) return;
    sink(std::move(hands));
    after = last;
  }
}

LoadProblems find_undecodable_hands(Connection& conn) {
  // The same decoding as the loaders, one pass over each table's JSON cells; the usual empty
  // list needs no parse.
  std::map<long long, std::pair<std::string, std::string>> found;
  {
    Statement st = conn.prepare("SELECT rowid, hand_id, played_at FROM hands");
    while (st.step()) {
      try {
        decode_time(st.column_opt_text(2));
      } catch (const base::ValueError& e) {
        found.emplace(st.column_int64(0), std::pair(st.column_text(1), std::string(e.what())));
      }
    }
  }
  {
    Statement st = conn.prepare("SELECT rowid, hand_id, board FROM hands WHERE board IS NOT '[]'");
    while (st.step()) {
      if (found.count(st.column_int64(0))) continue;
      try {
        decode_cells("board", st.column_opt_text(2));
      } catch (const base::ValueError& e) {
        found.emplace(st.column_int64(0), std::pair(st.column_text(1), std::string(e.what())));
      }
    }
  }
  {
    Statement st = conn.prepare(
        "SELECT h.rowid, p.hand_id, p.player_name, p.hole_cards FROM hand_players p "
        "JOIN hands h ON h.hand_id = p.hand_id WHERE p.hole_cards IS NOT '[]' ORDER BY p.rowid");
    while (st.step()) {
      const long long rowid = st.column_int64(0);
      if (found.count(rowid)) continue;
      try {
        decode_cells("hole cards of " + st.column_text(2), st.column_opt_text(3));
      } catch (const base::ValueError& e) {
        found.emplace(rowid, std::pair(st.column_text(1), std::string(e.what())));
      }
    }
  }
  LoadProblems out;
  for (auto& [rowid, problem] : found) out.push_back(std::move(problem));
  return out;
}

}  // namespace quillrake::database
