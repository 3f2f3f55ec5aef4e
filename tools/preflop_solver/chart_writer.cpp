/*
 * Turns the solved average strategy into range charts held as JSON, then lays a set of quoted rows
 * over them and records how far each was from the solution. The empty charts are laid out first
 * from the game parameters, and tagged tree nodes then fill those whose list and key match their
 * tag. Separately, the quoted rows can be locked into the solver, which has to happen before
 * training if the rest of the strategy is to adapt to them. The final checks read the charts after
 * the quoted rows have gone in.
 */
#include "chart_writer.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>

#include "base/rounding.h"
#include "hand_classes.h"
#include "quoted_rows.h"

namespace quillrake::tools::preflop_solver {

namespace {

// Each list is created up front, so one without charts still appears as an empty array.
const std::vector<std::string> LISTS{"RFI_RANGES",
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

// The two vs-open charts that record 3-bet frequencies only, as bare numbers.
bool three_bet_only(const base::Json& key) {
  // The key is seat, opener and open size, so this picks MP and CO facing a UTG open.
  return key.size() == 3 && key[1] == "UTG" && (key[0] == "MP" || key[0] == "CO");
}

// The names used in chart entries. Folds have an empty name, which callers use to skip them:
// folding is whatever an entry leaves short of 1. lock_quoted_rows matches quoted names against
// these, so both must use the same words.
const char* action_name(const std::string& map, ActionKind kind) {
  switch (kind) {
    case ActionKind::Fold:
      return "";
    case ActionKind::Call:
      return "call";
    case ActionKind::AllIn:
      return map == "SQUEEZE_VS_SECOND_CALLER_RANGES" ? "raise" : "allin";
    case ActionKind::Raise:
      if (map == "THREEBET_RANGES") return "3bet";
      if (map == "FOURBET_RANGES") return "4bet";
      return "raise";
  }
  return "";
}

base::Json seat_json(int s) { return SEAT_NAMES[static_cast<std::size_t>(s)]; }

// One caller is written as a plain seat and several as a list. Keys are compared whole, so the
// node tags must have the same shape.
base::Json callers_json(const std::vector<int>& callers) {
  if (callers.size() == 1) return seat_json(callers[0]);
  base::Json list = base::Json::array();
  for (int c : callers) list.push_back(seat_json(c));
  return list;
}

// Every action of an entry as a number: a bare number is the list's main action.
std::map<std::string, double> entry_actions(const std::string& map, const base::Json* entry) {
  // No entry gives an empty map, which the comparison treats as every action played 0.
  std::map<std::string, double> out;
  if (entry == nullptr) return out;
  if (entry->is_number()) {
    out[map == "FOURBET_RANGES" ? "4bet"
        : map == "RFI_RANGES"   ? "open"
                                : "3bet"] = entry->get<double>();
    return out;
  }
  for (const auto& [k, v] : entry->items()) out[k] = v.get<double>();
  return out;
}

double entry_total(const base::Json& entry) {
  if (entry.is_number()) return entry.get<double>();
  double total = 0;
  for (const auto& [k, v] : entry.items()) total += v.get<double>();
  return total;
}

}  // namespace

// The solver must have run exploitability after its last iteration, because collect reads the
// average reach. Quoted rows go in second, as they are compared with the solved entries they
// replace.
ChartWriter::ChartWriter(const GameTree& tree, const CfrSolver& solver) {
  charts_ = base::Json::object();
  for (const auto& list : LISTS) charts_[list] = base::Json::array();
  collect(tree, solver);
  apply_quoted_rows();
}

// The pointer leads into the list itself, so do not add charts to that list while holding it.
base::Json* ChartWriter::find_chart(const std::string& map, const base::Json& key) {
  for (auto& chart : charts_[map])
    if (chart["key"] == key) return &chart;
  return nullptr;
}

// Builds the empty charts first and then fills them, so the order of charts comes from the loops
// here and not from the order of the tree's nodes.
void ChartWriter::collect(const GameTree& tree, const CfrSolver& solver) {
  const GameParams& params = tree.params();
  const HandClasses& hc = HandClasses::instance();
  auto open_of = [&](int opener) {
    return size_json(params.open_bb[static_cast<std::size_t>(opener)]);
  };

  // Charts in a fixed order: seats, then the fifteen pairs, then the squeeze spots.
  for (int s = UTG; s <= SB; ++s) {
    // Stops at SB, since BB has nobody left to open against.
    charts_["RFI_RANGES"].push_back(
        {{"key", base::Json::array({seat_json(s)})}, {"hands", base::Json::object()}});
  }
  for (const char* list : {"THREEBET_RANGES", "FOURBET_RANGES", "FIVEBET_RANGES"}) {
    for (int opener = UTG; opener <= SB; ++opener)
      for (int seat = opener + 1; seat <= BB; ++seat)
        charts_[list].push_back(
            {{"key", base::Json::array({seat_json(seat), seat_json(opener), open_of(opener)})},
             {"hands", base::Json::object()}});
  }
  for (const SqueezeSpot& s : params.squeezes) {
    const base::Json key = base::Json::array(
        {seat_json(s.squeezer), seat_json(s.opener), callers_json(s.callers), open_of(s.opener)});
    charts_["SQUEEZE_SIZES_BB"].push_back({{"key", key}, {"size_bb", size_json(s.size_bb)}});
    charts_["SQUEEZE_RANGES"].push_back({{"key", key}, {"hands", base::Json::object()}});
    // A raise size of zero or less means that the spot has no such raise, so neither a size nor a
    // range chart is made.
    if (s.opener_raise_bb > 0) {
      charts_["SQUEEZE_VS_OPENER_SIZES_BB"].push_back(
          {{"key", key}, {"size_bb", size_json(s.opener_raise_bb)}});
      charts_["SQUEEZE_VS_OPENER_RANGES"].push_back(
          {{"key", key}, {"hands", base::Json::object()}});
    }
    // With one caller, the size is listed once, under the "fold" key, while the ranges get a chart
    // for each of the three branches.
    if (s.callers.size() == 1 && s.caller_raise_bb > 0) {
      base::Json fold_key = key;
      fold_key.push_back("fold");
      charts_["SQUEEZE_VS_CALLER_SIZES_BB"].push_back(
          {{"key", fold_key}, {"size_bb", size_json(s.caller_raise_bb)}});
      for (const char* branch : {"fold", "call", "4bet"}) {
        base::Json k = key;
        k.push_back(branch);
        charts_["SQUEEZE_VS_CALLER_RANGES"].push_back(
            {{"key", k}, {"hands", base::Json::object()}});
      }
    } else if (s.callers.size() == 2) {
      // With two callers, the first gets one chart, keyed by its seat and "fold", and the second
      // gets four, one for each pairing of "fold" and "call".
      base::Json k = key;
      k.push_back(seat_json(s.callers.front()));
      k.push_back("fold");
      charts_["SQUEEZE_VS_CALLER_RANGES"].push_back({{"key", k}, {"hands", base::Json::object()}});
      for (const char* first : {"fold", "call"})
        for (const char* second : {"fold", "call"}) {
          base::Json k2 = key;
          k2.push_back(first);
          k2.push_back(second);
          charts_["SQUEEZE_VS_SECOND_CALLER_RANGES"].push_back(
              {{"key", k2}, {"hands", base::Json::object()}});
        }
    }
  }

  std::map<std::string, int> filled;
  const auto& nodes = tree.nodes();
  for (std::size_t id = 0; id < nodes.size(); ++id) {
    const Node& node = nodes[id];
    if (node.terminal != TerminalKind::None || node.tag.map.empty()) continue;
    base::Json* chart = find_chart(node.tag.map, node.tag.key);
    if (chart == nullptr) {
      std::cerr << "warning: node " << id << " feeds no listed chart " << node.tag.map << " "
                << node.tag.key.dump() << "\n";
      continue;
    }
    // List and key together identify a chart. The first node in tree order fills it; a later node
    // with the same tag is reported and skipped, so it cannot mix its numbers in.
    const std::string tag_text = node.tag.map + node.tag.key.dump();
    if (++filled[tag_text] > 1) {
      std::cerr << "warning: second node for " << tag_text << "\n";
      continue;
    }
    const auto strategy = solver.average_strategy(static_cast<int>(id));
    const auto own_reach = solver.average_reach(static_cast<int>(id), node.player);
    const bool bare = node.tag.map == "RFI_RANGES" ||
                      (node.tag.map == "THREEBET_RANGES" && three_bet_only(node.tag.key));
    base::Json& hands = (*chart)["hands"];
    for (int h = 0; h < CLASSES; ++h) {
      // Leaves out hands the seat hardly ever brings to this node. Their average strategy has
      // little or nothing behind it and may be just the even split used as a fallback.
      if (own_reach[static_cast<std::size_t>(h)] < MIN_REACH) continue;
      std::vector<std::pair<std::string, double>> actions;
      for (int a = 0; a < node.num_actions; ++a) {
        const std::string name =
            action_name(node.tag.map, node.actions[static_cast<std::size_t>(a)]);
        if (name.empty()) continue;
        // A bare number has room for one action, so calls and all-ins are dropped from these
        // charts.
        if (bare && node.actions[static_cast<std::size_t>(a)] != ActionKind::Raise) continue;
        const double f = base::round_to(strategy[static_cast<std::size_t>(a * CLASSES + h)], 3);
        if (f >= MIN_FREQUENCY) actions.emplace_back(name, f);
      }
      if (actions.empty()) continue;
      double total = 0;
      for (const auto& a : actions) total += a.second;
      // Rounding each action can push the sum past 1: 0.3336, 0.3336 and 0.3328 become 0.334,
      // 0.334 and 0.333, or 1.001. The excess comes off the largest, where it changes the
      // proportions least; here the first drops to 0.333.
      if (total > 1) {
        auto largest =
            std::max_element(actions.begin(), actions.end(),
                             [](const auto& x, const auto& y) { return x.second < y.second; });
        largest->second = base::round_to(largest->second - (total - 1), 3);
      }
      if (bare) {
        hands[hc.label(h)] = actions.front().second;
      } else {
        base::Json entry = base::Json::object();
        for (const auto& [name, f] : actions) entry[name] = f;
        hands[hc.label(h)] = entry;
      }
    }
  }
}

// Returns how many rows were locked. A row whose list and key match no decision node is passed
// over without a warning.
int ChartWriter::lock_quoted_rows(const GameTree& tree, CfrSolver& solver) {
  const HandClasses& hc = HandClasses::instance();
  const auto& nodes = tree.nodes();
  int locked = 0;
  for (const QuotedRow& row : quoted_rows()) {
    // Rows for use only when a hand is absent can be judged only after solving. Rows of the
    // 3-bet-only charts do not say how often the hand calls, so they cannot fix a whole strategy.
    if (row.only_if_absent || (row.map == "THREEBET_RANGES" && three_bet_only(row.key))) continue;
    for (std::size_t id = 0; id < nodes.size(); ++id) {
      const Node& node = nodes[id];
      if (node.terminal != TerminalKind::None || node.tag.map != row.map || node.tag.key != row.key)
        continue;
      std::vector<double> probabilities(static_cast<std::size_t>(node.num_actions), 0.0);
      double played = 0;
      bool complete = true;
      // Puts a frequency on the action with this name and adds it to the total played. A name the
      // node does not offer marks the row as incomplete, and it is then not locked at all.
      auto set = [&](const std::string& name, double f) {
        for (int a = 0; a < node.num_actions; ++a) {
          const ActionKind kind = node.actions[static_cast<std::size_t>(a)];
          if (kind != ActionKind::Fold && action_name(row.map, kind) == name) {
            probabilities[static_cast<std::size_t>(a)] = f;
            played += f;
            return;
          }
        }
        complete = false;
      };
      // A bare number in RFI_RANGES is matched as "raise" here, the name action_name gives that
      // action. An entry that is neither a number nor an object sets nothing, so the hand is
      // locked as a pure fold.
      if (row.entry.is_number()) {
        set(row.map == "FOURBET_RANGES" ? "4bet"
            : row.map == "RFI_RANGES"   ? "raise"
                                        : "3bet",
            row.entry.get<double>());
      } else if (row.entry.is_object()) {
        for (const auto& [name, f] : row.entry.items()) set(name, f.get<double>());
      }
      if (!complete || played > 1 + 1e-9) {
        std::cerr << "warning: quoted row " << row.map << row.key.dump() << " " << row.hand
                  << " does not fit the node's actions\n";
        break;
      }
      // Folding takes the rest: 0.3 for "3bet" and 0.45 for "call" leave 0.25. The lower bound of
      // 0 absorbs a sum that the tolerance let slightly above 1.
      for (int a = 0; a < node.num_actions; ++a) {
        if (node.actions[static_cast<std::size_t>(a)] == ActionKind::Fold) {
          probabilities[static_cast<std::size_t>(a)] = std::max(0.0, 1.0 - played);
        }
      }
      solver.lock(static_cast<int>(id), hc.index_of(row.hand), probabilities);
      ++locked;
      // Only the first matching node is locked, the same one that collect reads for the chart.
      break;
    }
  }
  return locked;
}

// Where a quoted row and the solution differ, the quoted row wins, except for rows meant only for
// absent hands. A record is kept for each row that has a chart, even if nothing changed.
void ChartWriter::apply_quoted_rows() {
  for (const QuotedRow& row : quoted_rows()) {
    base::Json* chart = find_chart(row.map, row.key);
    if (chart == nullptr) continue;
    base::Json& hands = (*chart)["hands"];
    const base::Json* solved = hands.contains(row.hand) ? &hands[row.hand] : nullptr;
    const auto solved_actions = entry_actions(row.map, solved);
    const auto quoted_actions = entry_actions(row.map, row.entry.is_null() ? nullptr : &row.entry);
    // The largest gap over the actions on either side, a missing action counting as 0. Solved 0.3
    // "3bet" and 0.5 "call" against a quoted 0.4 "3bet" gives 0.5, from the call.
    double diff = 0;
    for (const auto& [k, v] : quoted_actions) {
      auto it = solved_actions.find(k);
      diff = std::max(diff, std::abs(v - (it == solved_actions.end() ? 0.0 : it->second)));
    }
    for (const auto& [k, v] : solved_actions)
      if (!quoted_actions.count(k)) diff = std::max(diff, v);
    base::Json record;
    record["list"] = row.map;
    record["key"] = row.key;
    record["hand"] = row.hand;
    // Copied before the chart is changed below, since `solved` points at the entry that is about
    // to be erased or overwritten.
    record["solved"] = solved == nullptr ? base::Json(nullptr) : *solved;
    if (row.only_if_absent && solved != nullptr) {
      record["kept"] = *solved;
      record["rule"] = "must be opened; the solution opens it";
      record["largest_difference"] = 0.0;
    } else {
      record["kept"] = row.entry;
      record["largest_difference"] = base::round_to(diff, 3);
      // A null entry says that the hand is not in the range, so it is removed instead of being
      // stored as null.
      if (row.entry.is_null()) {
        hands.erase(row.hand);
      } else {
        hands[row.hand] = row.entry;
      }
    }
    distances_.push_back(record);
  }
}

base::Json ChartWriter::checks() const {
  const HandClasses& hc = HandClasses::instance();
  base::Json out;
  // Opening ranges widen from UTG to BTN: share of the 1326 combos opened.
  base::Json widths = base::Json::object();
  // Below any possible share, so the first seat passes even with an empty range. After that each
  // seat must open strictly more than the one before, compared unrounded. SB gets a width but is
  // left out of the test.
  double previous = -1;
  bool widening = true;
  for (const auto& chart : charts_["RFI_RANGES"]) {
    double combos = 0;
    for (const auto& [hand, f] : chart["hands"].items())
      combos += f.get<double>() * hc.weight(hc.index_of(hand));
    const std::string seat = chart["key"][0].get<std::string>();
    widths[seat] =
        base::Json{{"rows", chart["hands"].size()}, {"open_share", base::round_to(combos, 4)}};
    if (seat != "SB") {
      widening = widening && combos > previous;
      previous = combos;
    }
  }
  out["open_widths"] = widths;
  out["opens_widen_utg_to_btn"] = widening;

  // Pairs and suited aces: a weaker hand of the kind played more often than a stronger one.
  base::Json inversions = base::Json::array();
  // Both lists run from strongest to weakest, and the loop below relies on that order.
  const std::vector<std::string> pairs{"AA", "KK", "QQ", "JJ", "TT", "99", "88",
                                       "77", "66", "55", "44", "33", "22"};
  const std::vector<std::string> aces{"AKs", "AQs", "AJs", "ATs", "A9s", "A8s",
                                      "A7s", "A6s", "A5s", "A4s", "A3s", "A2s"};
  for (const char* list : {"RFI_RANGES", "THREEBET_RANGES"}) {
    for (const auto& chart : charts_[list]) {
      const auto& hands = chart["hands"];
      // A missing hand counts as 0. Actions are added up, so a hand that calls where a weaker one
      // raises is not an inversion if their totals agree.
      auto played = [&](const std::string& h) {
        return hands.contains(h) ? entry_total(hands[h]) : 0.0;
      };
      for (const auto* kind : {&pairs, &aces}) {
        for (std::size_t i = 0; i + 1 < kind->size(); ++i) {
          const double stronger = played((*kind)[i]);
          for (std::size_t j = i + 1; j < kind->size(); ++j) {
            // Records the first weaker hand played more and moves on, so a stronger hand appears
            // at most once per chart. If A9s is played 0.4 and the next one above that is A5s at
            // 0.7, the text is "A9s<A5s".
            if (played((*kind)[j]) > stronger + 1e-9) {
              inversions.push_back(
                  {{"list", list}, {"key", chart["key"]}, {"text", (*kind)[i] + "<" + (*kind)[j]}});
              break;
            }
          }
        }
      }
    }
  }
  out["pair_and_suited_ace_inversions"] = inversions;

  int over_one = 0;
  int rows = 0;
  for (const auto& [list, charts] : charts_.items()) {
    for (const auto& chart : charts) {
      // Size lists have no hands and are skipped. The small tolerance below keeps floating-point
      // error in the sum from counting as an entry above 1.
      if (!chart.contains("hands")) continue;
      for (const auto& [hand, entry] : chart["hands"].items()) {
        ++rows;
        if (entry_total(entry) > 1 + 1e-9) ++over_one;
      }
    }
  }
  out["rows"] = rows;
  out["entries_summing_above_one"] = over_one;
  return out;
}

}  // namespace quillrake::tools::preflop_solver
