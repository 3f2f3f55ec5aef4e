/*
 * Composes a framed picture of a widget and puts it on the clipboard. A click on the icon button
 * runs share_widget, which grabs the target and hands the pixmap to build_share_image; that paints
 * from top to bottom with a running y: caption, content, rule, then the footer row. The button
 * then shows a tick for a moment. The one piece of shared state is the process-wide logo cache,
 * filled by the first image built.
 */
#include "ui/pages/improve/share_image.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "config/paths.h"
#include "config/version.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::improve {

namespace {

constexpr int PAD = 20;
constexpr int FOOTER_H = 46;
constexpr int CAPTION_H = 26;
// Height of the footer's row under the rule.
constexpr int FOOTER_ROW_H = FOOTER_H - 10;

const QString SHARE_GLYPH = QStringLiteral("\U0001F4E4");

// Two kinds of nothing: an empty optional means not read yet, a null image inside it means that
// there is no logo to draw.
std::optional<QImage>& logo_cache() {
  static std::optional<QImage> cache;
  return cache;
}

// Read once per process: a logo added later is seen at the next start.
const QImage& logo() {
  std::optional<QImage>& cache = logo_cache();
  if (!cache) {
    const auto path = config::resource_dir() / "assets" / "qk_logo.png";
    QImage image;
    // A failed load leaves the image null, and that result is cached too, so a missing file is not
    // looked for again with the next image.
    image.load(QString::fromStdString(path.string()));
    cache = image;
  }
  return *cache;
}

QFont font_at(int points, bool bold) {
  QFont font = QApplication::font();
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

}  // namespace

QPixmap build_share_image(const QPixmap& content, const QString& caption) {
  const qreal ratio = content.devicePixelRatio();
  const QSizeF logical = content.deviceIndependentSize();
  const int w = static_cast<int>(std::lround(logical.width()));
  const int h = static_cast<int>(std::lround(logical.height()));
  const int c = caption.isEmpty() ? 0 : CAPTION_H;
  const int width = w + 2 * PAD;
  const int height = h + 2 * PAD + FOOTER_H + c;

  // The pixmap is sized in device pixels: content of 300 x 200 at ratio 2 without a caption gives
  // a frame of 340 x 286, so 680 x 572 pixels. The ratio is set before the painter opens, so the
  // drawing below can keep to logical units.
  QPixmap image(QSize(static_cast<int>(std::lround(width * ratio)),
                      static_cast<int>(std::lround(height * ratio))));
  image.setDevicePixelRatio(ratio);
  image.fill(QColor(kit::BG));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  int y = PAD;

  if (c > 0) {
    painter.setFont(font_at(11, true));
    painter.setPen(QColor(kit::GREEN));
    painter.drawText(QRect(PAD, y, w, CAPTION_H), Qt::AlignLeft | Qt::AlignVCenter, caption);
    y += CAPTION_H;
  }

  painter.drawPixmap(QPointF(PAD, y), content);
  // 14 px to the rule, 10 below it and the 36 px row use 60 of the 66 px that PAD and FOOTER_H
  // reserve under the content; 6 stay free at the bottom.
  y += h + 14;

  painter.setPen(QColor(kit::BORDER));
  painter.drawLine(PAD, y, width - PAD, y);
  y += 10;

  int text_x = PAD;
  const QImage& mark = logo();
  // The logo keeps its proportions at the row's height: 144 x 72 becomes 72 x 36 and moves the
  // name to x = 20 + 72 + 10 = 102. Without a logo the name starts at PAD.
  if (!mark.isNull() && mark.height() > 0) {
    const double scaled_w =
        static_cast<double>(mark.width()) * FOOTER_ROW_H / static_cast<double>(mark.height());
    const QRectF target(PAD, y, scaled_w, FOOTER_ROW_H);
    painter.drawImage(target, mark);
    text_x = PAD + static_cast<int>(std::lround(scaled_w)) + 10;
  }

  painter.setFont(font_at(13, true));
  painter.setPen(QColor(kit::TEXT));
  painter.drawText(QRect(text_x, y, 160, FOOTER_ROW_H), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Quillrake"));

  const QFont small = font_at(10, false);
  painter.setFont(small);
  painter.setPen(QColor(kit::DIM));
  const QString address = QString::fromUtf8(config::WEB_DOMAIN.data(),
                                            static_cast<qsizetype>(config::WEB_DOMAIN.size()));
  const int advance = static_cast<int>(std::ceil(QFontMetricsF(small).horizontalAdvance(address)));
  painter.drawText(QRect(width - PAD - advance, y, advance + 4, FOOTER_ROW_H),
                   Qt::AlignLeft | Qt::AlignVCenter, address);
  painter.end();
  return image;
}

void share_widget(QWidget* target_widget, const QString& caption) {
  if (target_widget == nullptr) return;
  const QPixmap image = build_share_image(target_widget->grab(), caption);
  QApplication::clipboard()->setPixmap(image);
}

void flash_check(QPushButton* button, const QString& text) {
  if (button == nullptr) return;
  button->setText(QStringLiteral("\u2713"));
  // The application, not the button, carries the timer: the card may be redrawn meanwhile.
  QTimer::singleShot(FLASH_MS, qApp, [guard = QPointer<QPushButton>(button), text] {
    if (guard) guard->setText(text);
  });
}

QPushButton* make_share_icon_button(QWidget* target_widget, const QString& caption,
                                    const QString& tooltip) {
  // Made without a parent, so the caller has to place it in a layout or own it.
  auto* button = new QPushButton(SHARE_GLYPH);
  button->setFixedSize(24, 24);
  button->setCursor(Qt::PointingHandCursor);
  button->setToolTip(tooltip.isEmpty() ? QStringLiteral("Share \u2014 copies a branded, "
                                                        "watermarked image to your clipboard")
                                       : tooltip);
  button->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px;"
                     " color: %3; font-size: 11px; font-weight: 700; padding: 0px; }"
                     "QPushButton:hover { background: %4; color: %5; }")
          .arg(QLatin1String(kit::BG), QLatin1String(kit::BORDER), QLatin1String(kit::GREEN),
               QLatin1String(kit::BG2), QLatin1String(kit::TEXT)));
  // The target is held weakly: if it is gone by the click, share_widget receives null and returns
  // at once. Grabbing comes before the flash, so a button inside the target is not copied with
  // this click's tick.
  QObject::connect(button, &QPushButton::clicked, button,
                   kit::guarded([button, target = QPointer<QWidget>(target_widget), caption] {
                     share_widget(target.data(), caption);
                     flash_check(button, SHARE_GLYPH);
                   }));
  return button;
}

namespace detail {

void set_share_logo(std::optional<QImage> logo) { logo_cache() = std::move(logo); }

}  // namespace detail

}  // namespace quillrake::ui::improve
