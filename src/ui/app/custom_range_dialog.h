#pragma once

#include <QDialog>

#include "ui/app/periods.h"

class QDateEdit;

namespace quillrake::ui::app {

/// "Select Date Range": the two days of the filter bar's custom range. The To day cannot go
/// past today; the From day has no bound.
class CustomRangeDialog : public QDialog {
  Q_OBJECT
 public:
  CustomRangeDialog(const base::Date& d_from, const base::Date& d_to, QWidget* parent = nullptr);

  /// The two days, earlier first even when they were picked the other way round.
  DayRange selected_range() const;

  QDateEdit* from_edit() const { return from_; }
  QDateEdit* to_edit() const { return to_; }

 private:
  QDateEdit* from_;
  QDateEdit* to_;
};

}  // namespace quillrake::ui::app
