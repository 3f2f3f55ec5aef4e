#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThread>
#include <functional>
#include <optional>
#include <vector>

#include "ui/dialogs/update_check.h"

class QDialog;
class QWidget;

namespace quillrake::ui::dialogs {

/// What a check job brings back: the check's result and, when the check named a feed, the
/// feed's entries (nothing when it named none or the feed could not be read).
struct CheckPayload {
  std::optional<UpdateCheckResult> result;
  std::optional<std::vector<ChangelogEntry>> entries;
};

/// check_for_update, then fetch_changelog of its feed only when the check came back checked
/// and named one.
CheckPayload check_with_changelog();

/// A check job: runs one check off the UI thread and ends with `done` (its payload) or
/// `failed` (the text of an error it raised, logged first as "Update thread failed: %s").
class Thread : public QThread {
  Q_OBJECT
 public:
  Thread(std::function<CheckPayload()> work, QObject* parent);

 Q_SIGNALS:
  void done(const quillrake::ui::dialogs::CheckPayload& payload);
  void failed(const QString& error);

 protected:
  void run() override;

 private:
  std::function<CheckPayload()> work_;
};

/// Runs the update prompt, the download dialog and the version manager: exec() unless a test
/// set another (an empty function puts exec() back). Returns the dialog's result code.
using DialogRunner = std::function<int(QDialog&)>;
void set_dialog_runner(DialogRunner runner);
/// Asks the application to quit once an installer has started (a queued quit unless a test set
/// another; an empty function puts that back).
void set_quit_hook(std::function<void()> quit);

/// The Update menu's engine and the once-a-day check. The main window owns one and keeps it in
/// `updates`. Checks run on check jobs of their own, never through AsyncRunner or under the
/// query lock: a check can wait on the network for seconds. At most one main check runs at a
/// time; the version manager's side checks run beside it.
class UpdateController : public QObject {
  Q_OBJECT
 public:
  /// A child of the main window; before the application quits it waits for its running jobs,
  /// up to QUIT_WAIT_MS each.
  explicit UpdateController(QWidget* window);
  ~UpdateController() override;

  static constexpr int QUIT_WAIT_MS = 12000;

  /// Update > "Check for Updates...": always reports its result; shows the loading strip.
  void check_now();
  /// At start, except on a first run: removes leftover downloads, then checks quietly unless
  /// switched off or already checked today.
  void check_daily();
  /// Update > "Current Version...": the version manager, modal over the window.
  void show_versions();
  /// Starts a side check for the version manager and returns it; the caller connects to its
  /// `done` and `failed`. The controller holds it until it has finished.
  Thread* run_side_check();
  /// Stores today's local date as last_update_check_date.
  void note_checked();

  /// The main check job while one runs or its answer is still to be handled.
  Thread* main_job() const { return checking_ ? main_job_.data() : nullptr; }
  /// Side checks still running.
  int side_job_count() const { return static_cast<int>(side_jobs_.size()); }

 private:
  void start_check();
  void handle_result(const CheckPayload& payload);
  void wait_for_jobs();

  QWidget* window_;
  QPointer<Thread> main_job_;
  bool checking_ = false;
  bool manual_ = false;
  QSet<Thread*> side_jobs_;
};

/// "Update now" for a result with an update. A copy that cannot replace itself opens the
/// vetted installer address in the browser. Otherwise the download dialog runs; after a
/// verified download the installer is started first, then the single-instance lock released
/// and the application asked to quit. A start that fails keeps the lock and says so.
void start_update(const UpdateCheckResult& result, QWidget* parent);

}  // namespace quillrake::ui::dialogs

Q_DECLARE_METATYPE(quillrake::ui::dialogs::CheckPayload)
