#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QFrame;
class QPropertyAnimation;
class QPushButton;

namespace quillrake::ui::kit {

/// A centred row of view pills whose solid GREEN indicator marks the active view. Given the view
/// that was active before (another of the views) and with motion on, the indicator starts on
/// that pill and slides to the active one over 260 ms once the pills have their places; until
/// the slide ends the active pill keeps the inactive look. The owner rebuilds the row after each
/// choice, passing the view that was active before.
class PillTabs : public QWidget {
  Q_OBJECT
 public:
  static constexpr int SLIDE_MS = 260;

  /// `views` are the pill texts in order; `previous` counts only when it is another of them.
  /// A click on a pill calls `on_select` with its view.
  PillTabs(const QStringList& views, const QString& active, const QString& previous, int height,
           std::function<void(const QString&)> on_select, QWidget* parent = nullptr);

  QPushButton* button(const QString& view) const;
  /// The background frame under a view's pill.
  QFrame* background(const QString& view) const;
  QFrame* indicator() const { return indicator_; }
  /// The running slide, for tests to set its time; nullptr before it starts and after it ends.
  QPropertyAnimation* slide() const { return slide_; }
  /// Whether the slide is still to run or running.
  bool sliding() const { return slide_pending_ || slide_ != nullptr; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void style_pills();
  void place();
  int index_of(const QString& view) const;

  QStringList views_;
  int active_ = -1;
  int previous_ = -1;
  int radius_;
  bool slide_pending_ = false;
  std::vector<QPushButton*> buttons_;
  std::vector<QFrame*> backgrounds_;
  QFrame* indicator_;
  QPropertyAnimation* slide_ = nullptr;
};

}  // namespace quillrake::ui::kit
