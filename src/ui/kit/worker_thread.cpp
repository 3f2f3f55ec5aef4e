#include "ui/kit/stats_worker.h"

#include <exception>
#include <mutex>
#include <utility>

#include "database/query_lock.h"
#include "ui/kit/guarded.h"

namespace quillrake::ui::kit {

StatsWorker::StatsWorker(std::function<void()> fn, int generation, bool use_lock, QObject* parent)
    : QThread(parent), fn_(std::move(fn)), generation_(generation), use_lock_(use_lock) {}

void StatsWorker::run() {
  std::exception_ptr failure;
  try {
    if (use_lock_) {
      std::lock_guard<std::recursive_mutex> hold(database::query_lock());
      fn_();
    } else {
      fn_();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    Q_EMIT error(error_text(failure), generation_);
  } else {
    Q_EMIT done(generation_);
  }
}

}  // namespace quillrake::ui::kit
