#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>

#include "ui/kit/async_runner.h"

class QLabel;
class QPushButton;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::dialogs {

/// Tools > "Database & Diagnostics...": what a support request needs to know (hands, database
/// size, where the database and log lie, the age of the exchange rates), read once as it opens;
/// it opens the data folder and the log, copies a short diagnostic text and builds a support
/// bundle. The bundle is built on a worker thread while the dialog stays painted; the dialog
/// cannot be closed until it is done.
class DiagnosticsDialog : public QDialog, public kit::AsyncRunner {
  Q_OBJECT
 public:
  explicit DiagnosticsDialog(database::PokerDatabase& db, QWidget* parent = nullptr);

  /// What "Copy Diagnostic Info" puts on the clipboard: seven lines, no line feed at the end.
  QString diagnostic_text() const;
  /// The mail offered after a bundle was made: to the support address, the bundle's file name
  /// named in the body.
  static QString support_mail_link(const QString& bundle_file_name);

  /// The buttons' actions, also reachable by tests.
  void open_data_folder();
  void view_log_file();
  void copy_diagnostic_info();
  /// Asks where to save the bundle and starts building it; returns at once.
  void create_support_bundle();

  /// A bundle is being built.
  bool building() const { return building_; }

  QLabel* hands_label() const { return hands_; }
  QLabel* size_label() const { return size_; }
  QLabel* note_label() const { return note_; }
  QPushButton* view_log_button() const { return view_log_; }
  QPushButton* bundle_button() const { return bundle_; }
  QPushButton* ok_button() const { return ok_; }

 public Q_SLOTS:
  void done(int result) override;

 private:
  void set_building(bool building);
  void bundle_made(const QString& path);

  database::PokerDatabase& db_;
  std::filesystem::path data_dir_;
  std::filesystem::path db_file_;
  std::filesystem::path log_path_;
  long long hands_count_ = 0;
  double size_mib_ = 0.0;
  bool building_ = false;

  QLabel* hands_;
  QLabel* size_;
  QLabel* note_;
  QPushButton* view_log_;
  QPushButton* bundle_;
  QPushButton* ok_;
};

}  // namespace quillrake::ui::dialogs
