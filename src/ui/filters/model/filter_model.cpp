/*
 * Holds the data behind the filters: which ones exist, how they group into sections, and the
 * current value of each. FilterState keeps definitions and values in two parallel vectors and
 * finds a filter by its string key. Edits change a value in place; is_active() decides whether it
 * narrows anything, spec() writes the active ones as JSON, and load_spec() reads that form back. A
 * range resting on its definition's bounds has no limit, so moving a bound must also move a value
 * that rests on it. Hidden filters are neither written nor loaded.
 */
#include "ui/filters/model/filter_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "base/number_text.h"
#include "base/text.h"
#include "core/analysis/hand_notation.h"

namespace quillrake::ui::filters {

namespace {

using base::Json;

// For options whose stored value is also their label.
std::vector<FilterOption> same_labels(std::initializer_list<const char*> values) {
  std::vector<FilterOption> out;
  for (const char* v : values) out.push_back({v, v});
  return out;
}

FilterDef set_def(std::string key, std::string label, std::vector<FilterOption> options) {
  FilterDef d;
  d.key = std::move(key);
  d.kind = FilterKind::set;
  d.label = std::move(label);
  d.options = std::move(options);
  return d;
}

// Has the same shape as a set definition; the kind alone decides whether the value is read from
// `one` or from `set`.
FilterDef one_def(std::string key, std::string label, std::vector<FilterOption> options) {
  FilterDef d = set_def(std::move(key), std::move(label), std::move(options));
  d.kind = FilterKind::one;
  return d;
}

// The bounds are more than slider limits: a value at 0 or at `max` means that this end is open.
FilterDef range_def(std::string key, std::string label, double max, double step, std::string unit) {
  FilterDef d;
  d.key = std::move(key);
  d.kind = FilterKind::range;
  d.label = std::move(label);
  d.min = 0;
  d.max = max;
  d.step = step;
  d.unit = std::move(unit);
  return d;
}

// A rank's place on the chart, ace first; past the deuce for anything else.
int rank_index(char c) {
  // An unknown character sorts after every real rank instead of giving a negative index.
  const int at = core::analysis::grid_index(c);
  return at < 0 ? static_cast<int>(core::analysis::GRID_RANKS.size()) : at;
}

// Rank order of a notation: first rank, second rank, offsuit before suited.
std::array<int, 3> hole_order(const std::string& notation) {
  // A missing rank gets 13, the same place as an unknown one. "AKs" gives {0, 1, 1}, "AKo" gives
  // {0, 1, 0} and "QQ" gives {2, 2, 0}, so they sort as AKo, AKs, QQ.
  const int first = notation.empty() ? 13 : rank_index(notation[0]);
  const int second = notation.size() < 2 ? 13 : rank_index(notation[1]);
  const int suit = notation.size() >= 3 && notation[2] == 's' ? 1 : 0;
  return {first, second, suit};
}

// An end on or beyond its bound counts as open. spec() and describe() share these tests, so the
// JSON and the text agree on which ends are limits.
bool at_low(const FilterDef& def, double low) { return low <= def.min; }
bool at_high(const FilterDef& def, double high) { return high >= def.max; }

}  // namespace

// The keys are the same for both subjects, and `subject_is_hero` changes labels only, so a stored
// spec loads in either case. The order here is the order of active_keys(), and the order of each
// option list is the order in which describe() names the choices.
std::vector<FilterDef> filter_defs(bool subject_is_hero, double pot_max,
                                   const std::vector<std::string>& stakes,
                                   const std::vector<SiteOption>& sites) {
  const auto pick = [subject_is_hero](const char* hero, const char* other) {
    return std::string(subject_is_hero ? hero : other);
  };
  const auto positions = same_labels({"UTG", "MP", "CO", "BTN", "SB", "BB"});
  std::vector<FilterDef> defs;
  {
    FilterDef played;
    played.key = "played";
    played.kind = FilterKind::toggle;
    played.label = pick("I played the hand", "Played the hand");
    defs.push_back(std::move(played));
  }
  defs.push_back(set_def("pos", pick("Hero position", "Player position"), positions));
  defs.push_back(set_def("vpos", pick("Villain position", "Opponent position"), positions));
  defs.push_back(set_def("vact", "Their action",
                         {{"open", "Opened"},
                          {"limp", "Limped"},
                          {"call", "Called"},
                          {"3bet", "3-bet"},
                          {"4bet", "4-bet+"}}));
  // Has no option list: the notations come from the grid, and describe() words this key
  // separately.
  defs.push_back(set_def("holes", "Hole cards", {}));
  defs.push_back(set_def(
      "pot_type", "Pot type",
      {{"limped", "Limped"}, {"srp", "Single-raised"}, {"3bet", "3-bet"}, {"4bet", "4-bet+"}}));
  defs.push_back(set_def("role", pick("My role", "Their role"),
                         {{"opener", "Opener"},
                          {"caller", "Caller"},
                          {"3bettor", "3-bettor"},
                          {"4bettor", "4-bettor+"},
                          {"limper", "Limper"},
                          {"blind", "Checked (blinds)"},
                          {"folded", "Folded"}}));
  // The value "any" is the one that is_active() takes as no filter, so a single-choice filter
  // needs it among its options.
  defs.push_back(one_def("street", "Went to",
                         {{"any", "Any"},
                          {"flop", "Flop"},
                          {"turn", "Turn"},
                          {"river", "River"},
                          {"showdown", "Showdown"}}));
  defs.push_back(
      set_def("flop_players", "Players on flop", {{"2", "Heads-up"}, {"3", "3-way"}, {"4", "4+"}}));
  defs.push_back(
      set_def("flop_line", "Flop action",
              {{"B", "Bet"}, {"X", "Check"}, {"C", "Call"}, {"R", "Raise"}, {"F", "Fold"}}));
  defs.push_back(one_def("ipoop", "Position on the flop",
                         {{"any", "Any"}, {"ip", "In position"}, {"oop", "Out of position"}}));
  defs.push_back(set_def("flop_suits", "Flop suits",
                         {{"rainbow", "Rainbow"}, {"twotone", "Two-tone"}, {"mono", "Monotone"}}));
  defs.push_back(
      set_def("flop_paired", "Flop pairing", {{"unpaired", "Unpaired"}, {"paired", "Paired"}}));
  {
    auto high = same_labels({"A", "K", "Q", "J"});
    high.push_back({"low", "T or lower"});
    defs.push_back(set_def("flop_high", "Flop high card", std::move(high)));
  }
  // This upper bound depends on the data and can change later through set_pot_max().
  defs.push_back(range_def("pot", "Pot size", pot_max, 1, "bb"));
  defs.push_back(range_def("eff", "Effective stack", EFF_MAX, 5, "bb"));
  defs.push_back(range_def("spr", "SPR on the flop", SPR_MAX, 0.5, ""));
  defs.push_back(
      set_def("result", "Result", {{"won", "Won"}, {"lost", "Lost"}, {"even", "Broke even"}}));
  {
    std::vector<FilterOption> options;
    for (const auto& label : stakes) options.push_back({label, label});
    defs.push_back(set_def("stakes", "Stakes", std::move(options)));
  }
  {
    std::vector<FilterOption> options;
    for (const auto& [source, label] : sites) options.push_back({source, label});
    defs.push_back(set_def("sites", "Site", std::move(options)));
  }
  defs.push_back(
      set_def("days", "Day", same_labels({"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})));
  defs.push_back(range_def("hours", "Time of day", 24, 1, ""));
  return defs;
}

// Each key here must match one in filter_defs(). An entry with an empty title names a title key
// instead, and section_title() then uses that filter's label, which follows the subject. The
// "played" toggle belongs to no section.
const std::array<FilterSection, 9> SECTIONS = {{
    {"", "pos", {"pos"}, true, ""},
    {"", "vpos", {"vpos", "vact"}, true, VILLAIN_TOOLTIP},
    {"Preflop", "", {"pot_type", "role"}, true, ""},
    {"Hole cards", "", {"holes"}, false, ""},
    {"Postflop", "", {"street", "flop_players", "flop_line", "ipoop"}, false, ""},
    {"Flop texture", "", {"flop_suits", "flop_paired", "flop_high"}, false, ""},
    {"Pot & stacks", "", {"pot", "eff", "spr"}, false, ""},
    {"Result", "", {"result"}, false, ""},
    {"Stakes, site & time", "", {"stakes", "sites", "days", "hours"}, false, ""},
}};

std::string section_title(const FilterSection& section, const std::vector<FilterDef>& defs,
                          const std::set<std::string>& hidden) {
  if (!section.title_key.empty()) {
    for (const auto& d : defs) {
      if (d.key == section.title_key) return d.label;
    }
    // Without a definition for the title key, the key itself serves as the title.
    return std::string(section.title_key);
  }
  // Compares addresses, so it recognises only the element inside SECTIONS and not a copy of it.
  // With stakes and sites hidden, only the day and hour filters remain, and the title says so.
  if (&section == &SECTIONS.back() && hidden.count("stakes") && hidden.count("sites")) {
    return "Day & time";
  }
  return std::string(section.title);
}

// A section stays as long as one of its keys is not hidden. The pointers lead into SECTIONS
// itself, which lives as long as the program and keeps the address test in section_title()
// working.
std::vector<const FilterSection*> visible_sections(const std::set<std::string>& hidden) {
  std::vector<const FilterSection*> out;
  for (const FilterSection& section : SECTIONS) {
    const bool shown = std::any_of(section.keys.begin(), section.keys.end(), [&](auto key) {
      return hidden.find(std::string(key)) == hidden.end();
    });
    if (shown) out.push_back(&section);
  }
  return out;
}

std::string grid_notation(int row, int column) {
  // Checked before the casts below, where a negative index would turn into a huge unsigned one.
  if (row < 0 || row > 12 || column < 0 || column > 12) {
    throw std::out_of_range("grid cell outside the 13 by 13 grid");
  }
  return core::analysis::grid_layout()[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

// Flattens the grid row by row, so the cell at row r and column c has index 13 * r + c. Built on
// the first call and shared afterwards.
const std::array<std::string, 169>& grid_notations() {
  static const std::array<std::string, 169> cells = [] {
    std::array<std::string, 169> out;
    size_t at = 0;
    for (const auto& line : core::analysis::grid_layout())
      for (const std::string& notation : line) out[at++] = notation;
    return out;
  }();
  return cells;
}

// Sorts every grid notation into the picks by its letters. The groups overlap: "AKs" goes into
// Suited, Broadways and Any ace, and "AA" into Pairs, Broadways and Any ace.
const std::vector<QuickPick>& quick_picks() {
  static const std::vector<QuickPick> picks = [] {
    // The loop below addresses these entries by position, so their order must match its indices.
    std::vector<QuickPick> out = {
        {"Pairs", {}}, {"Suited", {}}, {"Offsuit", {}}, {"Broadways", {}}, {"Any ace", {}}};
    for (const std::string& n : grid_notations()) {
      // A pair has no suit letter, which is why the third character is read only when this is
      // false.
      const bool pair = n.size() == 2;
      if (pair) out[0].notations.push_back(n);
      if (!pair && n[2] == 's') out[1].notations.push_back(n);
      if (!pair && n[2] == 'o') out[2].notations.push_back(n);
      // Indices 0 to 4 are the ranks A, K, Q, J and T.
      if (rank_index(n[0]) <= 4 && rank_index(n[1]) <= 4) out[3].notations.push_back(n);
      if (n[0] == 'A') out[4].notations.push_back(n);
    }
    return out;
  }();
  return picks;
}

std::string number_text(double x) {
  // Whole numbers lose their fraction part, so 12.0 gives "12". The magnitude limit keeps the cast
  // within long long, and the finite test keeps infinity and NaN away from it.
  if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15) {
    return std::to_string(static_cast<long long>(x));
  }
  return base::repr_float(x);
}

std::string range_display(const FilterDef& def, double x) {
  // The top of the scale stands for everything above it, hence the plus sign.
  if (def.key == "eff") return x >= EFF_MAX ? "250+bb" : number_text(x) + "bb";
  if (def.key == "spr") return x >= SPR_MAX ? "20+" : number_text(x);
  if (def.key == "hours") {
    // Rounds down to the full hour: 9 and 9.5 both give "09:00".
    const long long hour = static_cast<long long>(std::floor(x));
    std::string text = std::to_string(hour);
    if (text.size() < 2) text.insert(0, 1, '0');
    return text + ":00";
  }
  return number_text(x) + def.unit;
}

// Accepts one complete decimal number or nothing. "+12.5" gives 12.5 and "1e2" gives 100, while
// "5bb", "." and "1e" give none. The scan checks the form first, and from_chars then converts the
// same text.
std::optional<double> read_typed_number(std::string_view text) {
  std::string_view t = base::trim(text);
  // from_chars takes no leading plus sign, so it is removed here.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  // The digits must be plain decimal: from_chars alone would also take "inf", "nan" and hex.
  size_t i = t.front() == '-' ? 1 : 0;
  bool digits = false;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digits = true;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digits = true;
  }
  if (!digits) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    const size_t exp_start = j;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
    // An exponent mark needs at least one digit after it.
    if (j == exp_start) return std::nullopt;
    i = j;
  }
  if (i != t.size()) return std::nullopt;
  double out = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  // A well-formed number can still be too large for a double, as "1e999" is; it counts as
  // unreadable.
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(out)) return std::nullopt;
  return out;
}

// Creates one value for each definition in the same order. Every later lookup relies on values_[i]
// belonging to defs_[i].
FilterState::FilterState(std::vector<FilterDef> defs, std::set<std::string> hidden)
    : defs_(std::move(defs)), hidden_(std::move(hidden)) {
  values_.reserve(defs_.size());
  for (const auto& d : defs_) values_.push_back(inactive(d));
}

const FilterDef* FilterState::def(std::string_view key) const {
  for (const auto& d : defs_) {
    if (d.key == key) return &d;
  }
  return nullptr;
}

bool FilterState::is_hidden(std::string_view key) const {
  return hidden_.find(std::string(key)) != hidden_.end();
}

FilterValue FilterState::inactive(const FilterDef& def) const {
  FilterValue v;
  v.low = def.min;
  v.high = def.max;
  return v;
}

// Throws on an unknown key, unlike def(), which returns null. Methods that must tolerate unknown
// keys therefore call def() first.
const FilterValue& FilterState::value(std::string_view key) const {
  for (size_t i = 0; i < defs_.size(); ++i) {
    if (defs_[i].key == key) return values_[i];
  }
  throw std::out_of_range("no filter key " + std::string(key));
}

FilterValue& FilterState::value_ref(std::string_view key) {
  // The const_cast removes only the const that as_const adds here; the object itself is not const
  // in this method. It lets both accessors share one lookup.
  return const_cast<FilterValue&>(std::as_const(*this).value(key));
}

bool FilterState::is_active(std::string_view key) const {
  const FilterDef* d = def(key);
  // Hidden filters stop here whatever value they hold, which also keeps them out of spec() and
  // active_keys().
  if (!d || is_hidden(key)) return false;
  const FilterValue& v = value(key);
  switch (d->kind) {
    case FilterKind::toggle:
      return v.on;
    case FilterKind::set:
      return !v.set.empty();
    case FilterKind::one:
      return v.one != "any";
    case FilterKind::range:
      // One end inside its bound is enough to make a range active.
      return v.low > d->min || v.high < d->max;
  }
  return false;
}

std::vector<std::string> FilterState::active_keys() const {
  std::vector<std::string> out;
  for (const auto& d : defs_) {
    if (is_active(d.key)) out.push_back(d.key);
  }
  return out;
}

// Writes only the active filters, so an untouched state gives an empty object. A toggle becomes
// true, a set an array, a single choice a string, and a range a pair of numbers or nulls.
database::HandFilterSpec FilterState::spec() const {
  Json out = Json::object();
  for (size_t i = 0; i < defs_.size(); ++i) {
    const FilterDef& d = defs_[i];
    if (!is_active(d.key)) continue;
    const FilterValue& v = values_[i];
    switch (d.kind) {
      case FilterKind::toggle:
        out[d.key] = true;
        break;
      case FilterKind::set: {
        // Sorts a copy, since v.set keeps the order in which options were added. The same choice
        // then gives the same spec however it was made.
        std::vector<std::string> sorted = v.set;
        std::sort(sorted.begin(), sorted.end());
        out[d.key] = sorted;
        break;
      }
      case FilterKind::one:
        out[d.key] = v.one;
        break;
      case FilterKind::range: {
        Json pair = Json::array();
        // An open end is written as null, not as its bound: a pot from 20 upwards gives [20,
        // null]. It therefore stays open when loaded under a different maximum.
        pair.push_back(at_low(d, v.low) ? Json() : Json(v.low));
        pair.push_back(at_high(d, v.high) ? Json() : Json(v.high));
        out[d.key] = std::move(pair);
        break;
      }
    }
  }
  return out;
}

// Replaces the whole state, not just the keys in the spec. Unknown and hidden keys are skipped,
// and an entry of the wrong shape leaves its filter inactive without affecting the others.
void FilterState::load_spec(const std::optional<database::HandFilterSpec>& spec) {
  // Runs before the null check, so that loading no spec clears everything; clear_all() depends on
  // this.
  for (size_t i = 0; i < defs_.size(); ++i) values_[i] = inactive(defs_[i]);
  if (!spec || !spec->is_object()) return;
  for (const auto& [key, entry] : spec->items()) {
    const FilterDef* d = def(key);
    if (!d || is_hidden(key)) continue;
    FilterValue v = inactive(*d);
    switch (d->kind) {
      case FilterKind::toggle:
        // The truth of the value, as any JSON value has one.
        if (entry.is_boolean())
          v.on = entry.get<bool>();
        else if (entry.is_number())
          v.on = entry.get<double>() != 0.0;
        else if (entry.is_string() || entry.is_array() || entry.is_object())
          v.on = !entry.empty();
        else
          v.on = false;
        break;
      case FilterKind::set: {
        // Inside the switch, `continue` moves on to the next entry and so skips the assignment
        // after the switch.
        if (!entry.is_array()) continue;
        bool ok = true;
        // All items are checked before any is added, so one item that is not a string drops the
        // whole array.
        for (const Json& item : entry) ok = ok && item.is_string();
        if (!ok) continue;
        for (const Json& item : entry) {
          const auto& text = item.get_ref<const std::string&>();
          // Keeps each option once. toggle_option() and select_options() erase a single
          // occurrence, and a duplicate would leave the option selected after it was switched off.
          if (std::find(v.set.begin(), v.set.end(), text) == v.set.end()) v.set.push_back(text);
        }
        break;
      }
      case FilterKind::one:
        if (!entry.is_string()) continue;
        v.one = entry.get<std::string>();
        break;
      case FilterKind::range: {
        if (!entry.is_array() || entry.size() != 2) continue;
        const Json& lo = entry[0];
        const Json& hi = entry[1];
        if (!(lo.is_null() || lo.is_number()) || !(hi.is_null() || hi.is_number())) continue;
        // Null takes the bound of the present definition, the reverse of what spec() writes.
        v.low = lo.is_null() ? d->min : lo.get<double>();
        v.high = hi.is_null() ? d->max : hi.get<double>();
        break;
      }
    }
    value_ref(key) = std::move(v);
  }
}

// Words the value, not whether it is active: an unknown key and a toggle both give an empty text.
std::string FilterState::describe(std::string_view key) const {
  const FilterDef* d = def(key);
  if (!d) return {};
  const FilterValue& v = value(key);
  switch (d->kind) {
    case FilterKind::toggle:
      return {};
    case FilterKind::range:
      // The upper end is tested first. For the pot, 20 with an open top gives "20bb+", an open
      // bottom with 40 gives "up to 40bb", and 20 with 40 names both.
      if (at_high(*d, v.high)) return range_display(*d, v.low) + "+";
      if (at_low(*d, v.low)) return "up to " + range_display(*d, v.high);
      return range_display(*d, v.low) + " \u2013 " + range_display(*d, v.high);
    case FilterKind::one:
      for (const auto& o : d->options) {
        if (o.value == v.one) return o.label;
      }
      return v.one;
    case FilterKind::set:
      break;
  }
  if (d->key == "holes") {
    // Up to four hands are listed by name in chart order; from five on only their number is given.
    if (v.set.size() >= 5) return std::to_string(v.set.size()) + " hands";
    std::vector<std::string> sorted = v.set;
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
      return hole_order(a) < hole_order(b);
    });
    std::string out;
    for (const auto& n : sorted) out += (out.empty() ? "" : ", ") + n;
    return out;
  }
  std::string out;
  // Walks the options and not the set, so the text follows the definition's order: BB chosen
  // before CO still reads "CO, BB". A stored value without an option is left out.
  for (const auto& o : d->options) {
    if (std::find(v.set.begin(), v.set.end(), o.value) == v.set.end()) continue;
    if (!out.empty()) out += ", ";
    out += o.label;
  }
  return out;
}

void FilterState::reset_key(std::string_view key) {
  const FilterDef* d = def(key);
  if (!d) return;
  value_ref(key) = inactive(*d);
}

void FilterState::clear_all() { load_spec(std::nullopt); }

// New options go to the end, so the set holds them in the order of selection. An unknown key
// throws from value_ref().
void FilterState::toggle_option(std::string_view key, const std::string& option) {
  auto& set = value_ref(key).set;
  const auto it = std::find(set.begin(), set.end(), option);
  if (it == set.end()) {
    set.push_back(option);
  } else {
    set.erase(it);
  }
}

// Options already in the wanted state are left alone, so repeating a call changes nothing and adds
// no duplicates.
void FilterState::select_options(std::string_view key, const std::vector<std::string>& options,
                                 bool select) {
  auto& set = value_ref(key).set;
  for (const auto& option : options) {
    const auto it = std::find(set.begin(), set.end(), option);
    if (select && it == set.end()) set.push_back(option);
    if (!select && it != set.end()) set.erase(it);
  }
}

// Fills the group unless it is already complete, and only then clears it. With 12 of the 13 pairs
// selected, the first pick adds the missing one and the next removes all 13. Hands outside the
// group keep their state.
void FilterState::quick_pick(const QuickPick& pick) {
  const auto& set = value("holes").set;
  const bool all = std::all_of(pick.notations.begin(), pick.notations.end(), [&](const auto& n) {
    return std::find(set.begin(), set.end(), n) != set.end();
  });
  select_options("holes", pick.notations, !all);
}

void FilterState::set_one(std::string_view key, const std::string& option) {
  value_ref(key).one = option;
}

void FilterState::flip(std::string_view key) {
  FilterValue& v = value_ref(key);
  v.on = !v.on;
}

// Stores both ends as given, without clamping or ordering them.
void FilterState::set_range(std::string_view key, double low, double high) {
  FilterValue& v = value_ref(key);
  v.low = low;
  v.high = high;
}

// Changes one end and leaves the other as it was. Text that is not a number opens the end by
// setting it to its bound, and a number beyond the bound is pulled back to it, so 300 typed
// against a maximum of 250 also leaves the top open.
void FilterState::type_end(std::string_view key, bool high_end, std::string_view text) {
  const FilterDef* d = def(key);
  if (!d) return;
  FilterValue& v = value_ref(key);
  const std::optional<double> number = read_typed_number(text);
  if (high_end) {
    v.high = number ? std::min(d->max, *number) : d->max;
  } else {
    v.low = number ? std::max(d->min, *number) : d->min;
  }
}

// Moves the pot's upper bound while keeping an open top open. With the old maximum at 100, a high
// end of 100 becomes 250 when the maximum does, while a high end of 40 stays at 40.
void FilterState::set_pot_max(double pot_max) {
  for (size_t i = 0; i < defs_.size(); ++i) {
    FilterDef& d = defs_[i];
    if (d.key != "pot") continue;
    FilterValue& v = values_[i];
    // Must compare with the old maximum, so d.max is replaced only at the end.
    v.high = v.high >= d.max ? pot_max : std::min(v.high, pot_max);
    // A smaller maximum can pull the high end below the low one: 60 to 80 under a new maximum of
    // 50 becomes 50 to 50.
    v.low = std::min(v.low, v.high);
    d.max = pot_max;
  }
}

}  // namespace quillrake::ui::filters
