/*
 * Mirrors the active filters of a panel as a row of removable pills. The pills hold no filter
 * state: a click calls the panel, the panel emits `changed`, and refresh() then rebuilds the whole
 * row from the panel's active keys. That makes the panel the single source of truth, and the row
 * also follows edits made in the panel itself.
 */
#include "ui/filters/active_filter_chips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/filters/filter_panel.h"
#include "ui/filters/filter_pieces.h"

namespace quillrake::ui::filters {

namespace {

constexpr const char* CHIPS_STYLE = R"(
QFrame#fpPill { background: %1; border: 1px solid %2; border-radius: 13px; }
QPushButton#fpPillX {
  min-width: 18px; max-width: 18px; min-height: 18px; max-height: 18px; padding: 0px;
  border: none; border-radius: 9px; background: transparent; color: %3;
  font-family: "Segoe UI"; font-size: 13px;
}
QPushButton#fpPillX:hover { background: %2; color: %4; }
QPushButton#fpChipsClear {
  border: none; background: transparent; color: %5; font-family: "Segoe UI"; font-size: 12px;
  padding: 3px 6px; border-radius: 4px;
}
QPushButton#fpChipsClear:hover { background: rgba(56,139,253,0.12); }
)";

}  // namespace

ActiveFilterChips::ActiveFilterChips(FilterPanel* panel, QWidget* parent)
    : QWidget(parent), panel_(panel) {
  setObjectName(QStringLiteral("fpActiveChips"));
  setFixedHeight(26);
  // The five colours go into the template in one arg() call, in the order of its %1 to %5 markers.
  setStyleSheet(QStringLiteral("QWidget#fpActiveChips { background: transparent; }") +
                QString::fromLatin1(CHIPS_STYLE)
                    .arg(QLatin1String(BG2), QLatin1String(BORDER), QLatin1String(DIM),
                         QLatin1String(TEXT), QLatin1String(LINK)));
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(6);
  connect(panel, &FilterPanel::changed, this, [this] { refresh(); });
  refresh();
}

// Throws the old row away and builds a new one. It usually runs inside the click of a pill's own
// button, because reset_key() emits `changed` before it returns; deleting that button at once
// would destroy it in the middle of its signal.
void ActiveFilterChips::refresh() {
  // The pill whose "×" was pressed is still in its click: let it go after the event.
  while (QLayoutItem* item = row_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    // takeAt() hands the layout item to the caller, so it is deleted here; its widget is separate
    // and was scheduled above.
    delete item;
  }
  // These pointers refer to widgets that are about to be deleted, so they are dropped before any
  // early return.
  pills_.clear();
  clear_ = nullptr;
  if (panel_ == nullptr) return;
  const auto keys = panel_->active_keys();
  setVisible(!keys.empty());
  for (const std::string& key : keys) {
    auto* pill = new QFrame;
    pill->setObjectName(QStringLiteral("fpPill"));
    pill->setFixedHeight(26);
    auto* line = new QHBoxLayout(pill);
    line->setContentsMargins(10, 0, 4, 0);
    line->setSpacing(6);
    const QString description = QString::fromStdString(panel_->describe(key));
    const QString label = QString::fromStdString(panel_->state().def(key)->label);
    // A filter without a description shows its label alone in the strong style; otherwise the
    // label is dimmed and the description stands out.
    if (description.isEmpty()) {
      line->addWidget(plain_label(label, 12, TEXT, 600));
    } else {
      line->addWidget(plain_label(label, 12, DIM));
      line->addWidget(plain_label(description, 12, TEXT, 600));
    }
    auto* remove = new QPushButton(QStringLiteral("\u00d7"));
    remove->setObjectName(QStringLiteral("fpPillX"));
    remove->setToolTip(QStringLiteral("Remove this filter"));
    remove->setCursor(Qt::PointingHandCursor);
    remove->setFixedSize(18, 18);
    // The key is captured by copy because `keys` ends with this call while the button lives on.
    connect(remove, &QPushButton::clicked, this, [this, key] {
      if (panel_ != nullptr) panel_->reset_key(key);
    });
    line->addWidget(remove);
    row_->addWidget(pill);
    pills_ << pill;
  }
  if (!keys.empty()) {
    clear_ = new QPushButton(QStringLiteral("Clear all"));
    clear_->setObjectName(QStringLiteral("fpChipsClear"));
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setFont(filter_font(12));
    connect(clear_, &QPushButton::clicked, this, [this] {
      if (panel_ != nullptr) panel_->clear_all();
    });
    row_->addWidget(clear_);
  }
  // The trailing stretch takes the spare width, so the pills stay together at the left.
  row_->addStretch();
}

}  // namespace quillrake::ui::filters
