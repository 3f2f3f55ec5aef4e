/*
 * Paints and drives the sidebar as one widget without child rows. rows() works out the layout
 * afresh on each call, and painting, hit testing and the tip read it, so what is drawn and what is
 * clicked agree. A press goes through row_at() and, when it picks a destination, on to go(), which
 * stores the section and page, closes the popups, repaints and emits navigated(). Pages are
 * remembered per section. In the narrow rail a fly-out replaces the page list, and an
 * application-wide event filter watches for presses outside it while it is open.
 */
#include "ui/kit/sidebar_nav.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "base/number_text.h"
#include "ui/kit/pixel_rules.h"
#include "ui/kit/sidebar_popups.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::kit {

using detail::COLLAPSE_H;
using detail::GAP;
using detail::LINE_11;
using detail::LINE_12;
using detail::LINE_13;
using detail::RADIUS;
using detail::RAIL_H;
using detail::SEC_H;
using detail::SUB_H;

namespace detail {

QColor green_soft() {
  QColor c(GREEN);
  // 36 of 255 is about 14 % opacity, so the card shows through.
  c.setAlpha(36);
  return c;
}

QColor kbd() { return QColor(HANDLE_PRESSED); }

QColor kbd_on() {
  QColor c(GREEN);
  c.setAlpha(178);
  return c;
}

}  // namespace detail

namespace {

// Returns null for an unknown id, which lets go() and set_current() ignore such a request.
const Section* find_section(const QString& id) {
  for (const Section& s : SECTIONS) {
    if (id == QLatin1String(s.id)) return &s;
  }
  return nullptr;
}

bool has_sub(const Section& section, const QString& sub) {
  for (const SubPage& p : section.subs) {
    if (sub == QLatin1String(p.id)) return true;
  }
  return false;
}

// Starts at the object itself, so a widget counts as inside itself. A null ancestor never matches,
// because the loop stops at null first.
bool inside(const QObject* object, const QWidget* ancestor) {
  for (; object != nullptr; object = object->parent()) {
    if (object == ancestor) return true;
  }
  return false;
}

QString shortcut_text(int number) {
  return QStringLiteral("Ctrl+") + QString::fromStdString(base::grouped_int(number));
}

}  // namespace

SidebarNav::SidebarNav(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt sends move events only while a button is held, and rows would not light
  // up.
  setMouseTracking(true);
  setFixedWidth(EXPANDED_WIDTH);
  // Seeds the page a section opens on first; a section without an entry falls back to its first
  // page.
  for (const DefaultSub& d : DEFAULT_SUB) {
    remembered_.insert(QLatin1String(d.section), QLatin1String(d.sub));
  }
}

