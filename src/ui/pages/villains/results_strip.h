#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "base/money.h"

class QLabel;

// The one-line stand-in for the villain panel's results graph while the graph is folded away:
// a small trend of the villain's running result and both totals, and a link back to the graph.
namespace quillrake::ui::villains {

namespace detail {
/// A stored US-dollar amount as a bold rich-text span in `money`'s currency, signed
/// ("$+1,234.50"), GREEN from 0 up and RED below.
QString amount_span(const base::ReportingCurrency& money, double usd);
}  // namespace detail

/// A small trend line of a running result, scaled to fit with 0 always in range. Long curves
/// are thinned to about 340 points, keeping the last.
class Sparkline : public QWidget {
  Q_OBJECT
 public:
  static constexpr int WIDTH = 170;
  static constexpr int HEIGHT = 26;
  static constexpr int PAD = 2;
  /// A curve longer than twice this many values is drawn from every k-th value.
  static constexpr int POINTS = 340;
  /// The zero line's colour.
  static constexpr const char* ZERO_LINE = "#484f58";

  explicit Sparkline(QWidget* parent = nullptr);

  /// Keeps every k-th value of `values` from the first (k = the larger of 1 and the count ÷
  /// POINTS, rounded down), plus the last value, and repaints.
  void set_values(const std::vector<double>& values);
  /// The values kept.
  const std::vector<double>& values() const { return values_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<double> values_;
};

/// "VILLAIN RESULTS", the sparkline, both totals and "Show graph ▾". It draws what it is given;
/// a left-button release on it emits `clicked`, and the panel opens the graph again.
class ResultsStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int HEIGHT = 30;
  /// The link's colour, and its background while the pointer is over the strip.
  static constexpr const char* LINK = "#58a6ff";
  static constexpr const char* LINK_HOVER = "rgba(56,139,253,0.12)";

  explicit ResultsStrip(QWidget* parent = nullptr);

  /// `total_curve` is the villain's running result after each hand and the two totals the
  /// villain's and the hero's against them, all stored US dollars; `currency` is the reporting
  /// currency's symbol: "Villain $+1,234.50 · vs Villain $-12.00", each amount bold, GREEN from
  /// 0 up, RED below.
  void set_results(const std::vector<double>& total_curve, double villain_profit,
                   double hero_profit, const QString& currency);

  Sparkline* spark() const { return spark_; }
  QLabel* summary() const { return summary_; }
  QLabel* open_lbl() const { return open_lbl_; }

 Q_SIGNALS:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Sparkline* spark_;
  QLabel* summary_;
  QLabel* open_lbl_;
  QString open_style_;
  QString open_hover_style_;
};

}  // namespace quillrake::ui::villains
