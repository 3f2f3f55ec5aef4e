#pragma once

#include <string>
#include <utility>

#include "core/coaching/practice_spots.h"
#include "ui/pages/improve/card_kit/card_kit_fixture.h"

namespace quillrake::ui::improve::test {

namespace coaching = core::coaching;

/// A spot with a mix of our own, so grades do not follow the reference charts.
inline coaching::Spot spot(std::string seat, std::string opener, std::string hand,
                           coaching::ActionMix mix = {0.1, 0.6, 0.3}, std::string kind = "leak",
                           coaching::Record record = {}) {
  return coaching::Spot{std::move(seat), std::move(opener), std::move(hand), mix,
                        std::move(kind), std::move(record)};
}

/// Practice tests draw with the card kit, so they share its set-up: 96 dpi, the embedded fonts.
using PracticeTest = card_kit::test::CardKitTest;

}  // namespace quillrake::ui::improve::test
