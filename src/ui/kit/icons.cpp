/*
 * Draws line icons from SVG fragments held in a constant table. A request looks up its entry by
 * name, wraps the fragment in a complete SVG document carrying the stroke colour and opacity, and
 * renders that onto a transparent image sized for the screen. Renderers stay in a static cache per
 * icon and colour, while the pixmap is painted afresh on each request. The cache has no lock, so
 * calls belong on the GUI thread.
 */
#include "ui/kit/icons.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSvgRenderer>
#include <array>

#include "base/number_text.h"
#include "base/rounding.h"

namespace quillrake::ui::kit {

namespace {

struct Icon {
  const char* name;
  const char* elements;  // SVG elements drawn on a 24 x 24 grid, stroked, never filled
};

// The count must match the entries: one too many fails to compile, while one too few leaves a last
// entry with null name and elements, which an empty name would match.
constexpr std::array<Icon, 11> ICONS{{
    {"overview",
     R"(<rect width="7" height="9" x="3" y="3" rx="1"/><rect width="7" height="5" x="14" y="3" rx="1"/>)"
     R"(<rect width="7" height="9" x="14" y="12" rx="1"/><rect width="7" height="5" x="3" y="16" rx="1"/>)"},
    {"sessions",
     R"(<path d="M8 2v4"/><path d="M16 2v4"/><rect width="18" height="18" x="3" y="4" rx="2"/>)"
     R"(<path d="M3 10h18"/><path d="M8 14h.01"/><path d="M12 14h.01"/><path d="M16 14h.01"/>)"
     R"(<path d="M8 18h.01"/><path d="M12 18h.01"/>)"},
    {"stats", R"(<path d="M3 3v16a2 2 0 0 0 2 2h16"/><path d="M18 17V9"/><path d="M13 17V5"/>)"
              R"(<path d="M8 17v-3"/>)"},
    {"improve", R"(<circle cx="12" cy="12" r="10"/><circle cx="12" cy="12" r="6"/>)"
                R"(<circle cx="12" cy="12" r="2"/>)"},
    {"population", R"(<path d="M16 21v-2a4 4 0 0 0-4-4H6a4 4 0 0 0-4 4v2"/>)"
                   R"(<path d="M22 21v-2a4 4 0 0 0-3-3.87"/><path d="M16 3.13a4 4 0 0 1 0 7.75"/>)"
                   R"(<circle cx="9" cy="7" r="4"/>)"},
    {"data_analysis",
     R"(<path d="M10 2v7.527a2 2 0 0 1-.211.896L4.72 20.55a1 1 0 0 0 .9 1.45h12.76a1 1 0 0 0 )"
     R"(.9-1.45l-5.069-10.127A2 2 0 0 1 14 9.527V2"/><path d="M8.5 2h7"/><path d="M7 16h10"/>)"},
    {"trend", R"(<path d="M16 7h6v6"/><path d="m22 7-8.5 8.5-5-5L2 17"/>)"},
    {"search", R"(<circle cx="11" cy="11" r="8"/><path d="m21 21-4.3-4.3"/>)"},
    {"chev", R"(<path d="m6 9 6 6 6-6"/>)"},
    {"close", R"(<rect width="18" height="18" x="3" y="3" rx="2"/><path d="M9 3v18"/>)"
              R"(<path d="m16 15-3-3 3-3"/>)"},
    {"open", R"(<rect width="18" height="18" x="3" y="3" rx="2"/><path d="M9 3v18"/>)"
             R"(<path d="m14 9 3 3-3 3"/>)"},
}};

const Icon* find_icon(const QString& name) {
  for (const Icon& icon : ICONS) {
    if (name == QLatin1String(icon.name)) return &icon;
  }
  return nullptr;
}

QByteArray svg_document(const Icon& icon, const QColor& colour) {
  // The HexRgb name drops the alpha, so it travels separately as the stroke's opacity: alpha 128
  // of 255 becomes "0.502".
  const std::string opacity = base::fixed(colour.alphaF(), 3);
  return QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" )") +
         R"(stroke=")" + colour.name(QColor::HexRgb).toLatin1() + R"(" stroke-opacity=")" +
         QByteArray::fromStdString(opacity) +
         R"(" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">)" + icon.elements +
         "</svg>";
}

// Renderers belong to the application, so they go with it; a deleted one is made again.
QSvgRenderer* renderer_for(const Icon& icon, const QColor& colour) {
  static QHash<QString, QPointer<QSvgRenderer>> cache;
  // HexArgb keeps the alpha in the key, so two opacities of one colour do not share a renderer.
  const QString key = QLatin1String(icon.name) + QLatin1Char('|') + colour.name(QColor::HexArgb);
  // The reference holds only until the next insertion into the hash; nothing is inserted before it
  // is read below.
  QPointer<QSvgRenderer>& slot = cache[key];
  if (slot.isNull())
    slot = new QSvgRenderer(svg_document(icon, colour), QCoreApplication::instance());
  return slot.data();
}

double screen_ratio() {
  // Screens exist only under a GUI application, so a plain core application draws at ratio 1.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return 1.0;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

}  // namespace

QStringList icon_names() {
  QStringList names;
  for (const Icon& icon : ICONS) names.append(QLatin1String(icon.name));
  return names;
}

QPixmap icon_pixmap(const QString& name, const QColor& colour, int size) {
  const double ratio = screen_ratio();
  // Size 20 at ratio 1.25 gives 25 pixels. The floor of 1 keeps the image from being null, which a
  // painter could not open.
  const int side = static_cast<int>(std::max(1LL, base::round_to_int(size * ratio)));
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (const Icon* icon = find_icon(name)) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    renderer_for(*icon, colour)->render(&painter, QRectF(0, 0, side, side));
  }
  QPixmap pixmap = QPixmap::fromImage(std::move(image));
  // Set after the painting, so the render rectangle above counts raw pixels and the 24-unit grid
  // fills the whole image.
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

}  // namespace quillrake::ui::kit
