#pragma once

#include <string>

#include "models/hand.h"

namespace quillrake::models {

/// The stake in the hand's own currency, "£0.02/£0.04": native symbol and blinds when present
/// (they survive the USD conversion), else the hand's, else "£" and 0. Two correctly rounded
/// decimals; stored in database rows and compared as text, so the form must not change.
std::string stakes_label(const Hand& hand);

}  // namespace quillrake::models
