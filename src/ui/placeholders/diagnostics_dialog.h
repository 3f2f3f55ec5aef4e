#pragma once

#include "ui/placeholders/plain_box.h"

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::placeholders {

/// Tools > "Database & Diagnostics...": names the profile database for now.
class DiagnosticsDialog : public PlainBox {
  Q_OBJECT
 public:
  explicit DiagnosticsDialog(database::PokerDatabase& db, QWidget* parent = nullptr);
};

}  // namespace quillrake::ui::placeholders
