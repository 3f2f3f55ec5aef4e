/*
 * Keeps windows painting during long work on the UI thread by giving the event loop short turns
 * between steps.
 */
#include "ui/kit/progress_box.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace quillrake::ui::kit {

void process_pending_events() { QCoreApplication::processEvents(); }

bool process_events_until(const std::function<bool()>& finished, int poll_ms, double timeout_ms) {
  QElapsedTimer clock;
  clock.start();
  while (!finished()) {
    // Checked between passes, so a slow pass can overrun the limit.
    if (timeout_ms >= 0 && static_cast<double>(clock.elapsed()) >= timeout_ms) return false;
    process_pending_events();
    // The events may have finished the work, which makes another sleep needless.
    if (finished()) break;
    QThread::msleep(static_cast<unsigned long>(poll_ms));
  }
  return true;
}

ProgressBox::ProgressBox(QWidget* parent, const QString& title, const QString& text, int maximum,
                         int shown_after_ms, bool closes_when_full)
    : QProgressDialog(text, QString(), 0, maximum, parent) {
  setWindowTitle(title);
  setWindowModality(Qt::WindowModal);
  setCancelButton(nullptr);
  setMinimumDuration(shown_after_ms);
  setAutoClose(closes_when_full);
  // Qt closes the box from within its automatic reset, so both switches must agree.
  setAutoReset(closes_when_full);
}

void ProgressBox::advance(long long done) {
  setValue(static_cast<int>(done));
  process_pending_events();
}

void ProgressBox::advance(long long done, long long total) {
  // Set first: a value equal to the old maximum would count as full.
  setMaximum(static_cast<int>(total));
  advance(done);
}

}  // namespace quillrake::ui::kit
