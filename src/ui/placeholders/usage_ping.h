#pragma once

#include "ui/placeholders/plain_box.h"

namespace quillrake::ui::placeholders {

/// The build switch of the usage ping and its consent question: off in this build, so the
/// question is never asked, no ping is sent and Settings hides the ping's check box.
inline constexpr bool USAGE_PING_LIVE = false;

/// The consent question; accepted means the player opts in.
class UsagePingPromptDialog : public PlainBox {
  Q_OBJECT
 public:
  explicit UsagePingPromptDialog(QWidget* parent = nullptr);
};

/// Sends at most one usage ping a day when the ping is live and enabled; never fails. With the
/// ping off in this build it does nothing.
void send_usage_ping_if_due();

}  // namespace quillrake::ui::placeholders
