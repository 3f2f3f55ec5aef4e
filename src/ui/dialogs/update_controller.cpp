/*
 * Runs update checks on worker threads, turns their answers into dialogs and hands a finished
 * download to the installer. A main check goes from check_now or check_daily through start_check
 * to handle_result, and on to start_update if the user agrees. `checking_` keeps main checks to
 * one at a time, and `manual_` records whether the user asked, which decides what gets reported.
 * Workers pass results back by signals that arrive on the controller's thread, so they don't touch
 * its members.
 */
#include "ui/dialogs/update_controller.h"

#include <QCoreApplication>
#include <QDialog>
#include <QUrl>
#include <QWidget>
#include <exception>
#include <utility>

#include "base/iso_datetime.h"
#include "config/logging.h"
#include "config/settings.h"
#include "config/single_instance.h"
#include "config/version.h"
#include "ui/dialogs/installer_download.h"
#include "ui/dialogs/update_available_dialog.h"
#include "ui/dialogs/update_fetch.h"
#include "ui/dialogs/update_progress_dialog.h"
#include "ui/dialogs/version_manager_dialog.h"
#include "ui/kit/activity.h"
#include "ui/kit/asker.h"
#include "ui/kit/desktop_open.h"
#include "ui/kit/guarded.h"

namespace quillrake::ui::dialogs {

namespace {

const config::Logger& logger() { return config::get_logger("ui.update_controller"); }

QString q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string today() { return base::format_date(base::now_local().date()); }

// The function-local static starts out empty, and an empty function makes run_dialog fall back to
// exec().
DialogRunner& dialog_runner() {
  static DialogRunner runner;
  return runner;
}

std::function<void()>& quit_hook() {
  static std::function<void()> quit;
  return quit;
}

int run_dialog(QDialog& dialog) {
  return dialog_runner() ? dialog_runner()(dialog) : dialog.exec();
}

void quit_application() {
  if (quit_hook()) {
    quit_hook()();
  } else {
    // The quit is queued, so start_update and its callers return before the event loop acts on it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
  }
}

}  // namespace

CheckPayload check_with_changelog() {
  CheckPayload payload;
  payload.result = check_for_update();
  if (payload.result->checked && payload.result->changelog_url) {
    payload.entries = fetch_changelog(*payload.result->changelog_url);
  }
  return payload;
}

Thread::Thread(std::function<CheckPayload()> work, QObject* parent)
    : QThread(parent), work_(std::move(work)) {
  // `done` crosses threads, and queued delivery copies its argument through Qt's meta-type system,
  // so the type is registered before a job can emit.
  qRegisterMetaType<CheckPayload>();
}

void Thread::run() {
  CheckPayload payload;
  // An exception that left run() would end the program, so everything the work throws becomes a
  // `failed` signal.
  try {
    payload = work_();
  } catch (...) {
    const QString text = kit::error_text(std::current_exception());
    logger().warning("Update thread failed: " + text.toStdString());
    Q_EMIT failed(text);
    return;
  }
  Q_EMIT done(payload);
}

void set_dialog_runner(DialogRunner runner) { dialog_runner() = std::move(runner); }
void set_quit_hook(std::function<void()> quit) { quit_hook() = std::move(quit); }

UpdateController::UpdateController(QWidget* window) : QObject(window), window_(window) {
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
          [this] { wait_for_jobs(); });
}

UpdateController::~UpdateController() {
  // The jobs are cut off from this object before the wait, so no result or finish handler reaches
  // a controller that is being destroyed. The list is a copy that serves both loops.
  QList<Thread*> jobs(side_jobs_.begin(), side_jobs_.end());
  if (main_job_) jobs << main_job_.data();
  for (Thread* job : jobs) job->disconnect(this);
  wait_for_jobs();
  // A job that still runs cannot be deleted with its parent: it is let go and deletes itself
  // when it ends.
  for (Thread* job : jobs) {
    if (job->isRunning()) {
      job->setParent(nullptr);
      // The disconnect above also removed a side job's own clean-up, so it is set up again here.
      // The main job still has its connection, and a second deleteLater does no harm.
      connect(job, &QThread::finished, job, &QObject::deleteLater);
    }
  }
}

// The limit applies to each job in turn, not to the total: a main job and two side jobs can hold
// the calling thread for up to 36 seconds.
void UpdateController::wait_for_jobs() {
  if (main_job_ && main_job_->isRunning()) main_job_->wait(QUIT_WAIT_MS);
  for (Thread* job : QList<Thread*>(side_jobs_.begin(), side_jobs_.end())) {
    if (job->isRunning()) job->wait(QUIT_WAIT_MS);
  }
}

void UpdateController::check_now() {
  // The test pairs one begin() with the one end() in handle_result, however often the user asks
  // during a check. Setting the flag while a daily check runs also makes that check report its
  // result.
  if (!manual_) {
    manual_ = true;
    kit::activity().begin();
  }
  start_check();
}

void UpdateController::check_daily() {
  // Runs before both early returns, so leftovers are removed even when checking is switched off.
  clean_old_downloads();
  if (!config::get_auto_update_check()) return;
  if (config::get_last_update_check_date() == today()) return;
  start_check();
}

