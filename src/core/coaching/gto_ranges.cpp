/*
 * Turns the embedded JSON of preflop charts into immutable keyed tables and hands them out through
 * accessor functions. The first call to an accessor backed by that JSON parses the whole text:
 * parse_range_tables checks the list names, read_list walks one list, and a Reader decodes the key
 * and payload of one chart. Anything out of place throws base::ValueError naming the list and,
 * once a chart's key is known, that key too, so no partly filled tables are ever served. Four size
 * tables are written out as code at the end and do not depend on the parse.
 */
#include "core/coaching/gto_ranges.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <set>
#include <span>

#include "base/errors.h"
#include "base/json_writer.h"
#include "core/analysis/hand_notation.h"

namespace quillrake::core::coaching {

namespace detail {
// Defined in the source the build generates from data/preflop_ranges.json.
extern const unsigned char preflop_ranges_json[];
// The length has to travel beside the array, because the extern declaration above has no bound for
// sizeof to use.
extern const std::size_t preflop_ranges_json_size;
}  // namespace detail

namespace {

using base::Json;

// Sums of actions in the charts the look-up reads may exceed 1 by rounding only.
constexpr double SUM_TOLERANCE = 1e-9;

// Pass a null `key` when the problem concerns the list as a whole, which gives for example
// "preflop ranges: RFI_RANGES: missing". With a key, its JSON text follows the list name so the
// chart can be found in the data.
[[noreturn]] void fail(std::string_view list, const Json* key, const std::string& what) {
  std::string message = "preflop ranges: ";
  message += list;
  if (key) message += " " + base::write_json(*key, base::JSON_TIGHT);
  message += ": " + what;
  throw base::ValueError(message);
}

// Returns the place in CHART_SEATS, from 0 for "UTG" to 5 for "BB", and -1 for any other text.
// heads_up_key compares these numbers as preflop acting order, so the order of CHART_SEATS
// matters.
int seat_index(std::string_view seat) {
  const auto it = std::find(CHART_SEATS.begin(), CHART_SEATS.end(), seat);
  return it == CHART_SEATS.end() ? -1 : static_cast<int>(it - CHART_SEATS.begin());
}

// What one list of the file holds and how its hand entries are read.
struct ListRules {
  std::string_view name;
  // A view only: the action arrays it points to must outlive the rules, which is why they are
  // constants at namespace scope.
  std::span<const std::string_view> actions;
  bool bare_allowed;   // a bare number stands for the list's main action
  bool sum_at_most_1;  // charts the look-up reads
};

// Validates and converts the parts of one chart. It keeps a reference to the key inside the parsed
// JSON, so it must not outlive that document; read_list creates one per chart and drops it at the
// end of the iteration.
class Reader {
 public:
  Reader(std::string_view list, const Json& key) : list_(list), key_(key) {}

  [[noreturn]] void error(const std::string& what) const { fail(list_, &key_, what); }

  std::string seat(const Json& v) const {
    // The type test comes first so that the string is only extracted from a value that is one.
    if (!v.is_string() || seat_index(v.get<std::string>()) < 0)
      error("not a seat: " + base::write_json(v, base::JSON_TIGHT));
    return v.get<std::string>();
  }

  // The open size in a key is always the opener's own.
  double open_size(const Json& v, const std::string& opener) const {
    const std::optional<double> expected = open_size_bb(opener);
    if (!expected) error(opener + " never opens");
    // Compared exactly, without a tolerance: 2.3 in the data and 2.3 in RFI_METADATA become the
    // same double. Table keys are compared with == as well, so a nearly equal size would never be
    // found by a look-up.
    if (!v.is_number() || v.get<double>() != *expected)
      error("open size must be the opener's " +
            base::write_json(Json(*expected), base::JSON_TIGHT));
    return *expected;
  }

  // The opener's seat alone, still written as a one-element array.
  std::string opener_key() const {
    if (!key_.is_array() || key_.size() != 1) error("key must be [opener]");
    std::string opener = seat(key_[0]);
    if (!open_size_bb(opener)) error(opener + " never opens");
    return opener;
  }

