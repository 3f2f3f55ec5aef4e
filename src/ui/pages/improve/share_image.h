#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <optional>

class QPushButton;
class QWidget;

// A one-click share of a card: a small round button copies an image of the card to the
// clipboard, framed with an optional caption above it and a footer with the logo, the product's
// name and its web address, so a player can paste a priced leak elsewhere. Nothing is written to
// disk.
namespace quillrake::ui::improve {

/// How long the button shows "✓" after a click, in milliseconds.
inline constexpr int FLASH_MS = 900;

/// The 24 px round "📤" button that shares `target_widget` with `caption` and then flashes.
/// The default tooltip reads "Share — copies a branded, watermarked image to your clipboard".
QPushButton* make_share_icon_button(QWidget* target_widget, const QString& caption = QString(),
                                    const QString& tooltip = QString());

/// Grabs the widget as it looks now, frames it with build_share_image and puts the image on the
/// application clipboard.
void share_widget(QWidget* target_widget, const QString& caption = QString());

/// The framed image of `content`: 20 px around it, the caption line (26 px) above it when
/// `caption` is not empty, and a 46 px footer under a rule. Sizes are logical pixels: a content
/// grabbed at a pixel ratio above 1 gives an image of the same ratio, as sharp as the content.
QPixmap build_share_image(const QPixmap& content, const QString& caption = QString());

/// Shows "✓" on the button, and `text` again FLASH_MS later; a timer whose button is gone by
/// then does nothing.
void flash_check(QPushButton* button, const QString& text);

namespace detail {
/// Replaces the logo read from the resource folder (an empty image: no logo); empty reads the
/// file again at the next image. For tests.
void set_share_logo(std::optional<QImage> logo);
}  // namespace detail

}  // namespace quillrake::ui::improve
