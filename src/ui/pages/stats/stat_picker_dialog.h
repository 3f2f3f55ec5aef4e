#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QPushButton;

// The one Customise dialog for choosing statistics: every registry statistic as a check box
// under its category. The pages differ only in the title, the first line and what Reset to
// Default checks.
namespace quillrake::ui::stats {

/// What one page's picker says and resets to.
struct StatPickerVariant {
  QString title;
  QString intro;
  /// The ids Reset to Default checks (every other box cleared); absent: every box.
  std::optional<std::vector<std::string>> reset_ids;
};

/// Overall's: "Customise Overall Stats"; Reset checks every box.
StatPickerVariant overall_stats_picker();
/// By Position's: "Customise By Position Columns"; Reset checks the default columns alone.
StatPickerVariant position_columns_picker();

class StatPickerDialog : public QDialog {
  Q_OBJECT
 public:
  /// Checks the box of every id in `selected`; ids the registry does not know are ignored.
  StatPickerDialog(const StatPickerVariant& variant, const std::vector<std::string>& selected,
                   QWidget* parent = nullptr);

  /// The checked ids in registry order, whatever order the selection was given in.
  std::vector<std::string> selected_ids() const;

  /// The box of a registry id; null for an id it does not know.
  QCheckBox* box(const std::string& id) const;
  QPushButton* reset_button() const { return reset_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }

 private:
  void reset_to_default();

  std::optional<std::vector<std::string>> reset_ids_;
  std::vector<std::pair<std::string, QCheckBox*>> boxes_;  // in the order shown
  QPushButton* reset_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace quillrake::ui::stats