SidebarNav::~SidebarNav() {
  // The application object may already be gone at shutdown.
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

// An empty id means the current section. The result is empty for an unknown section or one without
// pages.
QString SidebarNav::sub(const QString& section_id) const {
  const QString id = section_id.isEmpty() ? section_ : section_id;
  const Section* s = find_section(id);
  if (s == nullptr || s->subs.empty()) return {};
  return remembered_.value(id, QLatin1String(s->subs.front().id));
}

// An unknown or missing page falls back to the remembered one, then to the section's first. The
// signal goes out last, so its handlers see the new state, and it is sent even when the
// destination is already current.
void SidebarNav::go(const QString& section_id, const QString& sub_id) {
  const Section* s = find_section(section_id);
  if (s == nullptr) return;
  QString chosen;
  if (!s->subs.empty()) {
    if (has_sub(*s, sub_id)) {
      chosen = sub_id;
    } else {
      chosen = remembered_.value(section_id, QLatin1String(s->subs.front().id));
    }
    remembered_.insert(section_id, chosen);
  }
  // Only a change of section unfolds the list; going to another page of the same section leaves a
  // folded list folded.
  if (section_id != section_) list_shown_ = true;
  section_ = section_id;
  close_popups();
  update();
  Q_EMIT navigated(section_id, chosen);
}

// Takes over a state decided elsewhere: unlike go() it emits nothing, so it can be called in
// answer to navigated() without a loop. An unknown page keeps the remembered one.
void SidebarNav::set_current(const QString& section_id, const QString& sub_id) {
  const Section* s = find_section(section_id);
  if (s == nullptr) return;
  if (section_id != section_) list_shown_ = true;
  section_ = section_id;
  if (has_sub(*s, sub_id)) remembered_.insert(section_id, sub_id);
  close_popups();
  update();
}

// Emits nothing either; collapsedChanged() comes from the press handler alone.
void SidebarNav::set_collapsed(bool collapsed) {
  collapsed_ = collapsed;
  setFixedWidth(collapsed ? RAIL_WIDTH : EXPANDED_WIDTH);
  // The old hover belongs to the previous layout.
  hover_.reset();
  close_popups();
  update();
}

// Items come in painting order, top to bottom, with the collapse row last. Numbers count sections
// from 1 and feed the shortcut text; 0 marks rows without one.
std::vector<SidebarNav::Item> SidebarNav::rows() const {
  std::vector<Item> items;
  const double w = width();
  const double h = height();
  int number = 0;
  if (collapsed_) {
    const double x = 5;
    const double row_w = w - 10;
    double y = 11;
    for (const Section& s : SECTIONS) {
      ++number;
      items.push_back({Item::Kind::section,
                       QLatin1String(s.id),
                       QLatin1String(s.label),
                       QRectF(x, y, row_w, RAIL_H),
                       {},
                       number});
      y += RAIL_H + GAP;
    }
    // Anchored to the bottom instead of following the sections: at a height of 600 its lower edge
    // is at 589, the same 11 px the first row keeps from the top.
    items.push_back({Item::Kind::collapse,
                     QStringLiteral("collapse"),
                     QStringLiteral("Expand sidebar"),
                     QRectF(x, h - 1 - 10 - RAIL_H, row_w, RAIL_H),
                     {},
                     0});
    return items;
  }
  const double x = 11;
  const double row_w = w - 22;
  double y = 13;
  for (const Section& s : SECTIONS) {
    ++number;
    const QString id = QLatin1String(s.id);
    items.push_back(
        {Item::Kind::section, id, QLatin1String(s.label), QRectF(x, y, row_w, SEC_H), {}, number});
    y += SEC_H + GAP;
    // Only the current section can show its pages, so at most one list is open.
    if (id == section_ && !s.subs.empty() && list_shown_) {
      y += 2;
      for (const SubPage& p : s.subs) {
        // Indented 20 px and 21 px narrower, so a page row ends 1 px before the section row does.
        items.push_back({Item::Kind::sub, QLatin1String(p.id), QLatin1String(p.label),
                         QRectF(x + 20, y, row_w - 21, SUB_H), id, 0});
        y += SUB_H;
      }
      y += 6 + GAP;
    }
  }
  items.push_back({Item::Kind::collapse,
                   QStringLiteral("collapse"),
                   QStringLiteral("Collapse"),
                   QRectF(x, h - 1 - 12 - COLLAPSE_H, row_w, COLLAPSE_H),
                   {},
                   0});
  return items;
}

// QRectF::contains() counts the edges, so a point on the edge shared by two page rows goes to the
// upper one.
std::optional<SidebarNav::Item> SidebarNav::row_at(QPointF pos) const {
  for (const Item& item : rows()) {
    if (item.rect.contains(pos)) return item;
  }
  return std::nullopt;
}

// Compares kind and id because rows() builds new items each time, so no pointer or index to a row
// could be kept.
bool SidebarNav::is_hovered(const Item& item) const {
  return hover_.has_value() && hover_->kind == item.kind && hover_->id == item.id;
}

// ---- painting -----------------------------------------------------------------------------------

void SidebarNav::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  detail::paint_card(painter, QRectF(rect()), RADIUS, QColor(BG2));
  const std::vector<Item> items = rows();
  // These point into items, which must not change until painting is done.
  const Item* first_sub = nullptr;
  const Item* last_sub = nullptr;
  for (const Item& item : items) {
    if (item.kind != Item::Kind::sub) continue;
    if (first_sub == nullptr) first_sub = &item;
    last_sub = &item;
  }
  if (first_sub != nullptr) {
    // The 1 px guide line beside the page list is drawn before the rows, so the marker of the
    // active page can cover it.
    painter.fillRect(detail::snap(QRectF(first_sub->rect.left(), first_sub->rect.top(), 1,
                                         last_sub->rect.bottom() - first_sub->rect.top())),
                     QColor(BORDER));
  }
  for (const Item& item : items) {
    switch (item.kind) {
      case Item::Kind::section:
        paint_section(painter, item);
        break;
      case Item::Kind::sub:
        paint_sub(painter, item);
        break;
      case Item::Kind::collapse:
        paint_collapse(painter, item);
        break;
    }
  }
}

