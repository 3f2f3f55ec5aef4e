#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_writer.h"
#include "core/coaching/action_mix.h"
#include "ui/web/web_child.h"

// The solver range-grid window: the solver's strategy for one preflop spot beside the player's
// real play, two 13x13 grids of bars split into fold, call and raise. Everything comes in the
// launch payload; the window has no bridge and reads or writes nothing else.
namespace quillrake::ui::web::gto_range_grid_web {

/// The window's identifier: its module name on the child's command line.
inline constexpr std::string_view IDENTIFIER = "gto_range_grid_web";
/// Start of its page file's name.
inline constexpr std::string_view PAGE_PREFIX = "quillrake_gto_grid_";

/// Red, green and blue of the three shares, drawn as rgb(r, g, b).
inline constexpr std::array<int, 3> FOLD_RGB = {61, 124, 184};
inline constexpr std::array<int, 3> CALL_RGB = {90, 185, 102};
inline constexpr std::array<int, 3> RAISE_RGB = {252, 166, 4};

/// Hand notation ("AKs") -> mix, in the caller's order.
using MixGrid = std::vector<std::pair<std::string, core::coaching::ActionMix>>;

/// The launch payload: {"title", "n_hands", "gto_mix", "actual_mix"}, each mix an object from
/// notation to {"fold", "call", "raise"}.
base::Json range_grid_payload(std::string_view title, long long n_hands, const MixGrid& gto_mix,
                              const MixGrid& actual_mix);

/// Opens the window for one spot: `gto_mix` holds the hands the solver answers, `actual_mix`
/// the player's real shares of the hands held there; `n_hands` counts the player's hands.
/// Returns once the child has started. Throws std::runtime_error as launch() does.
void open_range_grid_window(std::string_view title, long long n_hands, const MixGrid& gto_mix,
                            const MixGrid& actual_mix);

/// The page text: the template with the title escaped for both the document title and the
/// heading, the count grouped by thousands, the three colours, the grid layout and both mixes
/// as JSON (non-ASCII and "<" escaped). A mix's missing or non-numeric share counts as 0; an
/// entry that is no object is left out.
std::string build_html(std::string_view title, long long n_hands, const base::Json& gto_mix,
                       const base::Json& actual_mix);

/// What the child shows for a parsed payload: the page, the payload's title, 920 x 680 px, no
/// minimum size and no bridge. Throws for a payload that is no object or has fields of the wrong
/// type.
ChildWindow child_window(const base::Json& payload);

/// The child's entry on the payload file at `payload_path`; returns the exit status once the
/// window has closed. Logs nothing; a failure is thrown.
int run_from_cli(const std::string& payload_path);

}  // namespace quillrake::ui::web::gto_range_grid_web
