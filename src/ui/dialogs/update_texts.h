#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "ui/dialogs/update_check.h"

// The look and the texts the update prompt, the download dialog and the version manager share.
namespace quillrake::ui::dialogs {

/// The dialogs' style sheet: the application style sheet, then the rules for these dialogs' text
/// browsers, progress bars and the version list (object name "versionList").
const QString& dialog_style();

/// An ISO date as "5 Mar 2026" (day without leading zero, English month, four-digit year);
/// empty for a missing or malformed date.
QString fmt_date(const std::optional<std::string>& iso);

/// Bytes as MiB with one decimal and " MB" (419,430,400 gives "400.0 MB"); empty for 0 or none.
QString fmt_mb(std::optional<long long> bytes);

/// One markdown section per entry, in order, separated by a blank line: "## " + version (with
/// "  ·  " and the date when it has one), a blank line, then the body with every "### " line
/// made "#### ", so the version stays the largest heading.
QString changes_markdown(const std::vector<ChangelogEntry>& entries);

}  // namespace quillrake::ui::dialogs
