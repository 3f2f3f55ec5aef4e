/*
 * Turns rows of hand_player_stats into poker statistics by summing columns and then applying one
 * set of formulas to the sums. build_result holds those formulas; run once against a recording
 * Sums, it also reveals which columns the SQL must select, so the select list, the layout of the
 * sums and the formulas stay in step. The statement paths let SQLite aggregates do the summing,
 * while formula_table_of_rows can split rowids over threads, add the rows up itself and merge the
 * slices. Either way the sums end as one vector of formula_width() doubles, which formula_result
 * names and passes to build_result.
 */
#include "database/stats_formula.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

#include "base/rounding.h"
#include "database/formula_sums.h"
#include "database/stats_rows.h"

namespace quillrake::database::detail {

namespace {

// The first twelve columns are identity and money, the last eleven the filter facts.
constexpr std::size_t FIRST_COUNTING = 12;
// The end is exclusive, so positions 12 to 156 of STATS_COLS are the ones the formula may sum.
constexpr std::size_t END_COUNTING = 168 - 11;

// Column (or extra sum) name -> its sum in one formula row.
class Sums {
 public:
  /// Answers 1 for every name and notes each name asked for, to learn what the formula reads.
  explicit Sums(std::vector<std::string>* asked = nullptr) : asked_(asked) {}
  // Names are not checked for duplicates; the lookup runs front to back, so the first value set
  // under a name wins.
  void set(std::string_view name, double value) { sums_.emplace_back(name, value); }
  // Although const, this appends to the caller's list while recording, because only the pointer
  // belongs to the object.
  double operator[](std::string_view name) const {
    if (asked_) {
      asked_->emplace_back(name);
      // A nonzero answer matters: with 0 for bb_hands, build_result would skip the branches that
      // read bb_sum and ev_bb_sum, and those names would never be noted.
      return 1.0;
    }
    for (const auto& [n, v] : sums_)
      if (n == name) return v;
    throw std::out_of_range("no such summed column: " + std::string(name));
  }

