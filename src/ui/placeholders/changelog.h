#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillrake::ui::placeholders {

/// The changelog section of `version`, or nothing when the changelog or the section is missing.
/// No changelog is read yet, so there is never one.
std::optional<std::string> get_changelog_entry(std::string_view version);

}  // namespace quillrake::ui::placeholders
