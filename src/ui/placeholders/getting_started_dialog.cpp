/*
 * Supplies the title and introductory text for the shared plain box, which does the layout, the
 * word wrap and the closing. The parent is passed through to it.
 */
#include "ui/placeholders/getting_started_dialog.h"

namespace quillrake::ui::placeholders {

GettingStartedDialog::GettingStartedDialog(QWidget* parent)
    : PlainBox(QStringLiteral("Getting Started"),
               QStringLiteral("Quillrake reads your hand histories and turns them into results, "
                              "statistics and leaks. Use the sidebar or Ctrl+1 to Ctrl+6 to move "
                              "between the pages, and the filter bar to choose what they show."),
               parent) {}

}  // namespace quillrake::ui::placeholders
