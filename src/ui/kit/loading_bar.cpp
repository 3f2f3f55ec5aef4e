/*
 * Drives the strip from a count: a count above zero starts a one-shot delay, the end of that delay
 * shows the strip and starts the sweep, and a count of zero undoes it all. The sweep only stores
 * its progress and asks for a repaint; paintEvent() turns that progress into pixels. An event
 * filter on the host keeps the strip on the bottom edge.
 */
#include "ui/kit/loading_bar.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include "ui/kit/activity.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::kit {

LoadingBar::LoadingBar(QWidget* host, Activity* source)
    : QWidget(host),
      host_(host),
      source_(source != nullptr ? source : &activity()),
      sweep_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("loading_strip"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  delay_.setObjectName(QStringLiteral("loading_strip_delay"));
  // The timer is a member and also a child. It is destroyed before the base class deletes its
  // children and leaves the child list by itself, so it is not deleted twice.
  delay_.setParent(this);
  delay_.setSingleShot(true);
  delay_.setInterval(SHOW_DELAY_MS);
  connect(&delay_, &QTimer::timeout, this, &LoadingBar::delay_ended);
  sweep_->setObjectName(QStringLiteral("loading_strip_sweep"));
  sweep_->setStartValue(0.0);
  sweep_->setEndValue(1.0);
  sweep_->setDuration(SWEEP_MS);
  sweep_->setLoopCount(-1);
  sweep_->setEasingCurve(QEasingCurve::Linear);
  connect(sweep_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    position_ = value.toDouble();
    update();
  });
  connect(source_, &Activity::changed, this, &LoadingBar::count_changed);
  host->installEventFilter(this);
  place();
  hide();
}

bool LoadingBar::sweeping() const { return sweep_->state() == QAbstractAnimation::Running; }

void LoadingBar::count_changed(int count) {
  if (count > 0) {
    // Further changes during the wait do not restart the timer, so the 150 ms count from the first
    // one.
    if (isHidden() && !delay_.isActive()) delay_.start();
    return;
  }
  delay_.stop();
  sweep_->stop();
  hide();
}

void LoadingBar::delay_ended() {
  if (source_ == nullptr || source_->count() == 0) return;
  place();
  show();
  raise();
  if (motion_enabled()) sweep_->start();
}

void LoadingBar::place() {
  if (host_ == nullptr) return;
  setGeometry(0, host_->height() - HEIGHT, host_->width(), HEIGHT);
}

bool LoadingBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void LoadingBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!motion_enabled()) {
    painter.fillRect(rect(), QColor(63, 185, 80, 110));
    return;
  }
  const double w = width();
  const double segment = 0.3 * w;
  // The segment starts and ends just outside the strip, so the loop's restart does not show: at
  // width 1000 its left edge runs from -300 through 350 at half way to 1000.
  const double left = -segment + 1.3 * w * position_;
  QLinearGradient glow(left, 0, left + segment, 0);
  glow.setColorAt(0, QColor(63, 185, 80, 0));
  glow.setColorAt(0.5, QColor(GREEN));
  glow.setColorAt(1, QColor(63, 185, 80, 0));
  painter.fillRect(QRectF(left, 0, segment, HEIGHT), glow);
}

}  // namespace quillrake::ui::kit
