#pragma once

#include <QObject>
#include <QPointer>
#include <QScrollArea>

// A page that scrolls, and a panel docked down its left edge that does not scroll with it.
namespace quillrake::ui::stats {

/// The scroll area of a Stats sub-page: resizes its widget, draws no frame or background, and
/// lets a docked panel set the viewport's margins.
class ScrollPage : public QScrollArea {
  Q_OBJECT
 public:
  explicit ScrollPage(QWidget* parent = nullptr);
  using QAbstractScrollArea::setViewportMargins;
  using QAbstractScrollArea::viewportMargins;
};

/// Keeps `panel` docked MARGIN px from the top, left and bottom of `scroll`, beside the page's
/// content rather than over it: on the scroll area's resize and show and whenever the panel is
/// shown or hidden. Owned by the scroll area; watches, never swallows, their events.
class DockPlacer : public QObject {
  Q_OBJECT
 public:
  static constexpr int MARGIN = 16;

  DockPlacer(ScrollPage* scroll, QWidget* panel);

  /// Hidden panel: no viewport margins. Shown: the viewport's left margin is the panel's width
  /// + MARGIN, and the panel stands at (MARGIN, MARGIN), its own width, the scroll area's height
  /// less twice MARGIN (never below 0), raised over the viewport.
  void place();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<ScrollPage> scroll_;
  QPointer<QWidget> panel_;
};

}  // namespace quillrake::ui::stats
