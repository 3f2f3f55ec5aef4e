#pragma once

#include <QString>
#include <QWidget>
#include <vector>

// The six seats of a practice spot in acting order, as a seated player sees them when it is
// their turn: who folded, who opened for how much, the blinds still to act, and the player.
namespace quillrake::ui::improve {

class SeatStrip : public QWidget {
  Q_OBJECT
 public:
  enum class Style { none, hero, act };

  /// One box of the strip.
  struct SeatState {
    QString label;   ///< "BTN", or "BB · you" for the player's seat
    QString action;  ///< "fold", "raise 2.5bb", "blind 1bb", "to act" or empty
    Style style = Style::none;
    friend bool operator==(const SeatState&, const SeatState&) = default;
  };

  /// `open_bb` is the opener's open size in big blinds.
  SeatStrip(const QString& seat, const QString& opener, double open_bb, QWidget* parent = nullptr);

  /// One per seat of SEATS, in that order.
  const std::vector<SeatState>& states() const { return states_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<SeatState> states_;
};

}  // namespace quillrake::ui::improve
