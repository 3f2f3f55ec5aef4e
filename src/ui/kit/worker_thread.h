#pragma once

#include <QString>
#include <QThread>
#include <exception>
#include <functional>

namespace quillrake::ui::kit {

/// A thread that runs one function and reports how it ended: the window's one shape of
/// background work (AsyncRunner's loads, the live import's parse and write steps). The function
/// keeps its own result; the owner picks it up on the UI thread when `done` arrives.
class WorkerThread : public QThread {
  Q_OBJECT
 public:
  /// `use_lock` holds the shared connection's query lock around the whole call of `fn`;
  /// `generation` travels back with the signals so an owner can tell a stale run.
  explicit WorkerThread(std::function<void()> fn, int generation = 0, bool use_lock = false,
                        QObject* parent = nullptr);

  int generation() const { return generation_; }
  bool use_lock() const { return use_lock_; }
  /// What `fn` threw, once `error` was emitted; empty before and after a clean run.
  std::exception_ptr failure() const { return failure_; }

 Q_SIGNALS:
  /// `fn` returned; emitted after the lock was released.
  void done(int generation);
  /// `fn` failed; `message` is the failure's text (possibly empty, see error_text).
  void error(const QString& message, int generation);

 protected:
  void run() override;

 private:
  std::function<void()> fn_;
  int generation_;
  bool use_lock_;
  std::exception_ptr failure_;
};

}  // namespace quillrake::ui::kit
