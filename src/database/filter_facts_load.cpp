#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "database/filter_facts.h"
#include "database/filter_facts_layout.h"

// Reading the filter facts of a scope: its stats rows in one pass (in parts side by side for a
// large scope), the other players' preflop actor rows of its hands, and the facts of the last
// scopes read kept for their next use.
namespace quillrake::database {

namespace {

using namespace facts;

// Columns of the reading statement.
enum Column : int {
  c_hand_id = 0,
  c_text = 1,  // the eight text columns
  c_flop_players = 9,
  c_flop_paired,
  c_pot,
  c_eff,
  c_spr,
  c_played_at,
  c_vpip,
  c_saw_flop,
  c_turn,
  c_river,
  c_showdown,
  c_flop_is_ip,
  c_profit,
  c_flop_line,
  c_rowid,
};

std::string reading_sql(const std::string& scope_sql) {
  std::string sql = "SELECT s.hand_id";
  for (const auto& [key, column] : TEXT_KEYS) sql += ", s." + std::string(column);
  sql +=
      ", s.flop_players, s.flop_paired, s.pot_bb, s.eff_bb, s.flop_spr, s.played_at, s.vpip,"
      " s.saw_flop, s.turn_reached, s.river_reached, s.reached_showdown, s.flop_is_ip, s.profit,"
      " s.flop_line, s.rowid FROM hand_player_stats s WHERE " +
      (scope_sql.empty() ? std::string("1") : "(" + scope_sql + ")");
  return sql;
}

struct TransparentHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

std::string_view column_view(sqlite3_stmt* st, int col) {
  const auto* text = sqlite3_column_text(st, col);
  const int size = sqlite3_column_bytes(st, col);
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)};
}

void bind_all(Statement& st, const std::vector<SqlValue>& params) {
  int index = 1;
  for (const SqlValue& value : params) bind_value(st, index++, value);
}

// Text -> code while reading.
class Coder {
 public:
  explicit Coder(std::vector<std::string>& values) : values_(&values) {
    for (std::size_t code = 1; code < values.size(); ++code) {
      index_.emplace(values[code], static_cast<std::uint32_t>(code));
    }
  }
  std::uint32_t code(std::string_view text) {
    // Rows come in runs of one stake and site: the last code answers most look-ups.
    if (last_ != 0 && (*values_)[last_] == text) return last_;
    const auto it = index_.find(text);
    if (it != index_.end()) return last_ = it->second;
    const auto next = static_cast<std::uint32_t>(values_->size());
    values_->emplace_back(text);
    index_.emplace(values_->back(), next);
    return last_ = next;
  }

 private:
  std::vector<std::string>* values_;
  std::unordered_map<std::string, std::uint32_t, TransparentHash, std::equal_to<>> index_;
  std::uint32_t last_ = 0;
};

// Days since 1970-01-01 of a proleptic Gregorian date.
long long days_from_civil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The hour and the strftime('%w') weekday of a stored date text in the form the program writes
// ("YYYY-MM-DDTHH:MM:SS", or with a blank for the T), for a real date and time; none for any
// other text, which the engine is asked about instead.
std::optional<std::pair<int, int>> plain_hour_and_weekday(std::string_view t) {
  if (t.size() != 19 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != ' ') ||
      t[13] != ':' || t[16] != ':') {
    return std::nullopt;
  }
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u}) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
  }
  const auto num = [&t](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (t[i] - '0');
    return v;
  };
  const int y = num(0, 4), m = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2),
            sec = num(17, 2);
  static constexpr int MONTH_DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return std::nullopt;
  if (d > MONTH_DAYS[m - 1] + (m == 2 && leap_year(y) ? 1 : 0)) return std::nullopt;
  if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
  const long long days = days_from_civil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  const int weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
  return std::pair{h, weekday};
}

}  // namespace

