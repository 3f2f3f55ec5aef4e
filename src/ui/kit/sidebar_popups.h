#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class QVariantAnimation;

// The sidebar's popups while it is collapsed to the icon rail. Both are children of the
// top-level window, so they can reach past the rail's 44 px; both leave room around their card
// for a drawn shadow.
namespace quillrake::ui::kit::detail {

/// The small tip beside a hovered rail row: the row's label and, for a section, its shortcut.
/// It ignores the mouse and fades in and out over 120 ms (at once without motion).
class RailTip : public QWidget {
  Q_OBJECT
 public:
  /// Room left around the box for its shadow, px.
  static constexpr int ROOM = 32;
  /// Fade length, ms.
  static constexpr int FADE_MS = 120;

  explicit RailTip(QWidget* window);

  /// Places the tip for a row at `row` (window coordinates) and fades it in: the box's left edge
  /// 44 px right of the row's, centred on it vertically. `hint` may be empty.
  void show_for(const QString& label, const QString& hint, const QRectF& row);
  /// Fades the tip out; it hides when the fade ends.
  void fade_out();

  QString label() const { return label_; }
  QString hint() const { return hint_; }
  double opacity() const { return opacity_; }
  /// The opacity being faded to: 1 while showing, 0 while hiding.
  double target() const { return target_; }
  /// The box, in the tip's own coordinates.
  QRectF box() const { return box_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void fade_to(double target);

  QString label_;
  QString hint_;
  QRectF box_;
  QImage shadow_;
  double opacity_ = 0.0;
  double target_ = 0.0;
  QVariantAnimation* fade_ = nullptr;
};

/// The sub-page list of a section while the sidebar is collapsed: a card with the section's
/// upper-cased title and one row per sub-page.
class Flyout : public QWidget {
  Q_OBJECT
 public:
  /// Room left around the card for its shadow, px.
  static constexpr int ROOM = 48;

  explicit Flyout(QWidget* window);

  /// Shows the list for `section` with its card's top-left corner at `card_origin` (window
  /// coordinates); `active` is the highlighted sub-page id, or empty for none.
  void open_for(const QString& section, const QString& title,
                std::vector<std::pair<QString, QString>> rows, const QString& active,
                QPointF card_origin);

  QString section() const { return section_; }
  QString title() const { return title_; }
  QString active() const { return active_; }
  const std::vector<std::pair<QString, QString>>& row_labels() const { return rows_; }
  /// The card, in the fly-out's own coordinates.
  QRectF card() const { return card_; }
  /// Row `index`, in the fly-out's own coordinates.
  QRectF row_rect(int index) const;

 Q_SIGNALS:
  /// A row was pressed: the section and the sub-page id.
  void chosen(const QString& section, const QString& sub);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::optional<int> row_at(QPointF pos) const;

  QString section_;
  QString title_;
  QString active_;
  std::vector<std::pair<QString, QString>> rows_;
  QRectF card_;
  QImage shadow_;
  std::optional<int> hover_;
};

}  // namespace quillrake::ui::kit::detail
