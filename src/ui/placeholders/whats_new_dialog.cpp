/*
 * Puts the version into the box's title and passes the changelog through unchanged as its text.
 */
#include "ui/placeholders/whats_new_dialog.h"

namespace quillrake::ui::placeholders {

WhatsNewDialog::WhatsNewDialog(const QString& version, const QString& changelog, QWidget* parent)
    : PlainBox(QStringLiteral("What's New in ") + version, changelog, parent) {}

}  // namespace quillrake::ui::placeholders
