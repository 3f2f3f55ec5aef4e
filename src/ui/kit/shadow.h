#pragma once

#include <QImage>

namespace quillrake::ui::kit::detail {

/// A drop shadow as a box shadow looks in a browser: a black rounded rectangle of `w` x `h` px
/// with corner `radius`, moved `dy` px down, on a transparent image of (w rounded up + 2 pad) x
/// (h rounded up + 2 pad) px with the rectangle at (pad, pad + dy); its alpha blurred with a
/// Gaussian of sigma blur / 2 (each kernel row normalised, so nothing is lost at the image's
/// edges; blur 0 leaves it sharp), then scaled by `alpha` (0 to 1). Made when a popup is placed,
/// never while painting.
QImage shadow(double w, double h, double radius, double dy, double blur, double alpha, int pad);

}  // namespace quillrake::ui::kit::detail
