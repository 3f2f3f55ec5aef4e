#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "models/hand.h"

// Guesses about whose hands a batch holds, made on the first run and for every new batch: the
// player seated most, how often a name sits, the hero's usual currency, and folding the hero's
// other user names into one.
namespace quillrake::core::parsers {

/// The hero's name when a batch seats nobody.
inline constexpr std::string_view DEFAULT_HERO_NAME = "Hero";

/// True for a site's anonymous seat name: exactly "Player " then one or more ASCII digits.
bool is_anon_placeholder(std::string_view name);

/// The name seated in the most hands (a name listed twice in one hand counts twice); among
/// equal counts the name met first, in hand order then seat-line order. "Hero" when no hand
/// has a player.
std::string detect_hero(const std::vector<models::Hand>& hands);

/// The fraction (0 to 1) of hands in which a player has exactly the name `hero`; 0.0 for none.
double hero_hand_share(const std::vector<models::Hand>& hands, std::string_view hero);

/// The `currency` met most often among the hands that seat `hero`, the first met winning a tie;
/// "$" when the hero sits in none. Meant for hands not yet converted.
std::string dominant_currency(const std::vector<models::Hand>& hands, std::string_view hero);

/// Renames every alias in seats and actions to `primary_hero` and moves the aliases' winnings
/// onto the primary name's entry (appended when missing). Hole cards stay with the seat;
/// `invested` keeps its keys. An alias equal to the primary name is ignored. The caller passes
/// the aliases (the profile's "hero_aliases" setting): parsers never read the settings store.
void normalize_hero_aliases(std::vector<models::Hand>& hands, std::string_view primary_hero,
                            const std::vector<std::string>& aliases);

}  // namespace quillrake::core::parsers