 private:
  // The keys are views, so the names passed to set must outlive this object. formula_result meets
  // this for the columns by using the static list from formula_columns.
  std::vector<std::pair<std::string_view, double>> sums_;
  std::vector<std::string>* asked_;
};

// Declared ahead of its definition because formula_columns has to run it to find out what it
// reads.
StatsQueryResult build_result(long long rows, const Sums& s);

}  // namespace

const std::vector<std::string>& formula_columns() {
  // Built on the first call and then shared. If the lambda throws, the static stays uninitialised
  // and the next call tries again.
  static const std::vector<std::string> cols = [] {
    std::vector<std::string> asked;
    // This calls build_result directly: formula_result asks for formula_columns itself and would
    // re-enter this static while it is still being initialised.
    build_result(1, Sums(&asked));
    std::vector<std::string> out;
    // Walking STATS_COLS rather than the recorded names gives a fixed order and drops repeats,
    // such as saw_flop, which two rates read.
    for (std::size_t i = FIRST_COUNTING; i < END_COUNTING; ++i)
      if (std::find(asked.begin(), asked.end(), STATS_COLS[i]) != asked.end())
        out.emplace_back(STATS_COLS[i]);
    // A name that is neither a counting column in range nor an extra sum would have no slot in the
    // layout, so a mistyped name in build_result fails here before any SQL is built.
    for (const auto& name : asked)
      if (std::find(out.begin(), out.end(), name) == out.end() &&
          std::find(EXTRA_SUMS.begin(), EXTRA_SUMS.end(), name) == EXTRA_SUMS.end())
        throw std::logic_error("the formula reads no such column: " + name);
    return out;
  }();
  return cols;
}

std::size_t formula_width() { return EXTRAS_OUT + formula_columns().size(); }

namespace {

// Division rounded up: 120 columns at 50 to a call would give (120 + 49) / 50 = 3 calls. The
// extras call is not included.
std::size_t column_calls() {
  return (formula_columns().size() + MULTI_SUM_ARGS - 1) / MULTI_SUM_ARGS;
}

// What one formula statement sums: the scope's rows together, per position, or both.
enum class Grouping { plain, by_position, by_position_and_total };

// The select list: the extras in one call, then the counting columns in calls of at most
// MULTI_SUM_ARGS; per position each call takes the position first.
std::string summed_list(Grouping grouping) {
  const bool per_position = grouping != Grouping::plain;
  const bool total = grouping == Grouping::by_position_and_total;
  const std::string lead = per_position ? "s.position, " : "";
  const std::string_view extras = total          ? BUCKET_TOTAL_FORMULA_EXTRAS
                                  : per_position ? BUCKET_FORMULA_EXTRAS
                                                 : FORMULA_EXTRAS;
  const std::string_view columns = total          ? BUCKET_TOTAL_MULTI_SUM
                                   : per_position ? BUCKET_MULTI_SUM
                                                  : MULTI_SUM;
  std::string sql = std::string(extras) + "(" + lead;
  for (std::size_t i = 0; i < EXTRA_ARGS.size(); ++i)
    sql += (i ? ", s." : "s.") + std::string(EXTRA_ARGS[i]);
  const auto& cols = formula_columns();
  for (std::size_t i = 0; i < cols.size(); ++i) {
    // At i = 0 this closes the extras call and opens the first column call; at each later multiple
    // of MULTI_SUM_ARGS it closes one column call and opens the next. The last one is closed by
    // the return.
    if (i % MULTI_SUM_ARGS == 0)
      sql += "), " + std::string(columns) + "(" + lead;
    else
      sql += ", ";
    sql += "s." + cols[i];
  }
  return sql + ")";
}

const std::string& formula_select(Grouping grouping) {
  // All three texts are built on the first call, whichever grouping is asked for, and callers get
  // references that stay valid.
  static const std::string plain = "SELECT " + summed_list(Grouping::plain);
  static const std::string by_position = "SELECT " + summed_list(Grouping::by_position);
  static const std::string with_total = "SELECT " + summed_list(Grouping::by_position_and_total);
  switch (grouping) {
    case Grouping::plain:
      return plain;
    case Grouping::by_position:
      return by_position;
    case Grouping::by_position_and_total:
      break;
  }
  return with_total;
}

// The width of call `call` of the select list (0 the extras).
std::size_t call_width(std::size_t call) {
  if (call == 0) return EXTRAS_OUT;
  // Valid for calls 1 to column_calls(); a higher number would make the subtraction below wrap
  // round. With 120 columns at 50 to a call, the widths are 50, 50 and 20.
  const std::size_t begin = (call - 1) * MULTI_SUM_ARGS;
  return std::min(MULTI_SUM_ARGS, formula_columns().size() - begin);
}

// The statement must already stand on its row. Result column `call` holds one call's packed sums,
// and `begin` moves on by the width of the call just read, so the pieces lie end to end in the
// formula's layout.
StatsQueryResult read_result(const Statement& st) {
  std::vector<double> sums(formula_width());
  for (std::size_t call = 0, begin = 0; call <= column_calls(); begin += call_width(call++))
    read_sums(st, static_cast<int>(call), std::span(sums).subspan(begin, call_width(call)));
  return formula_result(sums);
}

// Walks the calls as read_result does, but each one carries sums for several labels. The offset
// says where its piece belongs in a label's row and the full width how long that row is.
std::map<std::string, std::vector<double>> read_bucket_rows(const Statement& st) {
  std::map<std::string, std::vector<double>> rows;
  for (std::size_t call = 0, offset = 0; call <= column_calls(); offset += call_width(call++))
    read_bucket_sums(st, static_cast<int>(call), call_width(call), offset, formula_width(), rows);
  return rows;
}

PositionBreakdown read_breakdown(const Statement& st) {
  PositionBreakdown out;
  // formula_result throws on a row of any other length than formula_width(), so each label needs
  // its full row here.
  for (const auto& [label, row] : read_bucket_rows(st)) out.emplace(label, formula_result(row));
  return out;
}

// Bets per call, so 3 bets and 2 calls give 1.5. Without calls there is no ratio, even when there
// were bets.
std::optional<double> af(double bets, double calls) {
  if (calls == 0) return std::nullopt;
  return base::round_to(bets / calls, 2);
}

// The sums travel as doubles; rounding to the nearest integer keeps a value just under a whole
// number from losing one, as truncation would.
long long count(double sum) { return std::llround(sum); }

// Each field is a suffix that build_result puts behind a street name. "flop_" with the second
// entry gives flop_fold_cbet as flop_folded_to_cbet over flop_faced_cbet_opp.
struct StreetStat {
  std::string_view id;
  std::string_view made;
  std::string_view opp;
};
constexpr std::array<StreetStat, 11> STREET_KEYS = {{
    {"cbet", "cbet", "cbet_opp"},
    {"fold_cbet", "folded_to_cbet", "faced_cbet_opp"},
    {"xr", "xr", "xr_opp"},
    {"fold_xr", "folded_to_xr", "faced_xr_opp"},
    {"donk", "donk", "donk_opp"},
    {"fold_donk", "folded_to_donk", "faced_donk_opp"},
    {"fold_bet", "folded_to_bet", "face_bet_opp"},
    {"fold_2bet", "folded_to_2bet", "face_2bet_opp"},
    {"fold_3bet_street", "folded_to_3bet", "face_3bet_opp"},
    {"float", "float_bet", "float_opp"},
    {"fold_float", "folded_to_float", "faced_float_opp"},
}};
constexpr std::array<std::string_view, 3> STREETS = {"flop", "turn", "river"};

// Tables A to C over one row of sums.
StatsQueryResult build_result(long long rows, const Sums& s) {
  StatsQueryResult r;
  r.hand_count = rows;
  auto& v = r.values;
  auto& o = r.opp_counts;
  // Stores the value and its opportunity count under the same id. Statistics written straight into
  // v, such as profit and the af ratios, get no count unless one is set beside them.
  const auto rate = [&](const std::string& id, std::string_view made, std::string_view opp) {
    v[id] = detail::pct(s[made], s[opp]);
    o[id] = count(s[opp]);
  };

  // Table A.
  const double bb_hands = s["bb_hands"];
  v["profit"] = s["profit_sum"];
  v["bb_per_hand"] =
      bb_hands == 0 ? std::nullopt : std::optional(base::round_to(s["bb_sum"] / bb_hands, 4));
  v["bb100"] = bb_hands == 0 ? std::nullopt
                             : std::optional(base::round_to(100.0 * s["bb_sum"] / bb_hands, 2));
  v["ev_bb100"] = bb_hands == 0
                      ? std::nullopt
                      : std::optional(base::round_to(100.0 * s["ev_bb_sum"] / bb_hands, 2));
  rate("wtsd", "reached_showdown", "saw_flop");
  // The showdowns reached are the made side of wtsd and the opportunities of wsd: 40 flops seen,
  // 10 showdowns and 6 won give 25 and 60 percent.
  rate("wsd", "won_showdown", "reached_showdown");
  rate("wwsf", "won_saw_flop", "saw_flop");
  // Actions are pooled over the streets before dividing, so a street with more actions weighs
  // more. With 6 bets, 6 calls and 6 folds in all, total_af is 1 and total_afq 33.33.
  double post_bets = 0, post_calls = 0, post_folds = 0;
  for (std::string_view street : STREETS) {
    const std::string p(street);
    post_bets += s[p + "_bet_raise"];
    post_calls += s[p + "_call"];
    post_folds += s[p + "_fold"];
  }
  v["total_af"] = af(post_bets, post_calls);
  v["total_afq"] = detail::pct(post_bets, post_bets + post_calls + post_folds);
  rate("vpip", "vpip", "vpip_pfr_opp");
  rate("pfr", "pfr", "vpip_pfr_opp");
  rate("three_bet", "three_bet", "three_bet_opp");
  rate("fold_3bet", "folded_to_3bet", "faced_3bet_opp");
  rate("fold_3bet_as_raiser", "folded_to_3bet_as_raiser", "faced_3bet_as_raiser_opp");
  rate("four_bet", "four_bet", "four_bet_opp");
  rate("fold_4bet", "folded_to_4bet", "faced_4bet_opp");
  rate("squeeze", "squeeze", "squeeze_opp");
  rate("raise_vs_squeeze", "raised_vs_squeeze", "squeeze_def_opp");
  rate("fold_to_squeeze", "folded_to_squeeze", "squeeze_def_opp");
  rate("limp", "limp", "limp_opp");
  rate("limp_call", "limp_call", "limp_call_opp");
  rate("steal_att", "steal_att", "steal_opp");
  // The attempts counted as made in steal_att are the opportunities here, so success is measured
  // per attempt rather than per chance to steal.
  rate("steal_success", "steal_success", "steal_att");
  rate("fold_to_steal", "folded_to_steal", "blind_def_opp");
  v["preflop_af"] = af(s["preflop_bet_raise"], s["preflop_call"]);
  {
    // Frequency counts folds as well as bets and calls, so it can have a value where preflop_af
    // has none. These acts also serve as its opportunity count.
    const double acts = s["preflop_bet_raise"] + s["preflop_call"] + s["preflop_fold"];
    v["preflop_afq"] = detail::pct(s["preflop_bet_raise"], acts);
    o["preflop_afq"] = count(acts);
  }

  // Table B.
  for (std::string_view street : STREETS) {
    const std::string p = std::string(street) + "_";
    for (const auto& k : STREET_KEYS)
      rate(p + std::string(k.id), p + std::string(k.made), p + std::string(k.opp));
  }

  // Table C.
  for (std::string_view street : STREETS) {
    const std::string p(street);
    const double bets = s[p + "_bet_raise"];
    const double calls = s[p + "_call"];
    const double acts = bets + calls + s[p + "_fold"];
    v[p + "_af"] = af(bets, calls);
    v[p + "_afq"] = detail::pct(bets, acts);
    o[p + "_afq"] = count(acts);
  }
  // The probe columns carry the street at the end of their names, which the prefix-based
  // STREET_KEYS table cannot express, so they are listed one by one.
  rate("turn_probe", "probe_turn", "probe_turn_opp");
  rate("turn_fold_probe", "folded_to_probe_turn", "faced_probe_turn_opp");
  rate("river_probe", "probe_river", "probe_river_opp");
  rate("river_fold_probe", "folded_to_probe_river", "faced_probe_river_opp");
  const auto mdf = [&](const std::string& id, const std::string& bet, const std::string& pot,
                       const std::string& opp) {
    // The value comes from summed amounts, not from an average of each spot's share, so bigger
    // pots weigh more. The count stored next to it is the number of spots and plays no part in the
    // division.
    v[id] = detail::mdf_ceiling(s[bet], s[pot]);
    o[id] = count(s[opp]);
  };
  for (std::string_view street : STREETS) {
    const std::string p(street);
    mdf(p + "_fold_cbet_mdf", p + "_faced_cbet_bet", p + "_faced_cbet_pot_before",
        p + "_faced_cbet_opp");
    // The river gets no fold_xr_mdf id, so a caller looping over the streets will not find one
    // there.
    if (street != "river")
      mdf(p + "_fold_xr_mdf", p + "_faced_xr_bet", p + "_faced_xr_pot_before", p + "_faced_xr_opp");
  }
  mdf("flop_fold_float_mdf", "flop_faced_float_bet", "flop_faced_float_pot_before",
      "flop_faced_float_opp");
  mdf("turn_fold_probe_mdf", "faced_probe_turn_bet", "faced_probe_turn_pot_before",
      "faced_probe_turn_opp");
  mdf("river_fold_probe_mdf", "faced_probe_river_bet", "faced_probe_river_pot_before",
      "faced_probe_river_opp");
  rate("flop_cbet_ip", "cbet_ip", "cbet_ip_opp");
  rate("flop_cbet_oop", "cbet_oop", "cbet_oop_opp");
  return r;
}

std::string where_clause(std::string_view where_sql) {
  // An empty condition must leave out the keyword too, since a bare WHERE is a syntax error; the
  // statement then covers the whole table.
  return where_sql.empty() ? std::string() : " WHERE " + std::string(where_sql);
}

}  // namespace

StatsQueryResult formula_result(std::span<const double> sums) {
  // The indexing below is unchecked, so a vector from another layout has to be stopped here.
  if (sums.size() != formula_width()) throw std::logic_error("formula sums of the wrong size");
  Sums named;
  for (std::size_t i = 0; i < EXTRA_SUMS.size(); ++i) named.set(EXTRA_SUMS[i], sums[i]);
  const auto& cols = formula_columns();
  // The row count sits between the extras and the columns, which is why the columns start at
  // EXTRAS_OUT and not at EXTRA_SUMS.size().
  for (std::size_t i = 0; i < cols.size(); ++i) named.set(cols[i], sums[EXTRAS_OUT + i]);
  return build_result(std::llround(sums[EXTRA_SUMS.size()]), named);
}

PositionBreakdown formula_breakdown(Connection& conn, const Conditions& scope) {
  std::string where = scope.sql();
  // The condition added after this has no placeholder, so the scope's own parameters keep their
  // numbers when they are bound.
  if (!where.empty()) where += " AND ";
  where += "s.position IS NOT NULL";
  Statement st = prepare_with_sums(conn, formula_select(Grouping::by_position) +
                                             " FROM hand_player_stats s" + where_clause(where));
  scope.bind(st);
  st.step();  // an aggregate without GROUP BY always gives one row
  return read_breakdown(st);
}

FormulaTable formula_table(Connection& conn, const Conditions& scope) {
  // Rows without a position are not filtered out here as formula_breakdown does, because the total
  // has to count them.
  Statement st =
      prepare_with_sums(conn, formula_select(Grouping::by_position_and_total) +
                                  " FROM hand_player_stats s" + where_clause(scope.sql()));
  scope.bind(st);
  st.step();  // an aggregate without GROUP BY always gives one row
  std::map<std::string, std::vector<double>> rows = read_bucket_rows(st);
  FormulaTable out;
  const auto all = rows.find(std::string(TOTAL_BUCKET));
  if (all != rows.end()) {
    out.all = formula_result(all->second);
    // The total arrives as one more label; left in the map it would turn up below as a position.
    rows.erase(all);
  } else {
    // All zeros give a hand count of 0, a profit of 0 and none for each ratio, since their
    // divisors are 0.
    out.all = formula_result(std::vector<double>(formula_width()));  // no row: as an empty SUM
  }
  for (const auto& [label, row] : rows) out.by_position.emplace(label, formula_result(row));
  return out;
}

namespace {

// The rows as one JSON array of their rowids, for `IN (SELECT value FROM json_each(?))`.
std::string rowid_list(std::span<const std::int64_t> rowids) {
  std::string out = "[";
  // The longest 64-bit value, -9223372036854775808, takes 20 characters. to_chars writes no
  // terminator, so the append stops at the pointer it returns.
  char digits[24];
  for (std::size_t i = 0; i < rowids.size(); ++i) {
    if (i) out += ',';
    out.append(digits, std::to_chars(digits, digits + sizeof digits, rowids[i]).ptr);
  }
  // No rowids give "[]", which json_each expands to nothing, so the condition matches no row.
  return out + "]";
}

const std::string& of_rowids() {
  // The whole list goes into one bound text, so the SQL stays the same for any number of rowids
  // and does not run into SQLite's limit on bound parameters.
  static const std::string sql = "s.rowid IN (SELECT value FROM json_each(?))";
  return sql;
}

// One slice's sums per position bucket, in the formula's layout, kept as the aggregates keep
// them, and the rows without a position.
struct SliceSums {
  std::vector<std::pair<std::string, std::vector<ColumnSum>>> buckets;
  // Stays empty until the first row without a position, which the merge uses to skip slices that
  // had none.
  std::vector<ColumnSum> unplaced;

