#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "models/hand.h"

// The short texts the hand grids show for one player of one stored hand: made-hand names, final
// hand, winner, preflop situation and action letters per street, and amounts back in the hand's
// own currency. Pure computation: no window, no database, no files.
namespace quillrake::core::display {

/// Site names of the hand grids by source key; longer than the filter bar's labels
/// (models::SITE_LABELS). "demo" has no entry.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 6> SITE_LABELS = {{
    {"ipoker", "iPoker Network"},
    {"grosvenor_xml", "Grosvenor Poker"},
    {"pokerstars", "PokerStars"},
    {"ggpoker", "GGPoker"},
    {"winning_network", "Winning Network"},
    {"coinpoker", "CoinPoker"},
}};

/// What a grid shows for a hand's source: its SITE_LABELS name, the key itself when it has none,
/// "—" when the hand has no source.
std::string grid_site_name(const std::optional<std::string>& source);

/// Name of the best five-card hand among 5 to 7 display cards: "One Pair, Nines",
/// "Full House, Kings full of Sixs", "Straight, Five High" (the wheel). Plurals always append
/// "s". Throws base::ValueError for another count or a card that is no display card.
std::string describe_hand_rank(std::span<const models::DisplayCard> cards);

/// The player's final hand: "(folded <street>)" after a Fold on any street (the first one);
/// else the made-hand name of the hole cards and board when the player reached showdown with
/// two known hole cards and at least three board cards; else "(did not show hand)".
std::string final_hand_text(const models::Hand& hand, std::string_view player_name);

/// (winner, winning hand). Winners are the names whose winnings exceed 1e-9, in winnings order:
/// one winner's name or "[Split Pot]"; the hand is the made-hand name of the first winner who
/// showed down with two known hole cards on a board of three or more, else
/// "(did not show hand)". Both texts are empty when nobody won.
std::pair<std::string, std::string> winner_and_hand_text(const models::Hand& hand);

/// What final_hand_text(hand, player_name) and winner_and_hand_text(hand) give, with the
/// showdown worked out once and a hand shown by the player and the winner alike named once.
struct ShowdownTexts {
  std::string final_hand;
  std::string winner;
  std::string winning_hand;
};
ShowdownTexts showdown_texts(const models::Hand& hand, std::string_view player_name);

/// (preflop situation faced, preflop action letters) of the player: "Unopened Pot",
/// "1 Limper", "2+ Limpers", "1 Raiser", "1 Raise & Caller(s)", "3Bet Cold", ... with letters
/// such as "RF"; ("All players fold", "") when the player did nothing preflop but post blinds.
std::pair<std::string, std::string> facing_and_pf_act(const models::Hand& hand,
                                                      std::string_view player_name);

/// The player's action letters on "FLOP", "TURN" or "RIVER" (X, F, R, B, C, joined in order);
/// empty when nobody acted on that street or the player did not act.
std::string postflop_act(const models::Hand& hand, std::string_view player_name,
                         std::string_view street);

/// A stored US-dollar amount back in the hand's own currency, divided by the import's rate for
/// `native_currency` (1.0 for a symbol without a rate or none). An absent amount gives 0.0.
double to_native(std::optional<double> usd_amount,
                 const std::optional<std::string>& native_currency);

}  // namespace quillrake::core::display
