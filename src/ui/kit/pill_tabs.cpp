/*
 * Draws the row from three layers: background frames, one coloured indicator frame and transparent
 * buttons that carry the text. The layout knows only the buttons; place() copies their geometry to
 * the frames, so it has to run after each show and resize. The first placing with a slide pending
 * starts the animation, whose end restyles the pills and places everything again. Styling and
 * placing both read the slide's state, so the pending flag and the animation pointer must change
 * in step.
 */
#include "ui/kit/pill_tabs.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QPushButton>

#include "ui/kit/guarded.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::kit {

namespace {

QString px(int n) { return QString::fromStdString(std::to_string(n)); }

QString pill_sheet(bool active, int radius) {
  if (active) {
    return QStringLiteral(
               "QPushButton, QPushButton:hover, QPushButton:pressed { background: transparent;"
               " color: #0d1117; font-size: 12px; font-weight: 700;"
               " border: 1px solid transparent; border-radius: %1px; padding: 0px 18px; }")
        .arg(px(radius));
  }
  return QStringLiteral(
             "QPushButton, QPushButton:pressed { background: transparent; color: %1;"
             " font-size: 12px; font-weight: 500; border: 1px solid transparent;"
             " border-radius: %2px; padding: 0px 18px; }"
             "QPushButton:hover { background: transparent; color: %3; }")
      .arg(QLatin1String(DIM), px(radius), QLatin1String(TEXT));
}

QString frame_sheet(const char* edge, int radius) {
  return QStringLiteral("QFrame { background: %1; border: 1px solid %2; border-radius: %3px; }")
      .arg(QLatin1String(BG3), QLatin1String(edge), px(radius));
}

}  // namespace

// The radius is half the height in whole pixels, 17 for a height of 34 or 35, which makes the pill
// ends round. Frames and buttons are created in the order of `views`, so one index serves both
// vectors.
PillTabs::PillTabs(const QStringList& views, const QString& active, const QString& previous,
                   int height, std::function<void(const QString&)> on_select, QWidget* parent)
    : QWidget(parent), views_(views), radius_(height / 2) {
  setObjectName(QStringLiteral("pillTabs"));
  setStyleSheet(QStringLiteral("QWidget#pillTabs { background: transparent; }"));
  active_ = index_of(active);
  const int before = index_of(previous);
  // A slide needs two different known pills. Otherwise `previous_` stays -1 and the indicator goes
  // straight to the active pill.
  if (before >= 0 && before != active_ && active_ >= 0) previous_ = before;
  slide_pending_ = previous_ >= 0 && motion_enabled();

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 0, 20, 0);
  row->setSpacing(10);
  row->addStretch(1);
  for (qsizetype i = 0; i < views_.size(); ++i) {
    auto* back = new QFrame(this);
    back->setStyleSheet(frame_sheet(BORDER, radius_));
    backgrounds_.push_back(back);
  }
  indicator_ = new QFrame(this);
  indicator_->setObjectName(QStringLiteral("pillIndicator"));
  indicator_->setStyleSheet(
      QStringLiteral("QFrame#pillIndicator { background: %1; border: none; border-radius: %2px; }")
          .arg(QLatin1String(GREEN), px(radius_)));
  for (const QString& view : views_) {
    auto* pill = new QPushButton(view, this);
    pill->setCursor(Qt::PointingHandCursor);
    pill->setFixedHeight(height);
    pill->setMinimumWidth(150);
    pill->installEventFilter(this);
    connect(pill, &QPushButton::clicked, this, guarded([on_select, view] {
              if (on_select) on_select(view);
            }));
    row->addWidget(pill);
    buttons_.push_back(pill);
  }
  row->addStretch(1);
  style_pills();
}

int PillTabs::index_of(const QString& view) const {
  // A null string means "no view"; without this check it would match an empty view text, as
  // QString compares the two equal. If texts repeat, the first one is found.
  if (view.isNull()) return -1;
  return static_cast<int>(views_.indexOf(view));
}

QPushButton* PillTabs::button(const QString& view) const {
  const int i = index_of(view);
  return i < 0 ? nullptr : buttons_[static_cast<size_t>(i)];
}

QFrame* PillTabs::background(const QString& view) const {
  const int i = index_of(view);
  return i < 0 ? nullptr : backgrounds_[static_cast<size_t>(i)];
}

// Gives each pill its text style and hides the background where the indicator shows instead. It
// has to run again when sliding() changes, because the active look depends on it.
void PillTabs::style_pills() {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const bool is_active = static_cast<int>(i) == active_;
    // The active pill takes its look only once the indicator sits under it.
    const bool active_look = is_active && !sliding();
    buttons_[i]->setStyleSheet(pill_sheet(active_look, radius_));
    backgrounds_[i]->setVisible(!active_look);
  }
  indicator_->setVisible(active_ >= 0);
}

void PillTabs::place() {
  if (buttons_.empty() || buttons_.front()->width() <= 0) return;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    backgrounds_[i]->setGeometry(buttons_[i]->geometry());
    backgrounds_[i]->lower();
  }
  // Stacking order from the bottom: backgrounds, indicator, buttons. The buttons must end on top
  // so that their text shows over the indicator and they receive the clicks.
  indicator_->raise();
  for (QPushButton* pill : buttons_) pill->raise();
  if (active_ < 0) return;
  const QRect target = buttons_[static_cast<size_t>(active_)]->geometry();
  if (slide_pending_) {
    // Cleared first so that a later resize does not start a second slide; sliding() stays true
    // through `slide_`, set next.
    slide_pending_ = false;
    slide_ = new QPropertyAnimation(indicator_, "geometry", this);
    slide_->setStartValue(buttons_[static_cast<size_t>(previous_)]->geometry());
    slide_->setEndValue(target);
    slide_->setDuration(SLIDE_MS);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    indicator_->setGeometry(buttons_[static_cast<size_t>(previous_)]->geometry());
    connect(slide_, &QPropertyAnimation::finished, this, [this] {
      // Deleted later because the animation is still emitting this signal. The pointer is cleared
      // before style_pills(), so that sliding() is false and the active pill gets its look.
      // place() then moves the indicator to the pill's present spot, which a resize during the
      // slide may have changed.
      slide_->deleteLater();
      slide_ = nullptr;
      style_pills();
      place();
    });
    slide_->start();
  } else if (slide_ == nullptr) {
    indicator_->setGeometry(target);
  }
}

void PillTabs::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  place();
}

void PillTabs::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

bool PillTabs::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
    for (size_t i = 0; i < buttons_.size(); ++i) {
      // The active pill's frame keeps its edge colour, even while it is still visible during the
      // slide.
      if (buttons_[i] != watched || static_cast<int>(i) == active_) continue;
      backgrounds_[i]->setStyleSheet(
          frame_sheet(event->type() == QEvent::Enter ? GREEN : BORDER, radius_));
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quillrake::ui::kit
