#pragma once

#include <QString>

#include "ui/placeholders/plain_box.h"

namespace quillrake::ui::placeholders {

/// Shows the changelog entry of the running version.
class WhatsNewDialog : public PlainBox {
  Q_OBJECT
 public:
  WhatsNewDialog(const QString& version, const QString& changelog, QWidget* parent = nullptr);
};

}  // namespace quillrake::ui::placeholders
