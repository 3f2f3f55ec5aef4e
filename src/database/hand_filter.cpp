/*
 * Turns a JSON filter into SQL conditions over the stats row `s`, then runs them to list hands or
 * to count how many rows each option would leave. The filter first passes through cleaned, which
 * drops entries that set nothing; clause_for builds one condition per remaining key, and
 * filter_sql joins them and adds the villain condition last. Each query places that text after the
 * caller's scope, so the pieces rely on a shared form: conditions start with " AND ", and
 * parameters are collected in the same order as their placeholders. Filter values travel as bound
 * parameters, while column names and fixed conditions come from the constant tables at the top,
 * which the option counts also read.
 */
#include "database/hand_filter.h"

#include <array>
#include <cmath>
#include <functional>
#include <utility>

#include "base/errors.h"
#include "base/number_text.h"
#include "base/text.h"

namespace quillrake::database {

namespace {

using base::Json;

// The range keys: a [low, high] pair of numbers, either end null for "no limit that way".
struct RangeKey {
  // Spliced into SQL as it stands, so `column` may be a whole expression and must come from the
  // constant table, not from filter data.
  std::string_view key;
  std::string_view column;
  // True makes the upper end "<" instead of "<=": hours [18, 22] matches 18 to 21, while pot [18,
  // 22] includes 22.
  bool high_exclusive;
};
// strftime returns text, and SQLite sorts any text above any number, so without the CAST the hour
// comparison with a bound number would not compare by value.
constexpr std::array<RangeKey, 4> RANGE_KEYS = {{
    {"pot", "s.pot_bb", false},
    {"eff", "s.eff_bb", false},
    {"spr", "s.flop_spr", false},
    {"hours", "CAST(strftime('%H', s.played_at) AS INTEGER)", true},
}};

// Option-list keys that are a plain membership test on one column.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> MEMBER_KEYS = {{
    {"pos", "s.position"},
    {"pot_type", "s.pot_type"},
    {"role", "s.pf_role"},
    {"flop_suits", "s.flop_suits"},
    {"flop_high", "s.flop_high"},
    {"holes", "s.hole_notation"},
    {"stakes", "s.stakes_label"},
    {"sites", "s.source"},
}};

// These letters are also pasted between single quotes into the SQL in option_counts, so an entry
// must not contain a quote. A letter added here becomes both filterable and counted.
constexpr std::array<std::string_view, 5> FLOP_LINE_LETTERS = {"B", "X", "C", "R", "F"};

// Day names against SQLite's strftime('%w'): Sunday is "0".
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> DAY_NUMBERS = {{
    {"Mon", "1"},
    {"Tue", "2"},
    {"Wed", "3"},
    {"Thu", "4"},
    {"Fri", "5"},
    {"Sat", "6"},
    {"Sun", "0"},
}};

// The brackets matter because this is joined to other conditions with AND, which binds tighter
// than OR.
constexpr std::string_view PLAYED_CONDITION = "(s.vpip = 1 OR s.saw_flop = 1)";
// The three outcomes do not overlap: 0.005 is won, -0.005 is lost, and anything strictly between
// is even. A null profit fails the first two tests and counts as even through the COALESCE.
constexpr std::string_view WON_CONDITION = "s.profit >= 0.005";
constexpr std::string_view LOST_CONDITION = "s.profit <= -0.005";
constexpr std::string_view EVEN_CONDITION = "ABS(COALESCE(s.profit, 0)) < 0.005";

// Returns a pointer into the constant table, valid for the whole run, or null for other keys.
// is_no_filter uses the null test alone to tell whether a key takes a range.
const RangeKey* range_key(std::string_view key) {
  for (const auto& r : RANGE_KEYS) {
    if (r.key == key) return &r;
  }
  return nullptr;
}

std::optional<std::string_view> member_column(std::string_view key) {
  for (const auto& [k, column] : MEMBER_KEYS) {
    if (k == key) return column;
  }
  return std::nullopt;
}

// Maps a JSON value to the matching SQL type so that comparisons see numbers as numbers and text
// as text. Arrays and objects have no SQL counterpart and are bound as their JSON text.
SqlValue json_param(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return sql_flag(value.get<bool>());
  // is_number_integer is also true for unsigned values, so this test has to come first to catch
  // them.
  if (value.is_number_unsigned()) return static_cast<std::int64_t>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) return value.get<double>();
  if (value.is_null()) return std::monostate{};
  return base::write_json(value, base::JSON_DATABASE);
}

