#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace quillrake::ui::dialogs {

/// The currency symbols offered first, in this order.
inline const QStringList COMMON_CURRENCIES = {QStringLiteral("£"), QStringLiteral("$"),
                                              QStringLiteral("€")};

/// "Confirm Your Details": the first run's one chance to correct the detected username and
/// currency. The caller reads the answers whether the dialog was accepted or closed.
class HeroSetupDialog : public QDialog {
  Q_OBJECT
 public:
  /// `share` is the fraction (0 to 1) of the scanned hands in which `detected_name` is seated;
  /// below one half a warning says the folder may hold someone else's history.
  HeroSetupDialog(const QString& detected_name, const QString& detected_currency,
                  std::optional<double> share = std::nullopt, QWidget* parent = nullptr);

  /// The name field without surrounding blanks; may be empty.
  QString selected_hero() const;
  /// The currency box's text without surrounding blanks; may be empty.
  QString selected_currency() const;

  QLineEdit* name_edit() const { return name_; }
  QComboBox* currency_box() const { return currency_; }
  /// The low-share warning, or null when none is shown.
  QLabel* warning_label() const { return warning_; }

 private:
  QLineEdit* name_;
  QComboBox* currency_;
  QLabel* warning_ = nullptr;
};

/// The share below which the hero setup warns.
inline constexpr double LOW_SHARE_WARNING_THRESHOLD = 0.5;

/// The warning text for a name seated in only `share` of the hands.
QString low_share_warning_text(const QString& name, double share);

}  // namespace quillrake::ui::dialogs
