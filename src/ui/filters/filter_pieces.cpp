/*
 * Builds the small painted and styled widgets from which the filter pop-overs and section heads
 * are put together. Colours and fonts are set in two ways that have to agree: through style sheets
 * for labels, buttons and rows, and through QPainter for the chevron and the spaced title. The
 * named style rules reach a button only if an ancestor carries the sheet from pieces_style(), as
 * PopoverFrame does for its content. A pop-over is filled first and shown last, because show_at()
 * fixes its size from the layout as it stands then.
 */
#include "ui/filters/filter_pieces.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyleOption>
#include <QVBoxLayout>
#include <cmath>

#include "ui/kit/fonts.h"

namespace quillrake::ui::filters {

namespace {

// Gives each row a number of its own, starting at 1, so that its style rule can address it by
// object name. The counter is unguarded, which suffices because widgets live on the GUI thread.
int next_row_number() {
  static int next = 0;
  return ++next;
}

// Whole sizes stay in pixels and fractional ones become points at 0.75 pt per pixel, which matches
// at 96 dpi: 12 gives "12px", 12.5 gives "9.375pt". filter_font() splits sizes the same way, so
// keep the two in step.
QString css_size(double px) {
  if (px == std::floor(px)) return QStringLiteral("%1px").arg(static_cast<int>(px));
  return QStringLiteral("%1pt").arg(px * 0.75);
}

// The sheet with {NAME} in place of each colour.
constexpr const char* PIECES_TEMPLATE = R"(
QPushButton#fpLink, QPushButton#fpPrimary {
  min-height: 28px; max-height: 28px; padding: 0px 10px; border-radius: 6px;
  font-family: "Segoe UI"; font-size: 12px; font-weight: 600;
}
QPushButton#fpLink {
  background: transparent; color: {TEXT}; border: 1px solid {BORDER};
}
QPushButton#fpLink:hover { background: {BG3}; border-color: {HOVER_EDGE}; }
QPushButton#fpLink:disabled {
  color: rgba(230,237,243,0.4); border-color: rgba(48,54,61,0.4); background: transparent;
}
QPushButton#fpPrimary { background: {ACCENT}; color: #ffffff; border: 1px solid {ACCENT}; }
QPushButton#fpPrimary:hover { background: {ACCENT2}; border-color: {ACCENT2}; }
QFrame#fpPopBox { background: {BG2}; border: 1px solid {BORDER}; border-radius: 8px; }
QPushButton#fpDelete {
  min-width: 18px; max-width: 18px; min-height: 18px; max-height: 18px; border: none;
  border-radius: 9px; background: transparent; color: rgba(255,255,255,0.8);
  font-family: "Segoe UI"; font-size: 13px; padding: 0px;
}
QPushButton#fpDelete:hover { background: rgba(255,255,255,0.18); color: #ffffff; }
QLineEdit#fpNameBox {
  min-height: 30px; max-height: 30px; font-family: "Segoe UI"; font-size: 13px;
  background: {BG}; color: {TEXT}; border: 1px solid {BORDER}; border-radius: 6px;
  padding: 0px 10px;
}
QLineEdit#fpNameBox:focus { border-color: {ACCENT2}; }
)";

}  // namespace

// The opacity runs from 0 (transparent) to 1 (opaque).
QColor at(const char* name, double opacity) {
  QColor c(QString::fromLatin1(name));
  c.setAlphaF(static_cast<float>(opacity));
  return c;
}

// QFont takes pixel sizes only as integers, so a fractional size goes through points instead.
// Weights fall into three steps: 700 and up is bold, 600 to 699 demi-bold, anything lower normal.
QFont filter_font(double px, int weight) {
  QFont font(QString::fromLatin1(kit::UI_FAMILY));
  if (px == std::floor(px)) {
    font.setPixelSize(static_cast<int>(px));
  } else {
    font.setPointSizeF(px * 0.75);
  }
  font.setWeight(weight >= 700 ? QFont::Bold : weight >= 600 ? QFont::DemiBold : QFont::Normal);
  return font;
}

QString pieces_style() {
  QString sheet = QString::fromLatin1(PIECES_TEMPLATE);
  const std::pair<const char*, const char*> colours[] = {
      {"{BG}", BG},     {"{BG2}", BG2},       {"{BG3}", BG3},         {"{BORDER}", BORDER},
      {"{TEXT}", TEXT}, {"{ACCENT}", ACCENT}, {"{ACCENT2}", ACCENT2}, {"{HOVER_EDGE}", HOVER_EDGE}};
  // The closing brace is part of each token, so {BG} cannot match inside {BG2} and the order of
  // replacement does not matter.
  for (const auto& [token, colour] : colours) {
    sheet.replace(QLatin1String(token), QLatin1String(colour));
  }
  return sheet;
}

// Plain text format keeps markup characters in a name, such as "<b>", visible as typed. The label
// has no parent yet; the layout that takes it in gives it one.
QLabel* plain_label(const QString& text, double px, const QString& color, int weight) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setFont(filter_font(px, weight));
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none; "
                                      "font-family: \"Segoe UI\"; font-size: %2; font-weight: %3;")
                           .arg(color, css_size(px), QString::number(weight)));
  return label;
}

ClickableRow::ClickableRow(const QString& hover, const QString& background, const QString& extra,
                           QWidget* parent)
    : QWidget(parent), hover_(hover), background_(background), extra_(extra) {
  // The unique name confines the row's background and extra rules to the row itself; a bare
  // QWidget selector would also restyle its child labels.
  setObjectName(QStringLiteral("fpClick%1").arg(next_row_number()));
  setAttribute(Qt::WA_StyledBackground);
  setCursor(Qt::PointingHandCursor);
  restyle();
}

