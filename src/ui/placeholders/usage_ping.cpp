/*
 * Supplies the fixed title and question of the consent box; send_usage_ping_if_due has an empty
 * body.
 */
#include "ui/placeholders/usage_ping.h"

namespace quillrake::ui::placeholders {

UsagePingPromptDialog::UsagePingPromptDialog(QWidget* parent)
    : PlainBox(QStringLiteral("Usage Ping"),
               QStringLiteral("Send an anonymous usage ping when the app opens?"), parent) {}

void send_usage_ping_if_due() {}

}  // namespace quillrake::ui::placeholders
