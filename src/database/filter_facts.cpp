#include "database/filter_facts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "database/filter_facts_layout.h"

// Evaluating a filter over a scope's filter facts: whether the facts can compare it exactly, and
// the rows that pass with each key's option counts.
namespace quillrake::database {

namespace {

using base::Json;
using namespace facts;

constexpr int ROLE_COLUMN = 2;
constexpr int STAKES_COLUMN = 6;
constexpr int SOURCE_COLUMN = 7;

constexpr std::array<std::pair<std::string_view, std::uint16_t>, 4> STREETS = {
    {{"flop", saw_flop}, {"turn", turn}, {"river", river}, {"showdown", showdown}}};
constexpr std::array<std::pair<std::string_view, std::uint16_t>, 3> OUTCOMES = {
    {{"won", won}, {"lost", lost}, {"even", even}}};
// strftime('%w') numbers: Sunday is 0.
constexpr std::array<std::string_view, 7> DAY_NAMES = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};

int text_index(std::string_view key) {
  for (std::size_t i = 0; i < TEXT_KEYS.size(); ++i) {
    if (TEXT_KEYS[i].first == key) return static_cast<int>(i);
  }
  return -1;
}

bool is_range_key(std::string_view key) {
  return key == "pot" || key == "eff" || key == "spr" || key == "hours";
}

std::vector<const Json*> options_of(const Json& value) {
  std::vector<const Json*> out;
  if (value.is_array()) {
    for (const Json& item : value) out.push_back(&item);
  } else {
    out.push_back(&value);
  }
  return out;
}

// The text an option is compared by, as the filter reads it: a text, or an integer's digits.
std::string option_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return {};
}

bool all_texts(const Json& value) {
  for (const Json* option : options_of(value)) {
    if (!option->is_string()) return false;
  }
  return true;
}

// A range end the engine would compare as this double, exactly.
bool exact_number(const Json& end) {
  if (end.is_number_float()) return true;
  constexpr std::int64_t limit = std::int64_t{1} << 53;
  if (end.is_number_unsigned())
    return end.get<std::uint64_t>() <= static_cast<std::uint64_t>(limit);
  if (end.is_number_integer()) {
    const auto v = end.get<std::int64_t>();
    return v >= -limit && v <= limit;
  }
  return true;  // not a number: that end adds no condition
}

// A flop_players option whose meaning is plain: digits (the filter's own "4" meaning four or
// more) or a JSON integer.
bool plain_flop_players(const Json& option) {
  if (option.is_number_integer()) return exact_number(option);
  if (!option.is_string()) return false;
  const auto& text = option.get_ref<const std::string&>();
  if (text.empty() || text.size() > 9) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const Json* entry_of(const HandFilterSpec& spec, std::string_view key) {
  if (!spec.is_object()) return nullptr;
  const auto it = spec.find(std::string(key));
  return it == spec.end() ? nullptr : &*it;
}

// The code of `text` in a dictionary, or 0 (null, which nothing matches) when no row holds it.
std::uint32_t code_in(const std::vector<std::string>& dictionary, std::string_view text) {
  for (std::size_t code = 1; code < dictionary.size(); ++code) {
    if (dictionary[code] == text) return static_cast<std::uint32_t>(code);
  }
  return 0;
}

}  // namespace

std::vector<std::string> FilterFacts::stakes() const {
  return {text_[STAKES_COLUMN].begin() + 1, text_[STAKES_COLUMN].end()};
}

std::vector<std::string> FilterFacts::sources() const {
  return {text_[SOURCE_COLUMN].begin() + 1, text_[SOURCE_COLUMN].end()};
}

std::optional<double> FilterFacts::largest_pot() const {
  std::optional<double> out;
  for (const Row& row : rows_) {
    if (!std::isnan(row.pot) && (!out || row.pot > *out)) out = row.pot;
  }
  return out;
}

long long FilterFacts::facts_missing() const {
  return std::count_if(rows_.begin(), rows_.end(),
                       [](const Row& row) { return row.text[ROLE_COLUMN] == 0; });
}

// One condition of an active key of the filter.
struct FilterFacts::Condition {
  enum Kind { text, flag_any, players, paired, weekday, range, hours } kind = flag_any;
  std::uint32_t bit = 0;       // this key's bit in a row's fail mask
  int column = 0;              // text: index into Row::text
  std::vector<bool> codes;     // text, players: allowed codes
  std::uint16_t flags = 0;     // flag_any: any of these
  bool four_or_more = false;   // players
  bool paired_values[2] = {};  // paired: 0 and 1 allowed
  std::uint8_t days = 0;       // weekday: bit per strftime('%w') number
  double low = NOT_STORED, high = NOT_STORED;
  int range_field = 0;  // 0 pot, 1 eff, 2 spr
  bool has_low = false, has_high = false;
};