void SidebarNav::paint_section(QPainter& painter, const Item& row) const {
  const QRectF r = row.rect;
  const bool on = row.id == section_;
  const bool hovered = is_hovered(row);
  if (on) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(detail::green_soft());
    painter.drawPath(detail::rounded_path(detail::snap(r), 2, RADIUS, RADIUS, 2));
    painter.setBrush(QColor(GREEN));
    // The marker bar is 3 px wide and stops 7 px short of the row's top and bottom.
    painter.drawPath(detail::rounded_path(
        detail::snap(QRectF(r.left(), r.top() + 7, 3, r.height() - 14)), 0, 2, 2, 0));
  } else if (hovered) {
    detail::fill_rounded(painter, r, RADIUS, QColor(BG3));
  }
  // Being current outranks being hovered.
  const QColor colour(on ? GREEN : hovered ? TEXT : DIM);
  if (collapsed_) {
    // The section id doubles as the icon name, so a new section needs an icon of that name. A row
    // 40 px wide would leave (40 - 18) / 2 = 11 px on either side.
    detail::draw_icon(painter, row.id, colour, r.left() + (r.width() - 18) / 2, r.top() + 10, 18);
    return;
  }
  detail::draw_icon(painter, row.id, colour, r.left() + 11, r.top() + (r.height() - 18) / 2, 18);
  const double line_top = r.top() + 9;
  detail::draw_line_text(painter, detail::ui_font(13, on ? QFont::DemiBold : QFont::Normal), colour,
                         r.left() + 40, line_top, LINE_13, row.label);
  const Section* s = find_section(row.id);
  if (s != nullptr && !s->subs.empty()) {
    // The arrow takes the place of the shortcut and is turned over while the list is open. Its
    // right edge is 25 - 14 = 11 px from the row's, where the shortcut text would end too.
    detail::draw_icon(painter, QStringLiteral("chev"), colour, r.right() - 25,
                      r.top() + (r.height() - 14) / 2, 14, on && list_shown_);
    return;
  }
  const QFont kbd_font = detail::ui_font(11);
  const QString text = shortcut_text(row.shortcut);
  // Puts the middle of the smaller line box level with the middle of the label's.
  const double kbd_top = line_top + LINE_13 / 2 - LINE_11 / 2;
  detail::draw_line_text(painter, kbd_font, on ? detail::kbd_on() : detail::kbd(),
                         r.right() - 11 - detail::advance(kbd_font, text), kbd_top, LINE_11, text);
}

void SidebarNav::paint_sub(QPainter& painter, const Item& row) const {
  const QRectF r = row.rect;
  const bool on = row.section == section_ && sub(row.section) == row.id;
  const bool hovered = is_hovered(row);
  if (hovered) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(BG3));
    // The left corners stay square to sit flush against the guide line.
    painter.drawPath(detail::rounded_path(detail::snap(r), 0, RADIUS, RADIUS, 0));
  }
  if (on) painter.fillRect(detail::snap(QRectF(r.left(), r.top(), 2, r.height())), QColor(GREEN));
  detail::draw_line_text(painter, detail::ui_font(13, on ? QFont::DemiBold : QFont::Normal),
                         QColor(on || hovered ? TEXT : DIM), r.left() + 14, r.top() + 6, LINE_13,
                         row.label);
}

void SidebarNav::paint_collapse(QPainter& painter, const Item& row) const {
  const QRectF r = row.rect;
  const bool hovered = is_hovered(row);
  if (hovered) detail::fill_rounded(painter, r, RADIUS, QColor(BG3));
  const QColor colour(hovered ? TEXT : DIM);
  const QString icon = collapsed_ ? QStringLiteral("open") : QStringLiteral("close");
  if (collapsed_) {
    detail::draw_icon(painter, icon, colour, r.left() + (r.width() - 18) / 2, r.top() + 10, 18);
    return;
  }
  detail::draw_icon(painter, icon, colour, r.left() + 11, r.top() + 9, 18);
  // Centres the label's line box on the 18 px icon: a box 16 px high would start 1 px below the
  // icon's top.
  detail::draw_line_text(painter, detail::ui_font(12), colour, r.left() + 40,
                         r.top() + 9 + (18 - LINE_12) / 2, LINE_12, row.label);
}

// ---- pointer ------------------------------------------------------------------------------------

void SidebarNav::set_hover(std::optional<Hover> hover) {
  // Mouse moves within one row end here, without a repaint or a restarted tip.
  if (hover == hover_) return;
  hover_ = std::move(hover);
  update();
  // Must follow the assignment, since update_tip() reads hover_.
  update_tip();
}

void SidebarNav::mouseMoveEvent(QMouseEvent* event) {
  const std::optional<Item> row = row_at(event->position());
  setCursor(row ? Qt::PointingHandCursor : Qt::ArrowCursor);
  set_hover(row ? std::optional<Hover>(Hover{row->kind, row->id}) : std::nullopt);
}

void SidebarNav::leaveEvent(QEvent*) {
  hover_.reset();
  update();
  if (tip_ != nullptr) tip_->fade_out();
}

