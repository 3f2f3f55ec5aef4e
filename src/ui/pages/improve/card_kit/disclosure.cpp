/*
 * Provides sections that fold open and shut and remember their state by layer name. A click on the
 * ToggleTitle calls flip() on its Disclosure, which records the new state in OPEN_LAYERS and shows
 * or hides the content. A Disclosure built later with the same layer name starts from that record.
 * NumbersPanel and MethodPanel only add content through cv().
 */
#include "ui/pages/improve/card_kit/disclosure.h"

#include <QFocusEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "ui/pages/improve/card_kit/card_parts.h"
#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"

namespace quillrake::ui::card_kit {

// Shared by the whole process and held in memory only, so it outlives the widgets. A flip does not
// reach other panels of the same layer that already exist; the map is read only at construction.
std::map<std::string, bool, std::less<>> OPEN_LAYERS{{"numbers", false}, {"method", false}};

namespace {
QFont title_font() { return sans(13, 700); }
}  // namespace

ToggleTitle::ToggleTitle(const QString& title, Disclosure* layer)
    : QAbstractButton(layer), title_(title), layer_(layer) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedHeight(21);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] { layer_->flip(); });
}

QString ToggleTitle::label() const {
  return title_ + QStringLiteral("  ") +
         (layer_->is_open() ? QStringLiteral("\u25b4") : QStringLiteral("\u25be"));
}

// The arrow is part of the measured text, so the hint can change when the layer flips.
QSize ToggleTitle::sizeHint() const {
  return {static_cast<int>(std::ceil(advance(title_font(), label()) + 4)), 21};
}

void ToggleTitle::focusInEvent(QFocusEvent* event) {
  // Unlike CssButton, a shortcut does not count as keyboard focus here.
  keyboard_focus_ =
      event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  QAbstractButton::focusInEvent(event);
  update();
}

void ToggleTitle::focusOutEvent(QFocusEvent* event) {
  keyboard_focus_ = false;
  QAbstractButton::focusOutEvent(event);
  update();
}

void ToggleTitle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QFont f = title_font();
  p.setPen(QColor(shows_focus() ? BLUE : TEXT));
  draw_baseline(p, f, 0.0, line_baseline(f, 0.0, 21.06), label());
}

Disclosure::Disclosure(const QString& title, const std::string& layer, QWidget* parent)
    : QWidget(parent), layer_(layer) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  // A 12 px gap, the 1 px rule and 10 px of padding above the title.
  column->setContentsMargins(0, 23, 0, 0);
  column->setSpacing(0);
  // The content first: the title's label asks whether it shows.
  content_ = new QWidget(this);
  content_->setAttribute(Qt::WA_TranslucentBackground);
  cv_ = new QVBoxLayout(content_);
  cv_->setContentsMargins(0, 0, 0, 0);
  cv_->setSpacing(0);
  // find() rather than operator[]: an unknown layer starts closed and gains no entry until its
  // first flip.
  const auto open = OPEN_LAYERS.find(layer_);
  content_->setVisible(open != OPEN_LAYERS.end() && open->second);
  title_ = new ToggleTitle(title, this);
  column->addWidget(title_, 0, Qt::AlignLeft);
  column->addWidget(content_);
}

// isHidden() reports the content's own flag. isVisible() would also be false while a parent is
// hidden, such as before the page is shown, and an open layer would then count as closed.
bool Disclosure::is_open() const { return !content_->isHidden(); }

void Disclosure::flip() {
  const bool open = !is_open();
  OPEN_LAYERS[layer_] = open;
  content_->setVisible(open);
  // Has the layout ask sizeHint() again for the new arrow; update() alone would repaint at the old
  // width.
  title_->updateGeometry();
  title_->update();
}

void Disclosure::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QPen rule(QColor(LINE), 1.0);
  // Dash lengths count in pen widths, so a 1 px pen gives 3 px on and 3 px off.
  rule.setDashPattern({3.0, 3.0});
  p.setPen(rule);
  // Centred on 12.5, the 1 px line fills the pixel row from 12 to 13, right below the gap.
  p.drawLine(QPointF(0.0, 12.5), QPointF(width(), 12.5));
}

NumbersPanel::NumbersPanel(std::vector<Tile> tiles, const std::vector<QString>& lines,
                           QWidget* parent)
    : Disclosure(QStringLiteral("Show the numbers"), "numbers", parent) {
  // The content is built even when the layer starts closed, so flip() only has to change
  // visibility.
  cv()->addWidget(spacer(10));
  cv()->addWidget(new Tiles(std::move(tiles), QString::fromLatin1(DIM)));
  cv()->addWidget(spacer(10));
  for (const QString& line : lines) {
    cv()->addWidget(text(line, sans(13), QString::fromLatin1(DIM), 21.06));
  }
}

MethodPanel::MethodPanel(const QString& paragraph, QWidget* parent)
    : Disclosure(QStringLiteral("How we know"), "method", parent) {
  cv()->addWidget(text(paragraph, sans(13), QString::fromLatin1(DIM), 21.06));
}

}  // namespace quillrake::ui::card_kit
