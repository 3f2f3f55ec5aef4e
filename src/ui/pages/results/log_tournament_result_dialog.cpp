/*
 * Builds the modal form for one tournament's result and turns its fields back into values. Two
 * private spin boxes replace Qt's conversion and validation of text, so typed and shown numbers
 * follow the same ASCII rules. The constructor settles the payout currency, fills the fields from
 * an existing result and connects the buttons. Nothing is stored here: the caller runs the dialog
 * and then reads result_values() and payout_currency().
 */
#include "ui/pages/results/log_tournament_result_dialog.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <stdexcept>

#include "base/money.h"
#include "base/number_text.h"
#include "ui/kit/theme.h"
#include "ui/pages/results/tournament_texts.h"

namespace quillrake::ui::pages::results {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Compares with '0' to '9' directly, so digits of other scripts fail. Empty text passes, so
// callers must treat it separately.
bool all_digits(const QString& text) {
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// Whole numbers written and read as plain ASCII digits, whatever the desktop's locale.
class PlaceBox : public QSpinBox {
 public:
  PlaceBox() {
    setRange(0, 1000000);
    // Qt shows this text in place of the number when the value equals the minimum. The minimum
    // must therefore stay 0, the value result_values() turns into an absent place.
    setSpecialValueText(QStringLiteral("Unknown"));
  }

 protected:
  QString textFromValue(int value) const override {
    return q(base::fixed(static_cast<double>(value), 0));
  }
  // Text that is empty, "Unknown" or not all digits gives 0, the unknown place. The number is
  // capped at the maximum while still a long long, so narrowing it to int cannot overflow.
  int valueFromText(const QString& text) const override {
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits == specialValueText() || !all_digits(digits)) return 0;
    try {
      return static_cast<int>(
          std::min<long long>(base::parse_whole_number(digits.toStdString()), maximum()));
    } catch (const std::exception&) {
      return 0;
    }
  }
  QValidator::State validate(QString& input, int&) const override {
    const QString digits = input.trimmed();
    if (digits == specialValueText()) return QValidator::Acceptable;
    // Lets the user type the word letter by letter: "Unk" is unfinished, not wrong. Cleared text
    // ends here too, as every string starts with the empty one.
    if (specialValueText().startsWith(digits)) return QValidator::Intermediate;
    if (digits.isEmpty()) return QValidator::Intermediate;
    // Seven digits are the length of the maximum, 1000000.
    if (!all_digits(digits) || digits.size() > 7) return QValidator::Invalid;
    return valueFromText(digits) <= maximum() ? QValidator::Acceptable : QValidator::Invalid;
  }
};

// An amount with two decimals after the currency symbol, "12.50" with a point in every locale.
class AmountBox : public QDoubleSpinBox {
 public:
  explicit AmountBox(const QString& symbol) {
    setDecimals(2);
    setRange(0, 10000000);
    setPrefix(symbol);
  }

 protected:
  QString textFromValue(double value) const override { return q(base::fixed(value, 2)); }
  // The text may carry the currency prefix, which has to go before parsing: "$12.50" is read as
  // "12.50". Empty or unparsable text gives 0.
  double valueFromText(const QString& text) const override {
    QString amount = text.trimmed();
    if (amount.startsWith(prefix())) amount = amount.mid(prefix().size()).trimmed();
    if (amount.isEmpty()) return 0.0;
    try {
      return std::min(base::parse_number(amount.toStdString()), maximum());
    } catch (const std::exception&) {
      return 0.0;
    }
  }
  QValidator::State validate(QString& input, int&) const override {
    QString amount = input;
    if (amount.startsWith(prefix())) amount = amount.mid(prefix().size());
    amount = amount.trimmed();
    if (amount.isEmpty()) return QValidator::Intermediate;
    // Splits at the first point only, so a second one lands in the cents and fails the digit test:
    // "1.2.3" gives "1" and "2.3", which is invalid. A minus sign or a comma fails in the same
    // way.
    const qsizetype point = amount.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? amount : amount.left(point);
    const QString cents = point < 0 ? QString() : amount.mid(point + 1);
    if (!all_digits(whole) || !all_digits(cents) || cents.size() > 2 || whole.size() > 8)
      return QValidator::Invalid;
    // A lone "." is a number still being typed.
    if (whole.isEmpty() && cents.isEmpty()) return QValidator::Intermediate;
    return valueFromText(amount) <= maximum() ? QValidator::Acceptable : QValidator::Invalid;
  }
};

// One row of the fields' grid: the label, then the field taking the rest, so that the three
// fields line up.
void add_field_row(QGridLayout& grid, int row, const QString& label, QWidget* field) {
  grid.addWidget(kit::lbl(label, 13, kit::TEXT, false, true), row, 0);
  grid.addWidget(field, row, 1);
}

}  // namespace

