/*
 * Builds the number, bar, fade and height effects on a QVariantAnimation whose value handler
 * writes one property of the widget. Effects that grow or fade in set their starting look before
 * the run, so the final state does not flash first. Handlers watch their target through a
 * QPointer, and the animation is their context, so they go when it goes. Runs start with
 * DeleteWhenStopped, so a returned pointer is good only until the run stops. The drop shadow
 * stands apart: it is a fixed effect and does not depend on the motion switch.
 */
#include "ui/kit/motion.h"

#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>
#include <string>

#include "base/number_text.h"
#include "ui/kit/guarded.h"
#include "ui/kit/motion_switch.h"

namespace quillrake::ui::kit {

namespace {

// ASCII digits only: QChar::isDigit() also accepts other scripts, whose characters would not
// survive the cast to char in find_number().
bool digit(QChar c) { return c >= u'0' && c <= u'9'; }

// Returns the animation unstarted, so the caller can connect its handlers, or set a later end
// value, before the first step. The owner is the QObject parent and deletes it if it is still
// there.
QVariantAnimation* make_animation(QObject* owner, double from, double to, int duration,
                                  QEasingCurve::Type curve) {
  auto* animation = new QVariantAnimation(owner);
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->setDuration(duration);
  animation->setEasingCurve(curve);
  return animation;
}

// Height from `from` to `to`: each step pins the widget's height, so its layouts follow; the end
// releases the pin and runs `on_done`.
QVariantAnimation* height_animation(QWidget* widget, double from, double to, int duration,
                                    QEasingCurve::Type curve, std::function<void()> on_done) {
  QVariantAnimation* animation = make_animation(widget, from, to, duration, curve);
  const QPointer<QWidget> target(widget);
  QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                   [target, animation](const QVariant& value) {
                     if (!target) {
                       animation->stop();
                       return;
                     }
                     target->setFixedHeight(static_cast<int>(std::lround(value.toDouble())));
                   });
  // Qt emits finished only when the run reaches its end. After an earlier stop() the height stays
  // pinned and `on_done` does not run.
  QObject::connect(animation, &QVariantAnimation::finished, animation,
                   [target, on_done = std::move(on_done)] {
                     if (!target) return;
                     // Undoes setFixedHeight(), which set both limits. These are Qt's defaults,
                     // not limits the widget may have had before the animation.
                     target->setMinimumHeight(0);
                     target->setMaximumHeight(QWIDGETSIZE_MAX);
                     target->updateGeometry();
                     // The pin is already off here, so a closed widget that `on_done` leaves
                     // visible returns to its natural height.
                     if (on_done) run_guarded(on_done);
                   });
  return animation;
}

}  // namespace

// Scans once from the left and collects the digits without commas for parsing. In "Net -1,234.50"
// the first digit is at 5 and the minus at 4, so the span starts at 4 with length 9, value
// -1234.5, 2 decimals and grouping on.
std::optional<NumberSpan> find_number(const QString& text) {
  const qsizetype n = text.size();
  qsizetype first = 0;
  while (first < n && !digit(text[first])) ++first;
  if (first == n) return std::nullopt;
  NumberSpan span;
  // Only a minus directly before the digit counts. "$-5" gives -5, while "-$5" gives 5 and its
  // minus stays in the text before the number.
  const bool negative = first > 0 && text[first - 1] == u'-';
  // Takes digits and commas together, then steps back over trailing commas, so "12, 13" yields 12
  // without grouping. The step back stops at the first digit at the latest.
  qsizetype end = first;
  while (end < n && (digit(text[end]) || text[end] == u',')) ++end;
  while (text[end - 1] == u',') --end;
  std::string whole;
  for (qsizetype i = first; i < end; ++i) {
    if (text[i] == u',') {
      span.grouped = true;
    } else {
      whole += static_cast<char>(text[i].unicode());
    }
  }
  // A point belongs to the number only when a digit follows, so the full stop in "Won 3." stays in
  // the text after it.
  if (end + 1 < n && text[end] == u'.' && digit(text[end + 1])) {
    whole += '.';
    ++end;
    while (end < n && digit(text[end])) {
      whole += static_cast<char>(text[end].unicode());
      ++end;
      ++span.decimals;
    }
  }
  span.start = static_cast<int>(negative ? first - 1 : first);
  span.length = static_cast<int>(end) - span.start;
  span.value = base::parse_number(whole) * (negative ? -1.0 : 1.0);
  return span;
}

