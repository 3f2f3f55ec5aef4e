#include "ui/kit/header_banner.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

#include "base/rounding.h"
#include "config/paths.h"
#include "ui/kit/fonts.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::kit {

namespace {

QString default_logo_file() {
  return QString::fromStdString((config::resource_dir() / "assets" / "qk_logo.png").string());
}

QFont point_font(const char* family, int point_size, bool bold = false) {
  QFont font(QString::fromLatin1(family));
  font.setPointSize(std::max(1, point_size));
  font.setBold(bold);
  return font;
}

}  // namespace

HeaderBanner::HeaderBanner(QWidget* parent, int top_height, std::optional<QString> logo_file)
    : QFrame(parent), top_height_(top_height) {
  // The banner and the frames in it: transparent, with a 1 px bottom edge; the banner's own
  // frame draws it after the painting. Plain frames and labels only (".QFrame" takes no
  // subclass): the drop-down list of a combo box in the banner is a frame below it too, and a
  // banner's rule would win over the application's there and open it as an unpainted window.
  setStyleSheet(QStringLiteral("quillrake--ui--kit--HeaderBanner, .QFrame, QLabel { "
                               "background: transparent; border: none; "
                               "border-bottom: 1px solid %1; }")
                    .arg(QLatin1String(BORDER)));
  logo_.load(logo_file.value_or(default_logo_file()));
}

int HeaderBanner::text_start() const {
  if (!has_logo()) return 24;
  return 24 + static_cast<int>(LOGO_SCALE * top_height_) + 12;
}

QPixmap HeaderBanner::scaled_logo(int size, double ratio) const {
  if (logo_.isNull()) return {};
  const auto key = std::make_pair(size, static_cast<int>(base::round_to_int(ratio * 100)));
  const auto found = scaled_.constFind(key);
  if (found != scaled_.constEnd()) return found.value();
  const int side = static_cast<int>(std::max(1LL, base::round_to_int(size * ratio)));
  QPixmap pixmap =
      QPixmap::fromImage(logo_.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  pixmap.setDevicePixelRatio(ratio);
  scaled_.insert(key, pixmap);
  return pixmap;
}

void HeaderBanner::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const int w = width();
    const int h = height();
    const double t = top_height_;

    QLinearGradient felt(0, 0, w, 0);
    felt.setColorAt(0, QColor(0x0f, 0x2e, 0x1a));
    felt.setColorAt(0.45, QColor(0x12, 0x33, 0x21));
    felt.setColorAt(1, QColor(BG2));
    painter.fillRect(rect(), felt);

    painter.setFont(point_font(SYMBOL_FAMILY, static_cast<int>(0.55 * t)));
    painter.setPen(QColor(255, 255, 255, 14));
    const int step = std::max(1, static_cast<int>(1.4 * t));
    int suit = 0;
    for (int x = static_cast<int>(std::floor(-step / 2.0)); x < w; x += step) {
      painter.drawText(QRectF(x, -0.15 * t, step, 1.3 * t), Qt::AlignCenter,
                       QString(QChar(SUITS[static_cast<size_t>(suit)])));
      suit = (suit + 1) % static_cast<int>(SUITS.size());
    }

    const int side = static_cast<int>(LOGO_SCALE * t);
    if (has_logo()) {
      const double ratio = devicePixelRatioF();
      const QPixmap logo = scaled_logo(side, ratio);
      const int y = static_cast<int>(std::floor((t - side) / 2.0)) + 4;
      // On whole device pixels, so the image is copied one to one and stays sharp.
      const auto on_device = [ratio](double v) {
        return static_cast<double>(base::round_to_int(v * ratio)) / ratio;
      };
      painter.drawPixmap(QPointF(on_device(24), on_device(y)), logo);
    }
    const int x = text_start();

    const QFont name_font = point_font(UI_FAMILY, static_cast<int>(0.34 * t), true);
    const QFontMetricsF name_metrics(name_font, this);
    const double base = static_cast<int>(0.42 * t) + std::floor(name_metrics.ascent() / 2);
    const QString first = QString::fromLatin1(NAME_FIRST);
    painter.setFont(name_font);
    painter.setPen(QColor(TEXT));
    painter.drawText(QPointF(x, base), first);
    painter.setPen(QColor(GREEN));
    painter.drawText(QPointF(x + name_metrics.horizontalAdvance(first), base),
                     QString::fromLatin1(NAME_SECOND));

    QFont tag_font = point_font(UI_FAMILY, static_cast<int>(0.13 * t));
    tag_font.setLetterSpacing(QFont::PercentageSpacing, 120);
    painter.setFont(tag_font);
    painter.setPen(QColor(DIM));
    painter.drawText(QPointF(x, base + static_cast<int>(0.28 * t)), QString::fromUtf8(TAGLINE));

    if (h > top_height_) {
      QLinearGradient shade(0, 0, 0, h);
      shade.setColorAt(0, Qt::transparent);
      shade.setColorAt(t / h, Qt::transparent);
      shade.setColorAt(1, QColor(13, 17, 23, 235));
      painter.fillRect(rect(), shade);
    }
    // The sheet's bottom edge, drawn again over the painting (Qt draws a styled frame's edge
    // with its background, before the paint event).
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
  }
  QFrame::paintEvent(event);
}

}  // namespace quillrake::ui::kit
