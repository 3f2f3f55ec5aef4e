#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"

// Named hand-list filters (saved_filters.json) and which filter panels were left open
// (filter_panels.json), both per profile. The main process and hand-list window processes both
// write them, so every load-change-save holds the file's lock.
namespace quillrake::config {

/// One saved filter: its name as last saved and the hand filter it holds, kept opaque.
struct SavedFilter {
  std::string name;
  base::Json spec;
  bool operator==(const SavedFilter&) const = default;
};

/// The most a saved filter's name holds, in code points; the windows cut what is typed to it.
inline constexpr size_t SAVED_NAME_LIMIT = 60;

/// The first SAVED_NAME_LIMIT code points of the UTF-8 text `name` (an invalid subpart counts
/// as one).
std::string cut_saved_name(std::string_view name);

std::filesystem::path saved_filters_path();
std::filesystem::path panel_state_path();

/// The saved filters in file order; entries without a non-empty text name or an object filter are
/// dropped, and a missing or damaged file gives an empty list.
std::vector<SavedFilter> load_saved_filters();

/// Stores `spec` under `name` (trimmed): an entry whose name matches ignoring case takes the new
/// name and filter in its place, else a new entry is appended. Returns the new list.
std::vector<SavedFilter> save_filter(std::string_view name, const base::Json& spec);

/// Removes every entry whose name equals `name` exactly and rewrites the file even when nothing
/// matched. Returns the new list.
std::vector<SavedFilter> delete_saved_filter(std::string_view name);

/// The stored flag of a panel, or `fallback` when the file, the member or a true/false is
/// missing.
bool get_panel_open(std::string_view panel, bool fallback);

/// Stores a panel's flag, keeping the other panels' members.
void set_panel_open(std::string_view panel, bool open);

}  // namespace quillrake::config
