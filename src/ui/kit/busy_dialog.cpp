#include "ui/kit/busy_dialog.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QThread>
#include <exception>
#include <memory>

namespace quillrake::ui::kit {

void run_behind_busy_dialog(QWidget* parent, const QString& title, const QString& text,
                            const std::function<void()>& work) {
  QProgressDialog box(text, QString(), 0, 0, parent);
  box.setWindowTitle(title);
  box.setCancelButton(nullptr);
  box.setWindowModality(Qt::WindowModal);
  box.setMinimumDuration(0);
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
  while (!thread->isFinished()) {
    QCoreApplication::processEvents();
    thread->wait(50);
  }
  thread->wait();
  box.close();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quillrake::ui::kit
