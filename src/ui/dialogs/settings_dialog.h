#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quillrake::ui::dialogs {

/// A rakeback field read: no rakeback (empty text), a percentage from 0 to 100, or the
/// warning to show.
struct RakebackInput {
  std::optional<double> pct;
  /// Empty when the text is acceptable.
  QString error;
};

/// Reads the rakeback field: blanks around it are ignored, empty means none; only a finite
/// decimal number (read the same in every locale) from 0 to 100 is accepted.
RakebackInput parse_rakeback(const QString& text);

/// File > "Settings...": the hero's username and currency (a change restarts the program), the
/// hero's aliases, the rakeback percentage, live import, the daily update check, the usage ping
/// (hidden unless the build has it) and the folder of the automatic backups. Values are read
/// when it opens and stored only on Save, and only those that changed.
class SettingsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SettingsDialog(QWidget* parent = nullptr, bool show_usage_ping = false);

  QLineEdit* name_edit() const { return name_; }
  QComboBox* currency_box() const { return currency_; }
  QListWidget* alias_list() const { return aliases_; }
  QLineEdit* alias_edit() const { return alias_edit_; }
  QLineEdit* rakeback_edit() const { return rakeback_; }
  QCheckBox* live_check() const { return live_; }
  QCheckBox* update_check() const { return update_; }
  QCheckBox* ping_check() const { return ping_; }
  QLabel* backup_label() const { return backup_label_; }
  QLabel* backup_hint() const { return backup_hint_; }

  /// The buttons' actions, also reachable by tests.
  void add_alias();
  void remove_selected_aliases();
  void change_backup_folder();
  void save();

 private:
  struct Shown {
    QString hero;
    QString currency;
    std::vector<std::string> aliases;
    std::optional<double> rakeback;
    bool live = true;
    bool update = true;
    bool ping = false;
    std::optional<std::string> backup_dir;
  };

  void show_aliases();
  void show_backup_folder();

  Shown shown_;
  std::vector<std::string> aliases_now_;
  std::optional<std::string> pending_backup_dir_;

  QLineEdit* name_;
  QComboBox* currency_;
  QListWidget* aliases_;
  QLineEdit* alias_edit_;
  QLineEdit* rakeback_;
  QCheckBox* live_;
  QCheckBox* update_;
  QCheckBox* ping_;
  QLabel* backup_label_;
  QLabel* backup_hint_;
};

}  // namespace quillrake::ui::dialogs
