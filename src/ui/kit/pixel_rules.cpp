/*
 * Paints text, rounded shapes and icons so that their edges fall on whole pixels. Filled shapes
 * and icon corners are rounded first, and text is centred in its line with rounded font metrics.
 * Horizontal text positions, text widths and the corners of rounded_path() stay unrounded, so
 * callers that need whole pixels there must round them.
 */
#include "ui/kit/pixel_rules.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "base/rounding.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::kit::detail {

QFont ui_font(int pixel_size, QFont::Weight weight, double spacing) {
  QFont font(QString::fromLatin1(UI_FAMILY));
  font.setPixelSize(pixel_size);
  font.setWeight(weight);
  font.setHintingPreference(QFont::PreferNoHinting);
  if (spacing != 0.0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return font;
}

double round_even(double v) { return static_cast<double>(base::round_to_int(v)); }

QRectF snap(const QRectF& rect) {
  // Rounds the edges and not the size, so rectangles that share an edge still meet: left 10.4 with
  // width 20.3 becomes 10 to 31, a width of 21.
  const double left = round_even(rect.left());
  const double top = round_even(rect.top());
  const double right = round_even(rect.right());
  const double bottom = round_even(rect.bottom());
  return QRectF(left, top, right - left, bottom - top);
}

double baseline(const QFont& font, double line_top, double line_height) {
  const QFontMetricsF metrics(font);
  const double ascent = round_even(metrics.ascent());
  const double descent = round_even(metrics.descent());
  // Centres ascent plus descent in the line. With top 10, height 20, ascent 12 and descent 3 this
  // is 10 + 2.5 + 12 = 24.5, floored to 24.
  return std::floor(round_even(line_top) + (line_height - (ascent + descent)) / 2.0 + ascent);
}

void draw_line_text(QPainter& painter, const QFont& font, const QColor& colour, double x,
                    double line_top, double line_height, const QString& text) {
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(QPointF(x, baseline(font, line_top, line_height)), text);
}

double advance(const QFont& font, const QString& text) {
  return QFontMetricsF(font).horizontalAdvance(text);
}

QPainterPath rounded_path(const QRectF& r, double top_left, double top_right, double bottom_right,
                          double bottom_left) {
  // Runs clockwise from the top edge; each line ends where the next arc begins. Qt counts angles
  // counter-clockwise from three o'clock, hence the sweeps of -90. A radius of 0 leaves a square
  // corner. Radii are not limited here, so two on one side must fit its length.
  QPainterPath path;
  path.moveTo(r.left() + top_left, r.top());
  path.lineTo(r.right() - top_right, r.top());
  if (top_right > 0) {
    path.arcTo(QRectF(r.right() - 2 * top_right, r.top(), 2 * top_right, 2 * top_right), 90, -90);
  }
  path.lineTo(r.right(), r.bottom() - bottom_right);
  if (bottom_right > 0) {
    path.arcTo(QRectF(r.right() - 2 * bottom_right, r.bottom() - 2 * bottom_right, 2 * bottom_right,
                      2 * bottom_right),
               0, -90);
  }
  path.lineTo(r.left() + bottom_left, r.bottom());
  if (bottom_left > 0) {
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottom_left, 2 * bottom_left, 2 * bottom_left),
               270, -90);
  }
  path.lineTo(r.left(), r.top() + top_left);
  if (top_left > 0) {
    path.arcTo(QRectF(r.left(), r.top(), 2 * top_left, 2 * top_left), 180, -90);
  }
  path.closeSubpath();
  return path;
}

void fill_rounded(QPainter& painter, const QRectF& rect, double radius, const QColor& colour) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawRoundedRect(snap(rect), radius, radius);
}

void paint_card(QPainter& painter, const QRectF& rect, double radius, const QColor& colour) {
  const QRectF outer = snap(rect);
  painter.setPen(Qt::NoPen);
  // The border is a full shape in BORDER with the card laid 1 px inside it, so a translucent
  // `colour` would let BORDER show through.
  painter.setBrush(QColor(BORDER));
  painter.drawRoundedRect(outer, radius, radius);
  painter.setBrush(colour);
  // One less than the outer radius keeps the border even around the corners: 6 outside, 5 inside.
  const double inner_radius = std::max(0.0, radius - 1);
  painter.drawRoundedRect(outer.adjusted(1, 1, -1, -1), inner_radius, inner_radius);
}

void draw_icon(QPainter& painter, const QString& name, const QColor& colour, double left,
               double top, int size, bool flipped) {
  const QRectF box(round_even(left), round_even(top), size, size);
  // The source rectangle used below is the whole pixmap in its own pixels, so it fills the box at
  // whatever resolution it has.
  const QPixmap pixmap = icon_pixmap(name, colour, size);
  if (!flipped) {
    painter.drawPixmap(box, pixmap, QRectF(pixmap.rect()));
    return;
  }
  painter.save();
  // Turns the icon about the box's centre: the painter applies the last translation first, moving
  // the centre to the origin, then rotates and moves it back.
  painter.translate(box.center());
  painter.rotate(180);
  painter.translate(-box.center());
  painter.drawPixmap(box, pixmap, QRectF(pixmap.rect()));
  painter.restore();
}

}  // namespace quillrake::ui::kit::detail
