/*
 * One dialog class serves three pages, and a StatPickerVariant carries what differs between them.
 * The constructor builds every widget and records each statistic's box in boxes_, which box() and
 * reset_to_default() search later. The check boxes themselves are the only record of the choice.
 * Nothing is stored here: after an accepted dialog the caller reads selected_ids() and, for Trend,
 * selected_interval_days().
 */
#include "ui/pages/stats/stat_picker_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/analysis/stat_registry.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"
#include "ui/pages/stats/position_table.h"
#include "ui/pages/stats/stats_text.h"

namespace quillrake::ui::stats {

namespace analysis = core::analysis;

// The absent reset list means every box; an empty list would instead make Reset to Default clear
// them all.
StatPickerVariant overall_stats_picker() {
  return {QStringLiteral("Customise Overall Stats"),
          QStringLiteral("Choose which stats to show as cards."), std::nullopt};
}

// The intro spells out the labels of POSITION_FIXED_COLUMNS by hand, so a change there has to be
// repeated here.
StatPickerVariant position_columns_picker() {
  return {
      QStringLiteral("Customise By Position Columns"),
      QStringLiteral("Choose which stats to show as columns (Hands, My C Won and bb/Hand are "
                     "always shown)."),
      std::vector<std::string>(POSITION_DEFAULT_STAT_IDS.begin(), POSITION_DEFAULT_STAT_IDS.end())};
}

// The two closing values fill percentages_only and interval_row by position, so they depend on the
// member order of StatPickerVariant.
StatPickerVariant trend_options_picker() {
  return {QStringLiteral("Customise Trend"),
          QStringLiteral("Which stats to plot (percentage stats only):"),
          std::vector<std::string>(TREND_DEFAULT_STAT_IDS.begin(), TREND_DEFAULT_STAT_IDS.end()),
          true, true};
}

StatPickerDialog::StatPickerDialog(const StatPickerVariant& variant,
                                   const std::vector<std::string>& selected, QWidget* parent)
    : StatPickerDialog(variant, selected, TREND_DEFAULT_INTERVAL_DAYS, parent) {}

// The reset ids are copied because Reset to Default can be pressed long after `variant`, often a
// temporary, is gone.
StatPickerDialog::StatPickerDialog(const StatPickerVariant& variant,
                                   const std::vector<std::string>& selected, int interval_days,
                                   QWidget* parent)
    : QDialog(parent), reset_ids_(variant.reset_ids) {
  setStyleSheet(kit::STYLE);
  setWindowTitle(variant.title);
  resize(420, 600);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(10);
  if (variant.interval_row) {
    layout->addWidget(
        kit::lbl(QStringLiteral("Check in every:"), 11, QLatin1String(kit::TEXT), false, true));
    auto* row = new QHBoxLayout();
    for (std::size_t i = 0; i < TREND_INTERVALS.size(); ++i) {
      auto* box = new QCheckBox(qs(TREND_INTERVALS[i].label), this);
      box->setCursor(Qt::PointingHandCursor);
      // An interval that is not offered, say 21 days, leaves all the boxes clear, and
      // selected_interval_days() then answers 14.
      box->setChecked(TREND_INTERVALS[i].days == interval_days);
      intervals_[i] = box;
      row->addWidget(box);
    }
    row->addStretch(1);
    layout->addLayout(row);
    // At most one interval: checking one clears the others, clearing the checked one leaves
    // none.
    for (QCheckBox* box : intervals_) {
      connect(box, &QCheckBox::toggled, this, kit::guarded([this, box](bool checked) {
                // Clearing another box fires its own toggled signal with false, which ends here;
                // without this return, clearing one box would go on to clear the rest.
                if (!checked) return;
                for (QCheckBox* other : intervals_)
                  if (other != box) other->setChecked(false);
              }));
    }
  }
  layout->addWidget(kit::lbl(variant.intro, 11, QLatin1String(kit::TEXT), false, true));

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{border:none;background:transparent;}"));
  auto* inner = new QWidget(scroll);
  auto* list = new QVBoxLayout(inner);
  list->setSpacing(6);
  // Boxes are grouped by category and follow registry order within each one. An entry whose
  // category is missing from STAT_CATEGORIES gets no box.
  for (std::string_view category : analysis::STAT_CATEGORIES) {
    bool headed = false;
    for (const analysis::StatEntry& entry : analysis::STAT_REGISTRY) {
      if (entry.category != category) continue;
      if (variant.percentages_only && entry.kind != analysis::StatKind::PCT) continue;
      // The heading waits for the first entry that passes both filters, so a category with nothing
      // to offer shows no bare title.
      if (!headed) {
        list->addWidget(kit::lbl(qs(category).toUpper(), 11, QLatin1String(kit::TEXT), true));
        headed = true;
      }
      // A label is shown as written: no "&" may turn into a shortcut mark.
      auto* box =
          new QCheckBox(qs(entry.label).replace(QLatin1Char('&'), QStringLiteral("&&")), inner);
      box->setCursor(Qt::PointingHandCursor);
      // A selected id that gets no box leaves no trace, so it is gone from selected_ids() once the
      // dialog is accepted.
      box->setChecked(std::find(selected.begin(), selected.end(), entry.id) != selected.end());
      list->addWidget(box);
      boxes_.emplace_back(std::string(entry.id), box);
    }
  }
  list->addStretch(1);
  scroll->setWidget(inner);
  layout->addWidget(scroll, 1);

  auto* buttons = new QHBoxLayout();
  reset_ = kit::secondary(new QPushButton(QStringLiteral("Reset to Default"), this));
  reset_->setCursor(Qt::PointingHandCursor);
  cancel_ = kit::secondary(new QPushButton(QStringLiteral("Cancel"), this));
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  buttons->addWidget(reset_);
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  buttons->addWidget(ok_);
  layout->addLayout(buttons);

  // Reset only changes the boxes and leaves the dialog open, so Cancel still discards it.
  connect(reset_, &QPushButton::clicked, this, kit::guarded([this] { reset_to_default(); }));
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

// Walks the registry and not boxes_, whose order is by category. Entries the variant filtered out
// have no box and are skipped by the null check.
std::vector<std::string> StatPickerDialog::selected_ids() const {
  std::vector<std::string> out;
  for (const analysis::StatEntry& entry : analysis::STAT_REGISTRY)
    if (const QCheckBox* checked = box(std::string(entry.id)); checked && checked->isChecked())
      out.emplace_back(entry.id);
  return out;
}

int StatPickerDialog::selected_interval_days() const {
  for (std::size_t i = 0; i < TREND_INTERVALS.size(); ++i)
    if (intervals_[i] != nullptr && intervals_[i]->isChecked()) return TREND_INTERVALS[i].days;
  return TREND_DEFAULT_INTERVAL_DAYS;
}

QCheckBox* StatPickerDialog::box(const std::string& id) const {
  for (const auto& [known, box] : boxes_)
    if (known == id) return box;
  return nullptr;
}

// Checking the default interval also clears the others through the toggled handler. With Monthly
// checked, the loop clears Weekly, then checks 14 days, which clears Monthly, and the last step
// changes nothing.
void StatPickerDialog::reset_to_default() {
  for (const auto& [id, box] : boxes_)
    box->setChecked(!reset_ids_ ||
                    std::find(reset_ids_->begin(), reset_ids_->end(), id) != reset_ids_->end());
  for (std::size_t i = 0; i < TREND_INTERVALS.size(); ++i)
    if (intervals_[i] != nullptr)
      intervals_[i]->setChecked(TREND_INTERVALS[i].days == TREND_DEFAULT_INTERVAL_DAYS);
}

}  // namespace quillrake::ui::stats
