#include "ui/kit/busy_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QThread>
#include <exception>
#include <memory>

#include "ui/kit/progress_box.h"

namespace quillrake::ui::kit {

namespace {

// Keeps the box up while the work runs: without a cancel button, Esc or the title-bar close
// would hide it and free the window for a second start of the same work.
class KeepOpen : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void run_behind_busy_dialog(QWidget* parent, const QString& title, const QString& text,
                            const std::function<void()>& work) {
  QProgressDialog box(text, QString(), 0, 0, parent);
  box.setWindowTitle(title);
  box.setCancelButton(nullptr);
  box.setWindowModality(Qt::WindowModal);
  box.setMinimumDuration(0);
  auto* keep_open = new KeepOpen(&box);
  box.installEventFilter(keep_open);
  box.show();

  std::exception_ptr failure;
  std::unique_ptr<QThread> thread(QThread::create([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  }));
  thread->start();
  process_events_until([&] { return thread->isFinished(); }, 10);
  thread->wait();
  box.removeEventFilter(keep_open);
  box.close();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quillrake::ui::kit
