/*
 * Shows a villain's results in one row: a small curve, two coloured amounts and a link-like label,
 * with the whole row acting as a button. set_results feeds both the curve and the amounts. The
 * sparkline keeps its own thinned copy and repaints from it, so the caller's vector need not
 * outlive the call. Hovering only swaps two style sheets prepared in the constructor.
 */
#include "ui/pages/villains/results_strip.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "base/money.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::villains {

// ---- Sparkline --------------------------------------------------------------------------------

Sparkline::Sparkline(QWidget* parent) : QWidget(parent) { setFixedSize(WIDTH, HEIGHT); }

void Sparkline::set_values(const std::vector<double>& values) {
  values_.clear();
  const std::size_t n = values.size();
  // Integer division makes POINTS a guide and not a cap: just under twice as many values still
  // give a step of 1 and are all kept.
  const std::size_t step = std::max<std::size_t>(1, n / POINTS);
  for (std::size_t i = 0; i < n; i += step) values_.push_back(values[i]);
  // The curve must end on the true final value. With exactly twice POINTS values the step is 2,
  // the loop stops one short of the end, and the last value is added here.
  if (n > 0 && (n - 1) % step != 0) values_.push_back(values.back());
  update();
}

void Sparkline::paintEvent(QPaintEvent*) {
  // One point makes no line, and would make last zero, which the x positions divide by.
  if (values_.size() < 2) return;
  const auto [lo_it, hi_it] = std::minmax_element(values_.begin(), values_.end());
  // Zero is always part of the range, so the zero line stays inside the widget; values from 20 to
  // 50 are drawn on 0 to 50.
  const double lo = std::min(0.0, *lo_it);
  const double hi = std::max(0.0, *hi_it);
  // If every value is zero the span would be zero too; 1 avoids the division and puts the line at
  // the bottom.
  const double span = hi - lo == 0.0 ? 1.0 : hi - lo;
  const double w = width();
  const double h = height();
  const double last = static_cast<double>(values_.size() - 1);
  // Widget y grows downwards, so the lowest value lands at h - PAD and the highest at PAD.
  const auto y_of = [&](double v) { return h - PAD - (h - 2 * PAD) * (v - lo) / span; };
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(QLatin1String(ZERO_LINE)), 1));
  p.drawLine(QPointF(PAD, y_of(0.0)), QPointF(w - PAD, y_of(0.0)));
  QPainterPath path;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    const QPointF at(PAD + (w - 2 * PAD) * static_cast<double>(i) / last, y_of(values_[i]));
    if (i == 0)
      path.moveTo(at);
    else
      path.lineTo(at);
  }
  p.setPen(QPen(QColor(QLatin1String(kit::GREEN)), 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

// ---- ResultsStrip -----------------------------------------------------------------------------

namespace {

// The selector matches by object name, so the label must keep the name stripOpen for either style
// to apply.
QString link_style(const char* background) {
  return QStringLiteral(
             "QLabel#stripOpen { color: %1; font-size: 12px; font-weight: 600; padding: 3px 8px; "
             "border-radius: 5px; background: %2; }")
      .arg(QLatin1String(ResultsStrip::LINK), QLatin1String(background));
}

}  // namespace

namespace detail {

QString amount_span(const base::ReportingCurrency& money, double usd) {
  // The sign is taken from the amount in the reporting currency, and zero counts as green. The
  // text is escaped because it goes into HTML.
  const double shown = money.amount(usd);
  const QString text = QString::fromStdString(money.text(usd, {.with_plus = true})).toHtmlEscaped();
  return QStringLiteral("<span style=\"color: %1; font-weight: 700;\">%2</span>")
      .arg(QLatin1String(shown >= 0 ? kit::GREEN : kit::RED), text);
}

}  // namespace detail

ResultsStrip::ResultsStrip(QWidget* parent)
    : QWidget(parent),
      open_style_(link_style("transparent")),
      open_hover_style_(link_style(LINK_HOVER)) {
  setObjectName(QStringLiteral("resultsStrip"));
  setCursor(Qt::PointingHandCursor);
  setToolTip(QStringLiteral("Show the graph"));
  setFixedHeight(HEIGHT);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  QLabel* title = kit::lbl(QStringLiteral("VILLAIN RESULTS"), 11, kit::DIM);
  title->setParent(this);
  row->addWidget(title);
  spark_ = new Sparkline(this);
  row->addWidget(spark_);
  summary_ = kit::lbl(QString(), 12, kit::DIM);
  summary_->setParent(this);
  // Set explicitly so that the colour spans are read as markup and not left to Qt's text
  // detection.
  summary_->setTextFormat(Qt::RichText);
  row->addWidget(summary_);
  row->addStretch(1);
  open_lbl_ = new QLabel(QStringLiteral("Show graph \u25BE"), this);
  open_lbl_->setObjectName(QStringLiteral("stripOpen"));
  open_lbl_->setStyleSheet(open_style_);
  row->addWidget(open_lbl_);
}

void ResultsStrip::set_results(const std::vector<double>& total_curve, double villain_profit,
                               double hero_profit, const QString& currency) {
  spark_->set_values(total_curve);
  const base::ReportingCurrency money(currency.toStdString());
  summary_->setText(QStringLiteral("Villain ") + detail::amount_span(money, villain_profit) +
                    QStringLiteral(" &middot; vs Villain ") +
                    detail::amount_span(money, hero_profit));
}

void ResultsStrip::enterEvent(QEnterEvent* event) {
  open_lbl_->setStyleSheet(open_hover_style_);
  QWidget::enterEvent(event);
}

void ResultsStrip::leaveEvent(QEvent* event) {
  open_lbl_->setStyleSheet(open_style_);
  QWidget::leaveEvent(event);
}

void ResultsStrip::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that was pressed even after the pointer has left it, so
  // dragging off the strip before letting go cancels the click.
  const bool inside =
      event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  QWidget::mouseReleaseEvent(event);
  // Emitted last, when the event has been fully handled, since a connected slot may change the
  // page around this widget.
  if (inside) Q_EMIT clicked();
}

}  // namespace quillrake::ui::villains
