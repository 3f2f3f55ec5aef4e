#pragma once

#include <QDialog>
#include <utility>

class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace quillrake::ui::data_analysis {

/// The default fewest called showdowns of a finding.
inline constexpr int DEFAULT_MIN_SAMPLE = 100;
/// The default widest interval of a finding, in ± percentage points.
inline constexpr double DEFAULT_MAX_CI_PP = 5.0;

/// "Customise Data Analysis": the two bars a line of river bets must clear to be shown as a
/// finding. The page stores what is accepted; the dialog only edits the two values.
class DataAnalysisSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  /// `min_sample` a whole number of showdowns, `max_ci` a fraction (0.05 is ±5 points); values
  /// outside the boxes' ranges show clamped.
  DataAnalysisSettingsDialog(int min_sample, double max_ci, QWidget* parent = nullptr);

  /// (minimum sample, maximum interval as a fraction).
  std::pair<int, double> result_values() const;

  QSpinBox* sample_box() const { return sample_; }
  QDoubleSpinBox* ci_box() const { return ci_; }
  QPushButton* reset_button() const { return reset_; }

 private:
  QSpinBox* sample_;
  QDoubleSpinBox* ci_;
  QPushButton* reset_;
};

}  // namespace quillrake::ui::data_analysis
