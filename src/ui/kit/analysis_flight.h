#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quillrake::ui::kit {

/// A stop request that the UI thread sets and a worker polls; a new one for every run.
class StopFlag {
 public:
  void set() noexcept { set_.store(true, std::memory_order_release); }
  bool is_set() const noexcept { return set_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> set_{false};
};

/// The stop test an analysis takes (the engine's and the read-only connection's StopCheck).
inline std::function<bool()> stop_check(std::shared_ptr<const StopFlag> flag) {
  return [flag = std::move(flag)] { return flag->is_set(); };
}

/// Coordinates one kind of expensive background analysis: at most one run at a time, at most
/// one request waiting to succeed it, no second run for the data just analysed, and a stop flag
/// that tells a run whose result is no longer wanted to end early. `Token` is any value
/// compared with ==; equal tokens must mean the same data. Used on the UI thread only.
template <class Token>
class AnalysisFlight {
 public:
  /// Called exactly once per run, on the UI thread, after the worker stopped; true only when
  /// the run's result was published.
  using Finish = std::function<void(bool success)>;
  /// Starts the work for a token without blocking; the work reads only the stop flag.
  using Start =
      std::function<void(const Token& token, std::shared_ptr<StopFlag> stop, Finish finish)>;

  explicit AnalysisFlight(Start start) : state_(std::make_shared<State>(std::move(start))) {}

  /// Asks for the data of `token`. Ignored when closed, or when nothing runs and `token` is
  /// the last completed one. While a run is active, its own token drops the waiting request
  /// (leaving any stop already set); another token becomes the one waiting request and stops
  /// the running run. Otherwise `token` is launched.
  void request(const Token& token) { state_->request(token); }
  /// Closes the flight for good: drops the waiting request and stops the running run.
  void cancel() {
    state_->closed = true;
    state_->drop_and_stop();
  }
  /// Drops the waiting request and stops the running run; the flight stays usable.
  void supersede() { state_->drop_and_stop(); }

  const std::optional<Token>& active() const { return state_->active; }
  const std::optional<Token>& pending() const { return state_->pending; }
  const std::optional<Token>& completed() const { return state_->completed; }
  bool closed() const { return state_->closed; }
  /// The running run's stop flag; null while nothing runs.
  const std::shared_ptr<StopFlag>& stop_flag() const { return state_->stop; }

 private:
  // Shared with the finish callbacks, which may outlive the flight.
  struct State : std::enable_shared_from_this<State> {
    explicit State(Start s) : start(std::move(s)) {}

    void request(const Token& token) {
      if (closed) return;
      if (!active) {
        if (completed && *completed == token) return;
        launch(token);
        return;
      }
      if (*active == token) {
        pending.reset();
        return;
      }
      pending = token;
      stop->set();
    }

    void drop_and_stop() {
      pending.reset();
      if (stop) stop->set();
    }

    void launch(const Token& token) {
      active = token;
      stop = std::make_shared<StopFlag>();
      const std::uint64_t run = ++runs;
      std::weak_ptr<State> weak = this->shared_from_this();
      start(token, stop, [weak, run](bool success) {
        if (std::shared_ptr<State> self = weak.lock()) self->finish(run, success);
      });
    }

    // A finish that is not the running run's (a stale or second call) is ignored.
    void finish(std::uint64_t run, bool success) {
      if (!active || run != runs) return;
      if (success && !closed) completed = active;
      active.reset();
      stop.reset();
      std::optional<Token> next = std::exchange(pending, std::nullopt);
      if (next && !closed && !(completed && *completed == *next)) launch(*next);
    }

    Start start;
    std::optional<Token> active;
    std::optional<Token> pending;
    std::optional<Token> completed;
    std::shared_ptr<StopFlag> stop;
    bool closed = false;
    std::uint64_t runs = 0;  // the number of the newest run
  };

  std::shared_ptr<State> state_;
};

}  // namespace quillrake::ui::kit
