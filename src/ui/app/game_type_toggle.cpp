/*
 * Shows a two-way switch whose truth is value_; the checked states of the buttons are derived from
 * it by show_value. A click arrives through the button group at on_clicked, which stores the new
 * value and emits changed, while set_value takes the same path silently. The order of LABELS ties
 * it together, since one index serves as button id, as position in buttons_ and as place in the
 * table.
 */
#include "ui/app/game_type_toggle.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <array>

#include "ui/kit/theme.h"

namespace quillrake::ui::app {

namespace {

struct Choice {
  const char* value;
  const char* label;
  const char* tooltip;
};

// The shown label of each value, in button order.
constexpr std::array<Choice, 2> LABELS = {{
    {"cash", "$", "Cash games"},
    {"tournament", "T", "Tournaments"},
}};

// The two buttons read as one control: the first has no right edge and rounds only its left
// corners, the second the reverse.
QString button_style(bool first) {
  const QString edges = first ? QStringLiteral(
                                    "border-right: none; "
                                    "border-top-left-radius: 4px; "
                                    "border-bottom-left-radius: 4px;")
                              : QStringLiteral(
                                    "border-top-right-radius: 4px; "
                                    "border-bottom-right-radius: 4px;");
  // The edges text (%4) has to follow the border shorthand: placed before it, "border-right: none"
  // would be overridden and the line between the buttons would be doubled.
  return QStringLiteral(
             "QPushButton { background: %1; color: %2; border: 1px solid %3; %4 "
             "font-size: 12px; font-weight: 700; padding: 0px; }"
             "QPushButton:checked { background: %5; color: #0d1117; }"
             "QPushButton:hover:!checked { border-color: %5; }")
      .arg(QLatin1String(kit::BG3), QLatin1String(kit::TEXT), QLatin1String(kit::BORDER), edges,
           QLatin1String(kit::GREEN));
}

}  // namespace

GameTypeToggle::GameTypeToggle(QWidget* parent)
    : QWidget(parent), value_(QStringLiteral("cash")), group_(new QButtonGroup(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  group_->setExclusive(true);
  for (int i = 0; i < static_cast<int>(LABELS.size()); ++i) {
    auto* b = new QPushButton(QString::fromUtf8(LABELS[static_cast<size_t>(i)].label), this);
    b->setCheckable(true);
    b->setFixedSize(28, 24);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(QString::fromUtf8(LABELS[static_cast<size_t>(i)].tooltip));
    b->setStyleSheet(button_style(i == 0));
    group_->addButton(b, i);
    row->addWidget(b);
    buttons_[i] = b;
  }
  // idClicked reports clicks and not setChecked, so show_value can't lead back into on_clicked.
  // The buttons must exist by the time show_value runs, as it uses every entry of buttons_.
  connect(group_, &QButtonGroup::idClicked, this, &GameTypeToggle::on_clicked);
  show_value();
}

void GameTypeToggle::set_value(const QString& value) {
  if (value == value_) return;
  for (const Choice& c : LABELS) {
    if (value == QLatin1String(c.value)) {
      value_ = value;
      show_value();
      return;
    }
  }
}

QPushButton* GameTypeToggle::button(const QString& value) const {
  for (size_t i = 0; i < LABELS.size(); ++i) {
    if (value == QLatin1String(LABELS[i].value)) return buttons_[i];
  }
  return nullptr;
}

void GameTypeToggle::on_clicked(int index) {
  const QString picked = QLatin1String(LABELS[static_cast<size_t>(index)].value);
  // Clicking the button that is already checked still reports a click; it ends here, so listeners
  // hear real changes only.
  if (picked == value_) return;
  value_ = picked;
  show_value();
  Q_EMIT changed(value_);
}

void GameTypeToggle::show_value() {
  for (size_t i = 0; i < LABELS.size(); ++i) {
    // An exclusive group refuses to uncheck its checked button directly. Going from "cash" to
    // "tournament", the first call therefore does nothing, and checking the second button then
    // releases the first.
    buttons_[i]->setChecked(value_ == QLatin1String(LABELS[i].value));
  }
}

}  // namespace quillrake::ui::app
