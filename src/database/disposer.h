#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// Freeing a large structure (a written batch of rows, a feed of millions of nodes) is a
// noticeable share of the time of the thread that lets go of it. A Disposer takes such things
// over and frees them on a thread of its own, so that thread can get on with its work.
namespace quillrake::database {

class Disposer {
 public:
  /// With `max_waiting` above 0, at most that many handed-over things wait; when freeing falls
  /// that far behind, `dispose` frees on the caller's thread instead.
  explicit Disposer(std::size_t max_waiting = 0);
  Disposer(const Disposer&) = delete;
  Disposer& operator=(const Disposer&) = delete;
  /// Frees everything still waiting, then joins the thread.
  ~Disposer();

  /// Takes `garbage` over (nullptr is ignored).
  void dispose(std::shared_ptr<const void> garbage);

 private:
  void drain();

  const std::size_t max_waiting_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<const void>> queue_;
  bool closing_ = false;
  std::thread thread_;  // last: starts once the rest is built
};

/// The process's own unbounded disposer, joined at exit.
Disposer& background_disposer();

}  // namespace quillrake::database