// The text an option is compared by; numbers by their decimal form, anything else unrecognised.
std::string option_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  // Empty text equals none of the known letters, outcomes or day names, so fractions, booleans,
  // nulls and nested values drop out of those lists.
  return {};
}

// The listed choices; a lone value stands for a one-element list.
std::vector<Json> options_of(const Json& value) {
  if (value.is_array()) return {value.begin(), value.end()};
  return {value};
}

// Decides whether an entry leaves the filter untouched: null, false, zero, empty text, "any" and
// an empty list all do. The test looks at the entry as a whole, so a list such as [0] still counts
// as set.
bool is_no_filter(std::string_view key, const Json& value) {
  if (value.is_null()) return true;
  if (value.is_boolean() && !value.get<bool>()) return true;
  if (value.is_number() && value.get<double>() == 0.0) return true;
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text.empty() || text == "any") return true;
  }
  if (value.is_array() && value.empty()) return true;
  // A range with both ends null sets no limit. [0, null] is kept, because zero is a real bound
  // here, unlike a lone 0. Elements after the second are not looked at.
  if (range_key(key) && value.is_array()) {
    bool any_end = false;
    for (size_t i = 0; i < value.size() && i < 2; ++i) any_end = any_end || !value[i].is_null();
    if (!any_end) return true;
  }
  return false;
}

// Gives "?, ?, ?" for 3 and empty text for 0.
std::string placeholders(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

// Builds "column IN (?, ?)" with one parameter per value. Callers keep empty lists away, since an
// empty IN list would match no row instead of meaning "no filter".
SqlFragment membership(std::string_view column, const std::vector<SqlValue>& values) {
  return {std::string(column) + " IN (" + placeholders(values.size()) + ")", values};
}

std::vector<SqlValue> option_params(const Json& value) {
  std::vector<SqlValue> params;
  for (const Json& option : options_of(value)) params.push_back(json_param(option));
  return params;
}

// Accepts 3, 3.0 and " 3 " alike, while 2.5 throws. Text goes through the base parser after
// trimming.
long long whole_number_of(const Json& option) {
  if (option.is_number_integer()) return option.get<long long>();
  if (option.is_number_float()) {
    double x = option.get<double>();
    // The finite check is needed as well: infinity equals its own truncation and would otherwise
    // reach the cast, which is undefined for it.
    if (std::isfinite(x) && x == std::trunc(x)) return static_cast<long long>(x);
    throw base::ValueError("could not convert to a whole number: '" + base::repr_float(x) + "'");
  }
  return base::parse_whole_number(base::trim(option_text(option)));
}

// Adds one comparison for each end that is a number, so [10, null] on pot gives "s.pot_bb >= ?"
// with 10, and [10, 50] gives both halves joined by AND. A row whose column is null fails either
// comparison and is left out.
std::optional<SqlFragment> range_clause(const RangeKey& range, const Json& value) {
  if (!value.is_array()) return std::nullopt;
  SqlFragment out;
  const std::array<std::string_view, 2> ops = {" >= ?", range.high_exclusive ? " < ?" : " <= ?"};
  for (size_t i = 0; i < 2 && i < value.size(); ++i) {
    // The operator is picked by position, so a skipped low end still leaves the high end with its
    // own operator.
    if (!value[i].is_number()) continue;
    if (!out.text.empty()) out.text += " AND ";
    out.text += std::string(range.column) + std::string(ops[i]);
    out.params.push_back(json_param(value[i]));
  }
  if (out.text.empty()) return std::nullopt;
  return out;
}

// A bracketed disjunction; nothing when no part was recognised, which reads as no filter.
std::optional<SqlFragment> disjunction(const std::vector<SqlFragment>& parts) {
  // Returning nothing rather than "()" keeps the SQL valid when a list holds no known option.
  if (parts.empty()) return std::nullopt;
  SqlFragment out;
  // The brackets keep the ORs together once filter_sql puts AND in front. Options [3, "4"] on
  // flop_players become "(s.flop_players = ? OR s.flop_players >= 4)" with the single parameter 3.
  out.text = "(";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.text += " OR ";
    out.text += parts[i].text;
    out.params.insert(out.params.end(), parts[i].params.begin(), parts[i].params.end());
  }
  out.text += ")";
  return out;
}