bool FilterFacts::supports(const HandFilterSpec& spec) const {
  if (!exact_) return false;
  if (!spec.is_object()) return true;  // no key: every row
  for (const std::string& key : active_keys(spec)) {
    const Json& value = *entry_of(spec, key);
    if (text_index(key) >= 0 || key == "vpos" || key == "vact") {
      if (!all_texts(value)) return false;
    } else if (key == "flop_players") {
      for (const Json* option : options_of(value)) {
        if (!plain_flop_players(*option)) return false;
      }
    } else if (is_range_key(key) && value.is_array()) {
      for (std::size_t i = 0; i < 2 && i < value.size(); ++i) {
        if (!exact_number(value[i])) return false;
      }
    }
  }
  return true;
}

// One evaluate() call: the filter turned into conditions on the facts (each active key's bit in
// a row's fail mask), then one walk over the rows that tells which pass and, as asked, counts
// each key's options among the rows that every other key lets through.
class FilterFacts::Evaluation {
 public:
  Evaluation(const FilterFacts& facts, const HandFilterSpec& spec, unsigned want)
      : f_(facts), want_(want) {
    plan_conditions(spec);
    plan_villains();
    if (counting()) size_counts();
  }

  Outcome run() {
    Outcome out;
    for (std::size_t r = 0; r < f_.rows_.size(); ++r) {
      const Row& row = f_.rows_[r];
      const std::uint32_t fails = failed_keys(row);
      const Villains v = villains_of(r);
      if (fails == 0 && v.both) {
        ++out.shown;
        if (want_ & want_ids) out.ids.emplace_back(f_.ids_, row.id_begin, row.id_size);
        if (want_ & want_rowids) out.rowids.push_back(row.rowid);
      }
      if (!counting()) continue;
      if (fails == 0) count_villains(v);
      // A row counts for a key's options when no other key fails it: with two failing keys it
      // counts for none.
      if (v.both && (fails & (fails - 1)) == 0) count_options(row, fails);
    }
    if (counting()) out.counts = counts();
    // Rows come in the order their parts were read, not by rowid.
    std::sort(out.rowids.begin(), out.rowids.end());
    return out;
  }

 private:
  // Which of a row's opponents meet the villain keys: one meeting both, and one meeting each
  // alone (for the other key's counts). Without a key every opponent meets it.
  struct Villains {
    std::uint32_t begin, end;  // the row's actors
    bool both, by_pos, by_act;
  };

  bool counting() const { return (want_ & want_counts) != 0; }

  // ---- the plan ----

  // The conditions of the active keys; a key whose value adds nothing gets none. The villain
  // keys are kept apart: they test the row's opponents.
  void plan_conditions(const HandFilterSpec& spec) {
    std::uint32_t next_bit = 1;
    for (const std::string& key : active_keys(spec)) {
      const Json& value = *entry_of(spec, key);
      if (key == "vpos") {
        vpos_ = vpos_ ? vpos_ : &value;
        continue;
      }
      if (key == "vact") {
        vact_ = vact_ ? vact_ : &value;
        continue;
      }
      std::optional<Condition> c = condition_of(key, value);
      if (!c) continue;
      c->bit = next_bit;
      next_bit <<= 1;
      if (const int column = text_index(key); column >= 0)
        text_bits_[static_cast<std::size_t>(column)] = c->bit;
      if (key == "played") bit_played_ = c->bit;
      if (key == "flop_players") bit_players_ = c->bit;
      if (key == "flop_paired") bit_paired_ = c->bit;
      if (key == "flop_line") bit_line_ = c->bit;
      if (key == "result") bit_result_ = c->bit;
      if (key == "days") bit_days_ = c->bit;
      conditions_.push_back(std::move(*c));
    }
  }

