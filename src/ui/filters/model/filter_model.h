#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_writer.h"
#include "database/hand_filter.h"

// The filter model both Filters panels follow: the 22 filter definitions, their nine sections,
// one value per key with its inactive form, the filter object the panel reports, the import of a
// saved or initial filter, and the texts of the active-filter chips. Plain code: the native panel
// owns one, and the hand-list page's script is a port of it (web/filter_model.js).
namespace quillrake::ui::filters {

enum class FilterKind { toggle, set, one, range };

struct FilterOption {
  std::string value;
  std::string label;
};

/// One filter key. Ranges carry bounds, step and unit; sets and one-value keys their options
/// (`holes` has none: its choices are the 169 cells of the hole-card grid).
struct FilterDef {
  std::string key;
  FilterKind kind = FilterKind::set;
  std::string label;
  std::vector<FilterOption> options;
  double min = 0;
  double max = 0;
  double step = 1;
  std::string unit;  ///< "bb" or empty
};

/// The pot range's maximum until the owner says otherwise, in big blinds.
inline constexpr double DEFAULT_POT_MAX = 10;
/// The effective-stack and SPR ranges' fixed maxima.
inline constexpr double EFF_MAX = 250;
inline constexpr double SPR_MAX = 20;

/// A site option: (source key, label).
using SiteOption = std::pair<std::string, std::string>;

/// The 22 definitions in their fixed order (also the order of active keys, of the reported keys and
/// of the chips), with the first-person labels when `subject_is_hero`.
std::vector<FilterDef> filter_defs(bool subject_is_hero = true, double pot_max = DEFAULT_POT_MAX,
                                   const std::vector<std::string>& stakes = {},
                                   const std::vector<SiteOption>& sites = {});

/// One block of the panel. `title_key` names a key whose label is the title (sections 1 and 2),
/// else `title` is it.
struct FilterSection {
  std::string_view title;
  std::string_view title_key;
  std::vector<std::string_view> keys;
  bool starts_open = false;
  std::string_view tooltip;
};

/// The nine sections, in panel order. `played` belongs to none.
extern const std::array<FilterSection, 9> SECTIONS;

/// The tooltip of the villain section's title.
inline constexpr std::string_view VILLAIN_TOOLTIP =
    "Opponents who put money in preflop (opened, limped, called or raised). Pick one or more "
    "positions; add an action to say what they did.";

/// The title a section shows: the label of its title key, or its title; the last section reads
/// "Day & time" when both `stakes` and `sites` are hidden.
std::string section_title(const FilterSection& section, const std::vector<FilterDef>& defs,
                          const std::set<std::string>& hidden);

/// The sections the panel shows: those with a key that is not hidden.
std::vector<const FilterSection*> visible_sections(const std::set<std::string>& hidden);

/// The 169 hand notations of the hole-card grid, row by row: the pair on the diagonal, suited
/// above it ("AKs"), offsuit below ("AKo"), ranks A K Q J T 9 ... 2.
const std::array<std::string, 169>& grid_notations();
/// The notation of the grid cell in `row`, `column` (0 to 12 each).
std::string grid_notation(int row, int column);

/// The hole-card quick picks: "Pairs", "Suited", "Offsuit", "Broadways" (both cards T or higher),
/// "Any ace" (first card an ace, pairs included), each with its notations.
struct QuickPick {
  std::string_view label;
  std::vector<std::string> notations;
};
const std::vector<QuickPick>& quick_picks();

/// A number as range texts write it: without decimals when whole, else in its shortest form
/// ("12.5").
std::string number_text(double x);

/// The display form of one end of a range key ("12bb", "250+bb", "20+", "07:00").
std::string range_display(const FilterDef& def, double x);

/// One key's value. Only the member of the definition's kind is used.
struct FilterValue {
  std::vector<std::string> set;  ///< selected values in the order they were added
  std::string one = "any";
  bool on = false;
  double low = 0;
  double high = 0;
};

/// The panel's filter state over a list of definitions.
class FilterState {
 public:
  explicit FilterState(std::vector<FilterDef> defs, std::set<std::string> hidden = {});

  const std::vector<FilterDef>& defs() const { return defs_; }
  /// The definition of `key`, or null for a key outside them.
  const FilterDef* def(std::string_view key) const;
  const std::set<std::string>& hidden() const { return hidden_; }
  bool is_hidden(std::string_view key) const;

  /// Whether `key` narrows the hands: a non-empty set, a one-value key other than "any", a
  /// toggle that is on, a range off either bound. Hidden and unknown keys never are.
  bool is_active(std::string_view key) const;
  /// The active keys in definition order.
  std::vector<std::string> active_keys() const;

  /// The filter object: for each active key in definition order, a set as its sorted values, a
  /// one-value key its value, a toggle true, a range [low, high] with null for an end at its bound.
  /// An inactive state gives an empty object.
  database::HandFilterSpec spec() const;

  /// Resets every key, then takes each entry of `spec` whose key is defined and not hidden: a
  /// set its listed texts as they are (values without an option still count), a one-value key
  /// its text, a toggle the truth of its value, a range its pair with null ends read as the
  /// bounds. An entry of the wrong JSON type is dropped; so is everything of the filter that is not
  /// an object (none included).
  void load_spec(const std::optional<database::HandFilterSpec>& spec);

  /// The chip text of `key`: none for a toggle; "5bb+", "up to 40bb" or "10bb – 20bb" for a
  /// range; the option label of a one-value key; up to four hole-card notations in rank order
  /// or "{n} hands"; else the labels of the selected options in option order.
  std::string describe(std::string_view key) const;

  /// Restores the inactive value of `key` (empty set, "any", off, [minimum, maximum]).
  void reset_key(std::string_view key);
  void clear_all();

  const FilterValue& value(std::string_view key) const;

  /// Adds `option` to a set key, or removes it when selected.
  void toggle_option(std::string_view key, const std::string& option);
  /// Selects (`select`) or deselects every one of `options` in a set key.
  void select_options(std::string_view key, const std::vector<std::string>& options, bool select);
  /// A quick pick on `holes`: removes the group when every hand of it is selected, else adds it.
  void quick_pick(const QuickPick& pick);
  void set_one(std::string_view key, const std::string& option);
  void flip(std::string_view key);
  /// Both ends of a range as given (a slider drag).
  void set_range(std::string_view key, double low, double high);
  /// A number typed into a range's low (`high_end` false) or high box: an unreadable or empty
  /// text resets that end to its bound; a number is limited to the bound on its side only, not
  /// rounded to the step and not put in order with the other end.
  void type_end(std::string_view key, bool high_end, std::string_view text);

  /// The pot range's new maximum: a high end at the old maximum moves to the new one, else it is
  /// limited to it; the low end is limited to the high end.
  void set_pot_max(double pot_max);

 private:
  FilterValue& value_ref(std::string_view key);
  FilterValue inactive(const FilterDef& def) const;

  std::vector<FilterDef> defs_;
  std::set<std::string> hidden_;
  std::vector<FilterValue> values_;
};

/// Reads a typed range end: optional blanks, sign, digits with an optional fraction and an
/// optional exponent; none for anything else, and for a value that is not finite.
std::optional<double> read_typed_number(std::string_view text);

}  // namespace quillrake::ui::filters
