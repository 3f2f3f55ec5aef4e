/*
 * Fills the shared plain box with a fixed title and the database's path, read once while the
 * dialog is being built.
 */
#include "ui/placeholders/diagnostics_dialog.h"

#include "database/poker_database.h"

namespace quillrake::ui::placeholders {

DiagnosticsDialog::DiagnosticsDialog(database::PokerDatabase& db, QWidget* parent)
    : PlainBox(QStringLiteral("Database & Diagnostics"),
               QStringLiteral("Database: ") + QString::fromStdString(db.db_path()), parent) {}

}  // namespace quillrake::ui::placeholders
