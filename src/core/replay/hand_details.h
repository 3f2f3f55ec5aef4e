#pragma once

#include <string>

#include "base/json_writer.h"
#include "models/hand.h"

// The Hand Details window's data: a header line, who won with what, each player's final hand and
// the raw hand history.
namespace quillrake::core::replay {

/// Shown in place of a missing raw hand history.
inline constexpr std::string_view NO_RAW_TEXT = "(not available for this hand)";

/// The header's stakes: symbol and blinds in "%g" form ("£0.1/£2"), native values first; empty
/// when either blind is absent.
std::string details_stakes(const models::Hand& hand);

/// {title, header, summary, players, raw_text, copy_text} of one hand: the title
/// "Hand Details — #<id>", the header "<table>  ·  <stakes>  ·  <time>  ·  Hand #<id>", the
/// summary "<winner> wins[ with <hand>]" or null when nobody won, one line per player in seat
/// order, the raw history (or NO_RAW_TEXT) and the text to copy (empty without a history).
base::Json hand_details_payload(const models::Hand& hand);

}  // namespace quillrake::core::replay
