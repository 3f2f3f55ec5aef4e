#include "ui/kit/async_runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <string>

#include "base/number_text.h"
#include "config/logging.h"
#include "ui/kit/activity.h"
#include "ui/kit/guarded.h"
#include "ui/kit/progress_box.h"
#include "ui/kit/worker_thread.h"

namespace quillrake::ui::kit {

namespace {

const config::Logger& async_log() { return config::get_logger("ui.async_worker"); }

// Workers whose runner went before they ended (a dialog closed mid-load, say): read and
// written on the UI thread only.
int orphaned_workers = 0;

}  // namespace

// One worker from its start until its thread has ended and been joined.
struct AsyncRunner::Entry {
  std::unique_ptr<WorkerThread> worker;
  Activity* counter = nullptr;
  QString key;
  bool analysis = false;
  QElapsedTimer clock;
  bool ended = false;  // the counter was ended (and the finish line logged) for this worker

  // Ends the worker's count once, whichever way its end is noticed first.
  void end() {
    if (ended) return;
    ended = true;
    counter->end();
    if (analysis) {
      const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
      async_log().info("analysis finish key=" + key.toStdString() + " seconds=" +
                       base::fixed(seconds, 1) + " remaining=" + std::to_string(counter->count()));
    }
  }
};

AsyncRunner::AsyncRunner() : delivery_(std::make_unique<QObject>()) {}

AsyncRunner::~AsyncRunner() {
  // Nothing can be delivered any more; a thread still running is handed to itself, so that it
  // still ends its count and is joined and deleted when it finishes.
  for (auto& [raw, entry] : running_) {
    QObject::disconnect(raw, nullptr, delivery_.get(), nullptr);
    WorkerThread* worker = entry->worker.release();
    std::shared_ptr<Entry> orphan = entry;
    if (!orphan->ended) ++orphaned_workers;
    auto reap = [worker, orphan] {
      if (orphan->ended) return;
      orphan->end();
      --orphaned_workers;
      worker->wait();
      worker->deleteLater();
    };
    QObject::connect(worker, &QThread::finished, worker, reap, Qt::QueuedConnection);
    // It may have finished before the connection was made; a second call does nothing.
    if (worker->isFinished()) reap();
  }
}

void AsyncRunner::start_worker(std::function<void()> work, std::function<void()> deliver,
                               ErrorCallback on_error, const QString& key, bool use_lock) {
  const int generation = ++generations_[key];

  auto entry = std::make_shared<Entry>();
  entry->worker = std::make_unique<WorkerThread>(std::move(work), generation, use_lock);
  WorkerThread* worker = entry->worker.get();
  entry->key = key;
  entry->analysis = is_analysis_key(key);
  entry->counter = entry->analysis ? &analysis_activity() : &activity();
  running_.emplace(worker, entry);

  QObject::connect(
      worker, &WorkerThread::done, delivery_.get(),
      [this, key, deliver = std::move(deliver)](int done_generation) mutable {
        if (done_generation != generations_[key]) return;
        run_guarded(deliver);
      },
      Qt::QueuedConnection);
  QObject::connect(
      worker, &WorkerThread::error, delivery_.get(),
      [this, key, on_error = std::move(on_error)](const QString& message, int error_generation) {
        if (error_generation != generations_[key] || !on_error) return;
        run_guarded([&] { on_error(message); });
      },
      Qt::QueuedConnection);

  entry->clock.start();
  if (entry->analysis) {
    async_log().info("analysis start key=" + key.toStdString() +
                     " active=" + std::to_string(entry->counter->count() + 1));
  }
  entry->counter->begin();
  QObject::connect(
      worker, &QThread::finished, delivery_.get(),
      [this, worker] {
        auto it = running_.find(worker);
        if (it == running_.end()) return;
        it->second->end();
        release_worker(worker);
      },
      Qt::QueuedConnection);

  worker->start();
}

void AsyncRunner::release_worker(WorkerThread* worker) {
  auto it = running_.find(worker);
  if (it == running_.end()) return;
  worker->wait();
  running_.erase(it);
}

void AsyncRunner::cancel_async_callbacks() {
  for (auto& [key, generation] : generations_) ++generation;
}

bool has_running_async_work(const QWidget* root) {
  if (root == nullptr) return false;
  if (auto* runner = dynamic_cast<const AsyncRunner*>(root);
      runner && runner->has_running_workers())
    return true;
  for (const QWidget* child : root->findChildren<QWidget*>()) {
    if (auto* runner = dynamic_cast<const AsyncRunner*>(child);
        runner && runner->has_running_workers())
      return true;
  }
  return false;
}

void cancel_async_callbacks_within(QWidget* root) {
  if (root == nullptr) return;
  if (auto* runner = dynamic_cast<AsyncRunner*>(root)) runner->cancel_async_callbacks();
  for (QWidget* child : root->findChildren<QWidget*>()) {
    if (auto* runner = dynamic_cast<AsyncRunner*>(child)) runner->cancel_async_callbacks();
  }
}

int orphaned_async_workers() { return orphaned_workers; }

void wait_for_async_work(const QWidget* root) {
  const QPointer<const QWidget> watched(root);
  // A worker whose runner is gone may still read the database the caller is about to close.
  process_events_until(
      [&] {
        return (watched.isNull() || !has_running_async_work(watched.data())) &&
               orphaned_workers == 0;
      },
      20);
}

}  // namespace quillrake::ui::kit
