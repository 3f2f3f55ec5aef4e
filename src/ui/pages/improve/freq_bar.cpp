/*
 * Paints an action mix as one strip of coloured, labelled parts. The constructor converts the mix
 * to parts once, and each paint asks segments() for positions and labels at the current width, so
 * a resize leaves no stored layout to update.
 */
#include "ui/pages/improve/freq_bar.h"

#include <QPainter>

#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/practice_texts.h"

namespace quillrake::ui::improve {

const char* freq_color(std::string_view action) {
  for (const auto& [id, color] : FREQ_COLOR) {
    if (id == action) return color;
  }
  return FREQ_COLOR[0].second;
}

FreqBar::FreqBar(const core::coaching::ActionMix& mix, QWidget* parent)
    : QWidget(parent), parts_(core::coaching::mix_parts(mix)) {
  setFixedHeight(26);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TranslucentBackground);
}

std::vector<FreqBar::Segment> FreqBar::segments(double width) const {
  double total = 0.0;
  for (const core::coaching::MixPart& part : parts_) total += part.share;
  // If the shares add up to zero, dividing by 1 gives zero-width, unlabelled segments instead of a
  // division by zero.
  if (total == 0.0) total = 1.0;
  std::vector<Segment> out;
  double x = 0.0;
  for (const core::coaching::MixPart& part : parts_) {
    // Dividing by the total fills the bar even when the shares don't add up to 1: 0.5 and 0.25
    // across 300 px become 200 and 100 px.
    Segment segment{part.action, x, width * part.share / total, {}};
    const QString shown = utf8(part.shown);
    if (segment.width > 90.0) {
      segment.label = action_label(part.action) + QLatin1Char(' ') + shown;
    } else if (segment.width > 40.0) {
      segment.label = shown;
    }
    x += segment.width;
    out.push_back(std::move(segment));
  }
  return out;
}

void FreqBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setClipRect(rect());
  const QFont font = card_kit::mono(12, 600);
  for (const Segment& segment : segments(width())) {
    const QRectF box(segment.x, 0.0, segment.width, height());
    p.fillRect(box, QColor(freq_color(segment.action)));
    if (segment.label.isEmpty()) continue;
    p.setPen(QColor(Qt::white));
    card_kit::draw_text(p, font, box, Qt::AlignCenter, segment.label);
  }
}

}  // namespace quillrake::ui::improve
