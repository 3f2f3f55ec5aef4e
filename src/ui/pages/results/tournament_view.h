#pragma once

#include <QString>
#include <QWidget>
#include <map>
#include <vector>

#include "database/villain_queries.h"

class QCPGraph;
class QCustomPlot;
class QLabel;

namespace quillrake::ui::kit {
class EmptyState;
}

namespace quillrake::ui::pages::results {

/// The Overview's tournament half: six summary cards over the hero's tournaments of the period
/// and site, and the cumulative profit of the logged ones. No hand history holds a finish or a
/// payout, so every result figure is over the tournaments the player logged on the Sessions
/// page. Loaded by its page; draws only.
class TournamentView : public QWidget {
  Q_OBJECT
 public:
  /// The cards in order.
  static inline const QStringList CARD_LABELS = {
      QStringLiteral("Tournaments"), QStringLiteral("Logged"),     QStringLiteral("ROI"),
      QStringLiteral("ITM"),         QStringLiteral("Avg Finish"), QStringLiteral("Profit")};

  explicit TournamentView(QWidget* parent = nullptr);

  /// Draws `rows` (the tournament list of the scope), money in the page's `currency`. The empty
  /// state shows over the plot when there are no rows and `database_has_hands`.
  void render(const std::vector<database::TournamentRow>& rows, const QString& currency,
              bool database_has_hands);

  /// The value label of the card `label` (one of CARD_LABELS).
  QLabel* card_value(const QString& label) const { return values_.at(label); }
  kit::EmptyState* empty_state() const { return empty_; }
  /// Under the cards: how many logged tournaments without a buy-in are left out of ROI.
  QLabel* unpriced_label() const { return unpriced_; }
  QCustomPlot* plot() const { return plot_; }
  QCPGraph* curve() const { return curve_; }
  /// Renders so far (a test's count of what was drawn).
  int renders() const { return renders_; }

 private:
  kit::EmptyState* empty_;
  std::map<QString, QLabel*> values_;
  QLabel* unpriced_;
  QCustomPlot* plot_;
  QCPGraph* curve_;
  int renders_ = 0;
};

}  // namespace quillrake::ui::pages::results