  // Finds the label's sums or adds a zeroed set. A later call that adds a bucket may move the
  // others, so the reference is good only until then; read_slice asks anew for each row.
  std::vector<ColumnSum>& of(std::string_view label) {
    for (auto& [known, sums] : buckets)
      if (known == label) return sums;
    buckets.emplace_back(std::string(label), std::vector<ColumnSum>(formula_width()));
    return buckets.back().second;
  }
};

// A value as the aggregates take it: numbers and nulls read straight from the row, anything
// else through a copy of the engine's value (the number conversions are the engine's own).
class RowValue {
 public:
  // The type is taken before any value is read, because SQLite's column reads may convert the
  // value and leave its reported type undefined.
  RowValue(sqlite3_stmt* st, int col) : type_(sqlite3_column_type(st, col)) {
    if (type_ == SQLITE_INTEGER) number_ = {SQLITE_INTEGER, sqlite3_column_int64(st, col), 0.0};
    if (type_ == SQLITE_FLOAT) number_ = {SQLITE_FLOAT, 0, sqlite3_column_double(st, col)};
    if (type_ == SQLITE_TEXT || type_ == SQLITE_BLOB)
      copy_ = sqlite3_value_dup(sqlite3_column_value(st, col));
  }
  // The copied engine value has one owner; a second object holding the same pointer would free it
  // twice.
  RowValue(const RowValue&) = delete;
  RowValue& operator=(const RowValue&) = delete;
  // SQLite ignores a null pointer here, so numbers and nulls need no check.
  ~RowValue() { sqlite3_value_free(copy_); }
  bool plain() const { return copy_ == nullptr; }
  const StoredNumber& number() const { return number_; }
  sqlite3_value* copy() const { return copy_; }
  void add_to(ColumnSum& sum) const {
    if (copy_)
      sum.add(copy_);
    else
      sum.add(number_);
  }