QString log_result_heading(const QString& tournament_id, std::optional<double> buy_in,
                           std::optional<double> fee, const std::string& currency) {
  QString text = QStringLiteral("Tournament #") + tournament_id +
                 QStringLiteral("  \u00b7  Buy-in ") + buy_in_text(buy_in, currency);
  // The presence test must come first, as an absent fee may not be dereferenced.
  if (fee && *fee != 0.0)
    text += QStringLiteral(" + ") + q(base::money_text(currency, *fee)) + QStringLiteral(" fee");
  return text;
}

// The payout currency is fixed before the body runs, because the payout box takes it as prefix.
// With a "$" tournament and a result logged in "€", the heading prints "$" and the payout box "€";
// an empty stored currency falls back to "$".
LogTournamentResultDialog::LogTournamentResultDialog(
    const QString& tournament_id, std::optional<double> buy_in, std::optional<double> fee,
    const std::string& currency, const std::optional<database::TournamentResult>& existing,
    QWidget* parent)
    : QDialog(parent),
      payout_currency_(existing && existing->currency && !existing->currency->empty()
                           ? *existing->currency
                           : currency) {
  setStyleSheet(kit::STYLE);
  setWindowTitle(QStringLiteral("Log Tournament Result"));
  setModal(true);
  resize(380, 220);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  // The id is the site's text: a plain-text label.
  heading_ = kit::lbl(log_result_heading(tournament_id, buy_in, fee, currency), 13, kit::TEXT,
                      false, true);
  column->addWidget(heading_);

  // The boxes have no parent yet; the dialog becomes their owner once the grid joins the main
  // column.
  finish_ = new PlaceBox;
  field_ = new PlaceBox;
  payout_ = new AmountBox(q(payout_currency_));
  // Without an existing result the boxes keep their initial 0, shown as "Unknown" for both places.
  if (existing) {
    finish_->setValue(existing->finish_position.value_or(0));
    field_->setValue(existing->field_size.value_or(0));
    payout_->setValue(existing->payout.value_or(0.0));
  }
  auto* fields = new QGridLayout;
  fields->setColumnStretch(1, 1);
  fields->setVerticalSpacing(12);
  add_field_row(*fields, 0, QStringLiteral("Finish position"), finish_);
  add_field_row(*fields, 1, QStringLiteral("Field size"), field_);
  add_field_row(*fields, 2, QStringLiteral("Payout"), payout_);
  column->addLayout(fields);
  column->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  // Enter in a field then presses OK.
  ok->setDefault(true);
  auto* cancel = kit::secondary(new QPushButton(QStringLiteral("Cancel"), this));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  column->addLayout(buttons);
}

// Reads the boxes as they stand, whether the form was accepted or cancelled, so the caller must
// check the dialog's outcome first. A place of 0 stays absent, while a payout of 0 is passed on.
LogTournamentResultDialog::Values LogTournamentResultDialog::result_values() const {
  Values v;
  if (finish_->value() != 0) v.finish_position = finish_->value();
  if (field_->value() != 0) v.field_size = field_->value();
  v.payout = payout_->value();
  return v;
}

}  // namespace quillrake::ui::pages::results
