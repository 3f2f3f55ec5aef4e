/*
 * Holds the table of reference rows, each naming a chart by map and key, a hand in it and the
 * entry to keep. make_rows builds the list and quoted_rows hands out one shared copy. The form of
 * an entry varies: a bare number is a single frequency, an object gives frequencies by action, and
 * null means the hand is absent.
 */
#include "quoted_rows.h"

namespace quillrake::tools::preflop_solver {

namespace {

std::vector<QuotedRow> make_rows() {
  std::vector<QuotedRow> rows;
  const base::Json utg = base::Json::array({"UTG"});
  for (const char* pair : {"AA", "KK", "QQ", "JJ", "TT", "99", "88", "77", "66"})
    rows.push_back({"RFI_RANGES", utg, pair, 1.0});
  rows.push_back({"RFI_RANGES", utg, "55", 0.5});
  for (const char* pair : {"44", "33", "22"}) rows.push_back({"RFI_RANGES", utg, pair, 0.2});
  rows.push_back({"RFI_RANGES", utg, "KJo", 0.8});
  rows.push_back({"RFI_RANGES", utg, "QJo", 0.4});
  rows.push_back({"RFI_RANGES", utg, "K7s", 0.67});
  rows.push_back({"RFI_RANGES", utg, "A2s", 0.5});
  for (const char* h : {"98s", "87s", "76s"}) rows.push_back({"RFI_RANGES", utg, h, 0.1});
  for (const char* h : {"KQo", "65s", "54s"}) rows.push_back({"RFI_RANGES", utg, h, nullptr});
  // These two rows are added for each of the four seats, so a change here alters eight rows.
  for (const char* seat : {"MP", "CO", "BTN", "SB"}) {
    rows.push_back({"RFI_RANGES", base::Json::array({seat}), "KJo", 1.0});
    rows.push_back({"RFI_RANGES", base::Json::array({seat}), "KQo", nullptr});
  }
  const base::Json sb = base::Json::array({"SB"});
  rows.push_back({"RFI_RANGES", sb, "T8s", 1.0});
  rows.push_back({"RFI_RANGES", sb, "T9s", nullptr});
  // The trailing true sets only_if_absent: the 1.0 applies only if the solution never opens the
  // hand.
  rows.push_back({"RFI_RANGES", sb, "AKo", 1.0, true});
  rows.push_back({"RFI_RANGES", sb, "A5s", 1.0, true});
  // The number in a key is the opener's size, 2.5 for BTN as in the default open_bb.
  const base::Json bb_btn = base::Json::array({"BB", "BTN", 2.5});
  rows.push_back({"THREEBET_RANGES", bb_btn, "AA", {{"3bet", 1.0}}});
  rows.push_back({"THREEBET_RANGES", bb_btn, "QJs", {{"call", 1.0}}});
  // The two frequencies add up to 1. Rows such as 22 below, with a call of 0.08, list less than
  // the whole.
  rows.push_back({"THREEBET_RANGES", bb_btn, "T9s", {{"3bet", 0.605}, {"call", 0.395}}});
  rows.push_back({"THREEBET_RANGES", bb_btn, "77", {{"3bet", 0.07}, {"call", 0.93}}});
  rows.push_back({"THREEBET_RANGES", bb_btn, "K9o", {{"3bet", 0.525}, {"call", 0.475}}});
  rows.push_back({"THREEBET_RANGES", bb_btn, "72o", nullptr});
  rows.push_back(
      {"THREEBET_RANGES", base::Json::array({"BTN", "CO", 2.3}), "22", {{"call", 0.08}}});
  // Whole sizes are written as integers, 2 and not 2.0, to match how size_json spells chart keys.
  const base::Json mp_utg = base::Json::array({"MP", "UTG", 2});
  rows.push_back({"THREEBET_RANGES", mp_utg, "AA", 1.0});
  rows.push_back({"THREEBET_RANGES", mp_utg, "QJs", 0.194});
  rows.push_back({"THREEBET_RANGES", mp_utg, "77", 0.26});
  rows.push_back({"THREEBET_RANGES", mp_utg, "22", 0.09});
  const base::Json bb_sb = base::Json::array({"BB", "SB", 3});
  rows.push_back({"FOURBET_RANGES", bb_sb, "AKo", {{"allin", 0.21}, {"4bet", 0.79}}});
  rows.push_back({"FOURBET_RANGES", bb_sb, "TT", {{"allin", 0.441}, {"4bet", 0.559}}});
  rows.push_back({"FOURBET_RANGES", bb_sb, "A5s", {{"4bet", 0.36}, {"call", 0.64}}});
  rows.push_back({"FOURBET_RANGES", bb_sb, "KQo", {{"4bet", 0.929}, {"call", 0.071}}});
  rows.push_back({"FOURBET_RANGES", bb_sb, "65s", {{"call", 0.005}}});
  rows.push_back({"FOURBET_RANGES", mp_utg, "65s", {{"call", 1.0}}});
  rows.push_back({"FOURBET_RANGES", mp_utg, "A2s", nullptr});

  return rows;
}

}  // namespace

const std::vector<QuotedRow>& quoted_rows() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const std::vector<QuotedRow> rows = make_rows();
  return rows;
}

}  // namespace quillrake::tools::preflop_solver
