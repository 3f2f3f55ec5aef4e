/*
 * Builds a placeholder card once in the constructor and leaves everything that varies to
 * set_content, which may run again at any time. The buttons are kept in no list: the layout holds
 * them between two stretches and a property marks the current ones, which buttons() reads back.
 * The two functions at the end are ready-made actions that find their target by object name in the
 * top-level window and do nothing when it is absent.
 */
#include "ui/kit/empty_state.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/guarded.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::kit {

namespace {

// Set to true on the buttons of the current actions and to false on retired ones, which may live
// on until the event loop deletes them.
constexpr const char* BUTTON_PROPERTY = "emptyStateButton";

// The card's dashed outline, drawn here: the sheet's own dashed border comes out as faint dots a
// pixel apart. Dashes of 3 px with gaps of 3 px, as browsers draw a 1 px dashed border.
class DashedCard : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen{QColor(BORDER), 1.0};
    // The pattern counts in pen widths, so 3.0 means 3 px only while the pen is 1 px wide.
    pen.setDashPattern({3.0, 3.0});
    // Qt's default square cap would lengthen each dash by half a pen width at both ends, giving 4
    // px dashes with 2 px gaps.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so an inset of half a pixel puts the 1 px line exactly on
    // the outermost pixels. The radius shrinks with it, from the sheet's 8 to 7.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
  }
};

// Plain text keeps Qt from reading a title or explanation that contains tags as markup.
QLabel* wrapped_label(int size, const char* colour, int weight) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;"
                                      " background: transparent; border: none;")
                           .arg(QLatin1String(colour), QString::fromLatin1(std::to_string(size)),
                                QString::fromLatin1(std::to_string(weight))));
  return label;
}

}  // namespace

EmptyState::EmptyState(const QString& icon, const QString& title, const QString& text,
                       std::vector<EmptyStateAction> actions, QWidget* parent)
    : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 24, 0, 0);
  outer->setSpacing(0);
  auto* centred = new QHBoxLayout;
  centred->setContentsMargins(0, 0, 0, 0);
  outer->addLayout(centred);

  card_ = new DashedCard;
  card_->setObjectName(QStringLiteral("emptyState"));
  // The edge is painted by the card; the sheet keeps its 1 px in the geometry.
  card_->setStyleSheet(
      QStringLiteral("QFrame#emptyState { background: transparent;"
                     " border: 1px solid transparent; border-radius: 8px; }"));
  card_->setMaximumWidth(520);
  card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The card takes the free width up to its maximum; the stretches share what is left.
  centred->addStretch(0);
  centred->addWidget(card_, 1);
  centred->addStretch(0);

  auto* rows = new QVBoxLayout(card_);
  rows->setContentsMargins(32, 28, 32, 28);
  rows->setSpacing(10);

  badge_ = new QLabel;
  badge_->setFixedSize(44, 44);
  badge_->setAlignment(Qt::AlignCenter);
  // The radius is half of the fixed 44 px side, which makes the badge a circle; change both
  // together.
  badge_->setStyleSheet(
      QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 22px; }")
          .arg(QLatin1String(BG3), QLatin1String(BORDER)));
  badge_->setPixmap(icon_pixmap(icon, QColor(DIM), 20));
  rows->addWidget(badge_, 0, Qt::AlignHCenter);

  rows->addSpacing(4);
  title_ = wrapped_label(15, TEXT, 600);
  rows->addWidget(title_);
  text_ = wrapped_label(13, DIM, 400);
  rows->addWidget(text_);

  rows->addSpacing(6);
  actions_ = new QWidget;
  actions_->setObjectName(QStringLiteral("emptyStateActions"));
  actions_->setStyleSheet(QStringLiteral("QWidget#emptyStateActions { background: transparent; }"));
  actions_row_ = new QHBoxLayout(actions_);
  actions_row_->setContentsMargins(0, 0, 0, 0);
  actions_row_->setSpacing(8);
  // The buttons go between these two equal stretches, which keeps the row centred. set_content
  // relies on the first one being at index 0.
  actions_row_->addStretch(1);
  actions_row_->addStretch(1);
  rows->addWidget(actions_);

  set_content(title, text, std::move(actions));
}

void EmptyState::set_content(const QString& title, const QString& text,
                             std::vector<EmptyStateAction> actions) {
  title_->setText(title);
  title_->setVisible(!title.isEmpty());
  text_->setText(text);

  // buttons() returns its own vector, so taking buttons out of the layout does not disturb this
  // loop.
  for (QPushButton* old : buttons()) {
    actions_row_->removeWidget(old);
    old->hide();
    old->setProperty(BUTTON_PROPERTY, false);
    old->deleteLater();  // it may be the button whose click is running now
  }
  int at = 1;  // after the leading stretch
  for (auto& [label, callback] : actions) {
    auto* button = new QPushButton(label, actions_);
    // Only the first button is inserted at index 1, so it alone keeps the default look.
    if (at > 1) secondary(button);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty(BUTTON_PROPERTY, true);
    // The button is also the connection's context and the lambda owns the callback, so both last
    // until the deferred deletion, even when the callback calls set_content. An empty callback
    // gives a button that does nothing.
    connect(button, &QPushButton::clicked, button, guarded([callback = std::move(callback)] {
              if (callback) callback();
            }));
    actions_row_->insertWidget(at++, button);
  }
  // The loop moved the callbacks out but left the elements in place, so the vector still tells
  // whether there were actions.
  actions_->setVisible(!actions.empty());
}

std::vector<QPushButton*> EmptyState::buttons() const {
  std::vector<QPushButton*> found;
  for (int i = 0; i < actions_row_->count(); ++i) {
    // A stretch has no widget, and casting its null pointer gives null again, so stretches are
    // skipped.
    auto* button = qobject_cast<QPushButton*>(actions_row_->itemAt(i)->widget());
    if (button != nullptr && button->property(BUTTON_PROPERTY).toBool()) found.push_back(button);
  }
  return found;
}

QString EmptyState::text() const { return text_->text(); }

void EmptyState::setText(const QString& text) { text_->setText(text); }

void open_period_picker(QWidget* widget) {
  if (widget == nullptr) return;
  auto* period = widget->window()->findChild<QComboBox*>(QStringLiteral("period_cb"));
  if (period == nullptr) return;
  period->setFocus(Qt::OtherFocusReason);
  period->showPopup();
}

void switch_to_cash(QWidget* widget) {
  if (widget == nullptr) return;
  QObject* toggle = widget->window()->findChild<QObject*>(QStringLiteral("game_type_toggle"));
  if (toggle == nullptr) return;
  QString value;
  // The call goes by name and fails when the object has no such method, in which case nothing is
  // changed. It has to be direct because the returned value is needed on the next lines.
  if (!QMetaObject::invokeMethod(toggle, "value", Qt::DirectConnection,
                                 Q_RETURN_ARG(QString, value))) {
    return;
  }
  const QString cash = QStringLiteral("cash");
  if (value == cash) return;
  if (!QMetaObject::invokeMethod(toggle, "set_value", Qt::DirectConnection, Q_ARG(QString, cash))) {
    return;
  }
  // Emitted last, so a slot that asks the switch for its value already finds "cash".
  QMetaObject::invokeMethod(toggle, "changed", Qt::DirectConnection, Q_ARG(QString, cash));
}

}  // namespace quillrake::ui::kit
