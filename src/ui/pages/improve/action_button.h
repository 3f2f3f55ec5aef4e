#pragma once

#include <QString>

#include "ui/pages/improve/card_kit/css_button.h"

namespace quillrake::ui::improve {

/// One of the three answers of a practice decision: a wide kit button with its label and, after
/// it, the key that answers the same, drawn dimmer ("Fold  F"). The buttons of a row share its
/// width.
class ActionButton : public card_kit::CssButton {
  Q_OBJECT
 public:
  ActionButton(const QString& label, const QString& key, QWidget* parent = nullptr);

  const QString& key() const { return key_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  /// The label's and the key's widths and the 8 px between them.
  double group_width() const;

  QString key_;
  QFont key_font_;
};

}  // namespace quillrake::ui::improve