  HeadsUpKey heads_up_key() const {
    if (!key_.is_array() || key_.size() != 3) error("key must be [seat, opener, open size]");
    // The size stays 0.0 until the opener has been read, because the expected size depends on the
    // opener.
    HeadsUpKey k{seat(key_[0]), seat(key_[1]), 0.0};
    k.open_size_bb = open_size(key_[2], k.opener);
    // Equal seats are refused too. ["MP", "UTG", 2.0] passes with 1 above 0, while ["UTG", "MP",
    // 2.0] fails with 0 against 1.
    if (seat_index(k.seat) <= seat_index(k.opener)) error("seat must act after the opener");
    return k;
  }

  // The first four elements of every squeeze-family key.
  SqueezeKey squeeze_key(size_t expected_size, std::string_view layout) const {
    // `expected_size` counts the trailing branch elements as well, which the calling method reads
    // itself. Checking it first is what makes the indexes up to 3 here, and the later ones in the
    // callers, valid.
    if (!key_.is_array() || key_.size() != expected_size)
      error("key must be " + std::string(layout));
    SqueezeKey k{seat(key_[0]), seat(key_[1]), {}, 0.0};
    const Json& callers = key_[2];
    if (callers.is_array()) {
      // An array always means two callers; a single caller is written as a plain string, so ["CO"]
      // is refused.
      if (callers.size() != 2) error("two callers expected");
      for (const Json& c : callers) k.callers.push_back(seat(c));
    } else {
      k.callers.push_back(seat(callers));
    }
    k.open_size_bb = open_size(key_[3], k.opener);
    return k;
  }

  // Both a non-string and a string outside `allowed` reach the error at the end, which does not
  // return.
  std::string word(const Json& v, std::initializer_list<std::string_view> allowed) const {
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      if (std::find(allowed.begin(), allowed.end(), s) != allowed.end()) return s;
    }
    error("unexpected branch " + base::write_json(v, base::JSON_TIGHT));
  }

  // Tells the two layouts apart by the third element: an array means six elements with the
  // answering caller at index 4, a plain seat means five elements and an empty answering_caller.
  SqueezeVsCallerKey squeeze_vs_caller_key() const {
    // Two callers put the answering caller before the branch.
    const bool pair = key_.is_array() && key_.size() > 2 && key_[2].is_array();
    SqueezeVsCallerKey k;
    if (pair) {
      k.squeeze = squeeze_key(6, "[squeezer, opener, [caller, caller], open size, caller, branch]");
      k.answering_caller = seat(key_[4]);
      // Without this check a chart could be filed under a seat that has already left the hand or
      // never called.
      if (std::find(k.squeeze.callers.begin(), k.squeeze.callers.end(), k.answering_caller) ==
          k.squeeze.callers.end())
        error("the answering caller is not one of the callers");
    } else {
      k.squeeze = squeeze_key(5, "[squeezer, opener, caller, open size, branch]");
    }
    // The branch is last in both layouts, index 5 with two callers and 4 with one; squeeze_key has
    // already confirmed the length.
    k.branch = word(key_[key_.size() - 1], {"fold", "call", "4bet"});
    return k;
  }

  // Shares the squeeze prefix with the other keys, then takes two branches at indexes 4 and 5.
  // "4bet" is not accepted in either place, unlike in squeeze_vs_caller_key.
  SqueezeVsSecondCallerKey squeeze_vs_second_caller_key() const {
    SqueezeVsSecondCallerKey k;
    k.squeeze = squeeze_key(6, "[squeezer, opener, callers, open size, branch, branch]");
    k.first_branch = word(key_[4], {"call", "fold"});
    k.second_branch = word(key_[5], {"call", "fold"});
    return k;
  }

  double fraction(const Json& v, const std::string& where) const {
    if (!v.is_number()) error(where + ": not a number");
    const double f = v.get<double>();
    // isfinite is needed beside the range test because NaN compares false with both bounds and
    // would otherwise slip through.
    if (!std::isfinite(f) || f < 0.0 || f > 1.0) error(where + ": frequency outside 0 to 1");
    return f;
  }

  void check_hand(const std::string& hand) const {
    // Collected once from the grid layout and shared by every Reader. A label spelled differently
    // from the grid's would otherwise sit in a chart where no look-up by grid label could reach
    // it.
    static const std::set<std::string, std::less<>> labels = [] {
      std::set<std::string, std::less<>> all;
      for (const auto& row : analysis::grid_layout()) all.insert(row.begin(), row.end());
      return all;
    }();
    if (!labels.contains(hand)) error("unknown hand \"" + hand + "\"");
  }

