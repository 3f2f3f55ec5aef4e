#pragma once

#include "ui/placeholders/plain_box.h"

namespace quillrake::ui::placeholders {

/// The onboarding dialog (first run and Help > "Getting Started..."); its result is not used.
class GettingStartedDialog : public PlainBox {
  Q_OBJECT
 public:
  explicit GettingStartedDialog(QWidget* parent = nullptr);
};

}  // namespace quillrake::ui::placeholders
