/*
 * Shows the detected username and currency in editable fields and returns whatever they hold when
 * asked. The constructor adds a warning above the fields when the name appears in too few hands,
 * then sizes the window to fit it. Nothing is checked or stored here: Continue simply accepts, and
 * the two getters trim the current field contents on each call.
 */
#include "ui/dialogs/hero_setup_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/number_text.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::dialogs {

// `share` is a fraction, so 0.31 reads as "31%". Because of the rounding, 0.498 reads as "50%"
// although it is still below the warning threshold.
QString low_share_warning_text(const QString& name, double share) {
  // A whole percentage, rounded half to even like every shown number.
  const QString pct = QString::fromStdString(base::fixed(share * 100.0, 0));
  return QStringLiteral("⚠ \"") + name + QStringLiteral("\" only appears in ") + pct +
         QStringLiteral(
             "% of the hands found — this doesn't look like it's all your own history. "
             "Double-check the username below, and that you pointed Quillrake at the right "
             "folder.");
}

HeroSetupDialog::HeroSetupDialog(const QString& detected_name, const QString& detected_currency,
                                 std::optional<double> share, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Confirm Your Details"));
  setModal(true);
  setStyleSheet(kit::STYLE);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);

  layout->addWidget(kit::lbl(QStringLiteral("We detected the following from your hand histories "
                                            "— correct them if they're wrong."),
                             13, kit::TEXT, false, true));

  // No share means no warning, and neither does exactly 0.5, since the comparison is strict.
  // warning_ then stays null.
  if (share && *share < LOW_SHARE_WARNING_THRESHOLD) {
    warning_ = kit::lbl(low_share_warning_text(detected_name, *share), 12, kit::RED);
    warning_->setWordWrap(true);
    layout->addWidget(warning_);
  }

  // The labels in one column, the fields lined up beside them.
  auto* form = kit::form_layout();
  name_ = new QLineEdit(detected_name, this);
  form->addRow(kit::lbl(QStringLiteral("Your username"), 13, kit::TEXT, false, true), name_);
  currency_ = new QComboBox(this);
  // The list only offers suggestions; any other currency can be typed in.
  currency_->setEditable(true);
  currency_->addItems(COMMON_CURRENCIES);
  // A detected currency outside the common ones becomes the fourth entry, so the findText() below
  // has something to find. "$" selects index 1 without adding a row, while "CHF" is appended and
  // selected at index 3.
  if (!COMMON_CURRENCIES.contains(detected_currency)) currency_->addItem(detected_currency);
  // Selecting the entry, not just its text, keeps the list and the edit in step.
  currency_->setCurrentIndex(currency_->findText(detected_currency));
  form->addRow(kit::lbl(QStringLiteral("Currency"), 13, kit::TEXT, false, true), currency_);
  layout->addLayout(form);

  layout->addStretch(1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* go = new QPushButton(QStringLiteral("Continue"), this);
  // Pressing Enter in the name field then acts as Continue.
  go->setDefault(true);
  connect(go, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(go);
  layout->addLayout(buttons);
  // The warning wraps; its lines are only counted at a given width.
  resize(420, std::max(220, layout->totalHeightForWidth(420)));
}

// A field of only blanks comes back empty, so the caller has to decide what an empty name means.
QString HeroSetupDialog::selected_hero() const { return name_->text().trimmed(); }

// currentText() is the edit's text, so a typed currency is returned even when it matches no entry.
QString HeroSetupDialog::selected_currency() const { return currency_->currentText().trimmed(); }

}  // namespace quillrake::ui::dialogs