  OpenChart open_chart(const Json& hands) const {
    if (!hands.is_object()) error("\"hands\" must be an object");
    std::vector<OpenChart::Row> rows;
    for (const auto& [hand, v] : hands.items()) {
      check_hand(hand);
      rows.emplace_back(hand, fraction(v, hand));
    }
    return OpenChart(std::move(rows));
  }

  // Builds one chart whose entries come in two shapes, a bare number or an object of actions;
  // `rules` decides which shapes, action names and sums the list accepts.
  RangeChart range_chart(const Json& hands, const ListRules& rules) const {
    if (!hands.is_object()) error("\"hands\" must be an object");
    std::vector<RangeChart::Row> rows;
    for (const auto& [hand, v] : hands.items()) {
      check_hand(hand);
      if (v.is_number()) {
        if (!rules.bare_allowed) error(hand + ": bare numbers are not allowed here");
        // The number is stored as a plain double and not expanded into an action map, so users of
        // RangeEntry must handle both alternatives of the variant.
        rows.emplace_back(hand, fraction(v, hand));
        continue;
      }
      if (!v.is_object()) error(hand + ": entry must be a number or an object");
      std::vector<ActionFrequencies::Entry> actions;
      double sum = 0.0;
      for (const auto& [action, f] : v.items()) {
        if (std::find(rules.actions.begin(), rules.actions.end(), action) == rules.actions.end())
          error(hand + ": unexpected action \"" + action + "\"");
        actions.emplace_back(action, fraction(f, hand + " " + action));
        sum += actions.back().second;
      }
      // Only a sum above 1 is refused; the part left below 1 is not recorded. "3bet" 0.6 with
      // "call" 0.5 gives 1.1 and fails in THREEBET_RANGES, while a sum such as 1.0000000000000002
      // from adding doubles passes.
      if (rules.sum_at_most_1 && sum > 1.0 + SUM_TOLERANCE) error(hand + ": actions sum above 1");
      rows.emplace_back(hand, ActionFrequencies(std::move(actions)));
    }
    return RangeChart(std::move(rows));
  }

  double size(const Json& v) const {
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() <= 0.0)
      error("\"size_bb\" must be a positive number");
    return v.get<double>();
  }

 private:
  std::string_view list_;
  const Json& key_;
};

// Walks one list of chart objects: `make_key` and `make_value` read each object's key and payload.
template <class Key, class Value, class MakeKey, class MakeValue>
KeyedTable<Key, Value> read_list(const Json& root, std::string_view list, std::string_view payload,
                                 MakeKey make_key, MakeValue make_value) {
  const auto it = root.find(std::string(list));
  // A list must be present even when it has no charts: an empty array gives an empty table, a
  // missing name is an error.
  if (it == root.end()) fail(list, nullptr, "missing");
  if (!it->is_array()) fail(list, nullptr, "must be a list");
  std::vector<std::pair<Key, Value>> rows;
  for (const Json& chart : *it) {
    if (!chart.is_object() || !chart.contains("key")) fail(list, nullptr, "chart without \"key\"");
    // Created before the remaining checks so that their messages can name the chart's key.
    const Reader reader(list, chart["key"]);
    // "key" is known to be present, so a size of 2 together with the payload name proves there is
    // no third member.
    if (chart.size() != 2 || !chart.contains(std::string(payload)))
      reader.error("a chart holds \"key\" and \"" + std::string(payload) + "\" only");
    Key key = make_key(reader);
    // KeyedTable::find returns the first match, so a second chart under the same key could never
    // be reached. The scan is quadratic, which suits lists with a handful of keys.
    for (const auto& row : rows)
      if (row.first == key) reader.error("chart listed twice");
    rows.emplace_back(std::move(key), make_value(reader, chart[std::string(payload)]));
  }
  return KeyedTable<Key, Value>(std::move(rows));
}

