/*
 * Builds the small parts of a list of rows: a clickable frame with a chevron, a coloured position
 * chip, labelled comparison bars and icon buttons with hand-painted pictures. Looks come from
 * style sheets put together from the theme's colours. The frame's mouse handlers all go through
 * set_state, which rewrites the sheets only when the state changes. The chip and the bars are
 * returned without a parent, so the caller has to place them in a layout or otherwise own them.
 */
#include "ui/kit/leak_rows.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "ui/kit/cards.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::kit {

namespace {

const QString NORMAL = QStringLiteral("normal");
const QString HOVER = QStringLiteral("hover");
const QString PRESS = QStringLiteral("press");

// The colour at `alpha` (0 to 1) for a style sheet, whose rgba() reads the alpha as 0 to 255 (a
// fraction there comes out opaque).
QString rgba(const QColor& colour, double alpha) {
  // The numbers become strings because the arg() overload that fills several places in one pass
  // takes strings.
  auto text = [](long long n) { return QString::fromStdString(std::to_string(n)); };
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(text(colour.red()), text(colour.green()), text(colour.blue()),
           text(std::lround(alpha * 255.0)));
}

// Plain text is forced because a QLabel otherwise guesses the format and would render a text that
// looks like markup.
QLabel* plain(const QString& text, const QString& sheet) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(sheet);
  return label;
}

}  // namespace

// ---- hover row ------------------------------------------------------------------------------

HoverRow::HoverRow(const QString& style, QWidget* parent)
    : QFrame(parent), style_(style), chevron_(new QLabel(QStringLiteral("\u203a"), this)) {
  // The sheet in set_state selects by this name, which keeps the frame's background and border off
  // its child widgets; change both together.
  setObjectName(QStringLiteral("leakrow"));
  setCursor(Qt::PointingHandCursor);
  chevron_->setTextFormat(Qt::PlainText);
  chevron_->setFixedWidth(12);
  chevron_->setAlignment(Qt::AlignCenter);
  // Writes the first sheets. It needs the chevron to exist and state_ not to hold "normal" yet,
  // since an equal state returns early.
  set_state(NORMAL);
}

void HoverRow::set_state(const QString& state) {
  // Setting a style sheet makes Qt work out the widget's style again, so repeated events in the
  // same state stop here.
  if (state == state_) return;
  state_ = state;
  QString background;
  if (state == HOVER) background = QStringLiteral(" background: %1;").arg(QLatin1String(HOVER_BG));
  if (state == PRESS) background = QStringLiteral(" background: %1;").arg(QLatin1String(PRESS_BG));
  // The background comes after the caller's style, so it wins over a background given there; in
  // the normal state the caller's own shows again.
  setStyleSheet(QStringLiteral("QFrame#leakrow { %1%2 }").arg(style_, background));
  // The chevron is hidden by transparent ink rather than by hide(), so it keeps its 12 px in a
  // layout and nothing shifts on hover.
  chevron_->setStyleSheet(
      QStringLiteral("background: transparent; border: none; font-size: 18px; font-weight: 600;"
                     " color: %1;")
          .arg(state == NORMAL ? QStringLiteral("transparent") : QLatin1String(TEXT)));
}

void HoverRow::enterEvent(QEnterEvent* event) {
  set_state(HOVER);
  QFrame::enterEvent(event);
}

void HoverRow::leaveEvent(QEvent* event) {
  set_state(NORMAL);
  QFrame::leaveEvent(event);
}

void HoverRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    set_state(PRESS);
    // The signal fires on the press, not the release, and directly connected slots run before it
    // returns. If one deletes this row, the pointer turns null and no member or base handler is
    // touched afterwards.
    const QPointer<HoverRow> alive(this);
    Q_EMIT clicked();
    if (!alive) return;  // the click removed the row
  }
  QFrame::mousePressEvent(event);
}

void HoverRow::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that was pressed even when the pointer has left it. In a
  // row 200 px wide, letting go at x 210 therefore gives the normal look, and at x 150 the hover
  // look.
  set_state(rect().contains(event->position().toPoint()) ? HOVER : NORMAL);
  QFrame::mouseReleaseEvent(event);
}

// ---- position chip --------------------------------------------------------------------------

QString position_color(const QString& position) {
  if (position == QLatin1String("BTN") || position == QLatin1String("BTN/SB")) {
    return QLatin1String(YELLOW);
  }
  if (position == QLatin1String("SB")) return QLatin1String(ACCENT2);
  if (position == QLatin1String("BB")) return QLatin1String(RED);
  // Matching is exact, so "btn" also ends here; position_chip takes the empty result as its cue
  // for the neutral grey look.
  return QString();
}

QLabel* position_chip(const QString& position) {
  const QString colour = position_color(position);
  QString look;
  if (colour.isEmpty()) {
    look = QStringLiteral("background: %1; color: %2; border: 1px solid %3;")
               .arg(QLatin1String(BG3), QLatin1String(DIM), QLatin1String(BORDER));
  } else {
    const QColor c(colour);
    // One colour serves three strengths: the text in full, the fill at 0.14 (alpha 36 of 255) and
    // the border at 0.4 (alpha 102).
    look = QStringLiteral("background: %1; color: %2; border: 1px solid %3;")
               .arg(rgba(c, 0.14), colour, rgba(c, 0.4));
  }
  return plain(position, QStringLiteral("QLabel { %1 border-radius: 4px; padding: 3px 8px;"
                                        " font-size: 10.5px; font-weight: 700; }")
                             .arg(look));
}

