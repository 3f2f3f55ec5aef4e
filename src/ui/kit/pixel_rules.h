#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

// Text and pixel rules of the hand-painted kit pieces (sidebar, rail tip, fly-out): rows sit at
// fractional positions measured on a browser's line boxes, so every box is snapped edge by edge
// and text sits on a baseline worked out from rounded font metrics.
namespace quillrake::ui::kit::detail {

/// The UI family at `pixel_size` px and `weight`, hinting off, with an absolute letter spacing
/// in px when `spacing` is not 0.
QFont ui_font(int pixel_size, QFont::Weight weight = QFont::Normal, double spacing = 0.0);

/// Rounds to a whole pixel, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double round_even(double v);

/// `rect` with each of its four edges rounded to a whole pixel, halves to even.
QRectF snap(const QRectF& rect);

/// The baseline of text in `font` in a line box at `line_top` of height `line_height`: ascent and
/// descent rounded, the leftover split evenly above and below, cut down to a whole pixel.
double baseline(const QFont& font, double line_top, double line_height);

/// Draws `text` in `font` and `colour` at x in the line box at `line_top`.
void draw_line_text(QPainter& painter, const QFont& font, const QColor& colour, double x,
                    double line_top, double line_height, const QString& text);

/// The advance width of `text` in `font`.
double advance(const QFont& font, const QString& text);

/// A rounded rectangle with a radius of its own per corner (0 gives a square corner).
QPainterPath rounded_path(const QRectF& rect, double top_left, double top_right,
                          double bottom_right, double bottom_left);

/// Fills the snapped `rect` with `colour`, every corner rounded by `radius`.
void fill_rounded(QPainter& painter, const QRectF& rect, double radius, const QColor& colour);

/// A card: the snapped `rect` filled BORDER with `radius`, and 1 px inside it a rounded
/// rectangle of radius - 1 filled `colour`.
void paint_card(QPainter& painter, const QRectF& rect, double radius, const QColor& colour);

/// Draws icon `name` at `size` px in `colour` with its left and top rounded to whole pixels;
/// turned half a circle about its centre when `flipped`.
void draw_icon(QPainter& painter, const QString& name, const QColor& colour, double left,
               double top, int size, bool flipped = false);

}  // namespace quillrake::ui::kit::detail
