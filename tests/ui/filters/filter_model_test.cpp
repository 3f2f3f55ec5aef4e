/*
 * Tests the filter model without any widgets. Most of the behaviour comes from a JSON file: each
 * case there builds a FilterState, apply() runs its steps on it one by one, and check() compares
 * the outcome with the expected values the case names. The remaining tests cover what the model is
 * built from: definitions and sections, the 13 by 13 hand grid, quick picks, and the reading and
 * writing of numbers.
 */
#include "ui/filters/model/filter_model.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "test_paths.h"

namespace quillrake::ui::filters {
namespace {

using base::Json;

// The cases shared with the page's model (the page runs the same file in its view test).
const Json& cases() {
  // Parsed once, on first use. The returned reference points into this static object and so stays
  // valid for the whole run.
  static const Json all =
      Json::parse(test::read_file(test::data_dir() / "filters" / "model_cases.json"));
  return all.at("cases");
}

// Holds just a position in cases(), so the parameters stay small and the JSON isn't copied.
struct ModelCase {
  std::size_t index;
};
// GoogleTest finds this by its name and prints the case's own name in place of raw bytes.
void PrintTo(const ModelCase& c, std::ostream* os) {
  *os << cases()[c.index].at("name").get<std::string>();
}

std::vector<ModelCase> all_cases() {
  std::vector<ModelCase> out;
  for (std::size_t i = 0; i < cases().size(); ++i) out.push_back({i});
  return out;
}

// Throws on an unknown label, so a misspelt name in the case file fails the test instead of
// picking nothing.
const QuickPick& pick_named(const std::string& label) {
  for (const QuickPick& p : quick_picks()) {
    if (p.label == label) return p;
  }
  throw std::out_of_range("no quick pick " + label);
}

// A step is an object with a single entry: the key names the operation, the value holds its
// argument, or an array of arguments in the order of the call.
void apply(FilterState& state, const Json& step) {
  // The step's one key and value, read through the object itself: a binding to the element of
  // a temporary items() view would outlive it.
  const std::string& op = step.begin().key();
  const Json& arg = step.begin().value();
  if (op == "load") {
    state.load_spec(arg);
  } else if (op == "toggle") {
    state.toggle_option(arg[0].get<std::string>(), arg[1].get<std::string>());
  } else if (op == "select") {
    state.select_options(arg[0].get<std::string>(), arg[1].get<std::vector<std::string>>(),
                         arg[2].get<bool>());
  } else if (op == "quick") {
    state.quick_pick(pick_named(arg.get<std::string>()));
  } else if (op == "one") {
    state.set_one(arg[0].get<std::string>(), arg[1].get<std::string>());
  } else if (op == "flip") {
    state.flip(arg.get<std::string>());
  } else if (op == "range") {
    state.set_range(arg[0].get<std::string>(), arg[1].get<double>(), arg[2].get<double>());
  } else if (op == "type") {
    // "high" means the upper end of the range; any other word is taken as the lower end. The typed
    // text is passed on unparsed.
    state.type_end(arg[0].get<std::string>(), arg[1].get<std::string>() == "high",
                   arg[2].get<std::string>());
  } else if (op == "pot_max") {
    state.set_pot_max(arg.get<double>());
  } else if (op == "reset") {
    state.reset_key(arg.get<std::string>());
  } else if (op == "clear") {
    state.clear_all();
  } else {
    // FAIL() returns from this function only. The caller's loop goes on with the later steps, but
    // the test is already marked as failed.
    FAIL() << "unknown step " << op;
  }
}

// Compares only the keys present in `expect`, so a case states just what it is about and the rest
// goes unchecked.
void check(const FilterState& state, const Json& expect, const std::set<std::string>& hidden) {
  if (expect.contains("spec")) {
    EXPECT_EQ(state.spec(), expect["spec"]) << state.spec().dump();
  }
  if (expect.contains("active")) {
    EXPECT_EQ(state.active_keys(), expect["active"].get<std::vector<std::string>>());
  }
  if (expect.contains("describe")) {
    for (const auto& [key, text] : expect["describe"].items()) {
      EXPECT_EQ(state.describe(key), text.get<std::string>()) << key;
    }
  }
  if (expect.contains("labels")) {
    for (const auto& [key, text] : expect["labels"].items()) {
      // Must be an ASSERT: it leaves the function before the next line would follow a null
      // pointer.
      ASSERT_NE(state.def(key), nullptr) << key;
      EXPECT_EQ(state.def(key)->label, text.get<std::string>()) << key;
    }
  }
  if (expect.contains("sections")) {
    std::vector<std::string> titles;
    for (const FilterSection* section : visible_sections(hidden)) {
      titles.push_back(section_title(*section, state.defs(), hidden));
    }
    EXPECT_EQ(titles, expect["sections"].get<std::vector<std::string>>());
  }
}

class FilterModelCase : public ::testing::TestWithParam<ModelCase> {};

TEST_P(FilterModelCase, HoldsWhatTheCaseSays) {
  const Json& c = cases()[GetParam().index];
  std::vector<std::string> stakes;
  std::vector<SiteOption> sites;
  // Fields left out of a case fall back to defaults: no stakes, no sites, nothing hidden, and
  // below `hero` true and the default pot maximum.
  if (c.contains("stakes")) stakes = c["stakes"].get<std::vector<std::string>>();
  if (c.contains("sites")) {
    for (const Json& pair : c["sites"]) sites.emplace_back(pair[0], pair[1]);
  }
  std::set<std::string> hidden;
  if (c.contains("hidden")) {
    for (const Json& key : c["hidden"]) hidden.insert(key.get<std::string>());
  }
  FilterState state(
      filter_defs(c.value("hero", true), c.value("pot_max", DEFAULT_POT_MAX), stakes, sites),
      hidden);
  for (const Json& step : c["steps"]) apply(state, step);
  check(state, c["expect"], hidden);
  // The second round goes on with the same state, so a case can check what later steps do to an
  // earlier result.
  if (c.contains("then")) {
    for (const Json& step : c["then"]) apply(state, step);
    check(state, c["then_expect"], hidden);
  }
}

INSTANTIATE_TEST_SUITE_P(SharedCases, FilterModelCase, ::testing::ValuesIn(all_cases()));

TEST(FilterModel, DefinitionsAndSectionsCoverEveryKeyOnce) {
  const auto defs = filter_defs();
  ASSERT_EQ(defs.size(), 22u);
  // A multiset, so that a key listed in two sections counts as 2 and is caught.
  std::multiset<std::string> in_sections;
  for (const FilterSection& section : SECTIONS) {
    for (auto key : section.keys) in_sections.insert(std::string(key));
  }
  for (const FilterDef& d : defs) {
    EXPECT_EQ(in_sections.count(d.key), d.key == "played" ? 0u : 1u) << d.key;
  }
  // 22 definitions less "played" make 21. With each of those found once above, this total also
  // rules out a section key that has no definition.
  EXPECT_EQ(in_sections.size(), 21u);
}

// Index 0 is the ace and 12 the two. Above the diagonal hands are suited, below it offsuit, with
// the higher rank written first either way: row 4, column 8 is T6s, row 12, column 11 is 32o.
TEST(FilterModel, GridCellsFollowTheRankOrder) {
  EXPECT_EQ(grid_notation(0, 0), "AA");
  EXPECT_EQ(grid_notation(0, 1), "AKs");
  EXPECT_EQ(grid_notation(1, 0), "AKo");
  EXPECT_EQ(grid_notation(12, 11), "32o");
  EXPECT_EQ(grid_notation(4, 8), "T6s");
  const auto& all = grid_notations();
  // The set drops duplicates, so 169 = 13 x 13 means that many different hands.
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 169u);
  EXPECT_THROW(grid_notation(13, 0), std::out_of_range);
}

TEST(FilterModel, QuickPickGroupsHoldTheirHands) {
  // Suited and offsuit hands are 13 x 12 / 2 = 78 each. Broadways use the five ranks from T to A:
  // 5 pairs, 10 suited, 10 offsuit. Any ace is AA plus 12 suited and 12 offsuit.
  const std::vector<std::pair<std::string, std::size_t>> sizes = {
      {"Pairs", 13}, {"Suited", 78}, {"Offsuit", 78}, {"Broadways", 25}, {"Any ace", 25}};
  for (const auto& [label, size] : sizes) EXPECT_EQ(pick_named(label).notations.size(), size);
  const auto& broadways = pick_named("Broadways").notations;
  EXPECT_NE(std::find(broadways.begin(), broadways.end(), "KTo"), broadways.end());
  EXPECT_EQ(std::find(broadways.begin(), broadways.end(), "K9s"), broadways.end());
}

// An empty `value` means that the text has to be rejected.
struct TypedCase {
  const char* text;
  std::optional<double> value;
};
void PrintTo(const TypedCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TypedNumber : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedNumber, ReadsOnlyPlainNumbers) {
  EXPECT_EQ(read_typed_number(GetParam().text), GetParam().value);
}

// Spaces around the number, a sign, an exponent and a bare point on one side are accepted.
// Trailing letters, a decimal comma, hex, inf and nan are not, nor is 1e999, which is too large
// for a double.
INSTANTIATE_TEST_SUITE_P(
    Texts, TypedNumber,
    ::testing::Values(TypedCase{"12", 12.0}, TypedCase{" 12.5 ", 12.5}, TypedCase{".5", 0.5},
                      TypedCase{"5.", 5.0}, TypedCase{"-3", -3.0}, TypedCase{"+4", 4.0},
                      TypedCase{"1e2", 100.0}, TypedCase{"", std::nullopt},
                      TypedCase{"abc", std::nullopt}, TypedCase{"12bb", std::nullopt},
                      TypedCase{"inf", std::nullopt}, TypedCase{"nan", std::nullopt},
                      TypedCase{"0x10", std::nullopt}, TypedCase{"1e999", std::nullopt},
                      TypedCase{".", std::nullopt}, TypedCase{"1,5", std::nullopt}));

TEST(FilterModel, NumberTextsAreShortestAndWholeWithoutDecimals) {
  EXPECT_EQ(number_text(10.0), "10");
  EXPECT_EQ(number_text(12.5), "12.5");
  EXPECT_EQ(number_text(0.1), "0.1");
  // Negative zero must not show its sign.
  EXPECT_EQ(number_text(-0.0), "0");
  const auto defs = filter_defs();
  const auto def = [&](const char* key) {
    return *std::find_if(defs.begin(), defs.end(),
                         [&](const FilterDef& d) { return d.key == key; });
  };
  EXPECT_EQ(range_display(def("pot"), 7), "7bb");
  // Above the top of its range a value shows as the top with a plus: 260 becomes "250+bb", while
  // 245 is shown as it is. For "spr" the top value 20 itself already carries the plus.
  EXPECT_EQ(range_display(def("eff"), 260), "250+bb");
  EXPECT_EQ(range_display(def("eff"), 245), "245bb");
  EXPECT_EQ(range_display(def("spr"), 20), "20+");
  EXPECT_EQ(range_display(def("hours"), 9), "09:00");
  EXPECT_EQ(range_display(def("hours"), 24), "24:00");
}

}  // namespace
}  // namespace quillrake::ui::filters
