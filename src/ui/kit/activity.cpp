/*
 * Keeps two independent counters of running work, each announcing its new value after every
 * change, and tells by key whether work is an analysis.
 */
#include "ui/kit/activity.h"

#include <QCoreApplication>
#include <array>

namespace quillrake::ui::kit {

namespace {

constexpr std::array<QStringView, 3> ANALYSIS_KEYS = {u"focus_engine", u"leak_engine",
                                                      u"training_prep"};

// Never destroyed: workers may still end while the application shuts down.
Activity* make_counter() {
  auto* counter = new Activity();
  // The first caller may be on another thread, so the counter is moved to the application's
  // thread; with no application yet, it stays where it was made.
  if (QCoreApplication* app = QCoreApplication::instance()) counter->moveToThread(app->thread());
  return counter;
}

}  // namespace

void Activity::begin() {
  ++count_;
  Q_EMIT changed(count_);
}

void Activity::end() {
  if (count_ > 0) --count_;
  Q_EMIT changed(count_);
}

Activity& activity() {
  static Activity* counter = make_counter();
  return *counter;
}

Activity& analysis_activity() {
  static Activity* counter = make_counter();
  return *counter;
}

bool is_analysis_key(QStringView key) {
  for (QStringView analysis : ANALYSIS_KEYS) {
    if (key == analysis) return true;
  }
  return false;
}

}  // namespace quillrake::ui::kit
