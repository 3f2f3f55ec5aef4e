#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/coaching/practice_plan.h"
#include "core/coaching/practice_spots.h"
#include "ui/pages/improve/card_kit/palette.h"

class QKeyEvent;
class QVBoxLayout;

namespace quillrake::ui::card_kit {
class CssText;
class Card;
}  // namespace quillrake::ui::card_kit

namespace quillrake::ui::improve {

/// Grade band -> the colour its answer line is drawn in.
inline constexpr std::array<std::pair<std::string_view, const char*>, 4> GRADE_COLOR{{
    {"main", card_kit::GREEN},
    {"also", card_kit::GREEN},
    {"occasional", card_kit::AMBER},
    {"not_played", card_kit::RED},
}};

/// GRADE_COLOR's entry; DIM for an unknown band.
const char* grade_color(std::string_view grade);

/// A screen's caption: `s` upper-cased in mono 11 px semi-bold with 0.08 em spacing, DIMMER.
card_kit::CssText* caption(const QString& s);

/// What the owner of a practice panel hands it beside the session: the callbacks through which
/// it learns of every step, the two optional views of a spot, and the summary's extras.
struct TrainingPanelOptions {
  /// Once, when the player starts, before the first decision shows.
  std::function<void()> on_start{};
  /// Once per answer, before the answer shows: the spot's 1-based place in the session, the
  /// spot, "fold", "call" or "raise", and its grade band.
  std::function<void(int seq, const core::coaching::Spot& spot, const std::string& chosen,
                     const std::string& grade)>
      on_answer{};
  /// When the player moves on from the last answer, before the summary shows.
  std::function<void()> on_finish{};
  /// "Not now" and "Back to Focus": the owner removes the panel.
  std::function<void()> on_done{};
  /// "Train again": the owner replaces the panel.
  std::function<void()> on_again{};
  /// The spot's chart; without it there is no "See the full range" button.
  std::function<void(const core::coaching::Spot&)> open_grid{};
  /// The player's hands of the spot; without it there is no "Your N hands" button.
  std::function<void(const core::coaching::Spot&)> open_hands{};
  /// Good answers of the previous finished session, shown on the first summary tile.
  std::optional<long long> prev_good{};
  /// Added to the summary's closing note when not empty.
  QString next_check{};
};

/// One practice session inside the Focus column: an intro, a decision and an answer screen per
/// spot, then a summary. Answers are graded in four bands against the solver's mix, never right
/// or wrong. The panel never touches the database: it hands every step to the owner's callbacks,
/// and learns nothing back. A callback that throws leaves the panel on the screen it was on.
/// Keys: Return or Enter starts; F, C and R answer; Return, Enter, N or Space moves on.
class TrainingPanel : public QWidget {
  Q_OBJECT
 public:
  /// `spots` holds at least one spot (throws std::invalid_argument otherwise).
  TrainingPanel(const QString& title, const QStringList& intro_lines,
                std::vector<core::coaching::Spot> spots, TrainingPanelOptions options = {},
                QWidget* parent = nullptr);

  /// "intro", "decision", "answer" or "summary".
  const std::string& state() const { return state_; }
  /// The current spot, 0-based.
  size_t index() const { return i_; }
  const std::vector<core::coaching::Spot>& spots() const { return spots_; }
  /// Every answer so far, in the order given.
  const std::vector<core::coaching::Answer>& answers() const { return answers_; }

  /// From the intro: calls on_start and shows the first decision. Nothing elsewhere.
  void start();
  /// On a decision: grades `action` ("fold", "call" or "raise"), calls on_answer and shows the
  /// answer. Nothing elsewhere, or for another action.
  void choose(const std::string& action);
  /// On an answer: the next decision, or after the last spot on_finish and the summary.
  /// Nothing elsewhere.
  void next();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  /// Empties the layout, adds the state's card and a stretch, and takes the keyboard focus.
  void redraw();
  card_kit::Card* intro_card();
  card_kit::Card* decision_card();
  card_kit::Card* answer_card();
  card_kit::Card* summary_card();
  /// "3 / 12", then `right` and the "Practice" pill when asked for.
  QWidget* progress_row(const QString& right, bool pill) const;
  /// A kit button whose click runs `action` guarded.
  QWidget* button(const QString& label, bool primary, std::function<void()> action);

  QString title_;
  QStringList intro_lines_;
  std::vector<core::coaching::Spot> spots_;
  TrainingPanelOptions options_;
  size_t i_ = 0;
  std::string state_ = "intro";
  std::vector<core::coaching::Answer> answers_;
  QVBoxLayout* layout_;
};

}  // namespace quillrake::ui::improve
