/*
 * Derives the words and letters that describe a hand: the made hand, the winner, and what a player
 * faced and did on each street. The showdown texts combine the flags of analyze_showdown() with
 * the hole cards and the board. The action texts replay hand.actions in order, keeping each
 * player's total for the street and the highest bet so far, so the actions must be in the order
 * they were played. Nothing is kept between calls.
 */
#include "core/display/hand_texts.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/money.h"
#include "core/analysis/chip_accounting.h"
#include "core/analysis/hand_evaluator.h"
#include "core/analysis/showdown_flags.h"

namespace quillrake::core::display {

namespace {

namespace AK = models::ActionKind;
namespace analysis = core::analysis;

// Winnings must exceed this to make a winner, and an all-in after the flop must exceed the
// standing bet by more than this to count as a raise.
constexpr double EPSILON = 1e-9;

// Indexed by card value, 2 for a Two up to 14 for an Ace; the first two slots are fillers that
// rank_name() never returns.
constexpr std::array<std::string_view, 15> RANK_NAMES = {"",     "",     "Two",   "Three", "Four",
                                                         "Five", "Six",  "Seven", "Eight", "Nine",
                                                         "Ten",  "Jack", "Queen", "King",  "Ace"};

// Indexed by HandRank::category(), so the order is fixed: the case numbers in describe_hand_rank()
// rely on the same numbering.
constexpr std::array<std::string_view, 9> CATEGORY_NAMES = {
    "High Card", "One Pair",   "Two Pair",       "Three of a Kind", "Straight",
    "Flush",     "Full House", "Four of a Kind", "Straight Flush"};

constexpr std::string_view DID_NOT_SHOW = "(did not show hand)";

std::string rank_name(int value) {
  if (value < 2 || value > 14) return {};
  return std::string(RANK_NAMES[static_cast<size_t>(value)]);
}

std::string plural(int value) { return rank_name(value) + "s"; }

// The made-hand name when the player reached showdown holding two known cards on a board of at
// least three; nullopt otherwise.
std::optional<std::string> shown_hand_name(const models::Hand& hand,
                                           const analysis::NameMap<analysis::ShowdownFlags>& flags,
                                           std::string_view player_name) {
  const analysis::ShowdownFlags* f = flags.find(player_name);
  if (f == nullptr || !f->reached_showdown) return std::nullopt;
  // Two hole cards and three board cards make up the five that a poker hand needs; with fewer
  // there is nothing to name.
  if (hand.board.size() < 3) return std::nullopt;
  for (const models::Player& p : hand.players) {
    if (p.name != player_name) continue;
    if (p.hole_cards.size() != 2) return std::nullopt;
    std::vector<models::DisplayCard> cards = p.hole_cards;
    cards.insert(cards.end(), hand.board.begin(), hand.board.end());
    return describe_hand_rank(cards);
  }
  return std::nullopt;
}

// `called` matters only at exactly one raise. From the second raise on the label is the raise
// count plus one, as the big blind counts as the first bet: two raises give "3Bet Cold".
std::string facing_label(int raises, int limpers, bool called) {
  if (raises == 0) {
    if (limpers == 0) return "Unopened Pot";
    if (limpers == 1) return "1 Limper";
    return "2+ Limpers";
  }
  if (raises == 1) return called ? "1 Raise & Caller(s)" : "1 Raiser";
  return std::to_string(raises + 1) + "Bet Cold";
}

// An all-in is left out here because its letter depends on the amounts, which facing_and_pf_act()
// works out. A null character means that the action adds no letter.
char preflop_letter(std::string_view kind) {
  if (kind == AK::FOLD) return 'F';
  if (kind == AK::CALL) return 'C';
  if (kind == AK::CHECK) return 'X';
  if (kind == AK::RAISE) return 'R';
  return '\0';
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

}  // namespace

std::string grid_site_name(const std::optional<std::string>& source) {
  if (!source) return "—";
  for (const auto& [key, name] : SITE_LABELS)
    if (key == *source) return std::string(name);
  // A source without a label is shown under its stored name, so a new site appears even before it
  // is listed.
  return *source;
}

std::string describe_hand_rank(std::span<const models::DisplayCard> cards) {
  const analysis::HandRank rank = analysis::best_hand_rank(cards);
  // The ranks that name the hand start at v[1]. Category 6 with v[1] = 13 and v[2] = 4 reads "Full
  // House, Kings full of Fours"; for one pair, three or four of a kind only the matched rank is
  // named and the kickers are left out.
  const auto& v = rank.values;
  const int category = rank.category();
  std::string text(CATEGORY_NAMES[static_cast<size_t>(category)]);
  text += ", ";
  switch (category) {
    case 1:  // one pair
    case 3:  // three of a kind
    case 7:  // four of a kind
      return text + plural(v[1]);
    case 2:
      return text + plural(v[1]) + " and " + plural(v[2]);
    case 6:
      return text + plural(v[1]) + " full of " + plural(v[2]);
    default:  // high card, straight, flush, straight flush: named by the top card
      return text + rank_name(v[1]) + " High";
  }
}

namespace {

// The fold that ends `player_name`'s hand, as final_hand_text() names it; none when none.
std::optional<std::string> folded_text(const models::Hand& hand, std::string_view player_name) {
  for (const models::Action& a : hand.actions)
    if (a.player == player_name && a.action == AK::FOLD)
      return "(folded " + lower_ascii(a.street) + ")";
  return std::nullopt;
}

// The winner text and the winner whose shown hand names the winning hand (none when no winner
// showed down), over flags worked out once.
std::pair<std::string, std::optional<std::string_view>> winner_of(
    const models::Hand& hand, const analysis::NameMap<analysis::ShowdownFlags>& flags) {
  // Views of the names inside `hand`, as is the name returned, so the hand has to outlive the
  // result.
  std::vector<std::string_view> winners;
  for (const auto& [name, amount] : hand.winnings)
    if (amount > EPSILON) winners.push_back(name);
  if (winners.empty()) return {};
  // Anyone with winnings counts, so a hand whose side pot went to a second player also reads
  // "[Split Pot]".
  std::string winner = winners.size() == 1 ? std::string(winners.front()) : "[Split Pot]";
  for (std::string_view w : winners) {
    // The same conditions as in shown_hand_name(), checked for each winner until one fits. The two
    // must stay in step: callers take the name of the winner returned here without testing whether
    // there is one.
    const analysis::ShowdownFlags* f = flags.find(w);
    if (f == nullptr || !f->reached_showdown || hand.board.size() < 3) continue;
    const auto player = std::find_if(hand.players.begin(), hand.players.end(),
                                     [&](const models::Player& p) { return p.name == w; });
    if (player != hand.players.end() && player->hole_cards.size() == 2)
      return {std::move(winner), w};
  }
  return {std::move(winner), std::nullopt};
}

}  // namespace

std::string final_hand_text(const models::Hand& hand, std::string_view player_name) {
  // Checked first because a fold settles the text without the showdown analysis.
  if (auto folded = folded_text(hand, player_name)) return *folded;
  const auto flags = analysis::analyze_showdown(hand);
  if (auto name = shown_hand_name(hand, flags, player_name)) return *name;
  return std::string(DID_NOT_SHOW);
}

std::pair<std::string, std::string> winner_and_hand_text(const models::Hand& hand) {
  const auto flags = analysis::analyze_showdown(hand);
  auto [winner, shown_by] = winner_of(hand, flags);
  if (winner.empty()) return {};
  if (!shown_by) return {std::move(winner), std::string(DID_NOT_SHOW)};
  return {std::move(winner), shown_hand_name(hand, flags, *shown_by).value()};
}

ShowdownTexts showdown_texts(const models::Hand& hand, std::string_view player_name) {
  // Gives what final_hand_text() and winner_and_hand_text() give separately, but analyses the
  // showdown once. With no winner both winner texts stay empty, and build_row() turns the empty
  // winner into a dash.
  ShowdownTexts out;
  const auto flags = analysis::analyze_showdown(hand);
  auto [winner, shown_by] = winner_of(hand, flags);
  std::optional<std::string> winning;
  if (shown_by) winning = shown_hand_name(hand, flags, *shown_by);
  if (!winner.empty()) {
    out.winner = std::move(winner);
    out.winning_hand = winning ? *winning : std::string(DID_NOT_SHOW);
  }
  // A fold takes precedence over any shown hand, as it does in final_hand_text().
  if (auto folded = folded_text(hand, player_name)) {
    out.final_hand = std::move(*folded);
  } else if (shown_by && *shown_by == player_name) {
    // Copied rather than moved or evaluated again; `winning` holds a value whenever shown_by does.
    out.final_hand = *winning;  // the subject's own shown hand, named once
  } else if (auto name = shown_hand_name(hand, flags, player_name)) {
    out.final_hand = std::move(*name);
  } else {
    out.final_hand = std::string(DID_NOT_SHOW);
  }
  return out;
}

std::pair<std::string, std::string> facing_and_pf_act(const models::Hand& hand,
                                                      std::string_view player_name) {
  // With blinds of 1 and 2, one limper and a subject who raises to 8, the facing text is "1
  // Limper" and the first letter R. If another player then raises to 24 and the subject calls 16,
  // the subject's total becomes 24 and the letters "RC".
  models::NameAmounts totals;
  double street_bet = 0.0;
  int raises = 0;
  int limpers = 0;
  bool called = false;
  bool acted = false;
  std::string facing;
  std::string letters;
  for (const models::Action& a : hand.actions) {
    if (a.street != models::Street::PREFLOP) continue;
    const std::string_view kind = a.action;
    const bool blind = kind == AK::POST_SB || kind == AK::POST_BB;
    if (a.player == player_name) {
      // A posted blind adds to the total and the standing bet but is no decision, so it gives no
      // letter and does not fix the facing text.
      if (blind) {
        totals.add(a.player, a.amount.value_or(0.0));
        street_bet = std::max(street_bet, totals.get(a.player));
        continue;
      }
      // The facing text is fixed at the subject's first decision; later raises change the counters
      // but not this text.
      if (!acted) {
        facing = facing_label(raises, limpers, called);
        acted = true;
      }
      // Taken before street_bet is updated below, because the action has to be compared with the
      // bet it met.
      const double bet_before = street_bet;
      double total = totals.get(a.player);
      if (kind == AK::RAISE) {
        // A raise states the total it raises to and so replaces the old one, whereas other amounts
        // are added. A raise without an amount leaves the total as it was.
        total = a.amount.value_or(total);
      } else if (kind != AK::FOLD) {
        total += a.amount.value_or(0.0);
      }
      totals.set(a.player, total);
      const bool raise_like = analysis::is_raise_like(kind, total, bet_before);
      if (kind == AK::ALLIN) {
        // An all-in has no letter of its own: it reads R when it counts as a raise over the
        // standing bet and C otherwise.
        letters += raise_like ? 'R' : 'C';
      } else if (const char letter = preflop_letter(kind); letter != '\0') {
        letters += letter;
      }
      if (raise_like) {
        ++raises;
        // A new raise clears the flag, so `called` means a call since the latest raise. Only the
        // CALL kind sets it or adds a limper; an all-in that is no raise does neither.
        called = false;
        street_bet = std::max(street_bet, total);
      } else if (kind == AK::CALL) {
        if (raises == 0) {
          ++limpers;
        } else {
          called = true;
        }
      }
      continue;
    }
    if (kind == AK::FOLD || kind == AK::CHECK) continue;
    const double bet_before = street_bet;
    double total = totals.get(a.player);
    if (kind == AK::RAISE) {
      total = a.amount.value_or(total);
    } else {
      total += a.amount.value_or(0.0);
    }
    totals.set(a.player, total);
    // Blinds raise the standing bet but not the raise count, which is why a pot with nothing but
    // blinds in it is still "Unopened Pot".
    if (!blind) {
      if (analysis::is_raise_like(kind, total, bet_before)) {
        ++raises;
        called = false;
      } else if (kind == AK::CALL) {
        if (raises == 0) {
          ++limpers;
        } else {
          called = true;
        }
      }
    }
    // The maximum keeps an all-in for less than the bet from lowering what later players are
    // measured against.
    street_bet = std::max(street_bet, total);
  }
  // Reached when the player made no preflop decision, such as a big blind to whom everybody
  // folded; a name that is not in the hand gets the same answer.
  if (!acted) return {"All players fold", ""};
  return {std::move(facing), std::move(letters)};
}

std::string postflop_act(const models::Hand& hand, std::string_view player_name,
                         std::string_view street) {
  const bool dealt = std::any_of(hand.actions.begin(), hand.actions.end(),
                                 [&](const models::Action& a) { return a.street == street; });
  if (!dealt) return {};
  // Totals start from zero because bets are counted per street. A check, an opponent's bet of 10
  // and a raise to 30 give "XR".
  models::NameAmounts totals;
  double street_bet = 0.0;
  std::string letters;
  for (const models::Action& a : hand.actions) {
    if (a.street != street) continue;
    const std::string_view kind = a.action;
    double total = totals.get(a.player);
    if (a.player != player_name) {
      if (kind == AK::FOLD || kind == AK::CHECK) continue;
      if (kind == AK::RAISE) {
        total = a.amount.value_or(total);
      } else {
        total += a.amount.value_or(0.0);
      }
      totals.set(a.player, total);
      street_bet = std::max(street_bet, total);
      continue;
    }
    const double bet_before = street_bet;
    if (kind == AK::CHECK) {
      letters += 'X';
      continue;
    }
    if (kind == AK::FOLD) {
      letters += 'F';
      continue;
    }
    if (kind == AK::RAISE) {
      total = a.amount.value_or(total);
      letters += 'R';
    } else if (kind == AK::ALLIN) {
      total += a.amount.value_or(0.0);
      // Facing a bet of 10, an all-in for a total of 35 reads R, while one for 10 or 6 reads C.
      // With no bet yet the standing bet is 0, so an all-in that opens the betting reads R and not
      // B.
      letters += total > bet_before + EPSILON ? 'R' : 'C';
    } else if (kind == AK::BET) {
      total += a.amount.value_or(0.0);
      letters += 'B';
    } else if (kind == AK::CALL) {
      total += a.amount.value_or(0.0);
      letters += 'C';
    }
    // A returned uncalled bet, or any other kind, adds no letter and leaves the total.
    totals.set(a.player, total);
    street_bet = std::max(street_bet, total);
  }
  return letters;
}

double to_native(std::optional<double> usd_amount,
                 const std::optional<std::string>& native_currency) {
  // A missing amount counts as zero, and without a native currency the dollar amount is returned
  // unchanged.
  if (!usd_amount) return 0.0;
  return native_currency ? base::usd_to_currency(usd_amount, *native_currency) : *usd_amount;
}

}  // namespace quillrake::core::display
