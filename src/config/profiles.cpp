/*
 * Keeps the list of profiles and the active one in a JSON registry, read afresh from disk on each
 * call. Changes load, modify and save inside with_file_lock, so two processes creating profiles do
 * not lose each other's entry. A successful load yields an object whose profiles member holds the
 * default profile, with the built-in registry as fallback, and the other functions rely on that.
 * Switching the active profile only edits the registry.
 */
#include "config/profiles.h"

#include <QString>
#include <algorithm>
#include <optional>
#include <system_error>

#include "base/errors.h"
#include "base/json_writer.h"
#include "base/text.h"
#include "config/file_io.h"
#include "config/paths.h"

namespace quillrake::config {

namespace fs = std::filesystem;
using base::Json;

namespace {

struct Registry {
  Json data;
  // The file exists but could not be used; it is kept aside before the first save.
  bool file_damaged = false;
};

Json builtin_registry() {
  Json data = Json::object();
  data["active"] = std::string(DEFAULT_PROFILE_ID);
  data["profiles"] = Json::object();
  data["profiles"][std::string(DEFAULT_PROFILE_ID)] = {{"display_name", DEFAULT_DISPLAY_NAME}};
  return data;
}

bool usable(const Json& data) {
  if (!data.is_object()) return false;
  auto it = data.find("profiles");
  if (it == data.end()) return false;  // an empty object cannot hold "default"
  return it->is_object() && it->contains(std::string(DEFAULT_PROFILE_ID));
}

Registry _load_registry() {
  const fs::path path = registry_path();
  std::error_code ec;
  if (!fs::exists(path, ec)) return {builtin_registry(), false};
  // Missing and damaged are told apart: a file that exists but cannot be read, does not parse or
  // lacks the default profile is marked damaged. Callers that only read get the built-in registry,
  // and the file is left untouched.
  auto parsed = detail::read_json_file(path);
  if (parsed && usable(*parsed)) return {std::move(*parsed), false};
  return {builtin_registry(), true};
}

void _save_registry(const Registry& registry) {
  const fs::path path = registry_path();
  if (registry.file_damaged) {
    // A damaged registry may still name profiles whose folders hold data: keep it for repair
    // instead of replacing it with the built-in one.
    fs::path bad = path;
    bad += ".bad";
    std::error_code ec;
    // An older .bad file is replaced. This is the throwing form of rename, so a failure ends the
    // save before the damaged file is overwritten.
    if (fs::exists(path, ec)) fs::rename(path, bad);
  }
  detail::write_file_atomic(path, base::write_json(registry.data, base::JSON_INDENTED));
}

std::optional<std::string> display_name_of(const Json& profiles, const std::string& id) {
  auto it = profiles.find(id);
  if (it == profiles.end() || !it->is_object()) return std::nullopt;
  auto name = it->find("display_name");
  if (name == it->end() || !name->is_string()) return std::nullopt;
  return name->get<std::string>();
}

// The id is not checked against the profiles; for an unknown one, get_active_display_name falls
// back to the id itself.
std::string active_id(const Json& data) {
  auto it = data.find("active");
  if (it != data.end() && it->is_string()) return it->get<std::string>();
  return std::string(DEFAULT_PROFILE_ID);
}

// Builds an id from a-z, 0-9 and single underscores, which works as one folder name. Each run of
// other characters becomes one underscore, and those at the ends are dropped: "Café 5/10" gives
// "caf_5_10", and a name with no usable character gives "profile".
std::string _slugify(std::string_view name) {
  const QString lowered =
      QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toLower();
  std::string id;
  bool in_run = false;
  for (QChar c : lowered) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
      id.push_back(static_cast<char>(u));
      in_run = false;
    } else if (!in_run) {
      id.push_back('_');
      in_run = true;
    }
  }
  const size_t first = id.find_first_not_of('_');
  if (first == std::string::npos) return "profile";
  const size_t last = id.find_last_not_of('_');
  return id.substr(first, last - first + 1);
}

}  // namespace

fs::path registry_path() { return app_data_dir() / "profiles.json"; }

std::vector<std::pair<std::string, std::string>> list_profiles() {
  const Json data = _load_registry().data;
  const Json& profiles = data.at("profiles");
  std::vector<std::string> others;
  for (auto it = profiles.begin(); it != profiles.end(); ++it) {
    if (it.key() != DEFAULT_PROFILE_ID) others.push_back(it.key());
  }
  // UTF-8 byte order is code-point order.
  std::sort(others.begin(), others.end());
  std::vector<std::pair<std::string, std::string>> out;
  const std::string default_id(DEFAULT_PROFILE_ID);
  out.emplace_back(default_id, display_name_of(profiles, default_id).value_or(default_id));
  for (const auto& id : others) out.emplace_back(id, display_name_of(profiles, id).value_or(id));
  return out;
}

std::string get_active_profile_id() { return active_id(_load_registry().data); }

std::string get_active_display_name() {
  // One load serves both lookups, so id and name come from the same state of the file.
  const Json data = _load_registry().data;
  const std::string id = active_id(data);
  return display_name_of(data.at("profiles"), id).value_or(id);
}

void set_active_profile(std::string_view profile_id) {
  const std::string id(profile_id);
  detail::with_file_lock(registry_path(), [&] {
    Registry registry = _load_registry();
    if (!registry.data["profiles"].contains(id)) {
      // Throwing here skips the save, so the registry stays as it was, and the lock is released on
      // the way out.
      throw base::ValueError("Unknown profile: " + id);
    }
    registry.data["active"] = id;
    _save_registry(registry);
  });
}

std::string create_profile(std::string_view display_name) {
  const std::string name(base::trim(display_name));
  if (name.empty()) throw base::ValueError("Profile name can't be empty.");
  const std::string base_id = _slugify(name);
  std::string id;
  detail::with_file_lock(registry_path(), [&] {
    Registry registry = _load_registry();
    Json& profiles = registry.data["profiles"];
    id = base_id;
    // Numbering starts at 2: with poker and poker_2 taken, the new id is poker_3. A first profile
    // named Default gets default_2, because default is already present.
    for (int n = 2; profiles.contains(id); ++n) id = base_id + "_" + std::to_string(n);
    profiles[id] = {{"display_name", name}};
    _save_registry(registry);
  });
  return id;
}

}  // namespace quillrake::config