std::optional<SqlFragment> flop_players_clause(const Json& value) {
  std::vector<SqlFragment> parts;
  for (const Json& option : options_of(value)) {
    // Only the text "4" means four or more, matching the '4' group in option_counts. The number 4
    // asks for exactly four.
    if (option_text(option) == "4" && option.is_string()) {
      parts.push_back({"s.flop_players >= 4", {}});
    } else {
      parts.push_back({"s.flop_players = ?", {sql_int(whole_number_of(option))}});
    }
  }
  return disjunction(parts);
}

std::optional<SqlFragment> flop_line_clause(const Json& value) {
  std::vector<SqlFragment> parts;
  for (const Json& option : options_of(value)) {
    std::string letter = option_text(option);
    for (std::string_view known : FLOP_LINE_LETTERS) {
      if (letter == known) {
        // Matches the letter anywhere in the stored line, so one row can satisfy several options.
        // A null line is treated as empty and matches none.
        parts.push_back({"instr(COALESCE(s.flop_line, ''), ?) > 0", {letter}});
        break;
      }
    }
  }
  return disjunction(parts);
}

std::optional<SqlFragment> result_clause(const Json& value) {
  std::vector<SqlFragment> parts;
  for (const Json& option : options_of(value)) {
    std::string outcome = option_text(option);
    if (outcome == "won") parts.push_back({std::string(WON_CONDITION), {}});
    if (outcome == "lost") parts.push_back({std::string(LOST_CONDITION), {}});
    if (outcome == "even") parts.push_back({std::string(EVEN_CONDITION), {}});
  }
  return disjunction(parts);
}

std::optional<SqlFragment> days_clause(const Json& value) {
  std::vector<SqlValue> numbers;
  for (const Json& option : options_of(value)) {
    std::string name = option_text(option);
    for (const auto& [day, number] : DAY_NUMBERS) {
      // Bound as text because strftime returns text, and SQLite would not treat '1' and the
      // integer 1 as equal here.
      if (name == day) numbers.emplace_back(std::string(number));
    }
  }
  // With every name unrecognised the list is empty, and an empty list is no filter.
  if (numbers.empty()) return std::nullopt;
  return membership("strftime('%w', s.played_at)", numbers);
}

std::optional<SqlFragment> flop_paired_clause(const Json& value) {
  std::vector<SqlValue> flags;
  for (const Json& option : options_of(value)) {
    // Any option other than the text "paired" is taken as the unpaired flag. Rows with a null
    // flop_paired match neither, even when both options are listed.
    flags.push_back(sql_flag(option_text(option) == "paired"));
  }
  if (flags.empty()) return std::nullopt;
  return membership("s.flop_paired", flags);
}

// Takes a single text, not a list: a value such as ["flop"] adds no condition.
std::optional<SqlFragment> street_clause(const Json& value) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> STREETS = {{
      {"flop", "s.saw_flop = 1"},
      {"turn", "s.turn_reached = 1"},
      {"river", "s.river_reached = 1"},
      {"showdown", "s.reached_showdown = 1"},
  }};
  std::string text = value.is_string() ? value.get<std::string>() : std::string();
  for (const auto& [street, condition] : STREETS) {
    if (text == street) return SqlFragment{std::string(condition), {}};
  }
  return std::nullopt;
}

std::optional<SqlFragment> ipoop_clause(const Json& value) {
  std::string text = value.is_string() ? value.get<std::string>() : std::string();
  if (text == "ip") return SqlFragment{"s.flop_is_ip = 1", {}};
  if (text == "oop") return SqlFragment{"s.flop_is_ip = 0", {}};
  return std::nullopt;
}

// The cleaned filter: entries that set something, in the filter's order.
std::vector<std::pair<std::string, Json>> cleaned(const HandFilterSpec& spec) {
  std::vector<std::pair<std::string, Json>> out;
  // Anything but an object, including null, counts as an empty filter.
  if (!spec.is_object()) return out;
  for (const auto& [key, value] : spec.items()) {
    if (!is_no_filter(key, value)) out.emplace_back(key, value);
  }
  return out;
}

