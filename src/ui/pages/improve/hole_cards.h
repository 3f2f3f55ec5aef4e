#pragma once

#include <QWidget>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/coaching/practice_spots.h"

// The player's two cards of a practice spot. A spot names a hand class ("K9o"); preflop the
// suits mean nothing, so each question deals the class with suits of its own, drawn from a
// digest of the question so the same question always shows the same cards.
namespace quillrake::ui::improve {

/// One card: a rank of "23456789TJQKA" and a suit of "shdc".
struct CardFace {
  char rank = '2';
  char suit = 's';
  friend bool operator==(const CardFace&, const CardFace&) = default;
};
using CardFaces = std::array<CardFace, 2>;

/// Real cards for `hand`: with k the SHA-1 of the seed's UTF-8 bytes as a big-endian number, the
/// first suit is "shdc"[k mod 4]; a suited hand repeats it, a pair or offsuit hand takes
/// "shdc"[j + 1] when j >= k mod 4, else "shdc"[j], with j = (k div 4) mod 3.
CardFaces card_faces(std::string_view hand, std::string_view seed);

/// The seed of the question at `index` (0-based) of a session: the index, then the spot's key
/// as a tuple, "0('BB', 'BTN', 'K9o')".
std::string face_seed(size_t index, const core::coaching::Spot& spot);

/// The two cards side by side, 94 by 60 px.
class HoleCards : public QWidget {
  Q_OBJECT
 public:
  explicit HoleCards(const CardFaces& faces, QWidget* parent = nullptr);

  const CardFaces& faces() const { return faces_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CardFaces faces_;
};

/// Hearts and diamonds.
inline constexpr const char* SUIT_RED = "#c62828";
/// Spades and clubs.
inline constexpr const char* SUIT_BLACK = "#111111";
inline constexpr const char* CARD_FACE = "#f3f5f7";

}  // namespace quillrake::ui::improve
