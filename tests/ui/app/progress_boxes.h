// Notes the progress boxes an import or a rebuild shows, as they were when they first showed.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QString>
#include <QVariant>
#include <vector>

namespace quillrake::test {

struct ShownBox {
  QString title;
  QString text;
  int maximum = 0;
  bool window_modal = false;
  bool cancel_button = false;
  const QWidget* parent = nullptr;
};

// Installed on the application for its lifetime; each box is noted once.
class BoxRecorder : public QObject {
 public:
  BoxRecorder() { QCoreApplication::instance()->installEventFilter(this); }
  ~BoxRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  std::vector<ShownBox> shown;

  // The boxes shown whose text begins with `start`.
  std::vector<ShownBox> saying(const QString& start) const {
    std::vector<ShownBox> found;
    for (const ShownBox& box : shown)
      if (box.text.startsWith(start)) found.push_back(box);
    return found;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QProgressDialog*>(watched);
    if (box != nullptr && event->type() == QEvent::Show && !box->property("recorded").toBool()) {
      box->setProperty("recorded", true);  // a box may show again after its reset
      shown.push_back({box->windowTitle(), box->labelText(), box->maximum(),
                       box->windowModality() == Qt::WindowModal,
                       box->findChild<QPushButton*>() != nullptr, box->parentWidget()});
    }
    return false;
  }
};

}  // namespace quillrake::test
