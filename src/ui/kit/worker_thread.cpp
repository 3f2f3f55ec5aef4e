/*
 * Runs the stored function on the new thread, under the shared query lock if asked, and turns its
 * outcome into one signal carrying the generation.
 */
#include "ui/kit/worker_thread.h"

#include <mutex>
#include <utility>

#include "database/query_lock.h"
#include "ui/kit/guarded.h"

namespace quillrake::ui::kit {

WorkerThread::WorkerThread(std::function<void()> fn, int generation, bool use_lock, QObject* parent)
    : QThread(parent), fn_(std::move(fn)), generation_(generation), use_lock_(use_lock) {}

void WorkerThread::run() {
  failure_ = nullptr;
  try {
    if (use_lock_) {
      std::lock_guard<std::recursive_mutex> hold(database::query_lock());
      fn_();
    } else {
      fn_();
    }
  } catch (...) {
    // An exception leaving run() would end the process, so it is kept for failure() and the signal
    // below.
    failure_ = std::current_exception();
  }
  if (failure_) {
    Q_EMIT error(error_text(failure_), generation_);
  } else {
    Q_EMIT done(generation_);
  }
}

}  // namespace quillrake::ui::kit