 private:
  int type_;
  StoredNumber number_;
  sqlite3_value* copy_ = nullptr;
};

void read_slice(Connection& conn, std::span<const std::int64_t> rowids, SliceSums& out) {
  // The select order sets the indexes below: position at 0, the extras' arguments from 1, then the
  // counting columns in the order of formula_columns.
  std::string sql = "SELECT s.position";
  for (std::string_view arg : EXTRA_ARGS) sql += ", s." + std::string(arg);
  for (const std::string& column : formula_columns()) sql += ", s." + column;
  Statement st = conn.prepare(sql + " FROM hand_player_stats s WHERE " + of_rowids());
  st.bind(1, rowid_list(rowids));
  sqlite3_stmt* raw = st.raw();
  constexpr int FIRST_EXTRA = 1;
  constexpr int FIRST_COLUMN = FIRST_EXTRA + static_cast<int>(EXTRA_ARGS.size());
  const int columns = static_cast<int>(formula_columns().size());
  std::vector<sqlite3_value*> copies(EXTRA_ARGS.size());
  while (st.step()) {
    std::vector<ColumnSum>* sums = nullptr;
    if (sqlite3_column_type(raw, 0) == SQLITE_NULL) {
      if (out.unplaced.empty()) out.unplaced.resize(formula_width());
      sums = &out.unplaced;
    } else {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
      // The length is asked for after the text, so it counts the bytes of the UTF-8 form just
      // fetched. The view points into the current row, and the bucket keeps its own copy of the
      // label.
      std::string_view label(text ? text : "",
                             static_cast<std::size_t>(sqlite3_column_bytes(raw, 0)));
      if (label == "BTN/SB") label = "SB";  // the heads-up button is the small blind
      sums = &out.of(label);
    }
    {
      // RowValue can be neither copied nor default-made, so each slot is an optional filled in
      // place. A single text or blob sends all of the row's extras down the slower path.
      std::array<std::optional<RowValue>, EXTRA_ARGS.size()> extras;
      bool plain = true;
      for (std::size_t i = 0; i < extras.size(); ++i) {
        extras[i].emplace(raw, FIRST_EXTRA + static_cast<int>(i));
        plain = plain && extras[i]->plain();
      }
      const std::span<ColumnSum> head = std::span(*sums).first(EXTRAS_OUT);
      if (plain) {
        std::array<StoredNumber, EXTRA_ARGS.size()> numbers;
        for (std::size_t i = 0; i < extras.size(); ++i) numbers[i] = extras[i]->number();
        add_formula_extras(std::span<ColumnSum, EXTRAS_OUT>(head.data(), EXTRAS_OUT),
                           numbers.data());
      } else {
        // Text somewhere among them: every one as the engine's value, converted as it converts.
        for (std::size_t i = 0; i < extras.size(); ++i)
          copies[i] =
              sqlite3_value_dup(sqlite3_column_value(raw, FIRST_EXTRA + static_cast<int>(i)));
        add_formula_row(head, copies.data(), nullptr);
        // Freeing through exchange leaves the slots null again, so no stale pointer remains for
        // the next row.
        for (sqlite3_value*& v : copies) sqlite3_value_free(std::exchange(v, nullptr));
      }
    }
    for (int c = 0; c < columns; ++c)
      RowValue(raw, FIRST_COLUMN + c).add_to((*sums)[EXTRAS_OUT + static_cast<std::size_t>(c)]);
  }
}

// The sums' results, as a call gives them; an integer sum past 64 bits fails as SUM fails.
std::vector<double> results_of(const std::vector<ColumnSum>& sums) {
  std::vector<double> out;
  out.reserve(sums.size());
  for (const ColumnSum& c : sums) {
    if (c.overflow) throw SqliteError(SQLITE_ERROR, "integer overflow");
    // Sums become doubles only here, after the slices have been merged, so rounding cannot depend
    // on how the rows were split.
    out.push_back(c.result());
  }
  return out;
}

}  // namespace

FormulaTable formula_table_of_rows(Connection& conn, std::span<const std::int64_t> rowids,
                                   unsigned parts) {
  // SQLite gives no name, or an empty one, for an in-memory or temporary database, which a second
  // connection could not open.
  const char* file = sqlite3_db_filename(conn.raw(), "main");
  // Also taken when there are fewer rowids than slices. Autocommit is off inside a transaction,
  // and the uncommitted changes of conn would be invisible to the other connections.
  if (parts < 2 || rowids.size() < parts || !file || !*file ||
      !sqlite3_get_autocommit(conn.raw())) {
    Conditions rows;
    rows.add(of_rowids(), rowid_list(rowids));
    return formula_table(conn, rows);
  }
  // Both vectors get their full size before any thread starts, and each thread writes only at its
  // own index, so no lock is needed.
  std::vector<SliceSums> slices(parts);
  std::vector<std::exception_ptr> errors(parts);
  {
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < parts; ++i)
      threads.emplace_back([&, i] {
        // An exception leaving a thread's function would end the program, so it is stored and
        // rethrown on the calling thread.
        try {
          Connection own = Connection::open_read_only(file, 10000, false);
          // Each slice starts where the one before it ends. Ten rowids in 4 parts are cut at 0, 2,
          // 5, 7 and 10, so sizes differ by at most one and no row is lost or read twice.
          read_slice(own,
                     rowids.subspan(rowids.size() * i / parts,
                                    rowids.size() * (i + 1) / parts - rowids.size() * i / parts),
                     slices[i]);
        } catch (...) {
          errors[i] = std::current_exception();
        }
      });
    // The threads use the locals by reference, so all must have finished before their results are
    // read. If several failed, the error of the lowest slice is the one rethrown.
    for (std::thread& t : threads) t.join();
  }
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
  // The slices' buckets merged, and every row's sums: each merge is exact.
  std::map<std::string, std::vector<ColumnSum>> merged;
  std::vector<ColumnSum> total(formula_width());
  const auto merge_into = [](std::vector<ColumnSum>& into, const std::vector<ColumnSum>& part) {
    for (std::size_t c = 0; c < part.size(); ++c) into[c].merge(part[c]);
  };
  for (const SliceSums& slice : slices) {
    for (const auto& [label, sums] : slice.buckets) {
      // A new label starts with formula_width() zeroed sums; a label already there from an earlier
      // slice keeps its sums and is added to.
      auto [it, fresh] = merged.try_emplace(label, formula_width());
      merge_into(it->second, sums);
      merge_into(total, sums);
    }
    if (!slice.unplaced.empty()) merge_into(total, slice.unplaced);
  }
  FormulaTable out;
  // The total is converted from its own exact sums, not added up from the finished positions,
  // which would leave out the rows without one.
  out.all = formula_result(results_of(total));
  for (const auto& [label, sums] : merged)
    out.by_position.emplace(label, formula_result(results_of(sums)));
  return out;
}

