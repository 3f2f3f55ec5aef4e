#pragma once

#include <QString>
#include <QWidget>

class QButtonGroup;
class QPushButton;

namespace quillrake::ui::app {

/// The filter bar's Cash/Tournament switch: two joined buttons, "$" for "cash" and "T" for
/// "tournament". Code that cannot name this class (the empty states of the UI kit) reaches it
/// through the meta-object: `value` and `set_value` are invokable and `changed` is a signal.
class GameTypeToggle : public QWidget {
  Q_OBJECT
 public:
  explicit GameTypeToggle(QWidget* parent = nullptr);

  /// "cash" (at first) or "tournament".
  Q_INVOKABLE QString value() const { return value_; }
  /// Selects `value` without emitting `changed`; any other text, or the current value, is
  /// ignored. A caller that switches the scope itself emits `changed` afterwards.
  Q_INVOKABLE void set_value(const QString& value);

  /// The button of one value, for tests and the tour.
  QPushButton* button(const QString& value) const;

 Q_SIGNALS:
  /// Only a click that changes the value emits, with the new value.
  void changed(const QString& value);

 private:
  void on_clicked(int index);
  void show_value();

  QString value_;
  QButtonGroup* group_;
  QPushButton* buttons_[2];
};

}  // namespace quillrake::ui::app
