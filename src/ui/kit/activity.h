#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

namespace quillrake::ui::kit {

/// A count of running background threads that views can follow (the loading strip follows the
/// page-query counter). Used on the UI thread only.
class Activity : public QObject {
  Q_OBJECT
 public:
  explicit Activity(QObject* parent = nullptr) : QObject(parent) {}

  /// Threads now running; never negative.
  int count() const { return count_; }
  /// Adds one, then emits changed.
  void begin();
  /// Takes one away, never going below zero, then emits changed (also at zero).
  void end();

 Q_SIGNALS:
  /// After every begin and end, with the new count.
  void changed(int count);

 private:
  int count_ = 0;
};

/// The process-wide page-query counter; made on first use, kept for the life of the process.
Activity& activity();
/// The process-wide analysis counter, kept apart so a long analysis does not keep the loading
/// strip moving.
Activity& analysis_activity();

/// Whether work on this channel counts as an analysis: "focus_engine", "leak_engine" and
/// "training_prep".
bool is_analysis_key(QStringView key);

}  // namespace quillrake::ui::kit