void SidebarNav::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const std::optional<Item> row = row_at(event->position());
  if (!row) return;
  switch (row->kind) {
    case Item::Kind::collapse: {
      set_collapsed(!collapsed_);
      Q_EMIT collapsedChanged(collapsed_);
      // The rows have moved under a pointer that stayed still, so the hover is looked up again
      // without waiting for a move. It is assigned directly so that the tip is updated even when
      // no row is hit.
      const std::optional<Item> now = row_at(event->position());
      hover_ = now ? std::optional<Hover>(Hover{now->kind, now->id}) : std::nullopt;
      update();
      update_tip();
      return;
    }
    case Item::Kind::sub:
      go(row->section, row->id);
      return;
    case Item::Kind::section: {
      const Section* s = find_section(row->id);
      const bool has_subs = s != nullptr && !s->subs.empty();
      // A section with pages opens its fly-out in the rail, and folds or unfolds its list when
      // already current. In the other cases the press navigates.
      if (has_subs && collapsed_) {
        toggle_flyout(*row);
      } else if (has_subs && row->id == section_) {
        list_shown_ = !list_shown_;
        hover_.reset();
        update();
      } else {
        go(row->id);
      }
      return;
    }
  }
}

void SidebarNav::hideEvent(QHideEvent* event) {
  // The fly-out is created on the window, not on this widget, so hiding the sidebar would not hide
  // it.
  close_flyout();
  QWidget::hideEvent(event);
}

void SidebarNav::update_tip() {
  // A tip needs the rail and a hovered row. The row is searched for in a fresh layout because
  // hover_ holds no rectangle.
  const std::optional<Item> row = [this]() -> std::optional<Item> {
    if (!collapsed_ || !hover_) return std::nullopt;
    for (const Item& item : rows()) {
      if (is_hovered(item)) return item;
    }
    return std::nullopt;
  }();
  if (!row) {
    if (tip_ != nullptr) tip_->fade_out();
    return;
  }
  // Made on first use and given the window, since a child of the rail would be clipped to the
  // rail's width.
  if (tip_ == nullptr) tip_ = new detail::RailTip(window());
  const QString hint = row->kind == Item::Kind::section ? shortcut_text(row->shortcut) : QString();
  const QPointF offset = mapTo(window(), QPoint(0, 0));
  // Row rectangles are relative to the sidebar and have to be moved into window coordinates.
  tip_->show_for(row->label, hint, row->rect.translated(offset));
}

// ---- fly-out ------------------------------------------------------------------------------------

void SidebarNav::toggle_flyout(const Item& row) {
  // A second press on the same section closes the fly-out; a press on another section reuses it
  // with new content.
  if (flyout_ != nullptr && flyout_->isVisible() && flyout_->section() == row.id) {
    close_flyout();
    return;
  }
  const Section* s = find_section(row.id);
  if (s == nullptr) return;
  // Connected once, at creation, so a choice calls go() a single time however often the fly-out is
  // reopened.
  if (flyout_ == nullptr) {
    flyout_ = new detail::Flyout(window());
    connect(flyout_, &detail::Flyout::chosen, this,
            [this](const QString& section_id, const QString& sub_id) { go(section_id, sub_id); });
  }
  std::vector<std::pair<QString, QString>> labels;
  for (const SubPage& p : s->subs) labels.emplace_back(QLatin1String(p.id), QLatin1String(p.label));
  // A page is passed as active only for the current section.
  const QString active = row.id == section_ ? sub(row.id) : QString();
  const QPointF origin = mapTo(window(), QPoint(0, 0));
  // With the sidebar at the window's origin and a row top of 61, the fly-out is placed at (47,
  // 57).
  flyout_->open_for(row.id, QString::fromLatin1(s->label).toUpper(), std::move(labels), active,
                    QPointF(origin.x() + 1 + 46, origin.y() + row.rect.top() - 4));
  // An application-wide filter sees each event of the program, so it is installed only while
  // needed. Installing it again does not make it run twice.
  qApp->installEventFilter(this);
}

// Can be called with nothing open, as removing a filter that is not installed has no effect.
void SidebarNav::close_flyout() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  if (flyout_ != nullptr) flyout_->hide();
}

void SidebarNav::close_popups() {
  close_flyout();
  // In the rail the tip is left to update_tip(), which follows the hover.
  if (!collapsed_ && tip_ != nullptr) tip_->fade_out();
}

bool SidebarNav::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
      flyout_ != nullptr && flyout_->isVisible()) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Presses on the sidebar are left to mousePressEvent(). If the filter closed the fly-out
    // first, toggle_flyout() would find it hidden and open it again. Presses in other windows are
    // ignored.
    if (widget != nullptr && widget->window() == window() && !inside(widget, flyout_) &&
        !inside(widget, this)) {
      close_flyout();
    }
  }
  // The event is not swallowed, so the press that closes the fly-out still reaches its target.
  return QWidget::eventFilter(watched, event);
}

}  // namespace quillrake::ui::kit