constexpr std::array<std::string_view, 2> THREEBET_ACTIONS{"3bet", "call"};
constexpr std::array<std::string_view, 3> FOURBET_ACTIONS{"4bet", "allin", "call"};
constexpr std::array<std::string_view, 3> RAISE_ALLIN_CALL{"raise", "allin", "call"};
constexpr std::array<std::string_view, 4> SQUEEZE_ACTIONS{"3bet", "raise", "allin", "call"};
constexpr std::array<std::string_view, 2> CALL_RAISE{"call", "raise"};

// THREEBET and FOURBET are the two lists that accept bare numbers and cap the action sum at 1; the
// rules after them do neither.
constexpr ListRules THREEBET{"THREEBET_RANGES", THREEBET_ACTIONS, true, true};
constexpr ListRules FOURBET{"FOURBET_RANGES", FOURBET_ACTIONS, true, true};
constexpr ListRules FIVEBET{"FIVEBET_RANGES", RAISE_ALLIN_CALL, false, false};
constexpr ListRules SQUEEZE{"SQUEEZE_RANGES", SQUEEZE_ACTIONS, false, false};
constexpr ListRules SQUEEZE_VS_OPENER{"SQUEEZE_VS_OPENER_RANGES", RAISE_ALLIN_CALL, false, false};
constexpr ListRules SQUEEZE_VS_CALLER{"SQUEEZE_VS_CALLER_RANGES", RAISE_ALLIN_CALL, false, false};
constexpr ListRules SQUEEZE_VS_SECOND_CALLER{"SQUEEZE_VS_SECOND_CALLER_RANGES", CALL_RAISE, false,
                                             false};

// These are the names the file may contain, and parse_range_tables reads each of them. A new list
// needs an entry here as well as a read_list call there.
constexpr std::array<std::string_view, 11> FILE_LISTS{
    "RFI_RANGES",
    "THREEBET_RANGES",
    "FOURBET_RANGES",
    "FIVEBET_RANGES",
    "SQUEEZE_SIZES_BB",
    "SQUEEZE_RANGES",
    "SQUEEZE_VS_OPENER_SIZES_BB",
    "SQUEEZE_VS_OPENER_RANGES",
    "SQUEEZE_VS_CALLER_SIZES_BB",
    "SQUEEZE_VS_CALLER_RANGES",
    "SQUEEZE_VS_SECOND_CALLER_RANGES",
};

const detail::RangeTables& tables() {
  // Initialising a local static is thread-safe, so concurrent first callers wait for a single
  // parse. If the parse throws, the static stays uninitialised and the next call tries again.
  // References into it remain valid until program exit.
  static const detail::RangeTables parsed =
      detail::parse_range_tables(detail::embedded_range_data());
  return parsed;
}

struct HeadsUpSizeRow {
  std::string_view seat;
  std::string_view opener;
  double open_size_bb;
  double size_bb;
};

// Copies literal rows into owning keys. They do not pass through Reader, so a changed open size in
// RFI_METADATA has to be repeated in these rows by hand or look-ups with the new size will miss.
KeyedTable<HeadsUpKey, double> size_table(std::initializer_list<HeadsUpSizeRow> rows) {
  std::vector<std::pair<HeadsUpKey, double>> out;
  for (const HeadsUpSizeRow& r : rows)
    out.emplace_back(HeadsUpKey{std::string(r.seat), std::string(r.opener), r.open_size_bb},
                     r.size_bb);
  return KeyedTable<HeadsUpKey, double>(std::move(out));
}

}  // namespace

