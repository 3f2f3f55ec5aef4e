#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

namespace quillrake::ui::kit {

class Activity;
class WorkerThread;

/// A mix-in for widgets and dialogs that runs each request on a worker thread of its own and
/// hands the result back on the UI thread only while no newer request was made on the same
/// channel. Derive from it as a second base (`class Page : public QWidget, public AsyncRunner`).
/// Every call is made on the UI thread.
///
/// Workers are never stopped: a superseded or cancelled worker runs to its end, still counts in
/// its activity counter and stays in the running map until its thread has ended and been
/// joined; only its result is dropped. One thread per request, no pool, no queue.
class AsyncRunner {
 public:
  /// Called with the failure's message text (possibly empty).
  using ErrorCallback = std::function<void(const QString& message)>;

  AsyncRunner();
  /// Threads still running are left to end on their own: they still end their counters and are
  /// joined, but nothing is delivered.
  virtual ~AsyncRunner();
  AsyncRunner(const AsyncRunner&) = delete;
  AsyncRunner& operator=(const AsyncRunner&) = delete;

  /// Starts `fn` (no arguments, any result type) on a new worker thread and returns at once.
  /// Later, on the UI thread, calls `on_done(result)` (`on_done()` for a void `fn`) or, when
  /// `fn` threw and `on_error` is set, `on_error(message)`; at most one of them, and neither
  /// when a newer request was made on `key` or cancel_async_callbacks ran meanwhile. A failure
  /// nobody receives is dropped without a log line. With `use_lock` the worker holds the query
  /// lock for the whole call of `fn`. Work on "focus_engine", "leak_engine" and "training_prep"
  /// moves analysis_activity() and is logged; any other key moves activity(). A callback that
  /// throws goes to the crash handler.
  template <class Fn, class OnDone>
  void run_async(Fn fn, OnDone on_done, ErrorCallback on_error = {},
                 const QString& key = QStringLiteral("default"), bool use_lock = true);

  /// Makes every channel drop the results of all requests made so far; requests made later are
  /// delivered as usual. Running workers are not stopped.
  void cancel_async_callbacks();

  /// Whether a worker of this runner has not yet ended and been joined.
  bool has_running_workers() const { return !running_.empty(); }
  /// Workers started and not yet joined.
  int running_worker_count() const { return static_cast<int>(running_.size()); }

 private:
  struct Entry;

  void start_worker(std::function<void()> work, std::function<void()> deliver,
                    ErrorCallback on_error, const QString& key, bool use_lock);
  void release_worker(WorkerThread* worker);

  std::unique_ptr<QObject> delivery_;  // receives the workers' signals on the UI thread
  std::map<QString, int> generations_;
  std::map<WorkerThread*, std::shared_ptr<Entry>> running_;
};

/// Whether `root` or any widget below it is an AsyncRunner with a running worker.
bool has_running_async_work(const QWidget* root);

/// cancel_async_callbacks on `root` and every widget below it that is an AsyncRunner.
void cancel_async_callbacks_within(QWidget* root);

/// Workers still running whose runner was destroyed before they ended.
int orphaned_async_workers();

/// Waits on the UI thread, without holding the query lock, until has_running_async_work(root)
/// is false and no orphaned worker runs: processes pending events, then sleeps 20 ms, pass after
/// pass, so that workers waiting for the lock can finish and their ends can be handled.
void wait_for_async_work(const QWidget* root);

template <class Fn, class OnDone>
void AsyncRunner::run_async(Fn fn, OnDone on_done, ErrorCallback on_error, const QString& key,
                            bool use_lock) {
  using Result = std::invoke_result_t<Fn&>;
  if constexpr (std::is_void_v<Result>) {
    start_worker([fn = std::move(fn)]() mutable { fn(); },
                 [on_done = std::move(on_done)]() mutable { on_done(); }, std::move(on_error), key,
                 use_lock);
  } else {
    // Written by the worker before it reports, read on the UI thread after the report arrives.
    auto result = std::make_shared<std::optional<Result>>();
    start_worker([fn = std::move(fn), result]() mutable { result->emplace(fn()); },
                 [on_done = std::move(on_done), result]() mutable { on_done(std::move(**result)); },
                 std::move(on_error), key, use_lock);
  }
}

}  // namespace quillrake::ui::kit
