#pragma once

#include <QProgressDialog>
#include <QString>
#include <functional>

class QWidget;

// Long work that runs on the UI thread keeps the window painting through these: the one place
// the window's code hands the event loop a turn outside it.
namespace quillrake::ui::kit {

/// Processes the events waiting now (paints, input for modal boxes), then returns.
void process_pending_events();

/// Processes events until `finished()` holds, pausing `poll_ms` between passes; gives up after
/// `timeout_ms` (negative: never). Returns whether `finished()` held.
bool process_events_until(const std::function<bool()>& finished, int poll_ms,
                          double timeout_ms = -1);

/// A progress box of long work on the UI thread: window-modal, no cancel button, shown once
/// the work has taken `shown_after_ms` (0: at the first value). With `closes_when_full` it
/// closes itself when the value reaches the maximum.
class ProgressBox : public QProgressDialog {
 public:
  ProgressBox(QWidget* parent, const QString& title, const QString& text, int maximum,
              int shown_after_ms, bool closes_when_full = true);

  /// Sets the value, then lets the window paint while the work goes on.
  void advance(long long done);
  /// The same with a new maximum, for work that learns its size as it goes.
  void advance(long long done, long long total);
};

}  // namespace quillrake::ui::kit
