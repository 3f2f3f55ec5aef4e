#pragma once

#include <QDialog>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <optional>

#include "ui/dialogs/update_check.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace quillrake::ui::dialogs {

/// The download job of UpdateProgressDialog: downloads and verifies the installer on its own
/// thread, reports each chunk, and reads the dialog's cancel flag before every read.
class DownloadJob : public QThread {
  Q_OBJECT
 public:
  DownloadJob(const UpdateCheckResult& result, const std::atomic<bool>& cancel, QObject* parent);

  /// After the job ended: the installer's path on success.
  QString path;
  /// After the job ended: the text of a failed download (empty after success or a cancel).
  QString error;

 Q_SIGNALS:
  /// Bytes so far and the expected total (0 when there is none).
  void progress(qint64 done, qint64 total);

 protected:
  void run() override;

 private:
  UpdateCheckResult result_;
  const std::atomic<bool>& cancel_;
};

/// "Updating Quillrake": downloads and checks the installer behind a progress bar. Accepted,
/// with `installer_path` set, 1,200 ms after a verified download; rejected after a failure
/// (shown in a warning box first) or a cancel (shown nothing). While the download runs, Esc and
/// the close button cancel it, and the dialog closes once it has stopped.
class UpdateProgressDialog : public QDialog {
  Q_OBJECT
 public:
  UpdateProgressDialog(const UpdateCheckResult& result, QWidget* parent = nullptr);
  ~UpdateProgressDialog() override;

  /// Starts `fire` after `ms` milliseconds on the context's thread (QTimer::singleShot unless a
  /// test replaced it; an empty function puts that back).
  using Timer = std::function<void(int ms, QObject* context, std::function<void()> fire)>;
  static void set_timer(Timer timer);

  /// Delay between a verified download and the dialog's accepting itself.
  static constexpr int ACCEPT_DELAY_MS = 1200;

  /// The verified installer, once the download succeeded.
  std::optional<QString> installer_path;

  void reject() override;
  /// What Cancel does: stops the download at its next read.
  void cancel();

  QLabel* title_label() const { return title_; }
  QLabel* status_label() const { return status_; }
  QProgressBar* bar() const { return bar_; }
  QPushButton* cancel_button() const { return cancel_button_; }
  bool running() const;

 private:
  void on_progress(qint64 done, qint64 total);
  void on_finished();

  QLabel* title_;
  QProgressBar* bar_;
  QLabel* status_;
  QPushButton* cancel_button_;
  std::atomic<bool> cancel_flag_{false};
  DownloadJob* job_;
};

}  // namespace quillrake::ui::dialogs