// Cuts the text around the number and rebuilds it at each step from the two fixed parts and the
// scaled value: "Won 1,200 hands" at progress 0.5 formats 600 with grouping and no decimals. The
// parts are copies from the start, so a text set on the label during the run is overwritten.
QVariantAnimation* count_up(QLabel* label, int duration) {
  if (label == nullptr || !motion_enabled()) return nullptr;
  const QString original = label->text();
  const std::optional<NumberSpan> number = find_number(original);
  if (!number) return nullptr;
  const QString before = original.left(number->start);
  const QString after = original.mid(number->start + number->length);
  const NumberSpan span = *number;
  auto shown = [before, after, span](double progress) {
    double value = span.value * progress;
    if (value == 0.0) value = 0.0;  // no "-0" on the way up from zero
    const std::string digits =
        span.grouped ? base::grouped(value, span.decimals) : base::fixed(value, span.decimals);
    return before + QString::fromStdString(digits) + after;
  };

  label->setText(shown(0.0));
  QVariantAnimation* animation = make_animation(label, 0.0, 1.0, duration, QEasingCurve::OutCubic);
  const QPointer<QLabel> target(label);
  QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                   [target, animation, shown](const QVariant& progress) {
                     if (!target) {
                       animation->stop();
                       return;
                     }
                     target->setText(shown(progress.toDouble()));
                   });
  // Puts the saved text back instead of the last formatted one, because parsing loses details such
  // as the leading zeros of "007".
  QObject::connect(animation, &QVariantAnimation::finished, animation, [target, original] {
    if (target) target->setText(original);
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  return animation;
}

// Reads the target value before setting the bar to 0, so the order of these two calls matters. The
// bar's range has to include 0, since QProgressBar ignores values outside its range.
QVariantAnimation* grow_bar(QProgressBar* bar, int duration, int delay_steps) {
  if (bar == nullptr || !motion_enabled()) return nullptr;
  const int target_value = bar->value();
  bar->setValue(0);
  // Delay steps lengthen the run and do not postpone its start: with the default 600 ms, two steps
  // give 720 ms. Bars started together with rising steps therefore finish one after another.
  QVariantAnimation* animation =
      make_animation(bar, 0.0, static_cast<double>(target_value), duration + 60 * delay_steps,
                     QEasingCurve::OutCubic);
  const QPointer<QProgressBar> target(bar);
  QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                   [target, animation](const QVariant& value) {
                     if (!target) {
                       animation->stop();
                       return;
                     }
                     target->setValue(static_cast<int>(std::lround(value.toDouble())));
                   });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  return animation;
}

QVariantAnimation* fade_in(QWidget* widget, int duration) {
  if (widget == nullptr || !motion_enabled()) return nullptr;
  auto* effect = new QGraphicsOpacityEffect(widget);
  effect->setOpacity(0.0);
  // The widget takes ownership of the effect and deletes the one it had, since a widget holds only
  // one. A shadow from add_shadow() is lost this way.
  widget->setGraphicsEffect(effect);
  QVariantAnimation* animation = make_animation(widget, 0.0, 1.0, duration, QEasingCurve::OutCubic);
  // Watched apart from the widget: if another effect replaces this one during the fade, Qt deletes
  // it, the pointer turns null and the next step stops the animation.
  const QPointer<QGraphicsOpacityEffect> fading(effect);
  const QPointer<QWidget> target(widget);
  QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                   [fading, animation](const QVariant& value) {
                     if (!fading) {
                       animation->stop();
                       return;
                     }
                     fading->setOpacity(value.toDouble());
                   });
  QObject::connect(animation, &QVariantAnimation::finished, animation, [target, fading] {
    // Only our own effect goes; one set meanwhile by someone else stays.
    if (target && fading && target->graphicsEffect() == fading.data()) {
      target->setGraphicsEffect(nullptr);
    }
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  return animation;
}

QVariantAnimation* slide_open(QWidget* widget, int duration) {
  if (widget == nullptr || !motion_enabled()) return nullptr;
  widget->setFixedHeight(0);
  // The end value 0 is a placeholder until the height is measured in the deferred call below.
  QVariantAnimation* animation =
      height_animation(widget, 0.0, 0.0, duration, QEasingCurve::OutCubic, {});
  const QPointer<QWidget> target(widget);
  // The animation as context: when the widget goes before the next turn, so does this.
  QTimer::singleShot(0, animation, [target, animation] {
    if (!target) return;
    int height = 0;
    // A wrapped text, for example, needs more lines when narrow, so its height is only known once
    // the width is.
    if (target->hasHeightForWidth() && target->width() > 0) {
      height = target->heightForWidth(target->width());
    }
    if (height <= 0) height = target->sizeHint().height();
    // An invalid size hint has height -1; the limit turns that into 0.
    animation->setEndValue(static_cast<double>(std::max(height, 0)));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
  });
  return animation;
}

QVariantAnimation* slide_closed(QWidget* widget, std::function<void()> on_done, int duration) {
  if (widget == nullptr || !motion_enabled()) {
    // Runs before slide_closed() returns, and also for a null widget, so callers can leave their
    // cleanup to `on_done` alone.
    if (on_done) on_done();
    return nullptr;
  }
  QVariantAnimation* animation =
      height_animation(widget, static_cast<double>(widget->height()), 0.0, duration,
                       QEasingCurve::InCubic, std::move(on_done));
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  return animation;
}

// Needs a non-null widget, which owns the shadow and drops any effect it had. The returned pointer
// dies when another effect is set, as fade_in() does.
QGraphicsDropShadowEffect* add_shadow(QWidget* widget, double blur, double dy, int alpha) {
  auto* shadow = new QGraphicsDropShadowEffect(widget);
  shadow->setBlurRadius(blur);
  shadow->setOffset(0.0, dy);
  shadow->setColor(QColor(0, 0, 0, alpha));
  widget->setGraphicsEffect(shadow);
  return shadow;
}

}  // namespace quillrake::ui::kit
