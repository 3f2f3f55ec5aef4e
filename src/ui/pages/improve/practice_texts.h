#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "core/coaching/practice_spots.h"
#include "ui/pages/improve/card_kit/css_text.h"

// The sentences of a practice session: where the player sits and who opened, the player's own
// record in the spot and how the spot relates to the finding being practised.
namespace quillrake::ui::improve {

/// UTF-8 text of the practice records as a QString.
QString utf8(std::string_view s);

/// A big-blind amount in the shortest general form, at most six significant digits, without
/// trailing zeros: 2.5 is "2.5", 2.0 is "2", 2.3 - 1 is "1.3".
QString bb_text(double bb);

/// The player's name of an action ("Fold", "Call", "3-bet"); the id itself for an unknown one.
QString action_label(std::string_view action);
/// The words of a grade band ("the solver's main play", ...); the id itself for an unknown one.
QString band_text(std::string_view band);

/// "BTN opens to 2.5bb. Everyone folds to you in the big blind." when a seat lies between the
/// opener and the player, else "... You're next, in the small blind."
QString situation_text(const core::coaching::Spot& spot);

/// "Your hands: " (bold) and what the player did in exactly this spot: every time folded, some
/// folds of all, or the counts alone, with " (last 5 Mar 2024)" when the newest decision's time
/// reads as a date.
std::vector<card_kit::Run> record_line(const core::coaching::Spot& spot);

/// How the answered spot ties to the finding: a leak spot always says so (and names the fold
/// pattern when the player folded where the solver never does); a control spot the solver folds
/// at least CONTROL_SOLVER_FOLD says that not every hand continues. Empty otherwise.
QString relation_line(const core::coaching::Spot& spot, std::string_view chosen,
                      std::string_view grade);

}  // namespace quillrake::ui::improve
