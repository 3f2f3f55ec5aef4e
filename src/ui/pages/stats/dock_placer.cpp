/*
 * Docks a panel beside a scroll area's content by widening the viewport's left margin and laying
 * the panel over the gap. Event filters on both widgets repeat the placement when the area resizes
 * or the panel comes or goes.
 */
#include "ui/pages/stats/dock_placer.h"

#include <QEvent>
#include <algorithm>

namespace quillrake::ui::stats {

ScrollPage::ScrollPage(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setStyleSheet(QStringLiteral("QScrollArea{border:none;background:transparent;}"));
}

DockPlacer::DockPlacer(ScrollPage* scroll, QWidget* panel)
    : QObject(scroll), scroll_(scroll), panel_(panel) {
  scroll->installEventFilter(this);
  panel->installEventFilter(this);
}

void DockPlacer::place() {
  if (!scroll_ || !panel_) return;
  if (panel_->isHidden()) {
    scroll_->setViewportMargins(0, 0, 0, 0);
    return;
  }
  // A 240 px panel gives a margin of 256; the panel starts at 16 and so ends where the viewport
  // begins.
  scroll_->setViewportMargins(panel_->width() + MARGIN, 0, 0, 0);
  panel_->setGeometry(MARGIN, MARGIN, panel_->width(), std::max(0, scroll_->height() - 2 * MARGIN));
  panel_->raise();
}

bool DockPlacer::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == scroll_ && (type == QEvent::Resize || type == QEvent::Show)) place();
  if (watched == panel_ && (type == QEvent::ShowToParent || type == QEvent::HideToParent)) place();
  return false;
}

}  // namespace quillrake::ui::stats
