/*
 * Keeps hand-written tables about the reference charts and answers yes-or-no questions from them
 * by linear scan. Each table is built on the first call of its function and then shared by const
 * reference. Keys are compared exactly, including the open size, so table rows and callers must
 * both take that size from open_size_bb. A key that is not listed counts as supported and free of
 * gaps, but not as verified.
 */
#include "core/coaching/gto_data_quality.h"

#include <algorithm>

namespace quillrake::core::coaching {

namespace {

// Shared by every row of SOURCE_VERIFIED, so changing it re-dates all of those charts at once.
constexpr std::string_view CHECK_DATE = "2026-09-30";
constexpr std::string_view THREEBET_ONLY = "3-bet frequencies only; calls not recorded";

// The size is read before `opener` is moved into the key; the other order could look up an emptied
// string. A seat without an open size gets 0.
DatasetKey threebet(std::string seat, std::string opener) {
  const double open = open_size_bb(opener).value_or(0.0);
  return {"THREEBET_RANGES", HeadsUpKey{std::move(seat), std::move(opener), open}};
}

DatasetKey rfi(std::string seat) { return {"RFI_RANGES", std::move(seat)}; }

// A key compared with a probe: the probe may name its dataset by any string type.
bool same(const DatasetKey& stored, std::string_view dataset, const ChartKey& key) {
  return stored.dataset == dataset && stored.key == key;
}

// Returns a pointer into the table itself, or null when no row matches. Keys holding different
// variant alternatives never compare equal, so a seat key cannot match a heads-up key.
template <class Value>
const Value* find_in(const KeyedTable<DatasetKey, Value>& table, std::string_view dataset,
                     const ChartKey& key) {
  for (const auto& [k, v] : table)
    if (same(k, dataset, key)) return &v;
  return nullptr;
}

}  // namespace

// A hand listed here is answered as unknown. Without its row, its absence from the chart would
// read as a decision not to play it.
const KeyedTable<DatasetKey, GapReasons>& KNOWN_GAPS() {
  static const KeyedTable<DatasetKey, GapReasons> table({
      {rfi("UTG"), {{"KQo", "absent while KJo opens 80%"}}},
      {rfi("MP"), {{"KQo", "absent while KJo opens 100%"}}},
      {rfi("CO"), {{"KQo", "absent while KJo opens 100%"}}},
      {rfi("BTN"), {{"KQo", "absent while KJo opens 100%"}}},
      {rfi("SB"), {{"KQo", "absent while KJo opens 100%"}, {"T9s", "absent while T8s opens 100%"}}},
  });
  return table;
}

const KeyedTable<DatasetKey, std::string>& UNSUPPORTED_SPOTS() {
  static const KeyedTable<DatasetKey, std::string> table({
      {threebet("MP", "UTG"), std::string(THREEBET_ONLY)},
      {threebet("CO", "UTG"), std::string(THREEBET_ONLY)},
  });
  return table;
}

const KeyedTable<DatasetKey, std::string>& SOURCE_VERIFIED() {
  static const KeyedTable<DatasetKey, std::string> table = [] {
    // The rows are built from seat pairs through threebet, so each key carries the same open size
    // that a look-up computes.
    std::vector<std::pair<DatasetKey, std::string>> rows;
    for (const auto& [seat, opener] :
         std::initializer_list<std::pair<const char*, const char*>>{{"BTN", "UTG"},
                                                                    {"SB", "UTG"},
                                                                    {"BB", "UTG"},
                                                                    {"CO", "MP"},
                                                                    {"BTN", "MP"},
                                                                    {"SB", "MP"},
                                                                    {"BB", "MP"},
                                                                    {"BTN", "CO"},
                                                                    {"SB", "CO"},
                                                                    {"BB", "CO"},
                                                                    {"SB", "BTN"},
                                                                    {"BB", "BTN"},
                                                                    {"BB", "SB"}})
      rows.emplace_back(threebet(seat, opener), std::string(CHECK_DATE));
    return KeyedTable<DatasetKey, std::string>(std::move(rows));
  }();
  return table;
}

const KeyedTable<DatasetKey, std::vector<std::string>>& REVIEWED_INVERSIONS() {
  // The shipped solve's places where a pair or suited ace is played less often than a weaker one
  // of its kind, reviewed and kept. In the two 3-bet-only charts the stronger hands flat more and
  // calls are not recorded; elsewhere the mixes are close. No look-up reads it.
  static const KeyedTable<DatasetKey, std::vector<std::string>> table({
      {rfi("UTG"), {"A6s<A5s", "A4s<A2s", "A3s<A2s"}},
      {threebet("MP", "UTG"), {"QQ<TT", "JJ<TT", "TT<99", "66<22", "55<22", "44<22", "33<22"}},
      {threebet("CO", "UTG"), {"KK<TT", "QQ<TT", "JJ<TT", "TT<99", "AKs<AQs"}},
      {threebet("BTN", "MP"), {"JJ<TT", "A6s<A5s"}},
      {threebet("BTN", "CO"), {"33<22"}},
      {threebet("BB", "BTN"), {"44<33"}},
      {threebet("BB", "SB"), {"55<44", "44<33"}},
  });
  return table;
}

// This is a deny list: a misspelled dataset name or an unknown key also returns true, so a caller
// still has to check that the chart exists.
bool spot_supported(std::string_view dataset, const ChartKey& key) {
  return find_in(UNSUPPORTED_SPOTS(), dataset, key) == nullptr;
}

// The label must match exactly. T9s is a gap for the SB opening chart but not for the MP one,
// whose row lists only KQo.
bool is_gap(std::string_view dataset, const ChartKey& key, std::string_view hand) {
  const GapReasons* gaps = find_in(KNOWN_GAPS(), dataset, key);
  return gaps &&
         std::any_of(gaps->begin(), gaps->end(), [&](const auto& g) { return g.first == hand; });
}

// The two tables share no key at present; the second test makes the unsupported mark win if a
// chart is ever listed in both.
bool is_source_verified(std::string_view dataset, const ChartKey& key) {
  return find_in(SOURCE_VERIFIED(), dataset, key) != nullptr && spot_supported(dataset, key);
}

}  // namespace quillrake::core::coaching