// ---- twin bars ------------------------------------------------------------------------------

QWidget* twin_bars(const std::vector<TwinBarRow>& rows, int width) {
  // All rows share one scale, so their bars can be compared. It is the largest fraction but at
  // least 0.4: rows of 0.2 and 0.55 use 0.55, while rows of 0.1 and 0.25 use 0.4.
  double scale = 0.4;
  for (const TwinBarRow& row : rows) scale = std::max(scale, row.fraction);

  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("twinBars"));
  box->setStyleSheet(QStringLiteral("QWidget#twinBars { background: transparent; }"));
  box->setFixedWidth(width);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  int line = 0;
  for (const TwinBarRow& row : rows) {
    QLabel* name = plain(row.label, QStringLiteral("color: %1; font-size: 10.5px;"
                                                   " background: transparent; border: none;")
                                        .arg(QLatin1String(DIM)));
    name->setFixedWidth(52);
    grid->addWidget(name, line, 0);

    auto* bar = new QProgressBar;
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    // QProgressBar ignores a value outside its range, so compare_bar_value has to answer within 0
    // to 1000.
    bar->setRange(0, 1000);
    bar->setValue(compare_bar_value(row.fraction, scale));
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: 1px solid %2; border-radius: 3px; }"
                       "QProgressBar::chunk { background: %3; border-radius: 2px; }")
            .arg(QLatin1String(BG3), QLatin1String(BORDER), row.color));
    grid->addWidget(bar, line, 1);

    // The text shows the fraction itself, not its share of the scale: 0.237 reads 23.7%.
    QLabel* share = plain(QString::fromStdString(base::fixed(row.fraction * 100.0, 1)) + u'%',
                          QStringLiteral("color: %1; font-size: 11px; font-weight: 600;"
                                         " background: transparent; border: none;")
                              .arg(QLatin1String(TEXT)));
    share->setFixedWidth(44);
    share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(share, line, 2);
    ++line;
  }
  return box;
}

// ---- drawn icons ----------------------------------------------------------------------------

QPixmap grid_pixmap(const QString& color) {
  QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(color));
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Cells of 3.2 at a pitch of 4.4 leave gaps of 1.2, and the last one ends at 8.8 + 3.2 = 12,
      // the image's edge.
      painter.drawRoundedRect(QRectF(column * 4.4, row * 4.4, 3.2, 3.2), 0.6, 0.6);
    }
  }
  painter.end();
  return QPixmap::fromImage(image);
}

QPixmap graduation_cap_pixmap(const QString& color) {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  // With the ratio set before the painter opens, 32 pixels become 16 logical units, and the
  // coordinates below are in those units.
  image.setDevicePixelRatio(2.0);
  image.fill(Qt::transparent);
  const QColor ink(color);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  QPainterPath board;
  board.moveTo(8, 2.5);
  board.lineTo(15.2, 6);
  board.lineTo(8, 9.5);
  board.lineTo(0.8, 6);
  board.closeSubpath();
  painter.fillPath(board, ink);

  QPen stroke(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(stroke);
  painter.setBrush(Qt::NoBrush);
  QPainterPath band;
  band.moveTo(4, 8);
  band.lineTo(4, 11.2);
  // The curve does not reach its control points: its lowest point is y 12.85, and half the 1.4
  // stroke takes the ink to 13.55, inside the 16 units.
  band.cubicTo(QPointF(6, 13.4), QPointF(10, 13.4), QPointF(12, 11.2));
  band.lineTo(12, 8);
  painter.drawPath(band);
  painter.drawLine(QPointF(14.2, 6.5), QPointF(14.2, 11));

  // Without this the round end of the tassel would gain half the stroke, growing from radius 1.1
  // to 1.8.
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  painter.drawEllipse(QPointF(14.2, 11.6), 1.1, 1.1);
  painter.end();
  return QPixmap::fromImage(image);
}

namespace {

QPushButton* drawn_icon_button(const QString& tooltip, const QPixmap& normal, const QPixmap& active,
                               int size) {
  QPushButton* button = icon_button(QString(), tooltip);
  // Both pictures sit in one icon, so the style switches between them by the button's mode and no
  // event handling is needed here.
  QIcon icon;
  icon.addPixmap(normal, QIcon::Normal);
  icon.addPixmap(active, QIcon::Active);
  button->setIcon(icon);
  button->setIconSize(QSize(size, size));
  return button;
}

}  // namespace

QPushButton* study_icon_button(const QString& tooltip) {
  // The cap is 16 units wide and is shrunk slightly to 15, whereas the grid below is shown at its
  // own 12.
  return drawn_icon_button(tooltip, graduation_cap_pixmap(QLatin1String(DIM)),
                           graduation_cap_pixmap(QLatin1String(TEXT)), 15);
}

QPushButton* grid_icon_button(const QString& tooltip) {
  return drawn_icon_button(tooltip, grid_pixmap(QLatin1String(DIM)),
                           grid_pixmap(QLatin1String(TEXT)), 12);
}

}  // namespace quillrake::ui::kit
