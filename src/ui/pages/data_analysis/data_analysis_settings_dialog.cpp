/*
 * Lets the user edit the sample-size and interval bars in two spin boxes and hands back what they
 * hold. The interval enters and leaves as a fraction but is edited in percentage points. Nothing
 * is stored here: the caller runs the dialog and reads result_values() after it was accepted.
 */
#include "ui/pages/data_analysis/data_analysis_settings_dialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::data_analysis {

namespace {

// The row has no parent yet; the layout it is added to takes it over, and the box with it. The
// stretch of 1 gives the box the width the label leaves.
QHBoxLayout* labelled_row(const QString& label, QWidget* box) {
  auto* row = new QHBoxLayout;
  row->addWidget(kit::lbl(label, 13, kit::TEXT, false, true));
  row->addWidget(box, 1);
  return row;
}

}  // namespace

DataAnalysisSettingsDialog::DataAnalysisSettingsDialog(int min_sample, double max_ci,
                                                       QWidget* parent)
    : QDialog(parent) {
  setStyleSheet(kit::STYLE);
  setWindowTitle(QStringLiteral("Customise Data Analysis"));
  resize(420, 240);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);

  QLabel* note = kit::lbl(
      QStringLiteral("A (position, role, line, size) spot only shows as a finding once enough "
                     "called showdowns back it up. Loosening these shows more, less-certain "
                     "findings; tightening them shows fewer, more-certain ones."),
      13, kit::TEXT, false, true);
  note->setWordWrap(true);
  layout->addWidget(note);

  // The boxes write their numbers with the C locale's point, whatever the desktop's locale.
  sample_ = new QSpinBox;
  sample_->setLocale(QLocale::c());
  // The range must be set before the value: a spin box starts with 0 to 99, so a sample of 100
  // would be cut to 99.
  sample_->setRange(10, 100000);
  sample_->setSingleStep(10);
  sample_->setValue(min_sample);
  layout->addLayout(
      labelled_row(QStringLiteral("Minimum sample size (called showdowns)"), sample_));

  ci_ = new QDoubleSpinBox;
  ci_->setLocale(QLocale::c());
  ci_->setRange(0.5, 50.0);
  ci_->setSingleStep(0.5);
  ci_->setDecimals(1);
  ci_->setSuffix(QStringLiteral(" pp"));
  // Fraction to points: 0.05 shows as 5.0 pp, and result_values() divides by 100 to give 0.05
  // back.
  ci_->setValue(max_ci * 100.0);
  layout->addLayout(
      labelled_row(QStringLiteral("Maximum confidence interval (\u00b1 percentage points)"), ci_));

  layout->addStretch(1);
  auto* buttons_row = new QHBoxLayout;
  reset_ = new QPushButton(QStringLiteral("Reset to Default"));
  reset_->setCursor(Qt::PointingHandCursor);
  // The reset changes just the boxes, so Cancel still discards it. The interval's default is
  // already in points and needs no factor of 100.
  connect(reset_, &QPushButton::clicked, this, kit::guarded([this] {
            sample_->setValue(DEFAULT_MIN_SAMPLE);
            ci_->setValue(DEFAULT_MAX_CI_PP);
          }));
  buttons_row->addWidget(reset_);
  buttons_row->addStretch(1);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  buttons_row->addWidget(box);
  layout->addLayout(buttons_row);
}

std::pair<int, double> DataAnalysisSettingsDialog::result_values() const {
  return {sample_->value(), ci_->value() / 100.0};
}

}  // namespace quillrake::ui::data_analysis
