#pragma once

#include "core/coaching/leak_notes.h"

namespace quillrake::ui::kit {

/// The fewest opportunities on which a statistic earns a leak note; a stat card shows a smaller
/// sample in ORANGE. One value, kept with the leak notes.
using core::coaching::MIN_LEAK_SAMPLE;

}  // namespace quillrake::ui::kit