  // The condition `key` with `value` sets, or none when it adds nothing (or the key is not a
  // filter's).
  std::optional<Condition> condition_of(const std::string& key, const Json& value) const {
    Condition c;
    if (const int column = text_index(key); column >= 0) {
      c.kind = Condition::text;
      c.column = column;
      c.codes.assign(f_.text_[column].size(), false);
      for (const Json* option : options_of(value)) {
        c.codes[code_in(f_.text_[column], option->get_ref<const std::string&>())] = true;
      }
      c.codes[0] = false;
      return c;
    }
    if (key == "played") {
      c.flags = played;
      return c;
    }
    if (key == "street" || key == "ipoop") {
      const std::string text = value.is_string() ? value.get<std::string>() : std::string();
      if (key == "street") {
        for (const auto& [name, flag] : STREETS) {
          if (text == name) c.flags = flag;
        }
      } else {
        c.flags = text == "ip" ? in_position : text == "oop" ? out_of_position : 0;
      }
      return c.flags != 0 ? std::optional(std::move(c)) : std::nullopt;
    }
    if (key == "flop_players") {
      c.kind = Condition::players;
      c.codes.assign(f_.flop_players_.size(), false);
      for (const Json* option : options_of(value)) {
        if (option->is_string() && option->get_ref<const std::string&>() == "4") {
          c.four_or_more = true;
          continue;
        }
        long long wanted = 0;
        if (option->is_string()) {
          const auto& digits = option->get_ref<const std::string&>();
          std::from_chars(digits.data(), digits.data() + digits.size(), wanted);
        } else {
          wanted = option->get<long long>();
        }
        for (std::size_t code = 1; code < f_.flop_players_.size(); ++code) {
          if (f_.flop_players_[code] == wanted) c.codes[code] = true;
        }
      }
      return c;
    }
    if (key == "flop_line" || key == "result") {
      for (const Json* option : options_of(value)) {
        const std::string text = option_text(*option);
        if (key == "flop_line") {
          for (const auto& [letter, flag] : LINE_LETTERS) {
            if (text == letter) c.flags |= flag;
          }
        } else {
          for (const auto& [outcome, flag] : OUTCOMES) {
            if (text == outcome) c.flags |= flag;
          }
        }
      }
      return c.flags != 0 ? std::optional(std::move(c)) : std::nullopt;
    }
    if (key == "flop_paired") {
      c.kind = Condition::paired;
      for (const Json* option : options_of(value)) {
        c.paired_values[option->is_string() && option->get_ref<const std::string&>() == "paired"] =
            true;
      }
      return c;
    }
    if (key == "days") {
      c.kind = Condition::weekday;
      for (const Json* option : options_of(value)) {
        const std::string text = option_text(*option);
        for (std::size_t d = 0; d < DAY_NAMES.size(); ++d) {
          if (text == DAY_NAMES[d]) c.days = static_cast<std::uint8_t>(c.days | (1u << d));
        }
      }
      return c.days != 0 ? std::optional(std::move(c)) : std::nullopt;
    }
    if (is_range_key(key)) {
      c.kind = key == "hours" ? Condition::hours : Condition::range;
      c.range_field = key == "pot" ? 0 : key == "eff" ? 1 : 2;
      if (value.is_array()) {
        if (value.size() > 0 && value[0].is_number()) {
          c.has_low = true;
          c.low = value[0].get<double>();
        }
        if (value.size() > 1 && value[1].is_number()) {
          c.has_high = true;
          c.high = value[1].get<double>();
        }
      }
      return c.has_low || c.has_high ? std::optional(std::move(c)) : std::nullopt;
    }
    return std::nullopt;  // a key outside the filters
  }

  // The opponents' positions and actions the villain keys allow, by code.
  void plan_villains() {
    const auto actor_set = [](const std::vector<std::string>& dictionary, const Json& value) {
      std::vector<bool> out(dictionary.size(), false);
      for (const Json* option : options_of(value)) {
        out[code_in(dictionary, option->get_ref<const std::string&>())] = true;
      }
      out[0] = false;
      return out;
    };
    if (vpos_) vpos_codes_ = actor_set(f_.actor_positions_, *vpos_);
    if (vact_) vact_codes_ = actor_set(f_.actor_actions_, *vact_);
  }

  void size_counts() {
    for (std::size_t i = 0; i < 8; ++i) text_counts_[i].assign(f_.text_[i].size(), 0);
    players_counts_.assign(f_.flop_players_.size(), 0);
    vpos_counts_.assign(f_.actor_positions_.size(), 0);
    vact_counts_.assign(f_.actor_actions_.size(), 0);
  }

  // ---- the walk ----

