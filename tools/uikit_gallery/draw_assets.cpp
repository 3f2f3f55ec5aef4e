// uikit_draw_assets DIR: draws the program's logo (qk_logo.png) and window icon
// (app_icon_chip.ico) into DIR. Both show a green poker chip with a quill on its felt centre.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ui/kit/theme.h"

namespace kit = quillrake::ui::kit;

namespace {

QImage chip(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  const double s = side;
  const QPointF c(s / 2, s / 2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(kit::GREEN));
  p.drawEllipse(c, 0.48 * s, 0.48 * s);
  // Edge spots of a casino chip: eight light arcs round the rim.
  QPen spot(QColor(kit::TEXT), 0.075 * s, Qt::SolidLine, Qt::FlatCap);
  p.setPen(spot);
  p.setBrush(Qt::NoBrush);
  const double r = 0.405 * s;
  const QRectF ring(c.x() - r, c.y() - r, 2 * r, 2 * r);
  for (int k = 0; k < 8; ++k) p.drawArc(ring, (k * 45 - 9) * 16, 18 * 16);
  // The felt centre with a thin light ring.
  p.setPen(QPen(QColor(kit::TEXT), std::max(1.0, 0.018 * s)));
  p.setBrush(QColor(0x0f, 0x2e, 0x1a));
  p.drawEllipse(c, 0.32 * s, 0.32 * s);
  // A quill: a curved vane from the nib (lower left) to the tip (upper right), and its shaft.
  auto at = [&](double x, double y) { return QPointF(c.x() + x * s, c.y() + y * s); };
  QPainterPath vane;
  vane.moveTo(at(-0.12, 0.13));
  vane.cubicTo(at(-0.10, -0.02), at(0.02, -0.16), at(0.17, -0.20));
  vane.cubicTo(at(0.14, -0.06), at(0.04, 0.08), at(-0.12, 0.13));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(kit::TEXT));
  p.drawPath(vane);
  QPainterPath shaft;
  shaft.moveTo(at(-0.19, 0.20));
  shaft.cubicTo(at(-0.08, 0.07), at(0.05, -0.08), at(0.17, -0.20));
  p.setPen(QPen(QColor(kit::GREEN), std::max(1.0, 0.022 * s), Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shaft);
  return image;
}

QByteArray png_bytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// An .ico file whose entries are PNG images, one per size.
QByteArray ico_bytes(const std::vector<int>& sizes) {
  std::vector<QByteArray> images;
  for (int size : sizes) images.push_back(png_bytes(chip(size)));
  QByteArray out;
  auto put16 = [&out](quint16 v) {
    const quint16 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 2);
  };
  auto put32 = [&out](quint32 v) {
    const quint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 4);
  };
  put16(0);  // reserved
  put16(1);  // icon
  put16(static_cast<quint16>(sizes.size()));
  quint32 offset = static_cast<quint32>(6 + 16 * sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int size = sizes[i];
    out.append(static_cast<char>(size >= 256 ? 0 : size));  // width; 0 means 256
    out.append(static_cast<char>(size >= 256 ? 0 : size));  // height
    out.append('\0');                                       // no palette
    out.append('\0');                                       // reserved
    put16(1);                                               // colour planes
    put16(32);                                              // bits per pixel
    put32(static_cast<quint32>(images[i].size()));
    put32(offset);
    offset += static_cast<quint32>(images[i].size());
  }
  for (const QByteArray& image : images) out.append(image);
  return out;
}

bool write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: uikit_draw_assets DIR\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  const bool ok = write_file(dir + QStringLiteral("/qk_logo.png"), png_bytes(chip(256))) &&
                  write_file(dir + QStringLiteral("/app_icon_chip.ico"),
                             ico_bytes({16, 24, 32, 48, 64, 128, 256}));
  if (!ok) std::fprintf(stderr, "Could not write the assets into %s\n", argv[1]);
  return ok ? 0 : 1;
}
