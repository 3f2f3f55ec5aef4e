/*
 * Builds the small parts that pages are assembled from: labels, stat cards, comparison rows,
 * metric boxes and round buttons. Each builder allocates its widgets without a parent and returns
 * the outermost one, so the caller must place it in a parent or delete it. Text goes through one
 * label helper that writes an inline style sheet, and colours come from the theme constants,
 * picked by tone or note category. The builders keep no shared state; once a piece is returned,
 * only its own signal connections and the button restyling function act on it.
 */
#include "ui/kit/cards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/number_text.h"
#include "base/rounding.h"
#include "database/drilldown_queries.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::kit {

namespace analysis = core::analysis;

namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Returns the bare digits without a unit, which is why it serves for font weights as well as pixel
// sizes.
QString px(int size) { return QString::fromStdString(std::to_string(size)); }

// A plain-text label with an inline look; `extra` adds declarations (a font family).
QLabel* styled_label(const QString& text, int size, const QString& colour, int weight,
                     const QString& extra = QString()) {
  auto* label = new QLabel(text);
  // Plain text stops Qt from detecting markup, so a label containing "<" appears as written.
  label->setTextFormat(Qt::PlainText);
  // `extra` lands in front of the background declaration, so it must end with its own semicolon or
  // the two would merge into one invalid declaration. All four values are filled in by one arg
  // call, so a percent sign inside one of them is not taken for a placeholder.
  label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; %4"
                                      " background: transparent; border: none;")
                           .arg(colour, px(size), px(weight), extra));
  return label;
}

}  // namespace

// ---- clickable frame ------------------------------------------------------------------------

ClickableFrame::ClickableFrame(QWidget* parent) : QFrame(parent) {}

void ClickableFrame::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // The signal runs directly connected slots before it returns, and one of them may delete this
    // frame. The QPointer then turns null, which is the only valid way to find out before the base
    // class is called on `this`.
    const QPointer<ClickableFrame> alive(this);
    Q_EMIT clicked();
    if (!alive) return;  // the click deleted the frame; the event stays accepted
  }
  // Other buttons arrive here without a signal. The base handler ignores the event, so a press
  // that leaves the frame alive also travels on to the parent widget.
  QFrame::mousePressEvent(event);
}

// ---- colours --------------------------------------------------------------------------------

QString tone_color(analysis::StatTone tone) {
  switch (tone) {
    case analysis::StatTone::neutral:
      return QLatin1String(TEXT);
    case analysis::StatTone::neutral_light:
      return QLatin1String(NO_BAND);
    case analysis::StatTone::green:
      return QLatin1String(GREEN);
    case analysis::StatTone::orange:
      return QLatin1String(ORANGE);
    case analysis::StatTone::red:
      return QLatin1String(RED);
  }
  // Reached only by a value outside the enumerators; with no default label, a compiler can still
  // warn about an enumerator that has no case.
  return QLatin1String(TEXT);
}

QString note_color(core::coaching::NoteColor color) {
  using core::coaching::NoteColor;
  switch (color) {
    case NoteColor::dim:
      return QLatin1String(DIM);
    case NoteColor::accent2:
      return QLatin1String(ACCENT2);
    case NoteColor::green:
      return QLatin1String(GREEN);
    case NoteColor::orange:
      return QLatin1String(ORANGE);
    case NoteColor::red:
      return QLatin1String(RED);
    case NoteColor::border:
      return QLatin1String(BORDER);
    case NoteColor::ice:
      // The two shades come from the coaching code rather than the theme, and are converted with
      // their explicit length.
      return QString::fromUtf8(core::coaching::ICE_SHADE.data(),
                               static_cast<qsizetype>(core::coaching::ICE_SHADE.size()));
    case NoteColor::amber:
      return QString::fromUtf8(core::coaching::AMBER_SHADE.data(),
                               static_cast<qsizetype>(core::coaching::AMBER_SHADE.size()));
  }
  return QLatin1String(DIM);
}

QString band_color(double value, std::optional<int> lo, std::optional<int> hi) {
  // band_tone takes the bounds first and the value last, the reverse of this function's order.
  return tone_color(analysis::band_tone(lo, hi, value));
}

// ---- stat card ------------------------------------------------------------------------------

