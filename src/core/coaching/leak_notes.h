#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Rule-based notes over one player's statistics: the player type the Population page and the
/// villain panel show, the exploit notes written about a villain or a pooled group, and the
/// notes the Leaks page writes about the hero. Pure: callers pass the percentages and
/// opportunity counts of a stats query and draw the result.
namespace quillrake::core::coaching {

/// The fewest opportunities on which a note about a stat is written; a stat card shows a smaller
/// sample in ORANGE.
inline constexpr int MIN_LEAK_SAMPLE = 20;

/// The colours of player types and note edges, by name. The window layer maps each name to its
/// palette colour (the two fixed shades to ICE_SHADE and AMBER_SHADE), as it maps StatTone.
enum class NoteColor {
  dim,
  accent2,
  green,
  orange,
  red,
  border,
  ice,    ///< the Nit's fixed shade
  amber,  ///< the Fish's fixed shade
};
inline constexpr std::string_view ICE_SHADE = "#88c0d0";
inline constexpr std::string_view AMBER_SHADE = "#f08c00";

/// The four severity icons, one character each.
inline constexpr std::string_view SEVERITY_RED = "\U0001F534";
inline constexpr std::string_view SEVERITY_ORANGE = "\U0001F7E0";
inline constexpr std::string_view SEVERITY_BLUE = "\U0001F535";
inline constexpr std::string_view SEVERITY_GREEN = "\U0001F7E2";

/// Severity icon -> the colour of a note row's left edge.
inline constexpr std::array<std::pair<std::string_view, NoteColor>, 4> SEVERITY_COLOR{{
    {SEVERITY_RED, NoteColor::red},
    {SEVERITY_ORANGE, NoteColor::orange},
    {SEVERITY_BLUE, NoteColor::accent2},
    {SEVERITY_GREEN, NoteColor::green},
}};

/// The edge colour of `severity` by SEVERITY_COLOR; border for any other text.
NoteColor severity_color(std::string_view severity);

/// One note: what to exploit in a villain, or what the hero should change.
struct LeakNote {
  std::string severity;  ///< one of the four severity icons
  std::string title;     ///< shown bold
  std::string advice;    ///< one or two sentences, shown dim below the title
  /// The LEAK_HAND_CONDITIONS key of the note's drill-down hands; none for the fallback note.
  std::optional<std::string> leak_id;
  bool operator==(const LeakNote&) const = default;
};

/// A player type: the label as shown ("Fish 🐟"; static text) and its colour.
struct PlayerType {
  std::string_view label;
  NoteColor color = NoteColor::dim;
  bool operator==(const PlayerType&) const = default;
};

/// The type of a player by VPIP and PFR (percentages 0 to 100, absent without an opportunity);
/// the 3-bet and WTSD percentages are accepted and do not decide. "Unknown" without a VPIP; a
/// PFR absent beside a VPIP counts as 0. Every label but "Unknown" ends in a space and one emoji
/// without a variation selector.
PlayerType classify_player(std::optional<double> vpip, std::optional<double> pfr,
                           std::optional<double> three_bet = std::nullopt,
                           std::optional<double> wtsd = std::nullopt);

/// Stat id -> percentage 0 to 100 (two decimals; absent or none without an opportunity), and
/// for fold stats their minimum-defence ceiling under the id followed by "_mdf": the values of
/// a stats query result.
using StatPercents = std::map<std::string, std::optional<double>>;
/// Stat id -> opportunities behind its percentage: the opportunity counts of the same result.
using StatOpportunities = std::map<std::string, long long>;

/// The exploit notes about one villain or a pooled group, in rule order, at most one per stat.
/// A stat is read only when present and, when `opp_counts` has an entry for it, with at least
/// MIN_LEAK_SAMPLE opportunities. When no rule fires, the single fallback note; an empty
/// `values` gives no note at all.
std::vector<LeakNote> generate_leaks(const StatPercents& values);
std::vector<LeakNote> generate_leaks(const StatPercents& values,
                                     const StatOpportunities& opp_counts);

/// The hero's own leak notes, in rule order, with the same gate, fallback and empty case as
/// generate_leaks; among them the checks of eight fold rates against their minimum-defence
/// ceilings.
std::vector<LeakNote> generate_hero_leaks(const StatPercents& values);
std::vector<LeakNote> generate_hero_leaks(const StatPercents& values,
                                          const StatOpportunities& opp_counts);

}  // namespace quillrake::core::coaching
