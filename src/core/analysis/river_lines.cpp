/*
 * Reduces a single-raised hand between an opener and one caller to its river bet: the line, the
 * size and, when the cards allow, a grade of the bettor's holding. detect_exploit_line is a chain
 * of filters: preflop yields the two players, then read_middle_street and read_river match their
 * entries against a few fixed shapes, and the first mismatch gives none. The flop and turn bets
 * found on the way rebuild the pot that the river bet is measured against.
 */
#include "core/analysis/river_lines.h"

#include <algorithm>
#include <vector>

#include "core/analysis/hand_evaluator.h"
#include "core/analysis/preflop_flags.h"
#include "models/card_utils.h"
#include "models/positions.h"

namespace quillrake::core::analysis {

namespace {

using models::Action;
namespace AK = models::ActionKind;

// A Raise does not count, so a street with a raise matches none of the shapes below.
bool is_bet(const Action& a) { return a.action == AK::BET || a.action == AK::ALLIN; }
bool is(const Action& a, std::string_view k) { return a.action == k; }

// The entries of the two players on one street, uncalled returns passed over.
std::vector<const Action*> street_actions(const models::Hand& hand, std::string_view street,
                                          std::string_view p1, std::string_view p2) {
  std::vector<const Action*> out;
  for (const Action& a : hand.actions) {
    // Shapes are matched by exact entry count, so a return left in after a bet and a fold would
    // make three entries and fail the match.
    if (a.street != street || is(a, AK::UNCALLED_RETURN)) continue;
    if (a.player == p1 || a.player == p2) out.push_back(&a);
  }
  return out;
}

struct StreetRead {
  std::string letters;
  const Action* bet = nullptr;  ///< the street's bet, when there was one
  bool called = false;
};

// Flop and turn: "CC", "BC" or "XBC".
std::optional<StreetRead> read_middle_street(const std::vector<const Action*>& acts) {
  if (acts.size() == 2 && is(*acts[0], AK::CHECK) && is(*acts[1], AK::CHECK))
    return StreetRead{"CC", nullptr, false};
  if (acts.size() == 2 && is_bet(*acts[0]) && is(*acts[1], AK::CALL))
    return StreetRead{"BC", acts[0], true};
  if (acts.size() == 3 && is(*acts[0], AK::CHECK) && is_bet(*acts[1]) && is(*acts[2], AK::CALL))
    return StreetRead{"XBC", acts[1], true};
  return std::nullopt;
}

bool closes_river(const Action& a) { return is(a, AK::CALL) || is(a, AK::FOLD); }

// River: "B" or "XB", each closed by a call or a fold.
std::optional<StreetRead> read_river(const std::vector<const Action*>& acts) {
  // Both shapes carry a non-null bet, which detect_exploit_line dereferences without a test.
  if (acts.size() == 2 && is_bet(*acts[0]) && closes_river(*acts[1]))
    return StreetRead{"B", acts[0], is(*acts[1], AK::CALL)};
  if (acts.size() == 3 && is(*acts[0], AK::CHECK) && is_bet(*acts[1]) && closes_river(*acts[2]))
    return StreetRead{"XB", acts[1], is(*acts[2], AK::CALL)};
  return std::nullopt;
}

// Rank order of the card texts; -1 for a character that is no rank.
int rank_index(const std::string& card) {
  if (card.empty()) return -1;
  const size_t i = models::RANK_CHARS.find(card.front());
  return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

// Grades a called bettor's holding on the full board: two pair or better is value; one pair is
// value unless a hole card pairs a board card below the board's top rank (marginal); no pair is
// a bluff. Cards that cannot be ranked give none rather than failing the hand.
std::optional<std::string> grade_holding(const std::vector<models::DisplayCard>& hole,
                                         const std::vector<models::DisplayCard>& board) {
  std::vector<std::string> cards(hole.begin(), hole.end());
  cards.insert(cards.end(), board.begin(), board.end());
  // Unreadable cards must be caught before the comparisons below, where two of them would share
  // the index -1 and look like a pair.
  for (const std::string& c : cards)
    if (rank_index(c) < 0) return std::nullopt;

  int category = 0;
  try {
    category = hand_category(cards);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (category >= 2) return "value";
  if (category == 0) return "bluff";

  int board_top = -1;
  for (const std::string& c : board) board_top = std::max(board_top, rank_index(c));
  // Only one pair gets here, so at most one hole card rank can match the board and the order of
  // the hole cards does not matter. On K 9 7 4 2, A K is value and A 9 is marginal.
  for (const std::string& h : hole) {
    const int r = rank_index(h);
    const bool pairs_board = std::any_of(board.begin(), board.end(),
                                         [&](const std::string& b) { return rank_index(b) == r; });
    if (pairs_board) return r == board_top ? "value" : "marginal";
  }
  // Reached by a pocket pair of any rank and by a pair that lies wholly on the board.
  return "value";
}

const models::Player* find_player(const models::Hand& hand, std::string_view name) {
  for (const models::Player& p : hand.players)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace

std::optional<std::string_view> river_size_bucket(double ratio) {
  if (ratio < 0) return std::nullopt;
  if (ratio < 0.4) return "33";
  if (ratio < 0.62) return "50";
  if (ratio < 0.85) return "75";
  if (ratio < 1.25) return "100";
  return "over";
}

std::optional<ExploitLine> detect_exploit_line(const models::Hand& hand,
                                               std::optional<std::string_view> hero) {
  if (is_3bet_plus_pot(hand)) return std::nullopt;
  const std::optional<std::string> opener = preflop_opener(hand);
  if (!opener) return std::nullopt;

  // Every call or raise by anyone else counts, so a limp followed by a call of the open fails.
  const Action* caller_action = nullptr;
  int voluntary = 0;
  for (const Action& a : hand.actions) {
    if (a.street != models::Street::PREFLOP || a.player == *opener) continue;
    if (is(a, AK::CALL) || is(a, AK::RAISE) || is(a, AK::ALLIN)) {
      ++voluntary;
      caller_action = &a;
    }
  }
  if (voluntary != 1) return std::nullopt;
  const std::string caller = caller_action->player;

  const models::PositionMap positions = models::assign_positions(hand);
  // Without both labels, in or out of position could not be told.
  if (!positions.contains(*opener) || !positions.contains(caller)) return std::nullopt;
  const bool opener_ip = models::has_position_on(positions, *opener, caller);

  const Action* open = nullptr;
  // The opener may have posted or limped before raising, so the search goes by kind as well as by
  // name.
  for (const Action& a : hand.actions) {
    if (a.street == models::Street::PREFLOP && a.player == *opener &&
        (is(a, AK::RAISE) || is(a, AK::ALLIN))) {
      open = &a;
      break;
    }
  }
  if (open == nullptr || !open->amount || *open->amount == 0) return std::nullopt;
  // Example: an open of 3 gives 6, a called flop bet of 4 makes 14 and a checked turn adds
  // nothing; a river bet of 7 is then a ratio of 0.5, bucket "50".
  double pot = 2 * *open->amount;

  const auto flop = read_middle_street(street_actions(hand, models::Street::FLOP, *opener, caller));
  if (!flop) return std::nullopt;
  const auto turn = read_middle_street(street_actions(hand, models::Street::TURN, *opener, caller));
  if (!turn) return std::nullopt;
  for (const StreetRead* s : {&*flop, &*turn})
    if (s->bet) pot += 2 * s->bet->amount.value_or(0.0);

  const auto river = read_river(street_actions(hand, models::Street::RIVER, *opener, caller));
  if (!river) return std::nullopt;
  const Action& river_bet = *river->bet;
  // The form !(pot > 0) also turns away a NaN pot before the division.
  if (!river_bet.amount || *river_bet.amount == 0 || !(pot > 0)) return std::nullopt;

  const std::string& bettor = river_bet.player;
  if (hero && bettor == *hero) return std::nullopt;
  const double ratio = *river_bet.amount / pot;
  const std::optional<std::string_view> bucket = river_size_bucket(ratio);
  if (!bucket) return std::nullopt;

  const bool bettor_is_opener = bettor == *opener;
  ExploitLine out;
  out.hand_id = hand.hand_id;
  out.player_name = bettor;
  out.role = bettor_is_opener ? "PFA" : "PFC";
  // Equal truth values mean in position: either the opener bets and has position, or the caller
  // bets and the opener lacks it.
  out.position = (bettor_is_opener == opener_ip) ? "IP" : "OOP";
  out.line = flop->letters + "|" + turn->letters + "|" + river->letters;
  out.size_bucket = std::string(*bucket);
  out.s_ratio = ratio;
  out.called = river->called;
  // Unknown hole cards or a short board only leave held empty; the line is still returned.
  if (out.called && hand.board.size() == 5) {
    const models::Player* p = find_player(hand, bettor);
    if (p && p->hole_cards.size() == 2) out.held = grade_holding(p->hole_cards, hand.board);
  }
  return out;
}

}  // namespace quillrake::core::analysis