namespace detail {

// Views the embedded bytes without copying and relies on the stored size, not on a terminating
// zero.
std::string_view embedded_range_data() {
  return {reinterpret_cast<const char*>(preflop_ranges_json), preflop_ranges_json_size};
}

RangeTables parse_range_tables(std::string_view json_text) {
  Json root;
  try {
    root = base::read_json(json_text);
  } catch (const Json::exception& e) {
    // Converted so that callers see the same exception type for malformed JSON as for a wrong
    // layout.
    throw base::ValueError(std::string("preflop ranges: not JSON: ") + e.what());
  }
  if (!root.is_object()) fail("file", nullptr, "top level must be an object");
  // Run before the lists are read, so a misspelled name is reported as unknown and not as the
  // correct name being missing.
  for (const auto& [name, value] : root.items())
    if (std::find(FILE_LISTS.begin(), FILE_LISTS.end(), name) == FILE_LISTS.end())
      fail(name, nullptr, "unknown list");

  const auto heads_up = [](const Reader& r) { return r.heads_up_key(); };
  const auto squeeze = [](const Reader& r) {
    return r.squeeze_key(4, "[squeezer, opener, caller, open size]");
  };
  const auto vs_caller = [](const Reader& r) { return r.squeeze_vs_caller_key(); };
  const auto vs_second = [](const Reader& r) { return r.squeeze_vs_second_caller_key(); };
  const auto size = [](const Reader& r, const Json& v) { return r.size(v); };
  const auto chart = [](const ListRules& rules) {
    // Captures `rules` by reference, which holds because the arguments are namespace constants; a
    // temporary ListRules would dangle.
    return [&rules](const Reader& r, const Json& v) { return r.range_chart(v, rules); };
  };

  RangeTables t;
  // Lists are read one after another and the first failure throws, so this order decides which of
  // several faults gets reported.
  t.rfi_ranges = read_list<std::string, OpenChart>(
      root, "RFI_RANGES", "hands", [](const Reader& r) { return r.opener_key(); },
      [](const Reader& r, const Json& v) { return r.open_chart(v); });
  t.threebet_ranges =
      read_list<HeadsUpKey, RangeChart>(root, THREEBET.name, "hands", heads_up, chart(THREEBET));
  t.fourbet_ranges =
      read_list<HeadsUpKey, RangeChart>(root, FOURBET.name, "hands", heads_up, chart(FOURBET));
  t.fivebet_ranges =
      read_list<HeadsUpKey, RangeChart>(root, FIVEBET.name, "hands", heads_up, chart(FIVEBET));
  t.squeeze_sizes_bb =
      read_list<SqueezeKey, double>(root, "SQUEEZE_SIZES_BB", "size_bb", squeeze, size);
  t.squeeze_ranges =
      read_list<SqueezeKey, RangeChart>(root, SQUEEZE.name, "hands", squeeze, chart(SQUEEZE));
  t.squeeze_vs_opener_sizes_bb =
      read_list<SqueezeKey, double>(root, "SQUEEZE_VS_OPENER_SIZES_BB", "size_bb", squeeze, size);
  t.squeeze_vs_opener_ranges = read_list<SqueezeKey, RangeChart>(
      root, SQUEEZE_VS_OPENER.name, "hands", squeeze, chart(SQUEEZE_VS_OPENER));
  t.squeeze_vs_caller_sizes_bb = read_list<SqueezeVsCallerKey, double>(
      root, "SQUEEZE_VS_CALLER_SIZES_BB", "size_bb", vs_caller, size);
  t.squeeze_vs_caller_ranges = read_list<SqueezeVsCallerKey, RangeChart>(
      root, SQUEEZE_VS_CALLER.name, "hands", vs_caller, chart(SQUEEZE_VS_CALLER));
  t.squeeze_vs_second_caller_ranges = read_list<SqueezeVsSecondCallerKey, RangeChart>(
      root, SQUEEZE_VS_SECOND_CALLER.name, "hands", vs_second, chart(SQUEEZE_VS_SECOND_CALLER));
  return t;
}

}  // namespace detail

// Like the JSON-backed accessors below, this may be the call that triggers the parse, and so may
// throw base::ValueError.
const KeyedTable<std::string, OpenChart>& RFI_RANGES() { return tables().rfi_ranges; }
const KeyedTable<HeadsUpKey, RangeChart>& THREEBET_RANGES() { return tables().threebet_ranges; }
const KeyedTable<HeadsUpKey, RangeChart>& FOURBET_RANGES() { return tables().fourbet_ranges; }
const KeyedTable<HeadsUpKey, RangeChart>& FIVEBET_RANGES() { return tables().fivebet_ranges; }
const KeyedTable<SqueezeKey, double>& SQUEEZE_SIZES_BB() { return tables().squeeze_sizes_bb; }
const KeyedTable<SqueezeKey, RangeChart>& SQUEEZE_RANGES() { return tables().squeeze_ranges; }
const KeyedTable<SqueezeKey, double>& SQUEEZE_VS_OPENER_SIZES_BB() {
  return tables().squeeze_vs_opener_sizes_bb;
}
const KeyedTable<SqueezeKey, RangeChart>& SQUEEZE_VS_OPENER_RANGES() {
  return tables().squeeze_vs_opener_ranges;
}
const KeyedTable<SqueezeVsCallerKey, double>& SQUEEZE_VS_CALLER_SIZES_BB() {
  return tables().squeeze_vs_caller_sizes_bb;
}
const KeyedTable<SqueezeVsCallerKey, RangeChart>& SQUEEZE_VS_CALLER_RANGES() {
  return tables().squeeze_vs_caller_ranges;
}
const KeyedTable<SqueezeVsSecondCallerKey, RangeChart>& SQUEEZE_VS_SECOND_CALLER_RANGES() {
  return tables().squeeze_vs_second_caller_ranges;
}

