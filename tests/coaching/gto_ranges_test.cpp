/*
 * Pins the preflop range tables: the shipped charts must hold certain rows, use keys that fit the
 * seat order and open sizes, form the full set of charts, and match the data file and its
 * provenance record. Further tests cover the register of gaps, unsupported spots and reviewed
 * inversions, and the parser that builds the tables from JSON text. The shipped tables are reached
 * through functions such as RFI_RANGES(), while the parser tests hand their own text to
 * detail::parse_range_tables and inspect what it returns. A heads-up key names the seat behind the
 * opener first, then the opener, then the open size in big blinds.
 */
#include "core/coaching/gto_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "base/digest.h"
#include "base/errors.h"
#include "base/json_writer.h"
#include "core/coaching/gto_data_quality.h"
#include "test_paths.h"

namespace quillrake::core::coaching {
namespace {

// Throws instead of asserting, because GoogleTest's fatal assertions need a function that returns
// void. The exception fails the running test and names the missing chart or hand. The result
// refers into the table, so the table has to outlive it.
const RangeEntry& entry(const KeyedTable<HeadsUpKey, RangeChart>& table, const HeadsUpKey& key,
                        const std::string& hand) {
  const RangeChart* chart = table.find(key);
  if (!chart) throw std::runtime_error("no chart " + key.seat + "/" + key.opener);
  const RangeEntry* e = chart->find(hand);
  if (!e) throw std::runtime_error("no hand " + hand);
  return *e;
}

// Lets a test write an expected row as a braced list. A RangeEntry holds either such a set of
// actions or one bare number.
ActionFrequencies actions(std::vector<ActionFrequencies::Entry> e) {
  return ActionFrequencies(std::move(e));
}

// These rows are part of the reference whatever solver run produced the file.
TEST(ShippedRanges, HoldTheQuotedRows) {
  const OpenChart* utg = RFI_RANGES().find("UTG");
  ASSERT_NE(utg, nullptr);
  for (const char* pair : {"AA", "KK", "QQ", "JJ", "TT", "99", "88", "77", "66"})
    EXPECT_EQ(*utg->find(pair), 1.0) << pair;
  // The shares are compared without a tolerance, so the data must give exactly these decimals.
  const std::vector<std::pair<const char*, double>> utg_rows{
      {"55", 0.5},   {"44", 0.2},  {"33", 0.2},  {"22", 0.2},  {"KJo", 0.8}, {"QJo", 0.4},
      {"K7s", 0.67}, {"A2s", 0.5}, {"98s", 0.1}, {"87s", 0.1}, {"76s", 0.1}};
  for (const auto& [hand, f] : utg_rows) {
    ASSERT_NE(utg->find(hand), nullptr) << hand;
    EXPECT_EQ(*utg->find(hand), f) << hand;
  }
  // A missing hand yields a null pointer, not a share of 0. For KQo the register records this as a
  // gap, because the weaker KJo is opened.
  for (const char* absent : {"KQo", "65s", "54s"}) EXPECT_EQ(utg->find(absent), nullptr) << absent;
  for (const char* seat : {"MP", "CO", "BTN", "SB"}) {
    const OpenChart* chart = RFI_RANGES().find(seat);
    ASSERT_NE(chart, nullptr) << seat;
    EXPECT_EQ(chart->find("KQo"), nullptr) << seat;
    ASSERT_NE(chart->find("KJo"), nullptr) << seat;
    EXPECT_EQ(*chart->find("KJo"), 1.0) << seat;
  }
  const OpenChart& sb = *RFI_RANGES().find("SB");
  EXPECT_EQ(sb.find("T9s"), nullptr);
  EXPECT_EQ(*sb.find("T8s"), 1.0);
  // Both must be opened with some share, or the look-up for SB facing a 3-bet from BB would give
  // no answer for them.
  EXPECT_GT(*sb.find("AKo"), 0.0);
  EXPECT_GT(*sb.find("A5s"), 0.0);
  // When the others fold, the big blind has won the pot already, so there is no opening decision
  // to chart.
  EXPECT_FALSE(RFI_RANGES().contains("BB"));

  const HeadsUpKey bb_btn{"BB", "BTN", 2.5};
  const auto& threebet = THREEBET_RANGES();
  EXPECT_EQ(entry(threebet, bb_btn, "AA"), RangeEntry(actions({{"3bet", 1.0}})));
  EXPECT_EQ(entry(threebet, bb_btn, "QJs"), RangeEntry(actions({{"call", 1.0}})));
  EXPECT_EQ(entry(threebet, bb_btn, "T9s"),
            RangeEntry(actions({{"3bet", 0.605}, {"call", 0.395}})));
  EXPECT_EQ(entry(threebet, bb_btn, "77"), RangeEntry(actions({{"3bet", 0.07}, {"call", 0.93}})));
  EXPECT_EQ(entry(threebet, bb_btn, "K9o"),
            RangeEntry(actions({{"3bet", 0.525}, {"call", 0.475}})));
  // A missing row in this chart stands for a hand that is folded throughout.
  EXPECT_EQ(threebet.find(bb_btn)->find("72o"), nullptr);
  EXPECT_EQ(std::get<ActionFrequencies>(entry(threebet, {"BTN", "CO", 2.3}, "22")).get("call"),
            0.08);
  // The 3bet share has to read as 0 here, so that 0.08 of calls leaves 0.92 for folding.
  EXPECT_EQ(std::get<ActionFrequencies>(entry(threebet, {"BTN", "CO", 2.3}, "22")).get("3bet"),
            0.0);

  const HeadsUpKey mp_utg{"MP", "UTG", 2.0};
  const std::vector<std::pair<const char*, double>> bare{
      {"AA", 1.0}, {"QJs", 0.194}, {"77", 0.26}, {"22", 0.09}};
  for (const auto& [hand, f] : bare)
    EXPECT_EQ(entry(threebet, mp_utg, hand), RangeEntry(f)) << hand;
  // Exactly two charts hold bare 3-bet fractions, and nothing else.
  for (const auto& [key, chart] : threebet) {
    // The rows are either all bare numbers or all action maps within a chart. Code that reads a
    // bare number learns how often the hand 3-bets, but not how often it calls.
    const bool bare_chart = key.opener == "UTG" && (key.seat == "MP" || key.seat == "CO");
    for (const auto& [hand, e] : chart)
      EXPECT_EQ(std::holds_alternative<double>(e), bare_chart)
          << key.seat << "/" << key.opener << " " << hand;
  }
  EXPECT_TRUE(threebet.contains(HeadsUpKey{"CO", "UTG", 2.0}));

  const HeadsUpKey bb_sb{"BB", "SB", 3.0};
  const auto& fourbet = FOURBET_RANGES();
  const auto four = [&](const HeadsUpKey& k, const char* hand) {
    // std::get throws if the row holds a bare number, so a 4-bet chart in the wrong form fails
    // here too.
    return std::get<ActionFrequencies>(entry(fourbet, k, hand));
  };
  EXPECT_EQ(four(bb_sb, "AKo").get("allin"), 0.21);
  EXPECT_EQ(four(bb_sb, "AKo").get("4bet"), 0.79);
  EXPECT_EQ(four(bb_sb, "TT").get("allin"), 0.441);
  EXPECT_EQ(four(bb_sb, "TT").get("4bet"), 0.559);
  EXPECT_EQ(four(bb_sb, "A5s").get("4bet"), 0.36);
  EXPECT_EQ(four(bb_sb, "A5s").get("call"), 0.64);
  EXPECT_EQ(four(bb_sb, "KQo").get("4bet"), 0.929);
  EXPECT_EQ(four(bb_sb, "KQo").get("call"), 0.071);
  // Comparing the whole entry list also proves that no other action is listed; the other 0.995 is
  // folded.
  EXPECT_EQ(four(bb_sb, "65s").entries(), actions({{"call", 0.005}}).entries());
  // The chart keeps this row although UTG does not open 65s. Leaving such hands unanswered is up
  // to the code that looks up a mix, not to the table.
  EXPECT_EQ(four(mp_utg, "65s").entries(), actions({{"call", 1.0}}).entries());
  EXPECT_EQ(fourbet.find(mp_utg)->find("A2s"), nullptr);
}

TEST(ShippedRanges, KeysFollowTheSeatOrderAndOpenSizes) {
  std::vector<HeadsUpKey> keys;
  for (const auto& [key, size] : THREEBET_SIZES_BB()) keys.push_back(key);
  // One key for each seat that can act behind an opener: 5 behind UTG, 4 behind MP, 3 behind CO, 2
  // behind BTN and 1 behind SB.
  ASSERT_EQ(keys.size(), 15u);
  for (const HeadsUpKey& k : keys) {
    // The open size is part of the key, so a key with a size other than the opener's own would
    // never be found by a normal look-up. value() throws if the opener has no open size at all.
    EXPECT_EQ(k.open_size_bb, open_size_bb(k.opener).value()) << k.seat << "/" << k.opener;
    EXPECT_TRUE(FOURBET_SIZES_BB().contains(k));
  }
  // A chart under a key outside the 15 would sit in the table without a 3-bet size to go with it.
  for (const auto* table : {&THREEBET_RANGES(), &FOURBET_RANGES(), &FIVEBET_RANGES()})
    for (const auto& [key, chart] : *table)
      EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key.seat << key.opener;
  for (const auto& [key, size] : FIVEBET_SIZES_BB())
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end());
  // neither squeeze-vs-opener list has the single-BTN-caller spots after a UTG open
  for (const char* squeezer : {"SB", "BB"}) {
    const SqueezeKey k{squeezer, "UTG", {"BTN"}, 2.0};
    EXPECT_FALSE(SQUEEZE_VS_OPENER_SIZES_BB().contains(k));
    EXPECT_FALSE(SQUEEZE_VS_OPENER_RANGES().contains(k));
  }
}

TEST(SizeTables, GiveTheReferenceSizes) {
  EXPECT_EQ(*THREEBET_SIZES_BB().find(HeadsUpKey{"BB", "MP", 2.0}), 12.3);
  EXPECT_EQ(*THREEBET_SIZES_BB().find(HeadsUpKey{"BB", "SB", 3.0}), 10.0);
  EXPECT_EQ(*FOURBET_SIZES_BB().find(HeadsUpKey{"BB", "MP", 2.0}), 24.9);
  EXPECT_EQ(*FOURBET_SIZES_BB().find(HeadsUpKey{"BB", "CO", 2.3}), 28.0);
  EXPECT_EQ(FIVEBET_SIZES_BB().size(), 7u);
  EXPECT_EQ(*FIVEBET_SIZES_BB().find(HeadsUpKey{"CO", "MP", 2.0}), 34.4);
  EXPECT_EQ(*FIVEBET_SIZES_BB().find(HeadsUpKey{"BTN", "MP", 2.0}), 33.3);
  // Only 7 of the 15 heads-up keys have a 5-bet size, so a caller must be ready to find none, as
  // for SB against MP.
  EXPECT_FALSE(FIVEBET_SIZES_BB().contains(HeadsUpKey{"SB", "MP", 2.0}));
  // a key with another open size is another spot
  EXPECT_FALSE(THREEBET_SIZES_BB().contains(HeadsUpKey{"BB", "BTN", 2.0}));
  ASSERT_EQ(SQUEEZE_VS_SECOND_CALLER_SIZES_BB().size(), 1u);
  EXPECT_EQ(*SQUEEZE_VS_SECOND_CALLER_SIZES_BB().find(
                SqueezeVsSecondCallerKey{{"BB", "UTG", {"CO", "BTN"}, 2.0}, "fold", "fold"}),
            28.0);

  EXPECT_EQ(RFI_METADATA.game, "6-max NLHE cash");
  EXPECT_EQ(RFI_METADATA.effective_stack_bb, 100);
  EXPECT_EQ(RFI_METADATA.stake_band, "2NL-50NL");
  EXPECT_EQ(open_size_bb("CO"), 2.3);
  EXPECT_EQ(open_size_bb("SB"), 3.0);
  // A seat without an open size gives an empty optional, not 0. This holds for the big blind and
  // for the heads-up seat name BTN/SB, which is not a seat of these 6-max tables.
  EXPECT_EQ(open_size_bb("BB"), std::nullopt);
  EXPECT_EQ(open_size_bb("BTN/SB"), std::nullopt);
}

template <class Table>
size_t rows_of(const Table& table) {
  size_t n = 0;
  for (const auto& [key, chart] : table) n += chart.size();
  return n;
}

// The shipped solution covers every chart of the game. Its row counts are those of our own solve
// (a hand never played is left out), so only the chart sets and sizes are fixed here.
TEST(ShippedRanges, FullTablesHaveEveryChartOfTheGame) {
  EXPECT_EQ(RFI_RANGES().size(), 5u);
  for (const auto& [seat, chart] : RFI_RANGES()) EXPECT_GT(chart.size(), 0u) << seat;
  EXPECT_EQ(THREEBET_RANGES().size(), 15u);
  EXPECT_EQ(FOURBET_RANGES().size(), 15u);
  EXPECT_EQ(FIVEBET_RANGES().size(), 15u);
  EXPECT_EQ(SQUEEZE_SIZES_BB().size(), 18u);
  EXPECT_EQ(SQUEEZE_RANGES().size(), 18u);
  EXPECT_EQ(SQUEEZE_VS_OPENER_SIZES_BB().size(), 16u);
  EXPECT_EQ(SQUEEZE_VS_OPENER_RANGES().size(), 16u);
  EXPECT_EQ(SQUEEZE_VS_CALLER_SIZES_BB().size(), 14u);
  // Sizes are kept for the fold branch alone, 14 of them next to 44 charts, so having a chart does
  // not imply having a size.
  for (const auto& [k, size] : SQUEEZE_VS_CALLER_SIZES_BB()) EXPECT_EQ(k.branch, "fold");
  EXPECT_EQ(SQUEEZE_VS_CALLER_RANGES().size(), 44u);
  EXPECT_EQ(SQUEEZE_VS_SECOND_CALLER_RANGES().size(), 8u);
  for (const auto& [k, size] : SQUEEZE_SIZES_BB()) {
    // Bounds instead of exact values: they catch a misplaced decimal point or a size given in
    // another unit.
    EXPECT_GE(size, 9.5);
    EXPECT_LE(size, 15.0);
  }
}

TEST(ShippedRanges, TheLibraryEmbedsTheDataFileByteForByte) {
  const std::string file = test::read_file(std::filesystem::path(QUILLRAKE_SOURCE_DIR) /
                                           "src/core/coaching/data/preflop_ranges.json");
  // Compares the bytes the library was built with against the file in the source tree, so a build
  // that still carries older data fails. Even a dropped final newline counts as a difference.
  EXPECT_EQ(detail::embedded_range_data(), file);
}

// The provenance must describe the tables we ship: a regenerated data file without its record,
// or a record from sources with uncommitted edits, names no reproducible run.
TEST(ShippedRanges, TheProvenanceNamesTheShippedDataAndCleanSources) {
  const base::Json provenance =
      base::read_json(test::read_file(std::filesystem::path(QUILLRAKE_SOURCE_DIR) /
                                      "src/core/coaching/data/preflop_ranges.provenance.json"));
  // The hash is taken over the embedded bytes rather than the file, which ties the record to the
  // data the library really serves. at() throws if a field is missing, so an incomplete record
  // fails as well.
  EXPECT_EQ(provenance.at("data_sha256").get<std::string>(),
            base::sha256_hex(detail::embedded_range_data()));
  EXPECT_EQ(provenance.at("tool_sources_dirty"), false);
  // A full SHA-1 commit id has 40 hex digits, so a shortened id is refused.
  EXPECT_EQ(provenance.at("tool_commit").get<std::string>().size(), 40u);
}

double played(const OpenChart& chart, const std::string& hand) {
  const double* f = chart.find(hand);
  // A hand that is not in the chart is never opened, so it counts as 0 when compared with weaker
  // hands.
  return f ? *f : 0.0;
}
// Adds up the listed actions, which gives one minus the fold share: T9s for BB against BTN counts
// 0.605 + 0.395 = 1. A bare number is taken as it is, so in those two charts the result covers
// 3-bets without calls.
double played(const RangeChart& chart, const std::string& hand) {
  const RangeEntry* e = chart.find(hand);
  if (!e) return 0.0;
  if (const double* bare = std::get_if<double>(e)) return *bare;
  double sum = 0.0;
  for (const auto& [action, f] : std::get<ActionFrequencies>(*e).entries()) sum += f;
  return sum;
}

// "X<Y": the stronger X is played less often than the weaker Y of its kind (first such Y).
template <class Chart>
std::vector<std::string> inversions_of(const Chart& chart) {
  // Each kind runs from strongest to weakest. The search depends on that order, since it takes a
  // later hand to be the weaker one.
  static const std::vector<std::vector<std::string>> kinds{
      {"AA", "KK", "QQ", "JJ", "TT", "99", "88", "77", "66", "55", "44", "33", "22"},
      {"AKs", "AQs", "AJs", "ATs", "A9s", "A8s", "A7s", "A6s", "A5s", "A4s", "A3s", "A2s"}};
  std::vector<std::string> out;
  for (const auto& kind : kinds) {
    for (size_t i = 0; i + 1 < kind.size(); ++i) {
      for (size_t j = i + 1; j < kind.size(); ++j) {
        // The margin absorbs rounding in the sums. Without it two hands played with share 1 could
        // differ in the last bit and be reported as an inversion.
        if (played(chart, kind[j]) > played(chart, kind[i]) + 1e-9) {
          out.push_back(kind[i] + "<" + kind[j]);
          // At most one text per stronger hand. With A9s at 0.2, A5s at 0.5 and A4s at 0.6, A9s
          // yields A9s<A5s and the search moves on to A8s.
          break;
        }
      }
    }
  }
  return out;
}

// Pairs and suited aces are played at least as often as weaker hands of their kind, except where
// the register says an inversion was reviewed and kept.
TEST(ShippedRanges, InversionsArePlayedOnlyWhereReviewed) {
  // A chart without a register entry yields an empty list, so it must have no inversions.
  const auto reviewed = [](const DatasetKey& key) {
    const auto* texts = REVIEWED_INVERSIONS().find(key);
    return texts ? *texts : std::vector<std::string>{};
  };
  // Equality works both ways: a new inversion fails until it is registered, and an entry whose
  // inversion has gone fails too. The order counts as well, so the register has to list pairs
  // ahead of suited aces and the stronger hand first.
  for (const auto& [seat, chart] : RFI_RANGES())
    EXPECT_EQ(inversions_of(chart), reviewed(DatasetKey{"RFI_RANGES", seat})) << seat;
  for (const auto& [key, chart] : THREEBET_RANGES())
    EXPECT_EQ(inversions_of(chart), reviewed(DatasetKey{"THREEBET_RANGES", key}))
        << key.seat << " vs " << key.opener;
}

TEST(DataQuality, RegisterAndItsQuestions) {
  // The key of a dataset entry is a variant that holds a seat name for opening charts and a
  // HeadsUpKey for heads-up charts. The dataset name is part of the look-up, so a gap in one
  // dataset says nothing about another.
  EXPECT_TRUE(is_gap("RFI_RANGES", std::string("UTG"), "KQo"));
  EXPECT_TRUE(is_gap("RFI_RANGES", std::string("SB"), "T9s"));
  EXPECT_FALSE(is_gap("RFI_RANGES", std::string("BTN"), "T9s"));
  EXPECT_FALSE(is_gap("RFI_RANGES", std::string("UTG"), "KJo"));
  EXPECT_FALSE(is_gap("THREEBET_RANGES", std::string("UTG"), "KQo"));  // another dataset
  EXPECT_EQ(KNOWN_GAPS().find(DatasetKey{"RFI_RANGES", std::string("UTG")})->front().second,
            "absent while KJo opens 80%");
  // Checks hand and reason together and fixes the position in the list; at() throws if SB has
  // fewer than two gaps.
  EXPECT_EQ(KNOWN_GAPS().find(DatasetKey{"RFI_RANGES", std::string("SB")})->at(1),
            (std::pair<std::string, std::string>{"T9s", "absent while T8s opens 100%"}));

  const HeadsUpKey mp_utg{"MP", "UTG", 2.0};
  const HeadsUpKey co_utg{"CO", "UTG", 2.0};
  EXPECT_FALSE(spot_supported("THREEBET_RANGES", mp_utg));
  EXPECT_FALSE(spot_supported("THREEBET_RANGES", co_utg));
  // Support is judged per dataset. MP against UTG lacks call shares in the 3-bet chart, but its
  // 4-bet chart holds full action maps and can be used.
  EXPECT_TRUE(spot_supported("FOURBET_RANGES", mp_utg));
  EXPECT_TRUE(spot_supported("THREEBET_RANGES", HeadsUpKey{"BTN", "UTG", 2.0}));
  EXPECT_EQ(*UNSUPPORTED_SPOTS().find(DatasetKey{"THREEBET_RANGES", co_utg}),
            "3-bet frequencies only; calls not recorded");

  // The count fits the 15 heads-up spots less the two that hold bare 3-bet fractions.
  ASSERT_EQ(SOURCE_VERIFIED().size(), 13u);
  for (const auto& [key, date] : SOURCE_VERIFIED()) {
    EXPECT_EQ(key.dataset, "THREEBET_RANGES");
    EXPECT_EQ(date, "2026-09-30");
    EXPECT_TRUE(is_source_verified(key.dataset, key.key));
    // std::get throws if an entry were keyed by a seat name, and the look-up then proves that the
    // key is one of the heads-up spots.
    EXPECT_TRUE(THREEBET_SIZES_BB().contains(std::get<HeadsUpKey>(key.key)));
  }
  EXPECT_FALSE(is_source_verified("THREEBET_RANGES", mp_utg));
  // BB against BTN is verified for its 3-bet chart, and that must not carry over to the 4-bet
  // chart with the same key.
  EXPECT_FALSE(is_source_verified("FOURBET_RANGES", HeadsUpKey{"BB", "BTN", 2.5}));
  EXPECT_TRUE(is_source_verified("THREEBET_RANGES", HeadsUpKey{"BB", "BTN", 2.5}));
  EXPECT_EQ(KNOWN_LIMITATIONS.size(), 5u);
}

// --- the data file's layout -------------------------------------------------------------------

std::string document(const std::string& list, const std::string& charts) {
  // The parser refuses a file that lacks a list, so this helper writes all eleven and fills just
  // the one named. A test with a single bad chart then fails for that chart and not for a missing
  // list. An empty list name leaves all of them empty, which gives a base for faults at the top
  // level.
  static const char* const LISTS[] = {"RFI_RANGES",
                                      "THREEBET_RANGES",
                                      "FOURBET_RANGES",
                                      "FIVEBET_RANGES",
                                      "SQUEEZE_SIZES_BB",
                                      "SQUEEZE_RANGES",
                                      "SQUEEZE_VS_OPENER_SIZES_BB",
                                      "SQUEEZE_VS_OPENER_RANGES",
                                      "SQUEEZE_VS_CALLER_SIZES_BB",
                                      "SQUEEZE_VS_CALLER_RANGES",
                                      "SQUEEZE_VS_SECOND_CALLER_RANGES"};
  std::string out = "{";
  for (const char* name : LISTS) {
    // The text starts as a lone brace, so a length above 1 means that a list has been written and
    // needs a comma after it.
    if (out.size() > 1) out += ", ";
    out += std::string("\"") + name + "\": [" + (list == name ? charts : "") + "]";
  }
  return out + "}";
}

TEST(ParseRangeTables, ReadsEveryKeyShape) {
  // Covers the forms a key can take: callers as one text or as an array, sizes as whole numbers or
  // decimals, and an optional seat of the answering caller. The 3-bet chart mixes a bare number
  // with an action map, which the parser accepts for that list.
  const std::string text = R"({
    "RFI_RANGES": [{"key": ["CO"], "hands": {"AA": 1, "KQo": 0.5}}],
    "THREEBET_RANGES": [{"key": ["SB", "CO", 2.3], "hands": {"AA": 0.4, "KK": {"3bet": 0.5}}}],
    "FOURBET_RANGES": [{"key": ["BB", "UTG", 2], "hands": {"AA": {"allin": 0.5, "4bet": 0.5}}}],
    "FIVEBET_RANGES": [],
    "SQUEEZE_SIZES_BB": [{"key": ["BB", "UTG", ["CO", "BTN"], 2], "size_bb": 15}],
    "SQUEEZE_RANGES": [{"key": ["SB", "UTG", "MP", 2], "hands": {"AA": {"raise": 0.6, "allin": 0.4}}}],
    "SQUEEZE_VS_OPENER_SIZES_BB": [],
    "SQUEEZE_VS_OPENER_RANGES": [],
    "SQUEEZE_VS_CALLER_SIZES_BB": [{"key": ["SB", "UTG", "MP", 2, "fold"], "size_bb": 24}],
    "SQUEEZE_VS_CALLER_RANGES": [{"key": ["BB", "UTG", ["CO", "BTN"], 2, "CO", "4bet"], "hands": {}}],
    "SQUEEZE_VS_SECOND_CALLER_RANGES": [{"key": ["BB", "UTG", ["CO", "BTN"], 2, "call", "fold"], "hands": {"QQ": {"call": 1}}}]
  })";
  const detail::RangeTables t = detail::parse_range_tables(text);
  EXPECT_EQ(t.rfi_ranges.rows().front().first, "CO");
  // Rows keep the order of the file, so KQo, written second, comes last.
  EXPECT_EQ(t.rfi_ranges.rows().front().second.rows().back(), (OpenChart::Row{"KQo", 0.5}));
  EXPECT_EQ(*t.threebet_ranges.find(HeadsUpKey{"SB", "CO", 2.3})->find("AA"), RangeEntry(0.4));
  // The file writes 2 and 15 as whole numbers, and they must match the doubles 2.0 and 15.0.
  // Callers are part of the key, in the order given.
  EXPECT_EQ(*t.squeeze_sizes_bb.find(SqueezeKey{"BB", "UTG", {"CO", "BTN"}, 2.0}), 15.0);
  // A single caller written as plain text is stored as a list of one, so the key in code has the
  // same shape as with two callers.
  EXPECT_EQ(std::get<ActionFrequencies>(
                *t.squeeze_ranges.find(SqueezeKey{"SB", "UTG", {"MP"}, 2.0})->find("AA"))
                .get("allin"),
            0.4);
  // With one caller it is clear who answers, so the file leaves that seat out and the key stores
  // an empty text for it. With two callers, as in the next check, the key has to name the one who
  // answers.
  EXPECT_TRUE(t.squeeze_vs_caller_sizes_bb.contains(
      SqueezeVsCallerKey{{"SB", "UTG", {"MP"}, 2.0}, "", "fold"}));
  // An empty hands object still makes a chart: the key is present although it holds no rows.
  EXPECT_TRUE(t.squeeze_vs_caller_ranges.contains(
      SqueezeVsCallerKey{{"BB", "UTG", {"CO", "BTN"}, 2.0}, "CO", "4bet"}));
  EXPECT_TRUE(t.squeeze_vs_second_caller_ranges.contains(
      SqueezeVsSecondCallerKey{{"BB", "UTG", {"CO", "BTN"}, 2.0}, "call", "fold"}));
}