StatsQueryResult villain_stats_from_where(Connection& conn, std::string_view where_sql,
                                          const std::vector<SqlValue>& params) {
  // The statement lives for this one call; to run the same conditions with other values, keep a
  // FormulaStatement instead of preparing each time.
  return FormulaStatement(conn, where_sql).run(params);
}

FormulaStatement::FormulaStatement(Connection& conn, std::string_view where_sql)
    : where_sql_(where_sql),
      st_(prepare_with_sums(conn, formula_select(Grouping::plain) + " FROM hand_player_stats s" +
                                      where_clause(where_sql))) {}

StatsQueryResult FormulaStatement::run(const std::vector<SqlValue>& params) {
  // SQLite refuses new bindings on a statement that is still mid-read, as it would be if an
  // earlier run threw before its closing reset.
  st_.reset();
  bind_values(st_, params);
  st_.step();  // an aggregate without GROUP BY always gives one row
  StatsQueryResult r = read_result(st_);
  st_.reset();  // ends the read at once rather than when the next scope comes
  return r;
}

std::optional<double> pct(double made, double opp) {
  // None keeps "never had the chance" apart from a true 0 percent. With chances, 7 of 30 gives
  // 23.33.
  if (opp == 0) return std::nullopt;
  return base::round_to(100.0 * made / opp, 2);
}

std::optional<double> mdf_ceiling(double bet_sum, double pot_before_sum) {
  // Bets of 50 into pots of 100 make a total of 150 and a result of 33.33.
  const double total = pot_before_sum + bet_sum;
  if (total == 0) return std::nullopt;
  return base::round_to(100.0 * bet_sum / total, 2);
}

}  // namespace quillrake::database::detail
