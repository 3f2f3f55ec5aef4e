/*
 * Deals concrete suits to a hand class and paints the two cards. face_seed names the question,
 * card_faces hashes that seed into a suit choice, and HoleCards keeps the resulting faces and only
 * draws them.
 */
#include "ui/pages/improve/hole_cards.h"

#include <QPainter>

#include "base/digest.h"
#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"

namespace quillrake::ui::improve {

namespace {

constexpr std::string_view SUITS = "shdc";

int hex_value(char c) {
  // Expects a lowercase hex digit: 'c' gives 12, while an uppercase letter would give a wrong
  // value.
  if (c >= '0' && c <= '9') return c - '0';
  return c - 'a' + 10;
}

QString rank_text(char rank) {
  return rank == 'T' ? QStringLiteral("10") : QString(QLatin1Char(rank));
}

QString suit_symbol(char suit) {
  switch (suit) {
    case 's':
      return QStringLiteral("\u2660");
    case 'h':
      return QStringLiteral("\u2665");
    case 'd':
      return QStringLiteral("\u2666");
    default:
      return QStringLiteral("\u2663");
  }
}

}  // namespace

CardFaces card_faces(std::string_view hand, std::string_view seed) {
  // Only k mod 12 matters: k mod 4 is (k mod 12) mod 4 and (k div 4) mod 3 is (k mod 12) div 4.
  int k12 = 0;
  // Reducing after each digit avoids a 160-bit number. For the digits "1f", 1 and then (16 + 15) %
  // 12 = 7, the same as 31 % 12; that gives first = 3 and j = 1.
  for (char c : base::sha1_hex(seed)) k12 = (k12 * 16 + hex_value(c)) % 12;
  const int first = k12 % 4;
  const int j = k12 / 4;
  const bool suited = hand.size() >= 3 && hand[2] == 's';
  // j is 0 to 2 and steps over the first suit, so a pair never shows the same card twice: first =
  // 1 with j = 1 gives 2.
  const int second = suited ? first : (j >= first ? j + 1 : j);
  const char first_rank = hand.empty() ? '?' : hand[0];
  const char second_rank = hand.size() < 2 ? first_rank : hand[1];
  return {CardFace{first_rank, SUITS[static_cast<size_t>(first)]},
          CardFace{second_rank, SUITS[static_cast<size_t>(second)]}};
}

std::string face_seed(size_t index, const core::coaching::Spot& spot) {
  // This text is hashed, so even a change of spacing or quotes deals other suits to the same
  // question.
  return std::to_string(index) + "('" + spot.seat + "', '" + spot.opener + "', '" + spot.hand +
         "')";
}

HoleCards::HoleCards(const CardFaces& faces, QWidget* parent) : QWidget(parent), faces_(faces) {
  setFixedSize(94, 60);
  setAttribute(Qt::WA_TranslucentBackground);
}

void HoleCards::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QFont rank_font = card_kit::sans(20, 700);
  const QFont suit_font = card_kit::sans(16);
  for (size_t i = 0; i < faces_.size(); ++i) {
    const CardFace& face = faces_[i];
    // Cards 44 px wide, 50 px apart, end at 50 + 44 = 94, the widget's fixed width.
    const double x = 50.0 * static_cast<double>(i);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(CARD_FACE));
    p.drawRoundedRect(QRectF(x, 0.0, 44.0, 60.0), 6.0, 6.0);
    const bool red = face.suit == 'h' || face.suit == 'd';
    p.setPen(QColor(red ? SUIT_RED : SUIT_BLACK));
    card_kit::draw_text(p, rank_font, QRectF(x, 8.0, 44.0, 24.0), Qt::AlignCenter,
                        rank_text(face.rank));
    card_kit::draw_text(p, suit_font, QRectF(x, 31.0, 44.0, 22.0), Qt::AlignCenter,
                        suit_symbol(face.suit));
  }
}

}  // namespace quillrake::ui::improve
