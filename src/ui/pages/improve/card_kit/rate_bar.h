#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

namespace quillrake::ui::card_kit {

/// A finding's rate on a scale: the track, the target band (GREEN, dashed edges), the "before"
/// ring and the "now" dot, with the scale's ends and the measure under it. The scale spans the
/// values shown with at least 6 points to spare, in whole tens within 0..100.
class RateBar : public QWidget {
  Q_OBJECT
 public:
  /// Percentages, each absent or 0..100; `measure` is the family's measure word ("fold").
  RateBar(std::optional<double> before, std::optional<double> now, std::optional<double> lo,
          std::optional<double> hi, const QString& measure, QWidget* parent = nullptr);

  /// (start, end) of the scale, percent.
  std::pair<double, double> scale() const { return {start_, end_}; }
  /// "20%", the measure and " rate" ("fold rate"), "50%".
  QString start_label() const;
  QString centre_label() const;
  QString end_label() const;
  /// "before 44%, now 38%, target 33% to 39%".
  QString description() const;
  /// The x of a percentage at the bar's current width.
  double x_of(double value) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<double> before_, now_, lo_, hi_;
  QString measure_;
  double start_ = 0.0;
  double end_ = 100.0;
};

}  // namespace quillrake::ui::card_kit
