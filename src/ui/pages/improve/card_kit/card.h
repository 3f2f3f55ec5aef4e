#pragma once

#include <QWidget>

class QVBoxLayout;

namespace quillrake::ui::card_kit {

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
