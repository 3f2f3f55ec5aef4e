#include "ui/kit/crash_box.h"

#include <QApplication>
#include <QString>
#include <QThread>

#include "config/crash_handler.h"
#include "ui/kit/asker.h"

namespace quillrake::ui::kit {

void show_crash_box() {
  QCoreApplication* app = QCoreApplication::instance();
  // Widgets can only be made on the application's thread, and only with a QApplication.
  if (qobject_cast<QApplication*>(app) == nullptr || QThread::currentThread() != app->thread()) {
    return;
  }
  show_critical(nullptr, QStringLiteral("Quillrake"),
                QString::fromStdString(config::crash_message_text()));
}

void install_crash_box() { config::set_crash_notifier(&show_crash_box); }

}  // namespace quillrake::ui::kit
