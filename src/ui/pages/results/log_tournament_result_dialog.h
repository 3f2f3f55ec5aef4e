#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <string>

#include "database/poker_database.h"

class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace quillrake::ui::pages::results {

/// The small form that logs or edits one tournament's finishing place, field size and payout,
/// the only source of tournament results (no hand history holds them). The payout is in the
/// currency of the result already logged, else in the tournament's own.
class LogTournamentResultDialog : public QDialog {
  Q_OBJECT
 public:
  /// What the form gives back: places absent when left at "Unknown" (0), and the payout, where
  /// 0 is a real result (a bust without a prize).
  struct Values {
    std::optional<int> finish_position;
    std::optional<int> field_size;
    double payout = 0.0;
    bool operator==(const Values&) const = default;
  };

  /// `currency` is the tournament's own symbol, in which `buy_in` and `fee` are printed;
  /// `existing` fills the fields (absent places as "Unknown", an absent payout as 0).
  LogTournamentResultDialog(const QString& tournament_id, std::optional<double> buy_in,
                            std::optional<double> fee, const std::string& currency = "$",
                            const std::optional<database::TournamentResult>& existing = {},
                            QWidget* parent = nullptr);

  Values result_values() const;
  /// The symbol the payout is entered and stored in.
  const std::string& payout_currency() const { return payout_currency_; }

  QLabel* heading() const { return heading_; }
  QSpinBox* finish_box() const { return finish_; }
  QSpinBox* field_box() const { return field_; }
  QDoubleSpinBox* payout_box() const { return payout_; }

 private:
  std::string payout_currency_;
  QLabel* heading_;
  QSpinBox* finish_;
  QSpinBox* field_;
  QDoubleSpinBox* payout_;
};

/// The form's first line: "Tournament #4815  ·  Buy-in $10.00 + $1.00 fee"; the fee left out
/// when absent or 0, "—" for an absent buy-in.
QString log_result_heading(const QString& tournament_id, std::optional<double> buy_in,
                           std::optional<double> fee, const std::string& currency);

}  // namespace quillrake::ui::pages::results