// The pointer refers into `entries`, so that vector must stay alive and unchanged while the result
// is in use.
const Json* find_entry(const std::vector<std::pair<std::string, Json>>& entries,
                       std::string_view key) {
  for (const auto& [k, value] : entries) {
    if (k == key) return &value;
  }
  return nullptr;
}

// Each part brings its own leading " AND ", so the result can only follow an existing condition.
// Text and parameters must grow together here, or the placeholders would bind to the wrong values.
void append(SqlFragment& out, const SqlFragment& part) {
  out.text += " AND " + part.text;
  out.params.insert(out.params.end(), part.params.begin(), part.params.end());
}

// One opponent of the same hand who made a voluntary preflop action, tested on one actor row.
std::optional<SqlFragment> villain_clause(const Json* vpos, const Json* vact) {
  // Both tests sit inside one EXISTS, so the same actor row must meet them. With position BTN and
  // action "call", a hand where one opponent sat on BTN and a different one called does not match.
  // EXISTS also keeps a stats row from being repeated when several opponents qualify.
  if (!vpos && !vact) return std::nullopt;
  SqlFragment out;
  out.text =
      "EXISTS (SELECT 1 FROM preflop_actors pa WHERE pa.hand_id = s.hand_id"
      " AND pa.player_name <> s.player_name";
  if (vpos) {
    SqlFragment part = membership("pa.position", option_params(*vpos));
    append(out, part);
  }
  if (vact) {
    SqlFragment part = membership("pa.action", option_params(*vact));
    append(out, part);
  }
  out.text += ")";
  return out;
}

// An empty scope becomes the always-true "1", so that filter text starting with " AND " still has
// something to follow. The brackets stop an OR in the caller's scope from swallowing the filter.
std::string scope_where(const std::string& scope_sql) {
  return scope_sql.empty() ? std::string("1") : "(" + scope_sql + ")";
}

// Binds the lists one after another with a running index, so they must be passed in the order
// their placeholders appear in `sql`. With two scope parameters, the filter's first one gets index
// 3.
Statement prepare_bound(Connection& conn, const std::string& sql,
                        std::initializer_list<const std::vector<SqlValue>*> param_lists) {
  Statement st = conn.prepare(sql);
  int index = 1;
  for (const auto* params : param_lists) index = bind_values(st, *params, index);
  return st;
}

// Rows per value of `key_expr`, the null group left out.
std::map<std::string, long long> grouped_counts(Connection& conn, const std::string& key_expr,
                                                const std::string& scope_sql,
                                                const std::vector<SqlValue>& scope_params,
                                                const SqlFragment& filter) {
  std::string sql = "SELECT " + key_expr + " AS k, COUNT(*) FROM hand_player_stats s WHERE " +
                    scope_where(scope_sql) + filter.text + " GROUP BY k";
  Statement st = prepare_bound(conn, sql, {&scope_params, &filter.params});
  std::map<std::string, long long> out;
  while (st.step()) {
    if (st.is_null(0)) continue;
    // Adds rather than assigns, because SQL can group the integer 1 and the text '1' apart while
    // both read back as the same key.
    out[st.column_text(0)] += st.column_int64(1);
  }
  return out;
}

// One row of sums, each 0 when no row is in scope.
std::vector<long long> summed(Connection& conn, const std::vector<std::string_view>& conditions,
                              const std::string& scope_sql,
                              const std::vector<SqlValue>& scope_params,
                              const SqlFragment& filter) {
  std::string sql = "SELECT ";
  for (size_t i = 0; i < conditions.size(); ++i) {
    if (i > 0) sql += ", ";
    // The conditions are pasted in as text and must carry no placeholders. A null condition falls
    // to ELSE and adds 0; the COALESCE covers SUM giving null over no rows. Since each condition
    // has its own sum, one row may count under several.
    sql += "COALESCE(SUM(CASE WHEN " + std::string(conditions[i]) + " THEN 1 ELSE 0 END), 0)";
  }
  sql += " FROM hand_player_stats s WHERE " + scope_where(scope_sql) + filter.text;
  Statement st = prepare_bound(conn, sql, {&scope_params, &filter.params});
  std::vector<long long> out(conditions.size(), 0);
  if (st.step()) {
    for (size_t i = 0; i < conditions.size(); ++i) out[i] = st.column_int64(static_cast<int>(i));
  }
  return out;
}

