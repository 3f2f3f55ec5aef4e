#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/coaching/focus_tracks.h"
#include "core/coaching/leak_records.h"
#include "database/focus_store.h"
#include "database/practice_store.h"
#include "ui/pages/improve/card_kit/legend.h"
#include "ui/pages/improve/card_kit/tiles.h"

namespace quillrake::ui::card_kit {

class Card;
class CssButton;
class MethodPanel;
class NumbersPanel;

/// Which list a full card belongs to.
enum class LeakCardKind {
  active,      ///< a working, improving or paused track
  suggestion,  ///< a found finding offered for a free slot
  returned,    ///< a resolved finding that came back
};

/// What the card's actions do; the card itself touches no database.
struct LeakCardCallbacks {
  std::function<void(const std::string& key)> work;
  std::function<void(const std::string& key)> stop;
  std::function<void(const core::coaching::Leak&)> hands;
  /// Opens the range grid of a preflop matchup finding; may be empty.
  std::function<void(const core::coaching::Leak&)> grid;
  std::function<void(const std::string& key)> deliberate;
  /// The checkpoint events of the track's current cycle, oldest first; may be empty. Called once,
  /// while the card is built.
  std::function<std::vector<database::StoredEvent>(const std::string& key)> checkpoints;
};

/// A finding's practice: whether a session can start, why not, and the past sessions.
struct Training {
  bool ok = false;
  QString reason;  ///< why not; may be empty
  std::optional<database::PracticeSummary> summary;
  QString ago;  ///< when the last session was ("yesterday")
  std::function<void()> on_train;
};

/// What a caller may add to a card.
struct LeakCardOptions {
  std::optional<database::TrackProgress> progress;
  std::optional<core::coaching::Suggestion> suggestion;
  double hands_per_week = 0.0;
  int slots_free = core::coaching::MAX_FOCUS;
  /// Called when the title is clicked.
  std::function<void()> on_title;
  /// Absent when the finding is not of a kind that can be practised.
  std::optional<Training> training;
};

/// The Wilson score interval of a rate of `rate_pct` percent over `n` spots, (low, high) in
/// percent; (0, 100) when n is 0 or less.
std::pair<double, double> wilson(double rate_pct, long long n, double z = 1.96);

/// The full card of one finding: headline and pill, why it matters and when it is next checked,
/// the rate bar with before, now and the target, the legend, the actions and the practice note;
/// under it "Show the numbers" (tiles and detail lines) and "How we know" (the method).
class LeakCard : public QWidget {
  Q_OBJECT
 public:
  /// `track` may be a bare row holding only the key and the status "found".
  LeakCard(LeakCardKind kind, const core::coaching::Leak& leak,
           const std::optional<database::TrackRow>& track, LeakCardCallbacks callbacks,
           LeakCardOptions options = {}, QWidget* parent = nullptr);

  /// The parts as built, for the page and its tests.
  Card* card() const { return card_; }
  const QString& sub_line() const { return sub_; }
  const std::vector<Legend::Item>& legend_items() const { return legend_; }
  const std::vector<CssButton*>& buttons() const { return buttons_; }
  const std::vector<Tile>& tiles() const { return tiles_; }
  const std::vector<QString>& detail_lines() const { return lines_; }
  const QString& method_paragraph() const { return method_; }
  NumbersPanel* numbers_panel() const { return numbers_; }
  MethodPanel* method_panel() const { return method_panel_; }

 private:
  Card* card_ = nullptr;
  QString sub_;
  std::vector<Legend::Item> legend_;
  std::vector<CssButton*> buttons_;
  std::vector<Tile> tiles_;
  std::vector<QString> lines_;
  QString method_;
  NumbersPanel* numbers_ = nullptr;
  MethodPanel* method_panel_ = nullptr;
};

}  // namespace quillrake::ui::card_kit