// Reads one part of a scope into facts of its own; merge() joins the parts in order.
struct FactsBuilder {
  FilterFacts facts;
  std::array<Coder, 8> coders{Coder(facts.text_[0]), Coder(facts.text_[1]), Coder(facts.text_[2]),
                              Coder(facts.text_[3]), Coder(facts.text_[4]), Coder(facts.text_[5]),
                              Coder(facts.text_[6]), Coder(facts.text_[7])};
  Coder positions{facts.actor_positions_};
  Coder actions{facts.actor_actions_};
  std::unordered_map<long long, std::uint32_t> player_codes;

  FactsBuilder() = default;
  FactsBuilder(const FactsBuilder&) = delete;
  FactsBuilder& operator=(const FactsBuilder&) = delete;

  void mark_inexact() { facts.exact_ = false; }

  // A column compared "= 1" (or "= 0") by the filter: true only for that number.
  bool equals(sqlite3_stmt* st, int col, int wanted) {
    switch (sqlite3_column_type(st, col)) {
      case SQLITE_NULL:
        return false;
      case SQLITE_INTEGER:
        return sqlite3_column_int64(st, col) == wanted;
      case SQLITE_FLOAT:
        return sqlite3_column_double(st, col) == wanted;
      default:
        mark_inexact();
        return false;
    }
  }

  double real(sqlite3_stmt* st, int col) {
    switch (sqlite3_column_type(st, col)) {
      case SQLITE_NULL:
        return NOT_STORED;
      case SQLITE_FLOAT:
        return sqlite3_column_double(st, col);
      case SQLITE_INTEGER: {
        const auto v = sqlite3_column_int64(st, col);
        if (v > (std::int64_t{1} << 53) || v < -(std::int64_t{1} << 53)) mark_inexact();
        return static_cast<double>(v);
      }
      default:
        mark_inexact();  // a text compares above every number
        return NOT_STORED;
    }
  }