// Distinct hands per villain position (or action) among the opponents' actor rows.
std::map<std::string, long long> villain_counts(Connection& conn, std::string_view own_column,
                                                std::string_view other_column,
                                                const Json* other_values,
                                                const std::string& scope_sql,
                                                const std::vector<SqlValue>& scope_params,
                                                const SqlFragment& filter) {
  // The other villain key is tested on the joined row itself, so position and action describe the
  // same opponent, as in villain_clause. The EXISTS in `filter` alone would accept a match on a
  // different opponent.
  SqlFragment join{
      "JOIN preflop_actors pa ON pa.hand_id = s.hand_id AND pa.player_name <> s.player_name", {}};
  if (other_values) append(join, membership(other_column, option_params(*other_values)));
  // The join repeats a stats row for each matching actor row, hence COUNT(DISTINCT): two opponents
  // calling in one hand add 1 to "call", not 2.
  std::string sql = "SELECT " + std::string(own_column) +
                    ", COUNT(DISTINCT s.hand_id) FROM hand_player_stats s " + join.text +
                    " WHERE " + scope_where(scope_sql) + filter.text + " GROUP BY " +
                    std::string(own_column);
  // The join's parameters go first because JOIN stands before WHERE in the text.
  Statement st = prepare_bound(conn, sql, {&join.params, &scope_params, &filter.params});
  std::map<std::string, long long> out;
  while (st.step()) {
    if (st.is_null(0)) continue;
    out[st.column_text(0)] = st.column_int64(1);
  }
  return out;
}

}  // namespace

std::vector<std::string> active_keys(const HandFilterSpec& spec) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : cleaned(spec)) keys.push_back(key);
  return keys;
}

std::optional<SqlFragment> clause_for(std::string_view key, const base::Json& value) {
  // The value is not read, so a false `played` is left out only because filter_sql cleans the
  // entries first. A direct caller has to do the same.
  if (key == "played") return SqlFragment{std::string(PLAYED_CONDITION), {}};
  if (auto column = member_column(key)) {
    auto params = option_params(value);
    if (params.empty()) return std::nullopt;  // an empty list is no filter
    return membership(*column, params);
  }
  if (const RangeKey* range = range_key(key)) return range_clause(*range, value);
  if (key == "street") return street_clause(value);
  if (key == "ipoop") return ipoop_clause(value);
  if (key == "flop_players") return flop_players_clause(value);
  if (key == "flop_line") return flop_line_clause(value);
  if (key == "flop_paired") return flop_paired_clause(value);
  if (key == "result") return result_clause(value);
  if (key == "days") return days_clause(value);
  return std::nullopt;
}

// Works from the cleaned entries, so building with a key skipped gives the same text as a filter
// that never had it. This is what lets option_counts ask what each option would leave.
SqlFragment filter_sql(const HandFilterSpec& spec, const std::optional<std::string>& skip) {
  const auto entries = cleaned(spec);
  SqlFragment out;
  for (const auto& [key, value] : entries) {
    // The villain keys wait until after the loop because they have to be combined into one
    // condition.
    if (key == "vpos" || key == "vact" || (skip && key == *skip)) continue;
    auto clause = clause_for(key, value);
    if (clause && !clause->text.empty()) append(out, *clause);
  }
  // An empty `skip` compares unequal to any text, so both halves stay in. Skipping one leaves the
  // other as a villain condition of its own.
  const Json* vpos = skip == "vpos" ? nullptr : find_entry(entries, "vpos");
  const Json* vact = skip == "vact" ? nullptr : find_entry(entries, "vact");
  if (auto villain = villain_clause(vpos, vact)) append(out, *villain);
  return out;
}

// Returns one id per matching stats row, so a hand appears more than once when the scope admits
// several of its players.
std::vector<std::string> matching_hand_ids(Connection& conn, const std::string& scope_sql,
                                           const std::vector<SqlValue>& scope_params,
                                           const HandFilterSpec& spec) {
  SqlFragment filter = filter_sql(spec);
  std::string sql =
      "SELECT s.hand_id FROM hand_player_stats s WHERE " + scope_where(scope_sql) + filter.text;
  Statement st = prepare_bound(conn, sql, {&scope_params, &filter.params});
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.column_text(0));
  return ids;
}

