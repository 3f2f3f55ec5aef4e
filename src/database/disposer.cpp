/*
 * Shared pointers pass through a mutex-guarded queue to one worker thread, which lets go of them
 * there.
 */
#include "database/disposer.h"

#include <utility>

namespace quillrake::database {

Disposer::Disposer(std::size_t max_waiting)
    : max_waiting_(max_waiting), thread_([this] { drain(); }) {}

Disposer::~Disposer() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Disposer::dispose(std::shared_ptr<const void> garbage) {
  if (!garbage) return;
  {
    std::lock_guard lock(mutex_);
    // An item being freed has already left the queue and is not counted.
    if (max_waiting_ == 0 || queue_.size() < max_waiting_) {
      queue_.push_back(std::move(garbage));
      wake_.notify_one();
      return;
    }
  }
  garbage.reset();  // behind: freed here, outside the lock
}

void Disposer::drain() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    while (!queue_.empty()) {
      std::shared_ptr<const void> garbage = std::move(queue_.front());
      queue_.pop_front();
      // Unlocked so that a slow free does not block callers of dispose.
      lock.unlock();
      garbage.reset();
      lock.lock();
    }
    // Tested only with the queue empty, so closing still frees what waits.
    if (closing_) return;
  }
}

Disposer& background_disposer() {
  static Disposer disposer;
  return disposer;
}

}  // namespace quillrake::database
