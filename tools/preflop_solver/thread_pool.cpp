/*
 * Shares the indices of one job between the calling thread and workers that sleep between jobs.
 * parallel_for sets the job up under mutex_ and raises generation_ to wake them; each thread then
 * draws indices from next_ until count_ is reached.
 */
#include "thread_pool.h"

namespace quillrake::tools::preflop_solver {

ThreadPool::ThreadPool(int threads) {
  for (int t = 1; t < threads; ++t) {
    workers_.emplace_back([this] {
      unsigned seen = 0;
      for (;;) {
        {
          std::unique_lock lock(mutex_);
          // Comparing generations ignores spurious wake-ups and catches a job posted before the
          // wait began.
          wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
          if (stopping_) return;
          seen = generation_;
          ++busy_;
        }
        work_on_current();
        {
          std::lock_guard lock(mutex_);
          if (--busy_ == 0) done_.notify_all();
        }
      }
    });
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& w : workers_) w.join();
}

void ThreadPool::work_on_current() {
  for (;;) {
    const int i = next_.fetch_add(1);
    if (i >= count_) return;
    (*job_)(i);
  }
}

void ThreadPool::parallel_for(int count, const std::function<void(int)>& fn) {
  if (count <= 0) return;
  {
    std::lock_guard lock(mutex_);
    job_ = &fn;
    count_ = count;
    next_.store(0);
    ++generation_;
    ++busy_;  // the calling thread
  }
  wake_.notify_all();
  work_on_current();
  std::unique_lock lock(mutex_);
  --busy_;
  // fn is held by pointer, so the caller waits for the busy workers.
  done_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace quillrake::tools::preflop_solver
