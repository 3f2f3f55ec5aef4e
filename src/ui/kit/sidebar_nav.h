#pragma once

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <span>
#include <vector>

class QPainter;

namespace quillrake::ui::kit {

namespace detail {
class Flyout;
class RailTip;
}  // namespace detail

/// A sub-page of a section: its id and label.
struct SubPage {
  const char* id;
  const char* label;
};

/// One section of the program: its id (the argument of the window's show_page), label and
/// sub-pages (empty for none).
struct Section {
  const char* id;
  const char* label;
  std::span<const SubPage> subs;
};

inline constexpr std::array<SubPage, 3> STATS_SUBS{
    {{"overall", "Overall"}, {"position", "By Position"}, {"trend", "Trend"}}};
inline constexpr std::array<SubPage, 2> IMPROVE_SUBS{{{"leaks", "Leaks"}, {"study", "Focus"}}};

/// The six sections in painting order, which is also the order of Ctrl+1 to Ctrl+6.
inline constexpr std::array<Section, 6> SECTIONS{{
    {"overview", "Overview", {}},
    {"sessions", "Sessions", {}},
    {"stats", "Stats", STATS_SUBS},
    {"improve", "Improve", IMPROVE_SUBS},
    {"population", "Population", {}},
    {"data_analysis", "Data Analysis", {}},
}};

/// The sub-page a section opens on until the player picks another.
struct DefaultSub {
  const char* section;
  const char* sub;
};
inline constexpr std::array<DefaultSub, 2> DEFAULT_SUB{
    {{"stats", "overall"}, {"improve", "leaks"}}};

/// Fixed width when expanded, px.
inline constexpr int EXPANDED_WIDTH = 192;
/// Fixed width when collapsed to the icon rail, px.
inline constexpr int RAIL_WIDTH = 44;

namespace detail {
// Geometry of the painted rows, px. Text lines are 13, 12 and 11 px type on a browser's line
// heights; they stay these figures whatever font stands in.
inline constexpr double RADIUS = 6;
inline constexpr double LINE_13 = 18.84375;
inline constexpr double LINE_12 = 17.390625;
inline constexpr double LINE_11 = 15.9375;
inline constexpr double SEC_H = 36.84375;
inline constexpr double SUB_H = 30.84375;
inline constexpr double COLLAPSE_H = 36;
inline constexpr double RAIL_H = 38;
inline constexpr double GAP = 2;

/// GREEN at alpha 36: the fill of the open section and of the fly-out's active row.
QColor green_soft();
/// The shortcut text.
QColor kbd();
/// The shortcut text of the open section: GREEN at alpha 178.
QColor kbd_on();
}  // namespace detail

/// The painted navigation sidebar on the window's left: the six sections, the sub-pages of the
/// open section as an indented list, the shortcut of each plain section, and a 44 px icon rail
/// when collapsed, with a tip on hover and a fly-out list for sections with sub-pages. Rows sit
/// at fractional positions, so everything is painted by hand rather than built from buttons.
/// It only navigates: the window shows the page and reports page changes made elsewhere.
class SidebarNav : public QWidget {
  Q_OBJECT
 public:
  /// A laid-out row.
  struct Item {
    enum class Kind { section, sub, collapse };
    Kind kind;
    QString id;
    QString label;
    QRectF rect;
    QString section;   // a sub-page's section
    int shortcut = 0;  // a section's 1-based place in SECTIONS
  };

  explicit SidebarNav(QWidget* parent = nullptr);
  ~SidebarNav() override;

  /// The open section's id.
  QString section() const { return section_; }
  /// The remembered sub-page of `section_id` (of the open section when empty); empty for a
  /// section without sub-pages.
  QString sub(const QString& section_id = {}) const;
  bool collapsed() const { return collapsed_; }
  /// Whether the open section's sub-page list is shown (expanded only).
  bool sub_list_shown() const { return list_shown_; }

  /// Navigation by the player: opens `section_id` on `sub_id`, else on its remembered sub-page,
  /// else on its first; closes the fly-out (and the tip when expanded) and emits navigated.
  void go(const QString& section_id, const QString& sub_id = {});
  /// Mirrors a page change made elsewhere, without any signal.
  void set_current(const QString& section_id, const QString& sub_id = {});
  /// Collapses to the rail or expands, without any signal.
  void set_collapsed(bool collapsed);

  /// The rows as painted now (they are laid out afresh from the size and state).
  std::vector<Item> rows() const;

 Q_SIGNALS:
  /// The player navigated: the section and the sub-page ("" for a section without sub-pages).
  void navigated(const QString& section, const QString& sub);
  /// The player used the Collapse or Expand row.
  void collapsedChanged(bool collapsed);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Hover {
    Item::Kind kind;
    QString id;
    bool operator==(const Hover&) const = default;
  };

  std::optional<Item> row_at(QPointF pos) const;
  bool is_hovered(const Item& item) const;
  void set_hover(std::optional<Hover> hover);
  void update_tip();
  void toggle_flyout(const Item& row);
  void close_flyout();
  void close_popups();
  void paint_section(QPainter& painter, const Item& row) const;
  void paint_sub(QPainter& painter, const Item& row) const;
  void paint_collapse(QPainter& painter, const Item& row) const;

  QString section_ = QStringLiteral("overview");
  QHash<QString, QString> remembered_;
  bool list_shown_ = true;
  bool collapsed_ = false;
  std::optional<Hover> hover_;
  QPointer<detail::RailTip> tip_;
  QPointer<detail::Flyout> flyout_;
};

}  // namespace quillrake::ui::kit
