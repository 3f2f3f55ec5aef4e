/*
 * Checks that a piece of work run behind a busy box leaves the calling thread, that its result or
 * exception comes back to the caller, and that no box stays on screen. In the first test the work
 * blocks on a gate while a timer on the calling thread finds the visible box, records it, tries to
 * dismiss it and then opens the gate. The watcher must therefore exist before the blocking call
 * starts. The rethrow tests need no gate, since their work throws at once.
 */
#include "ui/kit/busy_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "ui/kit/gate.h"

namespace quillrake::ui::kit {
namespace {

using test::Gate;

// The defaults are the opposite of what the test expects (-1 against 0, a cancel button against
// none), so a box that was never recorded cannot pass by accident.
struct BoxSeen {
  bool found = false;
  QString title;
  QString text;
  int minimum = -1;
  int maximum = -1;
  bool has_cancel = true;
  Qt::WindowModality modality = Qt::NonModal;
  QWidget* parent = nullptr;
  bool survived_escape_and_close = false;
};

// Looks for the busy box from the UI thread's event loop, which the runner keeps turning, and
// opens the gate once it has seen it (or given up), so the work can end.
class BoxWatch {
 public:
  // The timer's lambda keeps `this` and a reference to the gate, so the gate must outlive the
  // watch.
  explicit BoxWatch(Gate& gate) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, &gate] {
      for (QWidget* widget : QApplication::allWidgets()) {
        auto* box = qobject_cast<QProgressDialog*>(widget);
        if (box == nullptr || !box->isVisible()) continue;
        seen.found = true;
        seen.title = box->windowTitle();
        seen.text = box->labelText();
        seen.minimum = box->minimum();
        seen.maximum = box->maximum();
        seen.has_cancel = !box->findChildren<QPushButton*>().isEmpty();
        seen.modality = box->windowModality();
        seen.parent = box->parentWidget();
        // Neither Esc nor the title-bar close takes it down while the work runs.
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        seen.survived_escape_and_close = box->isVisible();
        // A QPointer turns null when the box is deleted, so box_gone() can be asked after the call
        // has returned.
        box_ = box;
      }
      // At 5 ms a tick, 2000 ticks are about ten seconds. Opening the gate even then lets the work
      // end, and the test fails on seen.found instead of hanging.
      if (seen.found || ++ticks_ > 2000) {
        timer_.stop();
        gate.open();
      }
    });
    timer_.start();
  }
  bool box_gone() const { return box_.isNull() || !box_->isVisible(); }

  BoxSeen seen;

 private:
  QTimer timer_;
  QPointer<QProgressDialog> box_;
  int ticks_ = 0;
};

TEST(BusyDialog, ShowsAWindowModalBusyBoxWhileTheWorkRunsAndReturnsItsResult) {
  QWidget window;
  window.show();
  // Declared before the watch so that it is destroyed after it.
  Gate gate;
  BoxWatch watch(gate);
  std::thread::id worker_thread;
  const std::string result =
      run_with_busy_dialog(&window, "Backup My Data", "Backing up your hands...", [&] {
        worker_thread = std::this_thread::get_id();
        gate.wait();
        return std::string("backup.zip");
      });
  EXPECT_EQ(result, "backup.zip");
  EXPECT_NE(worker_thread, std::this_thread::get_id());
  EXPECT_FALSE(gate.timed_out());
  ASSERT_TRUE(watch.seen.found);
  EXPECT_EQ(watch.seen.title, "Backup My Data");
  EXPECT_EQ(watch.seen.text, "Backing up your hands...");
  // A range of 0 to 0 makes Qt draw a moving busy bar instead of a percentage.
  EXPECT_EQ(watch.seen.minimum, 0);
  EXPECT_EQ(watch.seen.maximum, 0);
  EXPECT_FALSE(watch.seen.has_cancel);
  EXPECT_EQ(watch.seen.modality, Qt::WindowModal);
  EXPECT_EQ(watch.seen.parent, &window);
  EXPECT_TRUE(watch.seen.survived_escape_and_close);
  EXPECT_TRUE(watch.box_gone());
}

// Has no std::exception base, so a helper that passed on just standard exceptions would lose it.
struct Thrown {
  int code;
};

struct RethrowCase {
  const char* name;
  std::function<void()> fail;
  std::function<bool()> caught_as_thrown;  // runs inside the catch of the caller
};

void PrintTo(const RethrowCase& c, std::ostream* os) { *os << c.name; }

class BusyDialogRethrowTest : public testing::TestWithParam<RethrowCase> {};

TEST_P(BusyDialogRethrowTest, AFailureOfAnyTypeReachesTheCallerAsItWasThrown) {
  bool rethrown = false;
  try {
    run_with_busy_dialog(nullptr, "Quillrake", "Generating demo data...", GetParam().fail);
  } catch (...) {
    // Must be called inside this handler: the bare throw in the callback re-raises the exception
    // being handled here, and with none in flight it would end the program.
    rethrown = GetParam().caught_as_thrown();
  }
  EXPECT_TRUE(rethrown);
  int boxes_left = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // A hidden box does not count, so one still waiting for its deletion is accepted.
    if (qobject_cast<QProgressDialog*>(widget) != nullptr && widget->isVisible()) ++boxes_left;
  }
  EXPECT_EQ(boxes_left, 0);
}

INSTANTIATE_TEST_SUITE_P(
    BusyDialog, BusyDialogRethrowTest,
    testing::Values(RethrowCase{"runtime_error", [] { throw std::runtime_error("disk full"); },
                                [] {
                                  // The inner handlers sort the exception by type, and a wrong
                                  // type gives false instead of escaping the test.
                                  try {
                                    throw;
                                  } catch (const std::runtime_error& e) {
                                    return std::string(e.what()) == "disk full";
                                  } catch (...) {
                                    return false;
                                  }
                                }},
                    RethrowCase{"own_type", [] { throw Thrown{7}; },
                                [] {
                                  try {
                                    throw;
                                  } catch (const Thrown& e) {
                                    return e.code == 7;
                                  } catch (...) {
                                    return false;
                                  }
                                }},
                    RethrowCase{"int", [] { throw 3; },
                                [] {
                                  try {
                                    throw;
                                  } catch (int e) {
                                    return e == 3;
                                  } catch (...) {
                                    return false;
                                  }
                                }}),
    [](const testing::TestParamInfo<RethrowCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quillrake::ui::kit