void ClickableRow::restyle() {
  setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; %3 }")
                    .arg(objectName(), hovered_ ? hover_ : background_, extra_));
}

// A QWidget subclass has to draw PE_Widget itself for its style sheet background and border to
// appear.
void ClickableRow::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// Only a left release still inside the row counts, so dragging off cancels the click. The base
// handler runs after the signal, so a slot must not delete the row directly; deleteLater() is
// fine.
void ClickableRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT clicked();
  }
  QWidget::mouseReleaseEvent(event);
}

void ClickableRow::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  restyle();
  QWidget::enterEvent(event);
}

void ClickableRow::leaveEvent(QEvent* event) {
  hovered_ = false;
  restyle();
  QWidget::leaveEvent(event);
}

QPushButton* fp_button(const QString& text, bool primary) {
  auto* button = new QPushButton(text);
  button->setObjectName(primary ? QStringLiteral("fpPrimary") : QStringLiteral("fpLink"));
  button->setFixedHeight(28);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(filter_font(12, 600));
  return button;
}

// As a Qt popup it closes on a click outside, and closing also deletes it, so a pointer kept to it
// should be a QPointer. The outer frame is transparent so that the inner box's rounded corners
// show.
PopoverFrame::PopoverFrame(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("fpPopover"));
  setStyleSheet(QStringLiteral("QFrame#fpPopover { background: transparent; border: none; }") +
                pieces_style());
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("fpPopBox"));
  outer->addWidget(frame);
  box_ = new QVBoxLayout(frame);
  box_->setContentsMargins(6, 6, 6, 6);
  box_->setSpacing(0);
}

QLabel* PopoverFrame::head(const QString& text) {
  auto* label = plain_label(text, 10, DIM, 700);
  label->setContentsMargins(10, 6, 10, 4);
  box_->addWidget(label);
  return label;
}

void PopoverFrame::show_at(QWidget* anchor, int width) {
  setFixedWidth(width);
  // Applies the style sheet first, since its fonts and paddings affect the height measured next.
  ensurePolished();
  const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                   : layout()->totalSizeHint().height();
  setFixedHeight(std::max(height, layout()->totalMinimumSize().height()));
  QScreen* screen =
      anchor->screen() != nullptr ? anchor->screen() : QGuiApplication::primaryScreen();
  // Without a screen, a huge area keeps the placement checks below from moving the pop-over in
  // practice.
  const QRect area =
      screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
  const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
  int x = below.x();
  int y = below.y() + 6;
  // Flips above the anchor when the space below is too short. With an area ending at 1040, an
  // anchor at 1000 that is 28 high and a 200 high pop-over, y is 1034, the bottom would be 1234,
  // and y becomes 794.
  if (y + this->height() > area.y() + area.height()) {
    y = anchor->mapToGlobal(QPoint(0, 0)).y() - 6 - this->height();
  }
  // Keeps 8 pixels free at both sides; if the pop-over is too wide for that, the left margin wins.
  x = std::max(area.x() + 8, std::min(x, area.x() + area.width() - width - 8));
  move(x, y);
  show();
}

PopoverItem::PopoverItem(const QString& name, const QString& count, std::function<void()> on_delete,
                         QWidget* parent)
    : ClickableRow(QString::fromLatin1(ACCENT), QStringLiteral("transparent"),
                   QStringLiteral("border-radius: 5px;"), parent) {
  setFixedHeight(30);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 6, 0);
  row->setSpacing(8);
  row->addWidget(plain_label(name, 12, TEXT));
  row->addStretch();
  if (!count.isEmpty()) row->addWidget(plain_label(count, 11, DIM));
  // Without a callback there is no delete button and delete_ is not assigned here. The button
  // takes its own mouse events, so deleting does not also emit the row's clicked().
  if (on_delete) {
    delete_ = new QPushButton(QStringLiteral("\u00d7"));
    delete_->setObjectName(QStringLiteral("fpDelete"));
    delete_->setToolTip(QStringLiteral("Delete this saved filter"));
    delete_->setCursor(Qt::PointingHandCursor);
    delete_->setFixedSize(18, 18);
    connect(delete_, &QPushButton::clicked, this,
            [on_delete = std::move(on_delete)] { on_delete(); });
    row->addWidget(delete_);
  }
}

Chevron::Chevron(bool open, QWidget* parent) : QWidget(parent), open_(open) {
  setFixedSize(12, 12);
}

void Chevron::set_open(bool open) {
  if (open_ == open) return;
  open_ = open;
  update();
}

// Draws a right-pointing triangle around the centre of the 12 by 12 widget. Turning it by 90
// degrees moves the tip from (3.5, 0) to (0, 3.5), so it points down when open.
void Chevron::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(6, 6);
  if (open_) painter.rotate(90);
  QPainterPath path;
  path.moveTo(-2.5, -3.5);
  path.lineTo(3.5, 0);
  path.lineTo(-2.5, 3.5);
  path.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.fillPath(path, QColor(QString::fromLatin1(DIM)));
}

// Used for both measuring and painting, so the fixed width includes the letter spacing.
QFont SpacedTitle::title_font() {
  QFont font = filter_font(11, 700);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.66);
  return font;
}

SpacedTitle::SpacedTitle(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  const QFontMetricsF metrics(title_font());
  // Rounds up and adds 2 pixels so the last letter is not cut off: an advance of 57.3 gives a
  // width of 60. The text is measured only here.
  setFixedSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 2, 16);
}

void SpacedTitle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(title_font());
  painter.setPen(QColor(QString::fromLatin1(DIM)));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace quillrake::ui::filters
