/*
 * Lets the user pick two calendar days and hands them back as an ordered pair. The constructor
 * turns the incoming days into QDate values for two editors, while OK and Cancel only set the
 * dialog's result. selected_range reads the editors whenever it is called, even after Cancel, so a
 * caller has to look at the result first.
 */
#include "ui/app/custom_range_dialog.h"

#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/theme.h"

namespace quillrake::ui::app {

namespace {

QDate to_qdate(const base::Date& d) { return QDate(d.year, d.month, d.day); }
base::Date from_qdate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

QDateEdit* date_edit(const base::Date& day, QWidget* parent) {
  auto* edit = new QDateEdit(to_qdate(day), parent);
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  return edit;
}

}  // namespace

CustomRangeDialog::CustomRangeDialog(const base::Date& d_from, const base::Date& d_to,
                                     QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Select Date Range"));
  setStyleSheet(kit::STYLE);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(14);

  from_ = date_edit(d_from, this);
  to_ = date_edit(d_to, this);
  // Qt pulls the current value down to a new maximum, so a d_to after today shows as today. The
  // limit is computed once, when the dialog is built.
  to_->setMaximumDate(to_qdate(today()));

  auto* form = kit::form_layout(14);
  form->addRow(kit::lbl(QStringLiteral("From"), 13, kit::TEXT, false, true), from_);
  form->addRow(kit::lbl(QStringLiteral("To"), 13, kit::TEXT, false, true), to_);
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* cancel = kit::secondary(new QPushButton(QStringLiteral("Cancel"), this));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  layout->addLayout(buttons);
}

DayRange CustomRangeDialog::selected_range() const {
  base::Date a = from_qdate(from_->date());
  base::Date b = from_qdate(to_->date());
  // From may be later than To: From 10 May with To 3 May gives {3 May, 10 May}.
  if (b < a) std::swap(a, b);
  return {a, b};
}

}  // namespace quillrake::ui::app
