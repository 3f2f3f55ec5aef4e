#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>

// Waiting for a page's worker in the benchmarks that time pages.
namespace quillrake::bench {

/// Sleeps until events come and handles them until `done` holds, as the window's event loop
/// does, so the UI thread does not spin beside the worker whose answer it waits for; false after
/// two minutes (a timer wakes the wait now and then to see).
template <typename F>
bool wait_for_events_until(F&& done) {
  QTimer wake;
  wake.start(100);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (std::chrono::steady_clock::now() > limit) return false;
  }
  return true;
}

}  // namespace quillrake::bench
