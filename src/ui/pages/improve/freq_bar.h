#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "core/coaching/action_mix.h"
#include "core/coaching/practice_spots.h"

namespace quillrake::ui::improve {

/// The colour of each action's part of the solver's mix.
inline constexpr std::array<std::pair<std::string_view, const char*>, 3> FREQ_COLOR{
    {{"fold", "#4a5260"}, {"call", "#2f7d46"}, {"raise", "#b3413b"}}};

/// FREQ_COLOR's entry, or the fold colour for an unknown action.
const char* freq_color(std::string_view action);

/// The solver's mix as one bar of coloured parts, fold, call and 3-bet from left to right, each
/// as wide as its share, labelled as far as its width allows.
class FreqBar : public QWidget {
  Q_OBJECT
 public:
  /// One part of the bar at a given width.
  struct Segment {
    std::string action;
    double x = 0.0;
    double width = 0.0;
    QString label;  ///< "Fold ~95%" above 90 px, "~95%" above 40 px, else empty
  };

  explicit FreqBar(const core::coaching::ActionMix& mix, QWidget* parent = nullptr);

  const std::vector<core::coaching::MixPart>& parts() const { return parts_; }
  /// The parts laid out across `width` px: each as wide as its share of the parts' shares.
  std::vector<Segment> segments(double width) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<core::coaching::MixPart> parts_;
};

}  // namespace quillrake::ui::improve
