#include "core/analysis/river_sizing.h"

#include <exception>

#include "core/analysis/chip_accounting.h"
#include "core/analysis/hand_evaluator.h"

namespace quillrake::core::analysis {
namespace {

namespace AK = models::ActionKind;

// A shown hand counts as strong from three of a kind up.
constexpr int STRONG_CATEGORY_THRESHOLD = 3;

bool puts_in_a_bet(std::string_view kind) {
  return kind == AK::BET || kind == AK::RAISE || kind == AK::ALLIN;
}

// The kinds that move chips; any other (Fold, Check) adds nothing.
bool moves_chips(std::string_view kind) {
  return puts_in_a_bet(kind) || kind == AK::CALL || kind == AK::POST_SB || kind == AK::POST_BB ||
         kind == AK::UNCALLED_RETURN;
}

const models::Player* first_seated(const models::Hand& hand, std::string_view name) {
  for (const models::Player& p : hand.players)
    if (p.name == name) return &p;
  return nullptr;
}

// The category of the best five of the hole cards and board; none when the cards cannot be
// ranked (an unknown card text, or more cards than a hand can hold), so one damaged record does
// not fail the whole count.
std::optional<int> category_of(const std::vector<models::DisplayCard>& hole,
                               const std::vector<models::DisplayCard>& board) {
  std::vector<models::DisplayCard> cards(hole);
  cards.insert(cards.end(), board.begin(), board.end());
  try {
    return hand_category(cards);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

namespace detail {

std::optional<RiverBet> river_bet_and_pot_before(const models::Hand& hand) {
  double pot = 0.0;
  models::NameAmounts street_chips;
  const std::string* street = nullptr;
  std::optional<RiverBet> last;
  for (const models::Action& a : hand.actions) {
    if (!street || *street != a.street) street_chips.clear();
    street = &a.street;
    const double before = street_chips.get(a.player);
    const double added = moves_chips(a.action) ? commitment_after(a, before) - before : 0.0;
    if (added != 0.0) street_chips.set(a.player, before + added);
    if (a.street == models::Street::RIVER && puts_in_a_bet(a.action) && added > 0)
      last = RiverBet{a.player, added, pot};
    pot += added;
  }
  return last;
}

std::optional<size_t> sizing_bucket(double bet, double pot_before) {
  if (pot_before <= 0) return std::nullopt;
  const double ratio = bet / pot_before;
  for (size_t i = 0; i < SIZING_BUCKETS.size(); ++i)
    if (SIZING_BUCKETS[i].low <= ratio && ratio < SIZING_BUCKETS[i].high) return i;
  return std::nullopt;
}

}  // namespace detail

RiverSizingCounts classify_river_sizing_vs_strength(
    const std::vector<models::Hand>& hands, const std::optional<std::string>& exclude_player) {
  RiverSizingCounts counts;
  for (size_t i = 0; i < SIZING_BUCKETS.size(); ++i) counts[i].label = SIZING_BUCKETS[i].label;

  for (const models::Hand& hand : hands) {
    const std::optional<detail::RiverBet> bet = detail::river_bet_and_pot_before(hand);
    if (!bet || (exclude_player && bet->player == *exclude_player)) continue;
    const std::optional<size_t> bucket = detail::sizing_bucket(bet->chips, bet->pot_before);
    if (!bucket) continue;
    const models::Player* bettor = first_seated(hand, bet->player);
    if (!bettor || bettor->hole_cards.size() != 2 || hand.board.size() < 5) continue;
    const std::optional<int> category = category_of(bettor->hole_cards, hand.board);
    if (!category) continue;
    BucketCounts& c = counts[*bucket];
    ++(*category >= STRONG_CATEGORY_THRESHOLD ? c.strong : c.weak);
  }
  return counts;
}

}  // namespace quillrake::core::analysis
