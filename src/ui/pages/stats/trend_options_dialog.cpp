/*
 * The check boxes hold all of this dialog's state: the constructor ticks them from the caller's
 * ids and interval, and the getters read them back. Nothing is saved here, so a caller runs the
 * dialog, looks at the result code and then asks for the selection. Interval boxes are tied to
 * their constant table by index and statistic boxes to the registry by id. Reset only rewrites
 * ticks, which still need OK to count.
 */
#include "ui/pages/stats/trend_options_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/analysis/stat_registry.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::stats {

namespace analysis = core::analysis;

namespace {

QString qs(std::string_view text) {
  // The length is passed explicitly because a string_view need not end in a null character.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* dim_line(const QString& text) {
  return kit::lbl(text, 11, QLatin1String(kit::TEXT), false, true);
}

bool contains(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

TrendOptionsDialog::TrendOptionsDialog(const std::vector<std::string>& selected_ids,
                                       int interval_days, QWidget* parent)
    : QDialog(parent) {
  setStyleSheet(kit::STYLE);
  setWindowTitle(QStringLiteral("Customise Trend"));
  resize(420, 600);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(10);

  layout->addWidget(dim_line(QStringLiteral("Check in every:")));
  auto* interval_row = new QHBoxLayout;
  for (std::size_t i = 0; i < TREND_INTERVALS.size(); ++i) {
    auto* box = new QCheckBox(qs(TREND_INTERVALS[i].label), this);
    box->setCursor(Qt::PointingHandCursor);
    // For 14 only the second box starts ticked; for 10 none does, and selected_interval_days then
    // falls back to the default.
    box->setChecked(TREND_INTERVALS[i].days == interval_days);
    intervals_[i] = box;
    interval_row->addWidget(box);
  }
  interval_row->addStretch(1);
  layout->addLayout(interval_row);
  // At most one interval: checking one clears the others, clearing the checked one leaves none.
  for (QCheckBox* box : intervals_) {
    // toggled also fires for changes made in code, so clearing another box re-enters this handler,
    // where the early return on unchecked ends the chain.
    connect(box, &QCheckBox::toggled, this, [this, box](bool checked) {
      if (!checked) return;
      for (QCheckBox* other : intervals_)
        if (other != box) other->setChecked(false);
    });
  }

  layout->addWidget(dim_line(QStringLiteral("Which stats to plot (percentage stats only):")));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{border:none;background:transparent;}"));
  auto* inner = new QWidget;
  auto* list = new QVBoxLayout(inner);
  list->setSpacing(6);
  for (std::string_view category : analysis::STAT_CATEGORIES) {
    bool heading = false;
    // Going through the whole registry once per category groups the boxes by category even if the
    // registry is not sorted that way. The heading waits for the first match, so a category
    // without percentage entries shows nothing.
    for (const analysis::StatEntry& entry : analysis::STAT_REGISTRY) {
      if (entry.category != category || entry.kind != analysis::StatKind::PCT) continue;
      if (!heading) {
        list->addWidget(kit::lbl(qs(category).toUpper(), 11, QLatin1String(kit::TEXT), true));
        heading = true;
      }
      auto* box = new QCheckBox(qs(entry.label), inner);
      box->setCursor(Qt::PointingHandCursor);
      box->setChecked(contains(selected_ids, entry.id));
      boxes_.emplace_back(std::string(entry.id), box);
      list->addWidget(box);
    }
  }
  list->addStretch(1);
  // The scroll area takes ownership of the inner widget, whose layout has to be in place before
  // this call.
  scroll->setWidget(inner);
  layout->addWidget(scroll, 1);

  auto* buttons = new QHBoxLayout;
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
  connect(reset_, &QPushButton::clicked, this, kit::guarded([this] { reset_to_default(); }));
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

void TrendOptionsDialog::reset_to_default() {
  for (auto& [id, box] : boxes_) {
    box->setChecked(std::find(TREND_DEFAULT_STAT_IDS.begin(), TREND_DEFAULT_STAT_IDS.end(), id) !=
                    TREND_DEFAULT_STAT_IDS.end());
  }
  // With Monthly ticked, the second pass ticks 14 and its handler clears 30, so the third pass
  // changes nothing.
  for (std::size_t i = 0; i < TREND_INTERVALS.size(); ++i)
    intervals_[i]->setChecked(TREND_INTERVALS[i].days == TREND_DEFAULT_INTERVAL_DAYS);
}

std::vector<std::string> TrendOptionsDialog::selected_ids() const {
  std::vector<std::string> ids;
  // Walking the registry rather than boxes_ gives registry order, whatever grouping is on screen.
  // Entries without a box yield null and are skipped.
  for (const analysis::StatEntry& entry : analysis::STAT_REGISTRY) {
    if (const QCheckBox* b = box(std::string(entry.id)); b != nullptr && b->isChecked())
      ids.emplace_back(entry.id);
  }
  return ids;
}

int TrendOptionsDialog::selected_interval_days() const {
  for (std::size_t i = 0; i < TREND_INTERVALS.size(); ++i)
    if (intervals_[i]->isChecked()) return TREND_INTERVALS[i].days;
  return TREND_DEFAULT_INTERVAL_DAYS;
}

// The returned pointer stays owned by the dialog's widget tree and is valid only while the dialog
// lives.
QCheckBox* TrendOptionsDialog::box(const std::string& id) const {
  for (const auto& [box_id, b] : boxes_)
    if (box_id == id) return b;
  return nullptr;
}

}  // namespace quillrake::ui::stats