void UpdateController::start_check() {
  // The running check's answer serves this request too.
  if (checking_) return;
  checking_ = true;
  main_job_ = new Thread(check_with_changelog, this);
  // Deletion resets the QPointer `main_job_` to null, so later code can test it without holding a
  // dangling pointer.
  connect(main_job_, &QThread::finished, main_job_, &QObject::deleteLater);
  connect(main_job_, &Thread::done, this,
          kit::guarded([this](const CheckPayload& payload) { handle_result(payload); }));
  // An empty payload takes the same path as a check that got no answer.
  connect(main_job_, &Thread::failed, this,
          kit::guarded([this] { handle_result(CheckPayload{}); }));
  main_job_->start();
}

void UpdateController::handle_result(const CheckPayload& payload) {
  // Both flags are cleared before a dialog opens: its nested event loop can start another check,
  // which must find fresh state.
  checking_ = false;
  const bool manual = std::exchange(manual_, false);
  if (manual) kit::activity().end();
  const QString title = QStringLiteral("Check for Updates");
  if (!payload.result || !payload.result->checked) {
    if (manual) {
      kit::show_information(window_, title,
                            QStringLiteral("Couldn't reach the Quillrake website to check for "
                                           "updates. Check your connection and try again."));
    }
    return;
  }
  const UpdateCheckResult& result = *payload.result;
  // Only an answered check is recorded, so after a failure the next start tries again on the same
  // day.
  note_checked();
  if (!result.update_available) {
    if (manual) {
      kit::show_information(window_, title,
                            QStringLiteral("You're on the latest version (") +
                                q(config::APP_VERSION) + QStringLiteral(")."));
    }
    return;
  }
  // A skipped version silences only the quiet check; a manual one still offers it.
  if (!manual && result.latest_version == config::get_skipped_update_version()) return;

  std::vector<ChangelogEntry> entries =
      newer_entries(payload.entries.value_or(std::vector<ChangelogEntry>{}));
  // Reached when the check named no feed, the feed failed, or it lists nothing newer. The notes
  // from the check itself then fill the prompt.
  if (entries.empty()) {
    entries.push_back({result.latest_version.value_or(""), "", result.notes.value_or("")});
  }
  UpdateAvailableDialog prompt(result, entries, !manual, window_);
  run_dialog(prompt);
  if (prompt.choice == QLatin1String("update")) {
    start_update(result, window_);
  } else if (prompt.choice == QLatin1String("skip")) {
    config::set_skipped_update_version(result.latest_version);
  }
}

void UpdateController::show_versions() {
  VersionManagerDialog dialog(*this, window_);
  run_dialog(dialog);
  // The version manager has closed by now, so the two dialogs don't stack. The dereference relies
  // on update_requested() being true only when there is a result.
  if (dialog.update_requested()) start_update(*dialog.check_result(), window_);
}

Thread* UpdateController::run_side_check() {
  auto* job = new Thread(check_with_changelog, this);
  side_jobs_.insert(job);
  // The job is deleted soon after it finishes, so a caller must not keep the returned pointer
  // beyond that.
  connect(job, &QThread::finished, this, [this, job] {
    side_jobs_.remove(job);
    job->deleteLater();
  });
  job->start();
  return job;
}

void UpdateController::note_checked() { config::set_last_update_check_date(today()); }

void start_update(const UpdateCheckResult& result, QWidget* parent) {
  const QString title = QStringLiteral("Update");
  if (!can_self_install()) {
    try {
      // The address is checked while the argument is built, so an UpdateError means nothing is
      // opened.
      kit::open_url(QUrl(QString::fromStdString(check_download_url(result.download_url))));
    } catch (const UpdateError& e) {
      kit::show_warning(parent, title, QString::fromStdString(e.what()));
    }
    return;
  }
  UpdateProgressDialog download(result, parent);
  // A cancelled or failed download ends here, with the lock still held and the program running.
  if (run_dialog(download) != QDialog::Accepted || !download.installer_path) return;

  // The installer starts first: a start that fails leaves this copy running and still holding
  // the lock, so a second copy cannot open the same database beside it.
  try {
    // An UpdateError carries a text that is shown as it is; other exceptions are logged and
    // wrapped in a sentence that names the website.
    launch_installer(download.installer_path->toStdString(), result.sha256.value_or(""));
  } catch (const UpdateError& e) {
    kit::show_warning(parent, title, QString::fromStdString(e.what()));
    return;
  } catch (const std::exception& e) {
    logger().exception("Couldn't start the installer");
    kit::show_warning(
        parent, title,
        QStringLiteral("The update downloaded but couldn't be started (") +
            QString::fromStdString(e.what()) + QStringLiteral("). Download it from ") +
            QString::fromStdString(update_site().web_domain) + QStringLiteral(" instead."));
    return;
  }
  // Both failure paths have returned by now. The default quit is only queued, so the lock is
  // released while this process is still running.
  config::release_held_lock();
  logger().info("Installer started for " + result.latest_version.value_or("") + "; quitting");
  quit_application();
}

}  // namespace quillrake::ui::dialogs