  void read_rows(const FilterFacts::Part& part) {
    Connection& conn = *part.conn;
    // The result thresholds exactly as the engine reads the filter's constants.
    double won_at = 0.005, lost_at = -0.005;
    {
      Statement st = conn.prepare("SELECT 0.005, -0.005");
      st.step();
      won_at = st.column_double(0);
      lost_at = st.column_double(1);
    }
    Statement dates =
        conn.prepare("SELECT CAST(strftime('%H', ?1) AS INTEGER), strftime('%w', ?1)");
    Statement st = conn.prepare(reading_sql(part.scope_sql));
    bind_all(st, part.scope_params);
    sqlite3_stmt* raw = st.raw();
    std::string& ids = facts.ids_;
    while (st.step()) {
      FilterFacts::Row row{};
      const std::string_view id = column_view(raw, c_hand_id);
      if (id.size() > std::numeric_limits<std::uint16_t>::max() ||
          ids.size() > std::numeric_limits<std::uint32_t>::max() / 2) {
        throw std::length_error("hand ids too long for the filter facts");
      }
      row.id_begin = static_cast<std::uint32_t>(ids.size());
      row.id_size = static_cast<std::uint16_t>(id.size());
      ids.append(id);
      for (int i = 0; i < 8; ++i) {
        const int type = sqlite3_column_type(raw, c_text + i);
        if (type == SQLITE_NULL) continue;
        if (type != SQLITE_TEXT) mark_inexact();
        row.text[i] = coders[static_cast<std::size_t>(i)].code(column_view(raw, c_text + i));
      }
      switch (sqlite3_column_type(raw, c_flop_players)) {
        case SQLITE_NULL:
          break;
        case SQLITE_INTEGER: {
          const long long v = sqlite3_column_int64(raw, c_flop_players);
          const auto [it, fresh] =
              player_codes.emplace(v, static_cast<std::uint32_t>(facts.flop_players_.size()));
          if (fresh) facts.flop_players_.push_back(v);
          row.flop_players = it->second;
          break;
        }
        default:
          mark_inexact();
      }
      row.flop_paired = -1;
      switch (sqlite3_column_type(raw, c_flop_paired)) {
        case SQLITE_NULL:
          break;
        case SQLITE_INTEGER: {
          const long long v = sqlite3_column_int64(raw, c_flop_paired);
          row.flop_paired = static_cast<std::int8_t>(v == 0 || v == 1 ? v : 2);
          break;
        }
        default:
          mark_inexact();
      }
      row.pot = real(raw, c_pot);
      row.eff = real(raw, c_eff);
      row.spr = real(raw, c_spr);

      row.hour = -1;
      row.weekday = -1;
      const int date_type = sqlite3_column_type(raw, c_played_at);
      std::optional<std::pair<int, int>> plain;
      if (date_type == SQLITE_TEXT) plain = plain_hour_and_weekday(column_view(raw, c_played_at));
      if (plain) {
        row.hour = static_cast<std::int8_t>(plain->first);
        row.weekday = static_cast<std::int8_t>(plain->second);
      } else if (date_type != SQLITE_NULL) {
        sqlite3_bind_value(dates.raw(), 1, sqlite3_column_value(raw, c_played_at));
        if (dates.step()) {
          if (sqlite3_column_type(dates.raw(), 0) == SQLITE_INTEGER) {
            const auto hour = sqlite3_column_int64(dates.raw(), 0);
            if (hour < 0 || hour > 127) mark_inexact();
            row.hour = static_cast<std::int8_t>(hour);
          }
          if (sqlite3_column_type(dates.raw(), 1) == SQLITE_TEXT) {
            const std::string_view day = column_view(dates.raw(), 1);
            if (day.size() == 1 && day[0] >= '0' && day[0] <= '6') {
              row.weekday = static_cast<std::int8_t>(day[0] - '0');
            }
          }
        }
        dates.reset();
      }

      std::uint16_t flags = 0;
      const bool flop = equals(raw, c_saw_flop, 1);
      if (equals(raw, c_vpip, 1) || flop) flags |= played;
      if (flop) flags |= saw_flop;
      if (equals(raw, c_turn, 1)) flags |= turn;
      if (equals(raw, c_river, 1)) flags |= river;
      if (equals(raw, c_showdown, 1)) flags |= showdown;
      if (equals(raw, c_flop_is_ip, 1)) flags |= in_position;
      if (equals(raw, c_flop_is_ip, 0)) flags |= out_of_position;
      switch (sqlite3_column_type(raw, c_profit)) {
        case SQLITE_NULL:
          flags |= even;
          break;
        case SQLITE_FLOAT:
        case SQLITE_INTEGER: {
          const double profit = real(raw, c_profit);
          if (profit >= won_at) flags |= won;
          if (profit <= lost_at) flags |= lost;
          if (std::fabs(profit) < won_at) flags |= even;
          break;
        }
        default:
          mark_inexact();
      }
      switch (sqlite3_column_type(raw, c_flop_line)) {
        case SQLITE_NULL:
          break;
        case SQLITE_TEXT: {
          const std::string_view line = column_view(raw, c_flop_line);
          for (const auto& [letter, flag] : LINE_LETTERS) {
            if (line.find(letter[0]) != std::string_view::npos) flags |= flag;
          }
          break;
        }
        default:
          mark_inexact();
      }
      row.flags = flags;
      row.rowid = sqlite3_column_int64(raw, c_rowid);
      facts.rows_.push_back(row);
    }
  }

  // `odd` is set when a value is stored as neither text nor null.
  FilterFacts::Actor actor(sqlite3_stmt* st, int col, bool& odd) {
    FilterFacts::Actor out{};
    const int pos_type = sqlite3_column_type(st, col);
    if (pos_type != SQLITE_NULL) {
      if (pos_type != SQLITE_TEXT) odd = true;
      out.position = positions.code(column_view(st, col));
    }
    const int act_type = sqlite3_column_type(st, col + 1);
    if (act_type != SQLITE_NULL) {
      if (act_type != SQLITE_TEXT) odd = true;
      out.action = actions.code(column_view(st, col + 1));
    }
    return out;
  }

  FilterFacts::Actor actor(sqlite3_stmt* st, int col) {
    bool odd = false;
    const FilterFacts::Actor out = actor(st, col, odd);
    if (odd) mark_inexact();
    return out;
  }

