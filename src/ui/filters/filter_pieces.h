#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/kit/theme.h"

class QVBoxLayout;

// The palette, the font rule and the small pieces the Filters panel is built from. The panel
// reproduces the hand-list window's web panel with painted widgets, so these carry the same
// sizes and colours as its style block.
namespace quillrake::ui::filters {

// The palette of the filter widgets: the application theme's colours and the few shades the
// panel adds to them.
using kit::ACCENT;
using kit::ACCENT2;
using kit::BG;
using kit::BG2;
using kit::BG3;
using kit::BORDER;
using kit::DIM;
using kit::TEXT;
/// Faint marks: counts, idle slider handles, unticked edges, the least of the labels.
inline constexpr const char* FAINT = kit::HANDLE_PRESSED;
inline constexpr const char* LINK = "#58a6ff";
/// The edge of a hovered control.
inline constexpr const char* HOVER_EDGE = kit::OUTLINE_HOVER_EDGE;
/// Position colours of the checked BTN, SB and BB chips.
inline constexpr const char* POS_BTN = kit::YELLOW;
inline constexpr const char* POS_SB = LINK;
inline constexpr const char* POS_BB = kit::RED;

/// `name` with its alpha set to `opacity` (0 to 1).
QColor at(const char* name, double opacity);

/// The font rule: family "Segoe UI" at `px` pixels (a fractional size as a point size of 0.75
/// times it) and weight 400, 600 or 700.
QFont filter_font(double px, int weight = 400);

/// The style rules of the pieces below ("fpLink", "fpPrimary" and the rest), for the panel and
/// its pop-overs, which are windows of their own and inherit no sheet.
QString pieces_style();

/// A plain-text label with the font, the colour, a transparent background and no border, the
/// size and weight repeated in its own sheet so the application's 13 px rule cannot enlarge it.
QLabel* plain_label(const QString& text, double px = 11, const QString& color = DIM,
                    int weight = 400);

/// A row that reports a left-button release inside it. It styles only itself, through a rule
/// scoped to its unique object name ("fpClick" and a running number), so buttons inside keep
/// their own looks; its background turns to `hover` under the pointer.
class ClickableRow : public QWidget {
  Q_OBJECT
 public:
  explicit ClickableRow(const QString& hover,
                        const QString& background = QStringLiteral("transparent"),
                        const QString& extra = QString(), QWidget* parent = nullptr);
  bool hovered() const { return hovered_; }

 Q_SIGNALS:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void restyle();

  QString hover_;
  QString background_;
  QString extra_;
  bool hovered_ = false;
};

/// An outlined ("fpLink") or primary ("fpPrimary") button, 28 px high, pointing-hand cursor.
QPushButton* fp_button(const QString& text, bool primary = false);

/// A frameless pop-up (it closes on a click outside it) on a translucent window, deleted when
/// closed, holding one box whose vertical layout has margins 6 and no spacing.
class PopoverFrame : public QFrame {
  Q_OBJECT
 public:
  explicit PopoverFrame(QWidget* parent);
  /// The box's layout, for the content.
  QVBoxLayout* box() const { return box_; }
  /// Adds a heading (10 px bold, DIM).
  QLabel* head(const QString& text);
  /// Fixes the width, fits the height and shows the frame 6 px under `anchor`'s bottom-left
  /// corner, or 6 px above it when the screen has no room below; the left edge stays 8 px inside
  /// the screen's available area.
  void show_at(QWidget* anchor, int width = 240);

 private:
  QVBoxLayout* box_;
};

/// One pop-over item: the name, the count text and, with `on_delete`, a "×" button.
class PopoverItem : public ClickableRow {
  Q_OBJECT
 public:
  PopoverItem(const QString& name, const QString& count, std::function<void()> on_delete = {},
              QWidget* parent = nullptr);
  QPushButton* delete_button() const { return delete_; }

 private:
  QPushButton* delete_ = nullptr;
};

/// The 12 by 12 triangle of a section head: right when closed, down when open.
class Chevron : public QWidget {
  Q_OBJECT
 public:
  explicit Chevron(bool open = false, QWidget* parent = nullptr);
  bool is_open() const { return open_; }
  void set_open(bool open);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool open_;
};

/// A title in 11 px bold spaced by 0.66 px, DIM; its text's width plus 2 by 16 px.
class SpacedTitle : public QWidget {
  Q_OBJECT
 public:
  explicit SpacedTitle(const QString& text, QWidget* parent = nullptr);
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static QFont title_font();
  QString text_;
};

}  // namespace quillrake::ui::filters