QFrame* make_stat_card(const analysis::StatEntry& stat, std::optional<double> value,
                       const LiveAverages& live_averages,
                       std::function<void(const analysis::StatEntry&)> on_click,
                       std::optional<long long> sample_n, bool compact) {
  // Must be worked out before `on_click` is moved into the connection below, since a moved-from
  // function can no longer be tested reliably.
  const bool drillable = on_click && database::is_drilldown_stat(stat.id);
  QFrame* card = nullptr;
  if (drillable) {
    auto* clickable = new ClickableFrame;
    clickable->setCursor(Qt::PointingHandCursor);
    clickable->setToolTip(QStringLiteral("Click to see the hands behind this stat"));
    // The lambda owns copies of the entry and the callback, so the card may outlive the caller's
    // `stat`. Naming the card as context ends the connection when it is destroyed.
    QObject::connect(clickable, &ClickableFrame::clicked, clickable,
                     guarded([stat, on_click = std::move(on_click)] { on_click(stat); }));
    card = clickable;
  } else {
    card = new QFrame;
  }
  card->setObjectName(QStringLiteral("card"));
  card->setMinimumWidth(compact ? 90 : 110);
  // Installing the layout on the card makes each label added later a child of the card, so
  // deleting the card frees them all.
  auto* lines = new QVBoxLayout(card);
  if (compact) {
    lines->setContentsMargins(8, 6, 8, 6);
    lines->setSpacing(1);
  } else {
    lines->setContentsMargins(10, 8, 10, 8);
    lines->setSpacing(2);
  }

  lines->addWidget(styled_label(qs(stat.label), 10, QLatin1String(DIM), 400));
  const int value_size = compact ? 15 : 16;
  const QString value_text = QString::fromStdString(analysis::stat_value_text(stat.kind, value));
  const QString value_colour = tone_color(analysis::stat_value_tone(stat, value));
  lines->addWidget(styled_label(value_text, value_size, value_colour, 700));
  // Without a value the card ends after the label and the placeholder text, even when a sample
  // size or a live average was passed.
  if (!value) return card;

  if (stat.kind == analysis::StatKind::PCT) {
    // Stays empty when the map has no entry for this stat, which leaves pop_avg_text to choose the
    // fallback or return an empty string.
    std::optional<double> live;
    if (const auto found = live_averages.find(stat.id); found != live_averages.end()) {
      live = found->second;
    }
    const std::string average = analysis::pop_avg_text(stat, live);
    if (!average.empty()) {
      lines->addWidget(styled_label(QString::fromStdString(average), 9, QLatin1String(DIM), 400));
    }
  }
  if (sample_n) {
    // The comparison is strict: a sample of exactly MIN_LEAK_SAMPLE is already shown dim, not
    // orange.
    const QString colour = *sample_n < MIN_LEAK_SAMPLE ? QLatin1String(ORANGE) : QLatin1String(DIM);
    const QString sample =
        QStringLiteral("(%1)").arg(QString::fromStdString(base::grouped_int(*sample_n)));
    lines->addWidget(styled_label(sample, 9, colour, 400));
  }
  return card;
}

// ---- bars, rows, boxes, buttons -------------------------------------------------------------

int compare_bar_value(double fraction, double scale_max) {
  // Catches the zero divisor first, so an empty scale gives an empty bar instead of an infinite or
  // undefined ratio.
  if (scale_max == 0.0) return 0;
  // For example, 0.25 on a scale of 0.5 gives 500, half of the bar's range.
  const double raw = fraction / scale_max * 1000.0;
  // NaN fails both comparisons below and would otherwise reach the integer conversion. Clamping
  // before rounding likewise keeps infinite and huge ratios away from the cast.
  if (std::isnan(raw)) return 0;
  if (raw >= 1000.0) return 1000;
  if (raw <= 0.0) return 0;
  return static_cast<int>(base::round_to_int(raw));
}