struct BadFile {
  // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
  // or underscores.
  const char* name;
  std::string text;
  // A fragment of the expected message, so the wording around it may change without breaking the
  // case.
  const char* message_part;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class ParseRangeTablesRefuses : public ::testing::TestWithParam<BadFile> {};

TEST_P(ParseRangeTablesRefuses, NamingTheFault) {
  try {
    // The message is checked along with the type, hence the explicit try block. An exception of
    // another type is not caught here and fails the test as well.
    detail::parse_range_tables(GetParam().text);
    FAIL() << "accepted";
  } catch (const base::ValueError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message_part), std::string::npos) << e.what();
  }
}

// Each text breaks one rule, so the message shows which check fired. BTN opens to 2.5, so a key
// with 2.3 is refused; 3bet 0.6 and call 0.5 add up to 1.1; UTG acts before MP and cannot 3-bet
// its open. Some faults depend on the list: a bare number is accepted in a 3-bet chart but not in
// a 5-bet chart, and the branch 4bet is valid for a caller's answer but not for the second
// caller's chart. UnknownList inserts its extra list right after the opening brace.
INSTANTIATE_TEST_SUITE_P(
    Faults, ParseRangeTablesRefuses,
    ::testing::Values(
        BadFile{"NotJson", "{", "not JSON"},
        BadFile{"MissingList", R"({"RFI_RANGES": []})", "THREEBET_RANGES: missing"},
        BadFile{"UnknownList", document("", "").insert(1, R"("RFI": [], )"), "RFI: unknown list"},
        BadFile{"BigBlindOpens", document("RFI_RANGES", R"({"key": ["BB"], "hands": {}})"),
                "BB never opens"},
        BadFile{"SeatAsText", document("RFI_RANGES", R"({"key": "UTG", "hands": {}})"),
                "key must be [opener]"},
        BadFile{"UnknownHand", document("RFI_RANGES", R"({"key": ["UTG"], "hands": {"AKx": 1}})"),
                "unknown hand \"AKx\""},
        BadFile{"TenAsDigits", document("RFI_RANGES", R"({"key": ["UTG"], "hands": {"1010": 1}})"),
                "unknown hand"},
        BadFile{"FrequencyAboveOne",
                document("RFI_RANGES", R"({"key": ["UTG"], "hands": {"AA": 1.5}})"),
                "outside 0 to 1"},
        BadFile{"WrongOpenSize",
                document("THREEBET_RANGES", R"({"key": ["BB", "BTN", 2.3], "hands": {}})"),
                "open size"},
        BadFile{"SeatBeforeOpener",
                document("THREEBET_RANGES", R"({"key": ["UTG", "MP", 2], "hands": {}})"),
                "act after the opener"},
        BadFile{"HeadsUpSeat",
                document("THREEBET_RANGES", R"({"key": ["BB", "BTN/SB", 2.5], "hands": {}})"),
                "not a seat"},
        BadFile{
            "SumAboveOne",
            document("THREEBET_RANGES",
                     R"({"key": ["BB", "BTN", 2.5], "hands": {"AA": {"3bet": 0.6, "call": 0.5}}})"),
            "sum above 1"},
        BadFile{"ForeignAction",
                document("THREEBET_RANGES",
                         R"({"key": ["BB", "BTN", 2.5], "hands": {"AA": {"raise": 1}}})"),
                "unexpected action \"raise\""},
        BadFile{"BareWhereMapsBelong",
                document("FIVEBET_RANGES", R"({"key": ["MP", "UTG", 2], "hands": {"AA": 1}})"),
                "bare numbers"},
        BadFile{"ChartTwice", document("FOURBET_RANGES", R"({"key": ["BB", "SB", 3], "hands": {}},
                                               {"key": ["BB", "SB", 3], "hands": {}})"),
                "listed twice"},
        BadFile{"ExtraField",
                document("FOURBET_RANGES", R"({"key": ["BB", "SB", 3], "hands": {}, "note": 1})"),
                "\"key\" and \"hands\" only"},
        BadFile{"SizeInARangeList",
                document("FOURBET_RANGES", R"({"key": ["BB", "SB", 3], "size_bb": 21})"),
                "\"key\" and \"hands\" only"},
        BadFile{"NegativeSize",
                document("SQUEEZE_SIZES_BB", R"({"key": ["SB", "UTG", "MP", 2], "size_bb": -1})"),
                "positive number"},
        BadFile{"ThreeCallers",
                document("SQUEEZE_SIZES_BB",
                         R"({"key": ["BB", "UTG", ["MP", "CO", "BTN"], 2], "size_bb": 12})"),
                "two callers"},
        BadFile{"AnsweringCallerNotACaller",
                document("SQUEEZE_VS_CALLER_RANGES",
                         R"({"key": ["BB", "UTG", ["CO", "BTN"], 2, "MP", "fold"], "hands": {}})"),
                "not one of the callers"},
        BadFile{"UnknownBranch",
                document("SQUEEZE_VS_CALLER_RANGES",
                         R"({"key": ["SB", "UTG", "MP", 2, "5bet"], "hands": {}})"),
                "unexpected branch"},
        BadFile{
            "SecondCallerBranch4bet",
            document("SQUEEZE_VS_SECOND_CALLER_RANGES",
                     R"({"key": ["BB", "UTG", ["CO", "BTN"], 2, "4bet", "fold"], "hands": {}})"),
            "unexpected branch"}),
    [](const ::testing::TestParamInfo<BadFile>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quillrake::core::coaching
