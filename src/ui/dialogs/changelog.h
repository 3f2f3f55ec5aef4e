#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialogs/update_check.h"

class QTextBrowser;
class QUrl;
class QWidget;

// The release notes that travel with the program: CHANGELOG.md in the resource folder, one
// section per version, read afresh on every call (the program works without it); and the
// markdown display every update and what's-new dialog shows notes in.
namespace quillrake::ui::dialogs {

/// Every section of a changelog text in file order. A section starts at a line beginning
/// "## [" with at least one character before the first "]" on it and ending in a line break;
/// its date is the first YYYY-MM-DD after the "]" on that line (else empty), its body the text
/// up to the next section, trimmed. CR LF and CR read as LF.
std::vector<ChangelogEntry> parse_changelog(std::string_view text);

/// The sections of CHANGELOG.md in the resource folder; empty when the file does not exist.
/// Throws std::runtime_error when the file is not UTF-8 or cannot be read.
std::vector<ChangelogEntry> get_all_entries();

/// The body of the first section whose version text is exactly `version` (no ordering, no
/// "v" dropped), empty for an empty section; nothing when the file or the section is missing.
std::optional<std::string> get_changelog_entry(std::string_view version);

/// A text browser for downloaded or bundled notes: it follows no link itself, and a clicked
/// link opens in the browser only when it is an absolute https address.
QTextBrowser* notes_browser(QWidget* parent = nullptr);

/// Whether a clicked link in notes may be opened: an absolute https address with a host.
bool is_openable_notes_link(const QUrl& url);

/// Fills `browser` with markdown and spaces its blocks for reading: indent 18 px; headings 22 px
/// above (levels 1 and 2) or 14 px (deeper), none when first, 6 px below; list items 0 above and
/// 5 below; other blocks 0 above and 10 below; every line at 125 %.
void set_markdown(QTextBrowser* browser, const QString& md);

}  // namespace quillrake::ui::dialogs