QProgressBar* compare_bar(double fraction, double scale_max, const QString& color) {
  auto* bar = new QProgressBar;
  bar->setTextVisible(false);
  bar->setFixedHeight(9);
  // The range has to be set before the value: QProgressBar starts at 0 to 100 and discards a value
  // outside its range, so 500 would be lost.
  bar->setRange(0, 1000);
  bar->setValue(compare_bar_value(fraction, scale_max));
  // Radius 5 on a 9 px bar: a browser rounds the ends fully, Qt draws a radius above half the
  // height as square corners, so the ends take the largest radius Qt keeps.
  bar->setStyleSheet(
      QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                     "QProgressBar::chunk { background: %2; border-radius: 4px; }")
          .arg(QLatin1String(BG3), color));
  return bar;
}

QHBoxLayout* compare_row(const QString& label, double fraction, double scale_max,
                         const QString& color) {
  // The row has no parent yet, and its widgets get one only when the row joins a layout installed
  // on a widget.
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  QLabel* name = styled_label(label, 11, QLatin1String(DIM), 400);
  name->setFixedWidth(100);
  row->addWidget(name);
  // Only the bar stretches; the label and the percentage have fixed widths, so bars in stacked
  // rows of equal width line up.
  row->addWidget(compare_bar(fraction, scale_max, color), 1);
  // The text shows the unclamped fraction: 0.6 on a scale of 0.5 fills the bar completely but
  // still reads 60.0%.
  QLabel* share =
      styled_label(QString::fromStdString(base::fixed(fraction * 100.0, 1)) + u'%', 12,
                   QLatin1String(TEXT), 400, QStringLiteral("font-family: Consolas, monospace;"));
  share->setFixedWidth(48);
  share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(share);
  return row;
}

QFrame* metric_box(const QString& value, const QString& caption, const QString& accent) {
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("metricBox"));
  const QString edge = accent.isEmpty() ? QLatin1String(BORDER) : accent;
  // The selector names the object because QLabel is itself a QFrame; a plain QFrame rule would
  // draw the border around both labels too.
  box->setStyleSheet(
      QStringLiteral(
          "QFrame#metricBox { background: %1; border: 1px solid %2; border-radius: 6px; }")
          .arg(QLatin1String(BG3), edge));
  auto* lines = new QVBoxLayout(box);
  lines->setContentsMargins(14, 9, 14, 9);
  lines->setSpacing(2);
  lines->addWidget(styled_label(value, 16, accent.isEmpty() ? QLatin1String(TEXT) : accent, 700,
                                QStringLiteral("font-family: Consolas, monospace;")));
  lines->addWidget(styled_label(caption, 10, QLatin1String(DIM), 400));
  return box;
}

namespace {

QString icon_button_sheet(bool active, bool italic) {
  const QString glyph =
      italic ? QStringLiteral(" font-family: Georgia, serif; font-style: italic;") : QString();
  // The active look repeats the same background for hover and press, so the button does not react
  // visibly while it is on.
  if (active)
    return QStringLiteral(
               "QPushButton { background: %1; border: 1px solid %1; border-radius: 12px;"
               " color: white; font-size: 13px; font-weight: 700; padding: 0px;%2 }"
               "QPushButton:hover { background: %1; }"
               "QPushButton:pressed { background: %1; }")
        .arg(QLatin1String(ACCENT), glyph);
  return QStringLiteral(
             "QPushButton { background: %1; border: 1px solid %2; border-radius: 12px;"
             " color: %3; font-size: 13px; font-weight: 700; padding: 0px;%4 }"
             "QPushButton:hover { background: %1; color: %5; border-color: #3d444d; }"
             "QPushButton:pressed { background: #1b2028; }")
      .arg(QLatin1String(BG3), QLatin1String(BORDER), QLatin1String(DIM), glyph,
           QLatin1String(TEXT));
}

}  // namespace

QPushButton* icon_button(const QString& text, const QString& tooltip, bool active, bool italic) {
  auto* button = new QPushButton(text);
  // The side is twice the 12 px radius in the style sheet, which makes the button a circle; change
  // both together.
  button->setFixedSize(24, 24);
  button->setCursor(Qt::PointingHandCursor);
  button->setToolTip(tooltip);
  button->setStyleSheet(icon_button_sheet(active, italic));
  return button;
}

void set_icon_button_active(QPushButton* button, bool active, bool italic) {
  // The whole sheet is replaced, so `italic` must be passed again for an italic button, or its
  // glyph turns upright.
  button->setStyleSheet(icon_button_sheet(active, italic));
}

}  // namespace quillrake::ui::kit
