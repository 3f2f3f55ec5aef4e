/*
 * Records that start was called; the window becomes the Qt parent and so owns it.
 */
#include "ui/placeholders/tour_overlay.h"

#include <QWidget>

namespace quillrake::ui::placeholders {

TourOverlay::TourOverlay(QWidget* window) : QObject(window) {}

void TourOverlay::start() { started_ = true; }

}  // namespace quillrake::ui::placeholders
