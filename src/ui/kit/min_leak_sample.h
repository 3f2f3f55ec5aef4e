#pragma once

namespace quillrake::ui::kit {

/// The fewest opportunities on which a statistic earns a leak note; a stat card shows a smaller
/// sample in ORANGE. The villain and hero leak notes take the gate from here too.
inline constexpr int MIN_LEAK_SAMPLE = 20;

}  // namespace quillrake::ui::kit