  // Actor rows read before the scope's rows are known: each hand's consecutive rows as one run
  // under its id.
  struct ActorRun {
    std::size_t id_begin;
    std::size_t id_size;
    std::size_t actors_end;  // its actors end here and begin where the previous run's end
    bool odd;                // a value stored as neither text nor null
  };
  std::string run_ids;
  std::vector<ActorRun> runs;
  std::vector<FilterFacts::Actor> run_actors;

  static const char* actors_sql() {
    return "SELECT hand_id, position, action FROM preflop_actors WHERE rowid BETWEEN ? AND ?"
           " AND player_name <> ?";
  }

  // The actor rows of the table's rowids [first, last], kept as runs.
  void read_runs(Connection& conn, const std::string& subject, long long first, long long last) {
    Statement a = conn.prepare(actors_sql());
    a.bind(1, first).bind(2, last).bind(3, subject);
    while (a.step()) {
      const std::string_view id = column_view(a.raw(), 0);
      if (runs.empty() ||
          std::string_view(run_ids).substr(runs.back().id_begin, runs.back().id_size) != id) {
        runs.push_back({run_ids.size(), id.size(), run_actors.size(), false});
        run_ids.append(id);
      }
      ActorRun& run = runs.back();
      run_actors.push_back(actor(a.raw(), 1, run.odd));
      run.actors_end = run_actors.size();
    }
  }

  // The other players' actor rows of each row's hand, looked up hand by hand.
  void seek_actors(Connection& conn, const std::string& subject) {
    Statement a = conn.prepare(
        "SELECT position, action FROM preflop_actors WHERE hand_id = ? AND player_name <> ?");
    for (auto& row : facts.rows_) {
      row.actors_begin = static_cast<std::uint32_t>(facts.actors_.size());
      a.bind(1, std::string_view(facts.ids_).substr(row.id_begin, row.id_size)).bind(2, subject);
      while (a.step()) facts.actors_.push_back(actor(a.raw(), 0));
      a.reset();
    }
  }

  // The actor rows of the table's rowids [first, last] that belong to the hands of `row_of`.
  std::vector<std::pair<std::uint32_t, FilterFacts::Actor>> scan_actors(
      Connection& conn, const std::string& subject, long long first, long long last,
      const std::unordered_map<std::string_view, std::uint32_t>& row_of) {
    std::vector<std::pair<std::uint32_t, FilterFacts::Actor>> found;
    Statement a = conn.prepare(actors_sql());
    a.bind(1, first).bind(2, last).bind(3, subject);
    while (a.step()) {
      const auto it = row_of.find(column_view(a.raw(), 0));
      if (it != row_of.end()) found.emplace_back(it->second, actor(a.raw(), 1));
    }
    return found;
  }
};