FilterOptionCounts option_counts(Connection& conn, const std::string& scope_sql,
                                 const std::vector<SqlValue>& scope_params,
                                 const HandFilterSpec& spec) {
  FilterOptionCounts counts;
  // Leaves a key out of its own counts, so choosing one position does not turn the counts of the
  // other positions to zero.
  auto without = [&](const char* key) { return filter_sql(spec, std::string(key)); };

  for (const auto& [key, column] : MEMBER_KEYS) {
    std::string name(key);
    counts.options[name] =
        grouped_counts(conn, std::string(column), scope_sql, scope_params, without(name.c_str()));
  }

  {
    const std::array<std::pair<const char*, std::string_view>, 3> outcomes = {
        {{"won", WON_CONDITION}, {"lost", LOST_CONDITION}, {"even", EVEN_CONDITION}}};
    SqlFragment filter = without("result");
    auto& result = counts.options["result"];
    // Runs one query per outcome, so each one gets an entry even when its count is 0.
    for (const auto& [outcome, condition] : outcomes) {
      result[outcome] = summed(conn, {condition}, scope_sql, scope_params, filter)[0];
    }
  }

  // Puts 4, 5, 6 and more into the '4' group, in line with the text option "4". A null player
  // count stays null through the CAST and is left out.
  counts.options["flop_players"] = grouped_counts(
      conn, "CASE WHEN s.flop_players >= 4 THEN '4' ELSE CAST(s.flop_players AS TEXT) END",
      scope_sql, scope_params, without("flop_players"));

  {
    auto& paired = counts.options["flop_paired"];
    for (const auto& [flag, rows] :
         grouped_counts(conn, "s.flop_paired", scope_sql, scope_params, without("flop_paired"))) {
      // Translates the stored flag back to the option names. A name with no rows gets no entry.
      if (flag == "1") paired["paired"] += rows;
      if (flag == "0") paired["unpaired"] += rows;
    }
  }

  {
    // Summed rather than grouped, because a line holding both "B" and "C" has to count under both
    // letters. Each letter gets an entry, 0 included.
    std::vector<std::string> conditions;
    for (std::string_view letter : FLOP_LINE_LETTERS) {
      conditions.push_back("instr(COALESCE(s.flop_line, ''), '" + std::string(letter) + "') > 0");
    }
    // The views point into the strings of `conditions`, which must not change until summed has
    // built its SQL.
    std::vector<std::string_view> views(conditions.begin(), conditions.end());
    auto sums = summed(conn, views, scope_sql, scope_params, without("flop_line"));
    auto& line = counts.options["flop_line"];
    for (size_t i = 0; i < FLOP_LINE_LETTERS.size(); ++i) {
      line[std::string(FLOP_LINE_LETTERS[i])] = sums[i];
    }
  }

  {
    auto& days = counts.options["days"];
    for (const auto& [number, rows] : grouped_counts(conn, "strftime('%w', s.played_at)", scope_sql,
                                                     scope_params, without("days"))) {
      // Maps the weekday number back to its name; days without rows get no entry.
      for (const auto& [day, day_number] : DAY_NUMBERS) {
        if (number == day_number) days[std::string(day)] = rows;
      }
    }
  }

  {
    // find_entry returns pointers into this vector, so it has to outlive both villain_counts
    // calls. Each call is given the other key's values and a filter without its own key.
    const auto entries = cleaned(spec);
    counts.options["vpos"] =
        villain_counts(conn, "pa.position", "pa.action", find_entry(entries, "vact"), scope_sql,
                       scope_params, without("vpos"));
    counts.options["vact"] =
        villain_counts(conn, "pa.action", "pa.position", find_entry(entries, "vpos"), scope_sql,
                       scope_params, without("vact"));
  }

  counts.played = summed(conn, {PLAYED_CONDITION}, scope_sql, scope_params, without("played"))[0];
  return counts;
}

long long facts_missing(Connection& conn, const std::string& scope_sql,
                        const std::vector<SqlValue>& scope_params) {
  std::string sql = "SELECT COUNT(*) FROM hand_player_stats s WHERE " + scope_where(scope_sql) +
                    " AND s.pf_role IS NULL";
  Statement st = prepare_bound(conn, sql, {&scope_params});
  // COUNT(*) without GROUP BY yields exactly one row even when nothing matches, so the result of
  // the step is not checked.
  st.step();
  return st.column_int64(0);
}

}  // namespace quillrake::database
