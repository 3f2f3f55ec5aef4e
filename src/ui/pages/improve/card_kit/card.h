#pragma once

#include <QWidget>

class QColor;
class QPainter;
class QVBoxLayout;

namespace quillrake::ui::card_kit {

/// Paints what drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius, radius) paints with an
/// antialiased 1 px `line` pen and a `fill` brush, pixel for pixel, at a fraction of its cost:
/// only the four corners are rasterised, the straight edges and the inside are plain fills.
/// Both colours must be opaque; the painter's transform a whole-pixel translation.
void paint_frame(QPainter& p, int w, int h, double radius, const QColor& line, const QColor& fill);

/// The framed card every Focus card is drawn in: a rounded PANEL rectangle with a LINE border,
/// and a body whose margins are a CSS padding of 14 by 16 px plus the border. Only the frame and
/// fill paint; the body's widgets show through to them.
class Card : public QWidget {
  Q_OBJECT
 public:
  explicit Card(QWidget* parent = nullptr);

  /// The card's vertical layout (margins 17, 15, 17, 15; spacing 0), for the caller to fill.
  QVBoxLayout* body() const { return body_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* body_;
};

}  // namespace quillrake::ui::card_kit