namespace {

// Runs fn(i) for every i below n, the first on this thread and the rest on threads of their own;
// the first failure is thrown once all have ended.
template <class F>
void run_parts(std::size_t n, F&& fn) {
  std::vector<std::exception_ptr> errors(n);
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < n; ++i) {
    threads.emplace_back([&, i] {
      try {
        fn(i);
      } catch (...) {
        errors[i] = std::current_exception();
      }
    });
  }
  if (n > 0) {
    try {
      fn(0);
    } catch (...) {
      errors[0] = std::current_exception();
    }
  }
  for (auto& t : threads) t.join();
  for (const auto& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

std::vector<std::uint32_t> remap(const std::vector<std::string>& from, Coder& into) {
  std::vector<std::uint32_t> out(from.size(), 0);
  for (std::size_t code = 1; code < from.size(); ++code) out[code] = into.code(from[code]);
  return out;
}

}  // namespace

FilterFacts FilterFacts::load(Connection& conn, const std::string& subject,
                              const std::string& scope_sql,
                              const std::vector<SqlValue>& scope_params) {
  const Part part{&conn, scope_sql, scope_params};
  return load(std::span<const Part>(&part, 1), subject);
}

FilterFacts FilterFacts::load(std::span<const Part> parts, const std::string& subject) {
  return load(parts, subject, ActorPass{});
}

FilterFacts FilterFacts::load(std::span<const Part> parts, const std::string& subject,
                              const ActorPass& beside) {
  FilterFacts out;
  if (parts.empty()) return out;
  std::vector<std::unique_ptr<FactsBuilder>> builders;
  for (std::size_t i = 0; i < parts.size(); ++i)
    builders.push_back(std::make_unique<FactsBuilder>());
  // One read transaction per connection for all its statements (a look-up per hand would
  // otherwise take and release the database's read lock each time); rolled back at the end.
  std::vector<std::optional<Transaction>> snapshots(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (sqlite3_get_autocommit(parts[i].conn->raw())) {
      snapshots[i].emplace(*parts[i].conn, Transaction::Mode::deferred);
    }
  }
  long long actor_rows = 0;
  {
    Statement size = parts[0].conn->prepare("SELECT COALESCE(MAX(rowid), 0) FROM preflop_actors");
    if (size.step()) actor_rows = size.column_int64(0);
  }
  // Looking a hand up costs about as much as reading a few dozen actor rows in a pass.
  const auto passes = [&](std::size_t rows) {
    return static_cast<long long>(rows) * 16 >= actor_rows;
  };
  // The actor table's rowid slices, one per connection reading it.
  const auto slice_of = [&](std::size_t i, std::size_t n) {
    const long long slice = actor_rows / static_cast<long long>(n) + 1;
    const long long first = static_cast<long long>(i) * slice;
    return std::pair{first, i + 1 == n ? std::numeric_limits<long long>::max() : first + slice - 1};
  };

  // The pass beside the rows' reading, when asked for and worth it.
  const std::size_t side =
      passes(static_cast<std::size_t>(std::max(beside.rows, 0LL))) ? beside.conns.size() : 0;
  std::vector<std::unique_ptr<FactsBuilder>> scanners;
  for (std::size_t i = 0; i < std::max(side, parts.size()); ++i)
    scanners.push_back(std::make_unique<FactsBuilder>());
  // Every run read beside, in table order, and each hand id's first and last run: a hand's
  // runs (more than one where the shares cut through it) are chained by `next`.
  constexpr std::uint32_t NO_RUN = std::numeric_limits<std::uint32_t>::max();
  struct RunRef {
    std::uint32_t scanner, run, next;
  };
  std::vector<RunRef> refs;
  std::unordered_map<std::string_view, std::pair<std::uint32_t, std::uint32_t>> runs_of;
  std::exception_ptr side_error;
  std::thread side_pass;
  if (side > 0) {
    side_pass = std::thread([&] {
      try {
        run_parts(side, [&](std::size_t i) {
          const auto [first, last] = slice_of(i, side);
          scanners[i]->read_runs(*beside.conns[i], subject, first, last);
        });
        std::size_t n = 0;
        for (std::size_t i = 0; i < side; ++i) n += scanners[i]->runs.size();
        if (n >= NO_RUN) throw std::length_error("too many actor rows for the filter facts");
        refs.reserve(n);
        runs_of.reserve(n);
        for (std::size_t i = 0; i < side; ++i) {
          const FactsBuilder& s = *scanners[i];
          for (std::size_t k = 0; k < s.runs.size(); ++k) {
            const auto g = static_cast<std::uint32_t>(refs.size());
            refs.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(k), NO_RUN});
            const std::string_view id =
                std::string_view(s.run_ids).substr(s.runs[k].id_begin, s.runs[k].id_size);
            const auto [it, fresh] = runs_of.emplace(id, std::pair{g, g});
            if (!fresh) {
              refs[it->second.second].next = g;
              it->second.second = g;
            }
          }
        }
      } catch (...) {
        side_error = std::current_exception();
      }
    });
  }
  std::exception_ptr rows_error;
  try {
    run_parts(parts.size(), [&](std::size_t i) { builders[i]->read_rows(parts[i]); });
  } catch (...) {
    rows_error = std::current_exception();
  }
  if (side_pass.joinable()) side_pass.join();
  if (rows_error) std::rethrow_exception(rows_error);
  if (side_error) std::rethrow_exception(side_error);
  // Each row's first run, looked up part by part side by side.
  std::vector<std::vector<std::uint32_t>> first_run(side > 0 ? parts.size() : 0);
  if (side > 0) {
    run_parts(parts.size(), [&](std::size_t i) {
      const FilterFacts& f = builders[i]->facts;
      first_run[i].reserve(f.rows_.size());
      for (const Row& row : f.rows_) {
        const auto it = runs_of.find(std::string_view(f.ids_).substr(row.id_begin, row.id_size));
        first_run[i].push_back(it == runs_of.end() ? NO_RUN : it->second.first);
      }
    });
  }

  std::size_t total = 0;
  for (const auto& b : builders) total += b->facts.rows_.size();
  const bool seek = side == 0 && !passes(total);
  if (seek) {
    run_parts(parts.size(),
              [&](std::size_t i) { builders[i]->seek_actors(*parts[i].conn, subject); });
  }

  // The parts in order, their codes turned into the merged dictionaries' codes.
  std::array<Coder, 8> coders{Coder(out.text_[0]), Coder(out.text_[1]), Coder(out.text_[2]),
                              Coder(out.text_[3]), Coder(out.text_[4]), Coder(out.text_[5]),
                              Coder(out.text_[6]), Coder(out.text_[7])};
  Coder positions(out.actor_positions_);
  Coder actions(out.actor_actions_);
  std::unordered_map<long long, std::uint32_t> player_codes;
  std::vector<std::vector<std::uint32_t>> side_positions, side_actions;
  for (std::size_t i = 0; i < side; ++i) {
    side_positions.push_back(remap(scanners[i]->facts.actor_positions_, positions));
    side_actions.push_back(remap(scanners[i]->facts.actor_actions_, actions));
  }
  out.rows_.reserve(total);
  for (std::size_t p = 0; p < builders.size(); ++p) {
    FilterFacts& f = builders[p]->facts;
    out.exact_ = out.exact_ && f.exact_;
    std::array<std::vector<std::uint32_t>, 8> text_map;
    for (std::size_t i = 0; i < 8; ++i) text_map[i] = remap(f.text_[i], coders[i]);
    std::vector<std::uint32_t> players_map(f.flop_players_.size(), 0);
    for (std::size_t code = 1; code < f.flop_players_.size(); ++code) {
      const auto [it, fresh] = player_codes.emplace(
          f.flop_players_[code], static_cast<std::uint32_t>(out.flop_players_.size()));
      if (fresh) out.flop_players_.push_back(f.flop_players_[code]);
      players_map[code] = it->second;
    }
    const auto position_map = remap(f.actor_positions_, positions);
    const auto action_map = remap(f.actor_actions_, actions);
    const auto id_offset = static_cast<std::uint32_t>(out.ids_.size());
    const auto actor_offset = static_cast<std::uint32_t>(out.actors_.size());
    const std::size_t rows_before = out.rows_.size();
    out.ids_ += f.ids_;
    for (Row row : f.rows_) {
      for (std::size_t i = 0; i < 8; ++i) row.text[i] = text_map[i][row.text[i]];
      row.flop_players = players_map[row.flop_players];
      row.id_begin += id_offset;
      row.actors_begin += actor_offset;
      if (side > 0) {
        // The actor rows of the row's hand from the runs read beside.
        row.actors_begin = static_cast<std::uint32_t>(out.actors_.size());
        for (std::uint32_t g = first_run[p][out.rows_.size() - rows_before]; g != NO_RUN;
             g = refs[g].next) {
          FactsBuilder& s = *scanners[refs[g].scanner];
          const FactsBuilder::ActorRun& run = s.runs[refs[g].run];
          if (run.odd) out.exact_ = false;
          const auto& side_position = side_positions[refs[g].scanner];
          const auto& side_action = side_actions[refs[g].scanner];
          for (std::size_t a = refs[g].run == 0 ? 0 : s.runs[refs[g].run - 1].actors_end;
               a < run.actors_end; ++a) {
            out.actors_.push_back(
                {side_position[s.run_actors[a].position], side_action[s.run_actors[a].action]});
          }
        }
      }
      out.rows_.push_back(row);
    }
    for (Actor a : f.actors_) {
      out.actors_.push_back({position_map[a.position], action_map[a.action]});
    }
    f = FilterFacts();
  }
  builders.clear();
  if (seek || side > 0) {
    for (std::size_t i = 0; i < side; ++i) out.exact_ = out.exact_ && scanners[i]->facts.exact_;
    return out;
  }

  // A pass over the actor table, split by rowid across the parts' connections, matched to the
  // rows by hand id.
  std::unordered_map<std::string_view, std::uint32_t> row_of;
  row_of.reserve(out.rows_.size());
  for (std::size_t r = 0; r < out.rows_.size(); ++r) {
    const Row& row = out.rows_[r];
    row_of.emplace(std::string_view(out.ids_).substr(row.id_begin, row.id_size),
                   static_cast<std::uint32_t>(r));
  }
  std::vector<std::vector<std::pair<std::uint32_t, Actor>>> found(parts.size());
  if (!out.rows_.empty()) {
    run_parts(parts.size(), [&](std::size_t i) {
      const auto [first, last] = slice_of(i, parts.size());
      found[i] = scanners[i]->scan_actors(*parts[i].conn, subject, first, last, row_of);
    });
  }
  std::vector<std::uint32_t> starts(out.rows_.size() + 1, 0);
  for (const auto& part : found) {
    for (const auto& [row, a] : part) ++starts[row + 1];
  }
  for (std::size_t r = 0; r < out.rows_.size(); ++r) starts[r + 1] += starts[r];
  out.actors_.assign(starts.back(), Actor{});
  std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
  for (std::size_t i = 0; i < found.size(); ++i) {
    FilterFacts& f = scanners[i]->facts;
    out.exact_ = out.exact_ && f.exact_;
    const auto position_map = remap(f.actor_positions_, positions);
    const auto action_map = remap(f.actor_actions_, actions);
    for (const auto& [row, a] : found[i]) {
      out.actors_[next[row]++] = {position_map[a.position], action_map[a.action]};
    }
  }
  for (std::size_t r = 0; r < out.rows_.size(); ++r) out.rows_[r].actors_begin = starts[r];
  return out;
}

