#pragma once

#include <QBoxLayout>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/coaching/villain_reads.h"

class QAbstractButton;
class QButtonGroup;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QPushButton;

// The pieces the villain solver card is built from: its own palette, the view switch, the
// clickable rows and the two painted comparisons (the preflop bars and the postflop gauge).
namespace quillrake::ui::villains::detail {

using core::coaching::ActionMix;
using core::coaching::villain_reads::PostflopRead;
using core::coaching::villain_reads::PreflopRead;

// The card's palette ("#rrggbb" unless stated); it is its own, not the application theme's.
inline constexpr const char* BG = "#0d1117";         ///< bar tracks, pills, the view switch
inline constexpr const char* ROW = "#1c2129";        ///< row background
inline constexpr const char* ROW_HOVER = "#222833";  ///< the row under the pointer
inline constexpr const char* BORDER = "#30363d";
inline constexpr const char* TEXT = "#e6edf3";
inline constexpr const char* DIM = "#8b949e";
inline constexpr const char* FAINT = "#6e7681";
inline constexpr const char* SOFT = "#c9d1d9";
inline constexpr const char* RED = "#f85149";     ///< the edge of a big gap, solver-fold chips
inline constexpr const char* AMBER = "#d29922";   ///< the edge of any other gap
inline constexpr const char* GREEN = "#3fb950";   ///< the advice arrow
inline constexpr const char* GOLD = "#e3b341";    ///< emphasis, the fold-ceiling mark
inline constexpr const char* PURPLE = "#8957e5";  ///< the villain's postflop bar
/// Chips and small buttons.
inline constexpr const char* CHIP_BG = "#21262d";
/// The edge of a hovered button.
inline constexpr const char* HOVER_EDGE = "#484f58";
inline const QColor FOLD{61, 124, 184};
inline const QColor CALL{90, 185, 102};
inline const QColor RAISE{252, 166, 4};

/// The colour of `action` ("fold", "call" or "raise") in the preflop bars.
QColor action_color(std::string_view action);

/// Painted text: the UI family at `px` pixels (a fractional size as 0.75 × px points).
QFont paint_font(double px, int weight = 400);

/// A label in `px` pixels (fractions kept), `color`, `weight`, on a transparent background
/// without border; plain text unless `rich`, word-wrapped when `wrap`. Its look is a rule for
/// the sheet around it (see share_rules). The caller owns it.
QLabel* label(const QString& text, double px = 12, const char* color = DIM, int weight = 400,
              bool rich = false, bool wrap = false);

/// Gives `piece` the style `rule`, a rule whose selector reaches `piece` alone (by its name or a
/// property of its own), to be set by share_rules on a widget around it. A sheet on every one of
/// a card's hundred-odd labels would be parsed and matched label by label.
void add_rule(QWidget* piece, const QString& rule);
/// Sets on `root` its own sheet `own` followed by the rules add_rule gave to the widgets below
/// it, each distinct rule once.
void share_rules(QWidget* root, const QString& own = {});

/// A bar segment's label: its share as a whole percent ("7%"), none below a share of 0.07.
std::optional<QString> segment_label(double share);

/// The left edge of a gauge mark's label of width `label_width` centred on `x`, kept inside a
/// gauge `width` wide.
double mark_label_left(double width, double x, double label_width);

/// The width of the villain's gauge bar in a gauge `width` wide: `them` (percent, counted as no
/// less than 3) of it, but at least 30 px and at least the value's text (`text_width`) with 6 px
/// on either side, so the value is never cut.
double gauge_bar_width(double width, double them, double text_width);

/// A new box laid out in `direction`, without margins and with `spacing`, added to `parent`.
QBoxLayout* add_box(QBoxLayout* parent, QBoxLayout::Direction direction, int spacing);

/// The two-button view switch ("vgViews"). Emits `picked` with the index of a clicked button.
class ViewSwitch : public QFrame {
  Q_OBJECT
 public:
  ViewSwitch(const QStringList& labels, QWidget* parent = nullptr);
  QAbstractButton* button(int index) const;
  void set_checked(int index);

 Q_SIGNALS:
  void picked(int index);

 private:
  QButtonGroup* group_;
};

/// A clickable row with its own name ("vgRow" and a number running over the process), so its
/// sheet reaches it alone: the row colour, lighter under the pointer, and a 3 px left edge RED
/// for a big gap and AMBER otherwise. Focus by Tab only; a left-button release inside it, and
/// Return, Enter or Space while it has focus, emit `clicked`.
class Row : public QFrame {
  Q_OBJECT
 public:
  explicit Row(bool big, QWidget* parent = nullptr);

 Q_SIGNALS:
  void clicked();

 protected:
  /// Gives the row its rule; a row made without a parent (drawn on its own, outside any card)
  /// also gets a sheet of its own with the rules of the pieces put in it.
  void finish();
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool big_;
};

/// One preflop spot: who faces whom, the verdict, the bars, the advice, the second difference
/// and the hands shown after continuing. Its "#" button emits `grid_clicked`.
class PreflopRow : public Row {
  Q_OBJECT
 public:
  explicit PreflopRow(const PreflopRead& read, QWidget* parent = nullptr);
  QPushButton* grid_button() const { return grid_button_; }

 Q_SIGNALS:
  void grid_clicked();

 private:
  QPushButton* grid_button_;
};

/// One postflop statistic: street, name, verdict, the gauge and the advice.
class PostflopRow : public Row {
  Q_OBJECT
 public:
  explicit PostflopRow(const PostflopRead& read, QWidget* parent = nullptr);
};

/// The villain's shares ("Them") over the solver's ("Solver"), fold, call and raise from the
/// left; the key action's segment outlined in both.
class PreflopBars : public QWidget {
  Q_OBJECT
 public:
  static constexpr int ROW_H = 16;
  static constexpr int GAP = 4;
  static constexpr int LABEL_W = 52;
  /// Where the tracks start.
  static constexpr int X0 = LABEL_W + 10;

  PreflopBars(const ActionMix& them, const ActionMix& solver, const std::string& key,
              QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ActionMix them_;
  ActionMix solver_;
  std::string key_;
};

/// The villain's rate as a bar, with a tick for the Pool (labelled below) and, when there is
/// one, for the fold ceiling (labelled above).
class Gauge : public QWidget {
  Q_OBJECT
 public:
  static constexpr int BAR_H = 16;

  Gauge(double them, double pool, std::optional<double> mdf, QWidget* parent = nullptr);
  /// The top of the bar: room for the label above when there is a fold ceiling.
  int bar_top() const { return mdf_ ? 17 : 0; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double them_;
  double pool_;
  std::optional<double> mdf_;
};

}  // namespace quillrake::ui::villains::detail
