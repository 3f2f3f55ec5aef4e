/*
 * Answers each changelog lookup with nothing, whatever version it is given.
 */
#include "ui/placeholders/changelog.h"

namespace quillrake::ui::placeholders {

std::optional<std::string> get_changelog_entry(std::string_view) { return std::nullopt; }

}  // namespace quillrake::ui::placeholders