  // The bits of the keys whose conditions the row fails.
  std::uint32_t failed_keys(const Row& row) const {
    std::uint32_t fails = 0;
    for (const Condition& c : conditions_) {
      if (!passes(c, row)) fails |= c.bit;
    }
    return fails;
  }

  bool passes(const Condition& c, const Row& row) const {
    switch (c.kind) {
      case Condition::text:
        return c.codes[row.text[c.column]];
      case Condition::flag_any:
        return (row.flags & c.flags) != 0;
      case Condition::players:
        return row.flop_players != 0 &&
               (c.codes[row.flop_players] ||
                (c.four_or_more && f_.flop_players_[row.flop_players] >= 4));
      case Condition::paired:
        return row.flop_paired == 0   ? c.paired_values[0]
               : row.flop_paired == 1 ? c.paired_values[1]
                                      : false;
      case Condition::weekday:
        return row.weekday >= 0 && (c.days >> row.weekday & 1u) != 0;
      case Condition::range: {
        const double v = c.range_field == 0 ? row.pot : c.range_field == 1 ? row.eff : row.spr;
        return !std::isnan(v) && (!c.has_low || v >= c.low) && (!c.has_high || v <= c.high);
      }
      case Condition::hours:
        return row.hour >= 0 && (!c.has_low || row.hour >= c.low) &&
               (!c.has_high || row.hour < c.high);
    }
    return false;
  }

  Villains villains_of(std::size_t r) const {
    Villains v{f_.rows_[r].actors_begin,
               r + 1 < f_.rows_.size() ? f_.rows_[r + 1].actors_begin
                                       : static_cast<std::uint32_t>(f_.actors_.size()),
               !vpos_ && !vact_, !vpos_, !vact_};
    if (vpos_ || vact_) {
      for (std::uint32_t a = v.begin; a < v.end; ++a) {
        const bool pos_ok = !vpos_ || vpos_codes_[f_.actors_[a].position];
        const bool act_ok = !vact_ || vact_codes_[f_.actors_[a].action];
        v.both = v.both || (pos_ok && act_ok);
        v.by_pos = v.by_pos || pos_ok;
        v.by_act = v.by_act || act_ok;
      }
    }
    return v;
  }

  // The villain counts of a row that passes every other key: its opponents' distinct positions
  // (actions) among those with an action (position) the other villain key allows.
  void count_villains(const Villains& v) {
    if (v.by_act) {
      seen_.clear();
      for (std::uint32_t a = v.begin; a < v.end; ++a) {
        const Actor& x = f_.actors_[a];
        if (x.position == 0 || (vact_ && !vact_codes_[x.action])) continue;
        if (std::find(seen_.begin(), seen_.end(), x.position) != seen_.end()) continue;
        seen_.push_back(x.position);
        ++vpos_counts_[x.position];
      }
    }
    if (v.by_pos) {
      seen_.clear();
      for (std::uint32_t a = v.begin; a < v.end; ++a) {
        const Actor& x = f_.actors_[a];
        if (x.action == 0 || (vpos_ && !vpos_codes_[x.position])) continue;
        if (std::find(seen_.begin(), seen_.end(), x.action) != seen_.end()) continue;
        seen_.push_back(x.action);
        ++vact_counts_[x.action];
      }
    }
  }

  // The row's options, for each key that `fails` (at most one key's bit) leaves.
  void count_options(const Row& row, std::uint32_t fails) {
    const auto counts_for = [fails](std::uint32_t bit) { return (fails & ~bit) == 0; };
    for (std::size_t i = 0; i < 8; ++i) {
      if (row.text[i] != 0 && counts_for(text_bits_[i])) ++text_counts_[i][row.text[i]];
    }
    if (row.flop_players != 0 && counts_for(bit_players_)) ++players_counts_[row.flop_players];
    if (row.flop_paired >= 0 && row.flop_paired <= 1 && counts_for(bit_paired_)) {
      ++paired_counts_[static_cast<std::size_t>(row.flop_paired)];
    }
    if (counts_for(bit_line_)) {
      for (std::size_t l = 0; l < LINE_LETTERS.size(); ++l) {
        if (row.flags & LINE_LETTERS[l].second) ++line_counts_[l];
      }
    }
    if (counts_for(bit_result_)) {
      for (std::size_t o = 0; o < OUTCOMES.size(); ++o) {
        if (row.flags & OUTCOMES[o].second) ++result_counts_[o];
      }
    }
    if (row.weekday >= 0 && counts_for(bit_days_))
      ++day_counts_[static_cast<std::size_t>(row.weekday)];
    if ((row.flags & played) && counts_for(bit_played_)) ++played_count_;
  }

