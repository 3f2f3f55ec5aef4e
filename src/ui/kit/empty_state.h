#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace quillrake::ui::kit {

/// One way forward offered by an empty state: the button's label and what a click does.
using EmptyStateAction = std::pair<QString, std::function<void()>>;

/// The card a page shows in place of its content when it has nothing to show: a dashed,
/// centred card at most 520 px wide, 24 px below the widget's top, with a round badge holding a
/// line icon, a title (hidden while empty), a dim explanation and a centred row of buttons (the
/// first solid, the others outlined; the row hidden when there are none). Vertical size fixed.
class EmptyState : public QWidget {
  Q_OBJECT
 public:
  /// `icon` names a line icon of icon_pixmap (overview, sessions, trend, improve, population,
  /// data_analysis).
  explicit EmptyState(const QString& icon, const QString& title = QString(),
                      const QString& text = QString(), std::vector<EmptyStateAction> actions = {},
                      QWidget* parent = nullptr);

  /// Replaces the title, the explanation and the buttons (the old ones are deleted, also when
  /// this runs from one of their clicks).
  void set_content(const QString& title, const QString& text,
                   std::vector<EmptyStateAction> actions);

  /// The explanation alone, so the card can stand where a plain label stood.
  QString text() const;
  void setText(const QString& text);

  QFrame* card() const { return card_; }
  QLabel* badge() const { return badge_; }
  QLabel* title_label() const { return title_; }
  QLabel* text_label() const { return text_; }
  /// The holder of the buttons, named "emptyStateActions".
  QWidget* actions_holder() const { return actions_; }
  /// The buttons of the current actions, in order.
  std::vector<QPushButton*> buttons() const;

 private:
  QFrame* card_;
  QLabel* badge_;
  QLabel* title_;
  QLabel* text_;
  QWidget* actions_;
  QHBoxLayout* actions_row_;
};

/// The standard "change the period" action: focuses the filter bar's period list ("period_cb")
/// of `widget`'s top-level window and drops it open; nothing when that window has none.
void open_period_picker(QWidget* widget);

/// The standard "switch to cash games" action: when `widget`'s top-level window has the filter
/// bar's game-type switch ("game_type_toggle") and it is not on "cash", sets it to "cash" without
/// a signal and then emits its `changed("cash")` once, so the window reloads as after a click.
/// Nothing happens without the switch or when it is already on cash. The switch is reached
/// through its meta-object: invokable `value()` and `set_value(QString)`, signal
/// `changed(QString)`.
void switch_to_cash(QWidget* widget);

}  // namespace quillrake::ui::kit