// One row for each pair of an opener and a later seat, 5 + 4 + 3 + 2 + 1 = 15. {"BB", "CO", 2.3,
// 13.5} reads: against a CO open to 2.3, the BB makes it 13.5 in total.
const KeyedTable<HeadsUpKey, double>& THREEBET_SIZES_BB() {
  static const auto table = size_table({
      {"MP", "UTG", 2.0, 6.5},
      {"CO", "UTG", 2.0, 6.5},
      {"BTN", "UTG", 2.0, 7.5},
      {"SB", "UTG", 2.0, 10.0},
      {"BB", "UTG", 2.0, 12.0},
      {"CO", "MP", 2.0, 6.5},
      {"BTN", "MP", 2.0, 7.5},
      {"SB", "MP", 2.0, 11.0},
      {"BB", "MP", 2.0, 12.3},
      {"BTN", "CO", 2.3, 7.5},
      {"SB", "CO", 2.3, 11.5},
      {"BB", "CO", 2.3, 13.5},
      {"SB", "BTN", 2.5, 12.0},
      {"BB", "BTN", 2.5, 13.0},
      {"BB", "SB", 3.0, 10.0},
  });
  return table;
}

// The key still names the 3-bettor first although the size belongs to the opener: {"BB", "SB",
// 3.0, 21.0} is the SB's 4-bet to 21 after the BB's 3-bet.
const KeyedTable<HeadsUpKey, double>& FOURBET_SIZES_BB() {
  static const auto table = size_table({
      {"MP", "UTG", 2.0, 19.0},
      {"CO", "UTG", 2.0, 18.0},
      {"BTN", "UTG", 2.0, 20.0},
      {"SB", "UTG", 2.0, 19.0},
      {"BB", "UTG", 2.0, 22.0},
      {"CO", "MP", 2.0, 19.0},
      {"BTN", "MP", 2.0, 20.0},
      {"SB", "MP", 2.0, 22.0},
      {"BB", "MP", 2.0, 24.9},
      {"BTN", "CO", 2.3, 21.0},
      {"SB", "CO", 2.3, 25.0},
      {"BB", "CO", 2.3, 28.0},
      {"SB", "BTN", 2.5, 26.0},
      {"BB", "BTN", 2.5, 27.0},
      {"BB", "SB", 3.0, 21.0},
  });
  return table;
}

// Covers UTG openers fully and MP openers against CO and BTN only. Other keys return nullptr from
// find, which callers must expect.
const KeyedTable<HeadsUpKey, double>& FIVEBET_SIZES_BB() {
  static const auto table = size_table({
      {"MP", "UTG", 2.0, 32.0},
      {"CO", "UTG", 2.0, 33.0},
      {"BTN", "UTG", 2.0, 34.0},
      {"SB", "UTG", 2.0, 40.0},
      {"BB", "UTG", 2.0, 40.0},
      {"CO", "MP", 2.0, 34.4},
      {"BTN", "MP", 2.0, 33.3},
  });
  return table;
}

// Holds a single spot: BB squeezes a UTG open called by CO and BTN, with "fold" in both branches.
// Callers are compared in order, so a key listing {"BTN", "CO"} does not match.
const KeyedTable<SqueezeVsSecondCallerKey, double>& SQUEEZE_VS_SECOND_CALLER_SIZES_BB() {
  static const KeyedTable<SqueezeVsSecondCallerKey, double> table({
      {SqueezeVsSecondCallerKey{{"BB", "UTG", {"CO", "BTN"}, 2.0}, "fold", "fold"}, 28.0},
  });
  return table;
}

}  // namespace quillrake::core::coaching
