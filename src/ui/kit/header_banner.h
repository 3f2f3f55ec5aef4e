#pragma once

#include <QFrame>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <array>
#include <optional>
#include <utility>

namespace quillrake::ui::kit {

/// The painted banner at the top of the main window: a dark felt-green gradient with a faint row
/// of card suits, the logo, the product name in two colours and the tagline. Everything is sized
/// and placed from the top height, never from the real height; a banner taller than that (the
/// window runs it behind its filter bar) is darkened below it. Callers add their rows with a
/// layout, as over any frame.
class HeaderBanner : public QFrame {
  Q_OBJECT
 public:
  /// The logo's side as a share of the top height.
  static constexpr double LOGO_SCALE = 0.86;
  /// The watermark glyphs, in painting order: spade, heart, diamond, club.
  static constexpr std::array<char16_t, 4> SUITS{u'\u2660', u'\u2665', u'\u2666', u'\u2663'};
  /// The product name's two components, painted in TEXT and GREEN.
  static constexpr const char* NAME_FIRST = "Quill";
  static constexpr const char* NAME_SECOND = "rake";
  static constexpr const char* TAGLINE = "PLAY  \u2022  ANALYSE  \u2022  IMPROVE";

  /// `top_height` is the height of the logo and name area in px. The logo is read once from
  /// `logo_file`, by default qk_logo.png in the resource folder's assets; a missing or unreadable
  /// file leaves the logo out and the text starts at x 24.
  explicit HeaderBanner(QWidget* parent = nullptr, int top_height = 60,
                        std::optional<QString> logo_file = std::nullopt);

  int top_height() const { return top_height_; }
  bool has_logo() const { return !logo_.isNull(); }
  /// Where the name and tagline start: right of the logo, or 24 without one.
  int text_start() const;
  /// The logo for `size` logical px at pixel ratio `ratio`: scaled once per size and ratio (to
  /// two decimals), smoothly, to fit round(size x ratio) device pixels, and kept. Null without a
  /// logo.
  QPixmap scaled_logo(int size, double ratio) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int top_height_;
  QImage logo_;
  mutable QHash<std::pair<int, int>, QPixmap> scaled_;
};

}  // namespace quillrake::ui::kit
