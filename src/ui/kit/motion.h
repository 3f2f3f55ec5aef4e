#pragma once

#include <QString>
#include <functional>
#include <optional>

class QGraphicsDropShadowEffect;
class QLabel;
class QProgressBar;
class QVariantAnimation;
class QWidget;

// The program's small animations. Each asks motion_enabled() first and, with motion off, shows
// its end state at once. Each runs as a child of the widget it animates, so it stops quietly
// when the widget goes, and returns its animation (nullptr when nothing animates) so that a test
// can set its time instead of waiting; animations delete themselves when they stop.
namespace quillrake::ui::kit {

/// The first number in `text` as count_up animates it: an optional minus, digits with optional
/// comma grouping (a trailing comma is not part of it), optional decimals.
struct NumberSpan {
  int start = 0;
  int length = 0;
  double value = 0.0;    ///< the number with its commas removed
  int decimals = 0;      ///< digits after the point
  bool grouped = false;  ///< whether it held a comma
};
std::optional<NumberSpan> find_number(const QString& text);

/// Counts the label's first number up from 0 over `duration` ms (out-cubic), written with the
/// same decimals and grouping, the rest of the text untouched; ends on the label's exact text
/// from before. Nothing without motion or without a number.
QVariantAnimation* count_up(QLabel* label, int duration = 520);

/// Grows the bar from 0 back to its current value over `duration` + 60 ms per delay step
/// (out-cubic). Nothing without motion.
QVariantAnimation* grow_bar(QProgressBar* bar, int duration = 600, int delay_steps = 0);

/// Fades the widget in from opacity 0 over `duration` ms (out-cubic), then removes the opacity
/// effect (replacing any effect it had). Nothing without motion.
QVariantAnimation* fade_in(QWidget* widget, int duration = 200);

/// Pins the widget at height 0 at once and, on the next turn of the event loop (once the layout
/// gave it its width), grows it to its natural height over `duration` ms (out-cubic): its height
/// for its width when it has such a rule and a width, else its size hint's. The pin is released
/// at the end. Nothing without motion. The animation is returned stopped; it starts on that turn.
QVariantAnimation* slide_open(QWidget* widget, int duration = 240);

/// Shrinks the widget from its height to 0 over `duration` ms (in-cubic), releases the pin and
/// calls `on_done` (which hides or removes the widget). Without motion `on_done` runs at once;
/// when the widget is deleted meanwhile it never runs.
QVariantAnimation* slide_closed(QWidget* widget, std::function<void()> on_done, int duration = 180);

/// Gives the widget a black drop shadow: `blur` radius, `dy` px straight down, `alpha` 0 to 255.
QGraphicsDropShadowEffect* add_shadow(QWidget* widget, double blur = 26, double dy = 6,
                                      int alpha = 120);

}  // namespace quillrake::ui::kit
