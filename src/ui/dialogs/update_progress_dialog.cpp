/*
 * Shows a download that runs on a worker thread and turns its outcome into the dialog's result.
 * The constructor builds the widgets and starts the job; progress and the end come back as
 * signals, while a cancel goes the other way through one atomic flag that the job polls. The job's
 * path and error are read only after its thread has ended, so they need no lock.
 */
#include "ui/dialogs/update_progress_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "ui/dialogs/installer_download.h"
#include "ui/dialogs/update_texts.h"
#include "ui/kit/asker.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::dialogs {

namespace {

UpdateProgressDialog::Timer& timer() {
  static UpdateProgressDialog::Timer t;
  return t;
}

}  // namespace

// Copies the result but keeps a reference to the flag, so the flag's owner must outlive the
// thread.
DownloadJob::DownloadJob(const UpdateCheckResult& result, const std::atomic<bool>& cancel,
                         QObject* parent)
    : QThread(parent), result_(result), cancel_(cancel) {}

void DownloadJob::run() {
  // No exception may leave run(), as that would end the program. A cancel leaves both path and
  // error empty, which on_finished takes as a silent close.
  try {
    const std::filesystem::path installer = download_installer(
        result_.download_url, result_.latest_version.value_or(""), result_.sha256, result_.size,
        [this](long long done, std::optional<long long> total) {
          Q_EMIT progress(done, total.value_or(0));
        },
        [this] { return cancel_.load(); });
    path = QString::fromStdString(installer.string());
  } catch (const UpdateCancelled&) {
  } catch (const std::exception& e) {
    error = QString::fromStdString(e.what());
  } catch (...) {
    error =
        QStringLiteral("The download failed (unknown error). Check your connection and try again.");
  }
}

UpdateProgressDialog::UpdateProgressDialog(const UpdateCheckResult& result, QWidget* parent)
    : QDialog(parent) {
  setStyleSheet(dialog_style());
  setWindowTitle(QStringLiteral("Updating Quillrake"));
  setModal(true);
  setFixedWidth(440);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 22, 24, 20);
  layout->setSpacing(8);
  title_ = kit::lbl(QStringLiteral("Downloading Quillrake ") +
                        QString::fromStdString(result.latest_version.value_or("")),
                    15, kit::TEXT, true);
  layout->addWidget(title_);
  bar_ = new QProgressBar(this);
  bar_->setTextVisible(false);
  // An empty range makes Qt show a busy bar; it stays so until on_progress learns a total.
  bar_->setRange(0, 0);
  layout->addWidget(bar_);
  status_ = kit::lbl(QStringLiteral("Starting…"), 12, kit::TEXT, false, true);
  layout->addWidget(status_);
  layout->addSpacing(6);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  cancel_button_ = kit::secondary(new QPushButton(QStringLiteral("Cancel"), this));
  cancel_button_->setAutoDefault(false);
  connect(cancel_button_, &QPushButton::clicked, this, kit::guarded([this] { cancel(); }));
  row->addWidget(cancel_button_);
  layout->addLayout(row);

  job_ = new DownloadJob(result, cancel_flag_, this);
  // The signal is emitted on the worker thread and the dialog lives on another, so Qt queues the
  // call and the handler may touch widgets.
  connect(job_, &DownloadJob::progress, this,
          kit::guarded([this](qint64 done, qint64 total) { on_progress(done, total); }));
  connect(job_, &QThread::finished, this, kit::guarded([this] { on_finished(); }));
  // Started last, so the handlers are connected before the job can emit anything.
  job_->start();
}

UpdateProgressDialog::~UpdateProgressDialog() {
  cancel_flag_ = true;  // the job stops at its next read or wake
  // The job is a child of the dialog and reads its flag; destroying either while the thread runs
  // would crash.
  job_->wait();
}

void UpdateProgressDialog::set_timer(Timer t) { timer() = std::move(t); }

bool UpdateProgressDialog::running() const { return !job_->isFinished(); }

void UpdateProgressDialog::reject() {
  if (running()) {
    cancel();
  } else {
    QDialog::reject();
  }
}

void UpdateProgressDialog::cancel() {
  if (cancel_flag_) return;
  cancel_button_->setEnabled(false);
  status_->setText(QStringLiteral("Cancelling…"));
  cancel_flag_ = true;
}

void UpdateProgressDialog::on_progress(qint64 done, qint64 total) {
  // Reports queued before the cancel may still arrive and would overwrite "Cancelling…".
  if (cancel_flag_) return;
  if (total > 0) {
    bar_->setRange(0, 1000);
    // Works in thousandths, since QProgressBar takes int and byte counts may not fit: 30,000,000
    // of 120,000,000 gives 250. The cap covers more bytes than were announced.
    bar_->setValue(static_cast<int>(std::min<qint64>(done * 1000 / total, 1000)));
    status_->setText(fmt_mb(done) + QStringLiteral(" of ") + fmt_mb(total));
  } else {
    status_->setText(fmt_mb(done));
  }
}

void UpdateProgressDialog::on_finished() {
  if (!job_->path.isEmpty()) {
    installer_path = job_->path;
    bar_->setRange(0, 1000);
    bar_->setValue(1000);
    title_->setText(QStringLiteral("Installing the update"));
    status_->setText(
        QStringLiteral("Download checked. Quillrake will close and reopen by itself in a moment."));
    cancel_button_->setEnabled(false);
    const auto fire = [this] { accept(); };
    if (timer()) {
      timer()(ACCEPT_DELAY_MS, this, fire);
    } else {
      // With the dialog as context, Qt drops the call if the dialog is destroyed during the delay.
      QTimer::singleShot(ACCEPT_DELAY_MS, this, fire);
    }
    return;
  }
  if (!job_->error.isEmpty()) kit::show_warning(this, QStringLiteral("Update"), job_->error);
  // Calls the base class directly, past the override's check for a running job.
  QDialog::reject();
}

}  // namespace quillrake::ui::dialogs
