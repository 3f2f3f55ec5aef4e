/*
 * Keeps two JSON files in the profile folder: an array of named filters and an object of panel
 * flags. Each change takes the lock of its file, reads it afresh, alters the copy in memory and
 * replaces the file whole, so writers in different processes don't undo each other's changes.
 * Plain reads take no lock. Stored items are checked for type as they are read, so callers get
 * only usable values.
 */
#include "config/saved_filters.h"

#include <QString>

#include "base/text.h"
#include "config/file_io.h"
#include "config/paths.h"

namespace quillrake::config {

namespace fs = std::filesystem;
using base::Json;

namespace {

// Goes through QString because its lower-casing covers Unicode, so names with accented letters
// also match across case.
QString folded(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower();
}

std::vector<SavedFilter> read_filters() {
  std::vector<SavedFilter> out;
  std::optional<Json> file;
  try {
    file = detail::read_json_file(saved_filters_path());
  } catch (const std::exception&) {
    return out;
  }
  if (!file || !file->is_array()) return out;
  for (const auto& item : *file) {
    if (!item.is_object()) continue;
    auto name = item.find("name");
    auto spec = item.find("spec");
    if (name == item.end() || !name->is_string() || name->get<std::string>().empty()) continue;
    if (spec == item.end() || !spec->is_object()) continue;
    out.push_back({name->get<std::string>(), *spec});
  }
  return out;
}

void write_filters(const std::vector<SavedFilter>& filters) {
  Json array = Json::array();
  for (const auto& filter : filters) {
    Json entry = Json::object();
    entry["name"] = filter.name;
    entry["spec"] = filter.spec;
    array.push_back(std::move(entry));
  }
  detail::write_file_atomic(saved_filters_path(), base::write_json(array, base::JSON_INDENTED));
}

std::optional<Json> read_panels() {
  try {
    auto file = detail::read_json_file(panel_state_path());
    if (file && file->is_object()) return file;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

std::string cut_saved_name(std::string_view name) {
  size_t cut = 0;
  // Moves `cut` past one code point per round, so the cut never falls inside a character; a name
  // under the limit ends the loop early and is returned whole.
  for (size_t n = 0; n < SAVED_NAME_LIMIT && cut < name.size(); ++n)
    base::next_code_point(name, cut);
  return std::string(name.substr(0, cut));
}

fs::path saved_filters_path() { return fixed_profile_dir() / "saved_filters.json"; }
fs::path panel_state_path() { return fixed_profile_dir() / "filter_panels.json"; }

std::vector<SavedFilter> load_saved_filters() { return read_filters(); }

std::vector<SavedFilter> save_filter(std::string_view name, const Json& spec) {
  const std::string trimmed(base::trim(name));
  const QString key = folded(trimmed);
  std::vector<SavedFilter> filters;
  // The read belongs inside the lock: a list read earlier could lack a filter another process has
  // just added, and the write would then drop it.
  detail::with_file_lock(saved_filters_path(), [&] {
    filters = read_filters();
    bool replaced = false;
    for (auto& filter : filters) {
      // Saving "btn open" when "BTN Open" exists renames that entry where it stands; only the
      // first match is changed.
      if (folded(filter.name) == key) {
        filter.name = trimmed;
        filter.spec = spec;
        replaced = true;
        break;
      }
    }
    if (!replaced) filters.push_back({trimmed, spec});
    write_filters(filters);
  });
  return filters;
}

std::vector<SavedFilter> delete_saved_filter(std::string_view name) {
  std::vector<SavedFilter> filters;
  detail::with_file_lock(saved_filters_path(), [&] {
    filters = read_filters();
    // Compares exactly, unlike save_filter: deleting "btn" leaves "BTN" in place.
    std::erase_if(filters, [&](const SavedFilter& filter) { return filter.name == name; });
    write_filters(filters);
  });
  return filters;
}

bool get_panel_open(std::string_view panel, bool fallback) {
  auto panels = read_panels();
  if (!panels) return fallback;
  auto it = panels->find(std::string(panel));
  if (it == panels->end() || !it->is_boolean()) return fallback;
  return it->get<bool>();
}

void set_panel_open(std::string_view panel, bool open) {
  detail::with_file_lock(panel_state_path(), [&] {
    // Without a readable object the flags start from an empty one, so the first call creates the
    // file's content.
    Json panels = read_panels().value_or(Json::object());
    panels[std::string(panel)] = open;
    detail::write_file_atomic(panel_state_path(), base::write_json(panels, base::JSON_DATABASE));
  });
}

}  // namespace quillrake::config