  // ---- the counts ----

  // The counts by key and option text, as option_counts() gives them.
  FilterOptionCounts counts() const {
    FilterOptionCounts out;
    auto& options = out.options;
    for (std::size_t i = 0; i < 8; ++i) {
      auto& group = options[std::string(TEXT_KEYS[i].first)];
      for (std::size_t code = 1; code < text_counts_[i].size(); ++code) {
        if (text_counts_[i][code] > 0) group[f_.text_[i][code]] = text_counts_[i][code];
      }
    }
    {
      auto& group = options["result"];
      for (std::size_t o = 0; o < OUTCOMES.size(); ++o) {
        group[std::string(OUTCOMES[o].first)] = result_counts_[o];
      }
    }
    {
      auto& group = options["flop_players"];
      for (std::size_t code = 1; code < f_.flop_players_.size(); ++code) {
        if (players_counts_[code] == 0) continue;
        const long long v = f_.flop_players_[code];
        group[v >= 4 ? std::string("4") : std::to_string(v)] += players_counts_[code];
      }
    }
    {
      auto& group = options["flop_paired"];
      if (paired_counts_[1] > 0) group["paired"] = paired_counts_[1];
      if (paired_counts_[0] > 0) group["unpaired"] = paired_counts_[0];
    }
    {
      auto& group = options["flop_line"];
      for (std::size_t l = 0; l < LINE_LETTERS.size(); ++l) {
        group[std::string(LINE_LETTERS[l].first)] = line_counts_[l];
      }
    }
    {
      auto& group = options["days"];
      for (std::size_t d = 0; d < DAY_NAMES.size(); ++d) {
        if (day_counts_[d] > 0) group[std::string(DAY_NAMES[d])] = day_counts_[d];
      }
    }
    {
      auto& positions = options["vpos"];
      for (std::size_t code = 1; code < vpos_counts_.size(); ++code) {
        if (vpos_counts_[code] > 0) positions[f_.actor_positions_[code]] = vpos_counts_[code];
      }
      auto& actions = options["vact"];
      for (std::size_t code = 1; code < vact_counts_.size(); ++code) {
        if (vact_counts_[code] > 0) actions[f_.actor_actions_[code]] = vact_counts_[code];
      }
    }
    out.played = played_count_;
    return out;
  }

  const FilterFacts& f_;
  const unsigned want_;

  std::vector<Condition> conditions_;
  std::array<std::uint32_t, 8> text_bits_{};
  std::uint32_t bit_played_ = 0, bit_players_ = 0, bit_paired_ = 0, bit_line_ = 0, bit_result_ = 0,
                bit_days_ = 0;
  const Json* vpos_ = nullptr;
  const Json* vact_ = nullptr;
  std::vector<bool> vpos_codes_, vact_codes_;

  std::array<std::vector<long long>, 8> text_counts_;
  std::vector<long long> players_counts_, vpos_counts_, vact_counts_;
  std::array<long long, 5> line_counts_{};
  std::array<long long, 3> result_counts_{};
  std::array<long long, 7> day_counts_{};
  std::array<long long, 2> paired_counts_{};
  long long played_count_ = 0;
  std::vector<std::uint32_t> seen_;
};

FilterFacts::Outcome FilterFacts::evaluate(const HandFilterSpec& spec, unsigned want) const {
  if (!supports(spec)) throw std::invalid_argument("filter outside what the facts can compare");
  return Evaluation(*this, spec, want).run();
}

FilterContext filter_context(Connection& conn, const std::string& subject,
                             const std::string& scope_sql,
                             const std::vector<SqlValue>& scope_params,
                             const HandFilterSpec& spec) {
  const auto facts = cached_filter_facts(conn, subject, scope_sql, scope_params);
  FilterContext out;
  out.total = static_cast<long long>(facts->rows());
  out.largest_pot = facts->largest_pot();
  out.missing = facts->facts_missing();
  if (facts->supports(spec)) {
    auto outcome = facts->evaluate(spec, FilterFacts::want_counts);
    out.shown = outcome.shown;
    out.counts = std::move(outcome.counts);
  } else {
    out.shown =
        static_cast<long long>(matching_hand_ids(conn, scope_sql, scope_params, spec).size());
    out.counts = option_counts(conn, scope_sql, scope_params, spec);
  }
  return out;
}

}  // namespace quillrake::database