namespace {

// What a cached scope was read from, and the database's state then.
struct CacheKey {
  sqlite3* conn = nullptr;
  std::string file;
  std::string subject;
  std::string scope_sql;
  std::vector<SqlValue> scope_params;
  std::int64_t data_version = 0;
  std::int64_t own_changes = 0;
  std::int64_t last_stats_row = 0;
  std::string generation;
  bool operator==(const CacheKey&) const = default;
};

std::int64_t scalar(Connection& conn, const char* sql) {
  Statement st = conn.prepare(sql);
  return st.step() ? st.column_int64(0) : 0;
}

CacheKey key_of(Connection& conn, const std::string& subject, const std::string& scope_sql,
                const std::vector<SqlValue>& scope_params) {
  CacheKey key{conn.raw(), "", subject, scope_sql, scope_params, 0, 0, 0, ""};
  if (const char* file = sqlite3_db_filename(conn.raw(), "main")) key.file = file;
  // Another connection's commit moves data_version; this connection's own writes move its
  // change count; a restored file brings other rows.
  key.data_version = scalar(conn, "PRAGMA data_version");
  key.own_changes = sqlite3_total_changes64(conn.raw());
  key.last_stats_row = scalar(conn, "SELECT COALESCE(MAX(rowid), 0) FROM hand_player_stats");
  try {
    Statement st = conn.prepare("SELECT value FROM derived_state WHERE key = ?");
    st.bind(1, "stats_rebuild_generation");
    if (st.step() && !st.is_null(0)) key.generation = st.column_text(0);
  } catch (const SqliteError&) {
    // No derived state: never rebuilt.
  }
  return key;
}

// Scopes from this many rows are read in parts side by side, on read-only connections of their
// own, when the database is a file and `conn` holds no transaction (so the other connections see
// what it sees).
constexpr long long PARALLEL_FROM = 40000;
constexpr unsigned MAX_PARTS = 8;
constexpr unsigned SIDE_PARTS = 4;  // the actor table's read is much the quicker

FilterFacts load_scope(Connection& conn, const std::string& subject, const std::string& scope_sql,
                       const std::vector<SqlValue>& scope_params) {
  const char* file = sqlite3_db_filename(conn.raw(), "main");
  const unsigned parts = std::clamp(std::thread::hardware_concurrency(), 1u, MAX_PARTS);
  if (!file || !*file || !sqlite3_get_autocommit(conn.raw()) || parts < 2) {
    return FilterFacts::load(conn, subject, scope_sql, scope_params);
  }
  const std::string where = " FROM hand_player_stats s WHERE " +
                            (scope_sql.empty() ? std::string("1") : "(" + scope_sql + ")");
  long long rows = 0, first = 0, last = 0;
  {
    Statement st = conn.prepare("SELECT COUNT(*), MIN(s.rowid), MAX(s.rowid)" + where);
    bind_all(st, scope_params);
    if (st.step()) {
      rows = st.column_int64(0);
      first = st.column_int64(1);
      last = st.column_int64(2);
    }
  }
  if (rows < PARALLEL_FROM) return FilterFacts::load(conn, subject, scope_sql, scope_params);
  std::vector<Connection> conns;
  // The parts' connections, then those reading the actor table beside them; one reading
  // thread each.
  const unsigned side_parts = std::min(parts, SIDE_PARTS);
  for (unsigned i = 0; i < parts + side_parts; ++i)
    conns.push_back(Connection::open_read_only(file, 10000, false));
  // Rowid slices of the scope's rows; the unary plus keeps the scope's own index in use.
  std::vector<FilterFacts::Part> slices;
  const long long span = last - first + 1;
  for (unsigned i = 0; i < parts; ++i) {
    FilterFacts::Part part;
    part.conn = &conns[i];
    part.scope_sql =
        "(" + (scope_sql.empty() ? std::string("1") : scope_sql) + ") AND +s.rowid BETWEEN ? AND ?";
    part.scope_params = scope_params;
    part.scope_params.emplace_back(static_cast<std::int64_t>(first + span * i / parts));
    part.scope_params.emplace_back(static_cast<std::int64_t>(first + span * (i + 1) / parts - 1));
    slices.push_back(std::move(part));
  }
  std::vector<Connection*> side;
  for (unsigned i = parts; i < parts + side_parts; ++i) side.push_back(&conns[i]);
  return FilterFacts::load(slices, subject, {side, rows});
}

std::mutex cache_mutex;
std::vector<std::pair<CacheKey, std::shared_ptr<const FilterFacts>>> cache;
constexpr std::size_t CACHED_SCOPES = 2;

}  // namespace

std::shared_ptr<const FilterFacts> cached_filter_facts(Connection& conn, const std::string& subject,
                                                       const std::string& scope_sql,
                                                       const std::vector<SqlValue>& scope_params) {
  CacheKey key = key_of(conn, subject, scope_sql, scope_params);
  {
    std::lock_guard lock(cache_mutex);
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (it->first == key) {
        auto found = it->second;
        std::rotate(cache.begin(), it, it + 1);  // most recent first
        return found;
      }
    }
  }
  auto facts =
      std::make_shared<const FilterFacts>(load_scope(conn, subject, scope_sql, scope_params));
  std::lock_guard lock(cache_mutex);
  std::erase_if(cache, [&](const auto& entry) {
    return entry.first.conn == key.conn && entry.first.scope_sql == key.scope_sql &&
           entry.first.scope_params == key.scope_params && entry.first.subject == key.subject;
  });
  cache.insert(cache.begin(), {std::move(key), facts});
  if (cache.size() > CACHED_SCOPES) cache.resize(CACHED_SCOPES);
  return facts;
}

}  // namespace quillrake::database
