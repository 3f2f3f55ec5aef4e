#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillrake::models {

/// Site keys: the values of a hand's `source`.
namespace SiteKey {
inline constexpr std::string_view IPOKER = "ipoker";
inline constexpr std::string_view GROSVENOR_XML = "grosvenor_xml";
inline constexpr std::string_view POKERSTARS = "pokerstars";
inline constexpr std::string_view GGPOKER = "ggpoker";
inline constexpr std::string_view WINNING_NETWORK = "winning_network";
inline constexpr std::string_view COINPOKER = "coinpoker";
inline constexpr std::string_view DEMO = "demo";
}  // namespace SiteKey

/// Site key -> display name. "demo" has no entry and shows as its key.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 6> SITE_LABELS = {{
    {SiteKey::IPOKER, "iPoker"},
    {SiteKey::GROSVENOR_XML, "Grosvenor"},
    {SiteKey::POKERSTARS, "PokerStars"},
    {SiteKey::GGPOKER, "GGPoker"},
    {SiteKey::WINNING_NETWORK, "Winning Network"},
    {SiteKey::COINPOKER, "CoinPoker"},
}};

/// The seat name the anonymising sites (GGPoker, Winning Network, CoinPoker) give the exporting
/// account; it stands for the hero when no hero name is known.
inline constexpr std::string_view GGPOKER_HERO_LABEL = "Hero";

/// True for the sites that give opponents a new label in every hand: only the hero's stats row
/// and matchup lines are kept for them.
inline bool relabels_opponents(const std::optional<std::string>& source) {
  return source && (*source == SiteKey::GGPOKER || *source == SiteKey::WINNING_NETWORK ||
                    *source == SiteKey::COINPOKER);
}

/// The display name of a site key, or the key itself when it has none.
std::string site_label(std::string_view source);
/// The site key of a display name, or the text itself when it is no known display name.
std::string site_value(std::string_view label);

}  // namespace quillrake::models
