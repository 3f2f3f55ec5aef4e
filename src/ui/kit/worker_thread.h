#pragma once

#include <QString>
#include <QThread>
#include <functional>

namespace quillrake::ui::kit {

/// A thread that runs one piece of background work for AsyncRunner. The work keeps its own
/// result (AsyncRunner hands it over on the UI thread); the worker reports only how it ended.
class StatsWorker : public QThread {
  Q_OBJECT
 public:
  /// `use_lock` holds the shared connection's query lock around the whole call of `fn`.
  StatsWorker(std::function<void()> fn, int generation, bool use_lock = true,
              QObject* parent = nullptr);

  int generation() const { return generation_; }
  bool use_lock() const { return use_lock_; }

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
};

}  // namespace quillrake::ui::kit
