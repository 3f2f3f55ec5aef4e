#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <set>
#include <vector>

#include "base/iso_datetime.h"
#include "core/coaching/population_exploit_finder.h"
#include "database/scope.h"
#include "ui/kit/async_runner.h"
#include "ui/pages/data_analysis/exploit_hand_list_dialog.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::kit {
class EmptyState;
}

namespace quillrake::ui::data_analysis {

using core::coaching::population_exploit_finder::PopulationExploitEntry;

/// The findings of one load: the pool's river-bet lines of `scope` (period, stake and site) that
/// clear the two bars, largest deviation first. Runs on the caller's thread; the caller holds
/// the query lock. This is the whole of the page's background load.
std::vector<PopulationExploitEntry> load_findings(database::PokerDatabase& db,
                                                  const database::Scope& scope,
                                                  long long min_sample, double max_ci);

/// The Data Analysis page: where the pool's river bets in heads-up single-raised cash pots stray
/// from the bluff share that makes calling break even, one ranked card per line that clears the
/// bars of its two settings, a headline over them, and the hands behind each on request. The
/// lines are found once at import; a load only adds them up for the filter bar's scope. Cash
/// games only.
class DataAnalysisTab : public QWidget, public kit::AsyncRunner {
  Q_OBJECT
 public:
  /// `hero` is kept but not used; `currency` is the symbol of hands without their own in the
  /// hands overlay. Reads the two settings once, here.
  DataAnalysisTab(const QString& hero, database::PokerDatabase& db,
                  const QString& currency = QStringLiteral("£"), QWidget* parent = nullptr);
  ~DataAnalysisTab() override;

  /// Keeps the scope, closes every explanation and, for cash (or any type but "tournament"),
  /// starts the load in the background and returns at once; for tournaments shows the cash-only
  /// note and drops any load still running. Dates include both days; an absent stake or site
  /// means all of them.
  void refresh(const base::Date& d_from, const base::Date& d_to,
               const std::optional<QString>& stake = std::nullopt,
               const std::optional<QString>& site = std::nullopt,
               const std::optional<QString>& session_type = std::nullopt);

  /// The render step: draws `entries` (the empty state for none) and keeps them.
  void render(std::vector<PopulationExploitEntry> entries);

  /// Opens the settings dialog; when accepted, stores both settings and loads again with the
  /// same scope (unless it was for tournaments).
  void customise();
  /// Opens or closes the explanation of card `index`: that card gains or drops its explanation
  /// and its "i" lights or dims; every other card stays as drawn, which is what drawing them all
  /// again would show.
  void toggle_info(int index);
  /// Closes an open hands overlay and starts reading the hands of card `index` in the
  /// background; they open in an overlay over the window (hands_shown), unless a refresh or a
  /// new drawing came first. A failed read is reported in a warning box.
  void open_hands(int index);

  const std::vector<PopulationExploitEntry>& entries() const { return entries_; }
  const std::set<int>& expanded() const { return expanded_; }
  long long min_sample() const { return min_sample_; }
  double max_ci() const { return max_ci_; }
  /// The open hands overlay, or null.
  ExploitHandListDialog* hand_list_popup() const { return hand_list_popup_.data(); }

  QLabel* hands_lbl() const { return hands_lbl_; }
  QPushButton* customise_button() const { return customise_btn_; }
  kit::EmptyState* empty_state() const { return empty_; }
  QScrollArea* scroll_area() const { return scroll_; }
  QVBoxLayout* cards_layout() const { return cards_layout_; }
  /// The headline card, or null when nothing is drawn.
  QWidget* headline_card() const { return headline_; }
  /// The finding cards in order; empty when none are drawn.
  const std::vector<QWidget*>& finding_cards() const { return finding_cards_; }

 Q_SIGNALS:
  /// A load's findings reached the UI thread; they are drawn right after.
  void findings_received();
  /// The page shows its findings anew (after a load, a toggle or as the empty state).
  void rendered();
  /// A hands overlay opened with the hands it was asked for.
  void hands_shown();

 private:
  /// The parts of a drawn finding card that a toggle changes.
  struct CardParts {
    QWidget* card = nullptr;
    QVBoxLayout* body = nullptr;
    QPushButton* info = nullptr;
    QWidget* explanation = nullptr;
  };

  void start_load();
  void clear_cards();
  /// Each is made in `parent`, the widget it goes into.
  QWidget* build_headline(QWidget* parent) const;
  CardParts build_finding_card(int index, const PopulationExploitEntry& e, QWidget* parent);
  QWidget* build_explanation(const PopulationExploitEntry& e, QWidget* parent) const;

  QString hero_;
  database::PokerDatabase& db_;
  QString currency_;
  /// The scope of the last refresh; absent before the first.
  std::optional<database::Scope> scope_;
  bool tournament_ = false;
  std::set<int> expanded_;
  std::vector<PopulationExploitEntry> entries_;
  QPointer<ExploitHandListDialog> hand_list_popup_;
  /// The overlay built while its hands are read, shown when they arrive.
  QPointer<ExploitHandListDialog> pending_popup_;
  /// Moves on at every refresh and drawing, so hands asked for before arrive to no overlay.
  int hands_ticket_ = 0;
  long long min_sample_;
  double max_ci_;

  QLabel* hands_lbl_ = nullptr;
  QPushButton* customise_btn_ = nullptr;
  kit::EmptyState* empty_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* cards_layout_ = nullptr;
  QWidget* headline_ = nullptr;
  std::vector<QWidget*> finding_cards_;
  std::vector<CardParts> card_parts_;
};

}  // namespace quillrake::ui::data_analysis
