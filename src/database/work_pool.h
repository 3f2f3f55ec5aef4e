#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quillrake::database {

/// Worker count for the per-hand analysis: one thread per core but one, at least one.
inline int default_worker_count() {
  unsigned n = std::thread::hardware_concurrency();
  if (n == 0) return 1;
  return n > 1 ? static_cast<int>(n - 1) : 1;
}

/// Runs `work` over items [0, count) on `workers` threads in chunks of `chunk` items and hands
/// each result to the calling thread through `take`, in whatever order the workers finish.
/// `work` must not touch shared mutable state; `take` runs on the calling thread only. An
/// exception from `take` stops the workers and propagates once they have joined. Workers wait
/// while a few chunks per worker are already waiting to be taken, so a slow `take` (the database
/// writer) keeps memory bounded however many items there are.
template <typename Result>
void run_pool(size_t count, int workers, size_t chunk, const std::function<Result(size_t)>& work,
              const std::function<void(Result&&)>& take) {
  if (count == 0) return;
  std::mutex mutex;
  std::condition_variable ready;
  std::condition_variable space;
  std::deque<Result> results;
  size_t next = 0;
  bool stop = false;
  const int n = std::max(1, workers);
  const size_t max_waiting = std::max<size_t>(1, chunk) * static_cast<size_t>(n) * 4;
  const auto worker = [&] {
    for (;;) {
      size_t begin;
      {
        std::unique_lock<std::mutex> lock(mutex);
        space.wait(lock, [&] { return stop || results.size() < max_waiting; });
        if (stop || next >= count) return;
        begin = next;
        next = std::min(count, next + chunk);
      }
      size_t end = std::min(count, begin + chunk);
      std::vector<Result> done;
      done.reserve(end - begin);
      for (size_t i = begin; i < end; ++i) done.push_back(work(i));
      {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& r : done) results.push_back(std::move(r));
      }
      ready.notify_one();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) threads.emplace_back(worker);
  size_t taken = 0;
  try {
    while (taken < count) {
      std::optional<Result> item;
      {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return !results.empty(); });
        item.emplace(std::move(results.front()));
        results.pop_front();
      }
      space.notify_one();
      ++taken;
      take(std::move(*item));
    }
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    space.notify_all();
    for (auto& t : threads) t.join();
    throw;
  }
  for (auto& t : threads) t.join();
}

}  // namespace quillrake::database
