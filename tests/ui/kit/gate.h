#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quillrake::test {

/// Holds worker threads until the test opens it. A worker gives up after a long limit so that
/// a broken test cannot hang the suite; `timed_out` then tells.
class Gate {
 public:
  void open() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    if (!changed_.wait_for(hold, std::chrono::seconds(30), [this] { return open_; }))
      timed_out_ = true;
  }
  bool timed_out() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return timed_out_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool timed_out_ = false;
};

}  // namespace quillrake::test
