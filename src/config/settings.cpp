/*
 * Reads and writes the profile's settings as one JSON map, laying the file's values over a table
 * of defaults. The getters go through load_settings and a typed helper, which gives a fallback or
 * nothing when the stored value has the wrong type. The single-key setters go through put or
 * update, which load, change and rewrite the map while holding the file's lock. Values that must
 * obey a rule, such as the seat or a finite number, are checked before that lock is taken.
 */
#include "config/settings.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "base/errors.h"
#include "config/file_io.h"
#include "config/logging.h"
#include "config/paths.h"

namespace quillrake::config {

namespace fs = std::filesystem;
using base::Json;

namespace {

// Keys that are always present in the loaded map, in the order they are written.
const Json& defaults() {
  // Built on the first call and shared afterwards; load_settings copies it, so the table itself
  // never changes.
  static const Json table = [] {
    Json d = Json::object();
    d["hero_aliases"] = Json::array();
    d["hero_name"] = nullptr;
    d["currency_symbol"] = nullptr;
    d["position_table_stat_ids"] = nullptr;
    d["overall_stat_ids"] = nullptr;
    d["rakeback_pct"] = nullptr;
    d["trend_stat_ids"] = nullptr;
    d["trend_interval_days"] = 14;
    d["hand_history_dirs"] = Json::array();
    d["last_seen_version"] = nullptr;
    d["live_auto_refresh_enabled"] = true;
    d["last_auto_backup_date"] = nullptr;
    d["usage_ping_id"] = nullptr;
    d["usage_ping_enabled"] = false;
    d["usage_ping_asked"] = false;
    d["usage_ping_last_sent_at"] = nullptr;
    d["preferred_seat"] = "bottom";
    d["replayer_hide_names"] = false;
    d["replayer_show_known_hole_cards"] = true;
    d["replayer_show_hero_hole_cards"] = true;
    d["replayer_chips_in_bb"] = true;
    return d;
  }();
  return table;
}

// Repeats the table's value for trend_interval_days, so change both together: the table answers
// when the key is absent, this constant when the stored value can't be used.
constexpr int DEFAULT_TREND_INTERVAL_DAYS = 14;
// This key and the next have no entry in the table, so these constants answer both for an absent
// key and for an unusable value.
constexpr int DEFAULT_MIN_SAMPLE = 100;
constexpr double DEFAULT_MAX_CI = 0.05;

// Takes no lock itself; the caller must already hold the one for settings_path().
void write_settings(const Json& settings) {
  if (!settings.is_object()) throw base::ValueError("settings must be a JSON object");
  // Serialise first: a value the writer refuses must not cost the old file.
  const std::string text = base::write_json(settings, base::JSON_INDENTED);
  detail::write_file_atomic(settings_path(), text);
}

// The load happens inside the lock so that `change` works on the latest saved values. An exception
// from `change` or from serialising leaves the old file as it was. It calls write_settings and not
// save_settings, which would ask for the same lock again.
void update(const std::function<void(Json&)>& change) {
  const fs::path path = settings_path();
  detail::with_file_lock(path, [&] {
    Json settings = load_settings();
    change(settings);
    write_settings(settings);
  });
}

void put(const char* key, Json value) {
  update([&](Json& settings) { settings[key] = std::move(value); });
}

// Gives nothing only when the key is in neither the table nor the file. A key whose value is null
// comes back as a JSON null, so callers must still check the type.
std::optional<Json> stored(const char* key) {
  Json settings = load_settings();
  auto it = settings.find(key);
  if (it == settings.end()) return std::nullopt;
  return std::move(*it);
}

std::optional<std::string> get_text(const char* key) {
  auto value = stored(key);
  if (value && value->is_string()) return value->get<std::string>();
  return std::nullopt;
}

// No text is stored as null and the key stays in the map; get_text reads null back as nothing.
void put_text(const char* key, const std::optional<std::string>& text) {
  put(key, text ? Json(*text) : Json(nullptr));
}

// Accepts only a JSON true or false; 1 or "true" gives the fallback. For a key in the defaults
// table the fallback must equal the table's value, or a missing and a mistyped entry would read
// differently.
bool get_flag(const char* key, bool fallback) {
  auto value = stored(key);
  if (value && value->is_boolean()) return value->get<bool>();
  return fallback;
}

// Skips items that are not text and keeps the rest in order: ["a", 3, "b"] gives "a" and "b".
StringList texts_of(const Json& array) {
  StringList out;
  for (const auto& item : array) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

// Keeps null and an empty array apart: null gives nothing, [] gives an empty list.
std::optional<StringList> get_text_list(const char* key) {
  auto value = stored(key);
  if (value && value->is_array()) return texts_of(*value);
  return std::nullopt;
}

void put_text_list(const char* key, const std::optional<StringList>& list) {
  put(key, list ? Json(*list) : Json(nullptr));
}

// Cuts a fraction off towards zero, so 14.7 gives 14.
std::optional<long long> whole_number(const Json& value) {
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number_float()) {
    const double x = value.get<double>();
    // The bound keeps the cast within the range of long long, where a larger double would be
    // undefined behaviour; it also lies below 2^53, up to which a double holds whole numbers
    // exactly.
    if (std::isfinite(x) && std::abs(x) < 9.0e15) return static_cast<long long>(x);
  }
  return std::nullopt;
}

int get_int(const char* key, int fallback, long long least) {
  auto value = stored(key);
  if (!value) return fallback;
  auto n = whole_number(*value);
  // Compared as long long before narrowing: 3000000000 exceeds the largest int, 2147483647, and
  // gives the fallback instead of a wrapped number. With `least` at 1, a stored 0 gives the
  // fallback too.
  if (!n || *n < least || *n > std::numeric_limits<int>::max()) return fallback;
  return static_cast<int>(*n);
}

// JSON has no form for NaN or infinity. Checking here stops the setter before any lock or read and
// names the key in the message.
void require_finite(double x, const char* key) {
  if (!std::isfinite(x)) {
    throw base::ValueError(std::string(key) + " must be a finite number");
  }
}

// Must sort first, since std::unique drops only neighbouring duplicates: "Bob", "al", "Bob"
// becomes "Bob", "al", capitals coming before small letters. The list is taken by value, so the
// caller's stays as it was.
StringList sorted_unique(StringList names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// A settings file over the cap is said once per process and size, not at every getter.
void log_oversized(const fs::path& path, std::uintmax_t size) {
  static std::mutex mutex;
  static std::set<std::pair<std::string, std::uintmax_t>> told;
  {
    // Guards only the set; the block ends before the logger is called, so no thread waits on the
    // logging of another.
    std::lock_guard<std::mutex> hold(mutex);
    // emplace reports false for a path and size already told; the same file at a new size is
    // logged again.
    if (!told.emplace(path.string(), size).second) return;
  }
  get_logger("config.settings")
      .warning(path.string() + " is larger than 1 MiB (" + std::to_string(size) +
               " bytes), more than any settings file holds; reading the defaults instead");
}

}  // namespace

fs::path settings_path() { return fixed_profile_dir() / "settings.json"; }

Json load_settings() {
  Json settings = defaults();
  std::optional<Json> file;
  try {
    const fs::path path = settings_path();
    std::error_code ec;
    // With an error code, a missing file doesn't throw here; the size test is then skipped and
    // read_json_file deals with the path.
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > MAX_SETTINGS_FILE_BYTES) {
      log_oversized(path, size);
      return settings;
    }
    // The cap is passed again because the file can grow after its size was taken.
    file = detail::read_json_file(path, MAX_SETTINGS_FILE_BYTES);
  } catch (const std::exception&) {
    // No data folder to be had: readers still answer with the defaults.
  }
  if (file && file->is_object()) {
    // Replaces whole values and doesn't merge inside them; a null in the file also overrides its
    // default. Keys outside the table are kept, so a setter that rewrites the map doesn't lose
    // them.
    for (auto it = file->begin(); it != file->end(); ++it) settings[it.key()] = it.value();
  }
  return settings;
}

// Replaces the file with the caller's map without reading it again, so a change saved since that
// map was loaded is overwritten. To change one key, use its setter.
void save_settings(const Json& settings) {
  detail::with_file_lock(settings_path(), [&] { write_settings(settings); });
}

StringList get_hero_aliases() { return get_text_list("hero_aliases").value_or(StringList{}); }

void add_hero_alias(std::string_view name) {
  // Uses update and not a getter followed by a setter, so two processes adding aliases at once
  // both keep theirs. A stored value that isn't an array counts as an empty list.
  update([&](Json& settings) {
    StringList names;
    if (settings["hero_aliases"].is_array()) names = texts_of(settings["hero_aliases"]);
    names.emplace_back(name);
    settings["hero_aliases"] = sorted_unique(std::move(names));
  });
}

void set_hero_aliases(const StringList& names) { put("hero_aliases", sorted_unique(names)); }

std::optional<std::string> get_hero_name() { return get_text("hero_name"); }
void set_hero_name(const std::optional<std::string>& name) { put_text("hero_name", name); }

std::optional<std::string> get_currency_symbol() { return get_text("currency_symbol"); }
void set_currency_symbol(const std::optional<std::string>& symbol) {
  put_text("currency_symbol", symbol);
}

std::optional<StringList> get_position_table_stat_ids() {
  return get_text_list("position_table_stat_ids");
}
void set_position_table_stat_ids(const std::optional<StringList>& ids) {
  put_text_list("position_table_stat_ids", ids);
}

std::optional<StringList> get_overall_stat_ids() { return get_text_list("overall_stat_ids"); }
void set_overall_stat_ids(const std::optional<StringList>& ids) {
  put_text_list("overall_stat_ids", ids);
}

std::optional<double> get_rakeback_pct() {
  auto value = stored("rakeback_pct");
  // Takes whole and fractional numbers alike, so a stored 30 reads as 30.0.
  if (value && value->is_number()) return value->get<double>();
  return std::nullopt;
}
void set_rakeback_pct(std::optional<double> pct) {
  if (pct) require_finite(*pct, "rakeback_pct");
  put("rakeback_pct", pct ? Json(*pct) : Json(nullptr));
}

std::optional<StringList> get_trend_stat_ids() { return get_text_list("trend_stat_ids"); }
void set_trend_stat_ids(const std::optional<StringList>& ids) {
  put_text_list("trend_stat_ids", ids);
}

int get_trend_interval_days() {
  // A bucket of no days would divide the Trend page's range by zero.
  return get_int("trend_interval_days", DEFAULT_TREND_INTERVAL_DAYS, 1);
}
void set_trend_interval_days(int days) { put("trend_interval_days", days); }

StringList get_hand_history_dirs() {
  return get_text_list("hand_history_dirs").value_or(StringList{});
}
void set_hand_history_dirs(const StringList& dirs) { put("hand_history_dirs", dirs); }

int get_population_exploit_min_sample() {
  // The smallest int as the floor means no lower limit: a stored 0 or negative number is returned
  // as it is.
  return get_int("population_exploit_min_sample", DEFAULT_MIN_SAMPLE,
                 std::numeric_limits<int>::min());
}
void set_population_exploit_min_sample(int sample) { put("population_exploit_min_sample", sample); }

double get_population_exploit_max_ci() {
  auto value = stored("population_exploit_max_ci");
  if (value && value->is_number()) return value->get<double>();
  return DEFAULT_MAX_CI;
}
void set_population_exploit_max_ci(double ci) {
  require_finite(ci, "population_exploit_max_ci");
  put("population_exploit_max_ci", ci);
}

std::optional<std::string> get_last_seen_version() { return get_text("last_seen_version"); }
void set_last_seen_version(const std::optional<std::string>& version) {
  put_text("last_seen_version", version);
}

bool get_live_auto_refresh_enabled() { return get_flag("live_auto_refresh_enabled", true); }
void set_live_auto_refresh_enabled(bool enabled) { put("live_auto_refresh_enabled", enabled); }

// Not in the defaults table, so the fallback given here is the only default and the file has no
// such key until the setter runs. The same holds for auto_update_check.
bool get_sidebar_collapsed() { return get_flag("sidebar_collapsed", false); }
void set_sidebar_collapsed(bool collapsed) { put("sidebar_collapsed", collapsed); }

bool get_auto_update_check() { return get_flag("auto_update_check", true); }
void set_auto_update_check(bool enabled) { put("auto_update_check", enabled); }

std::optional<std::string> get_last_update_check_date() {
  return get_text("last_update_check_date");
}
void set_last_update_check_date(const std::optional<std::string>& day) {
  put_text("last_update_check_date", day);
}

std::optional<std::string> get_skipped_update_version() {
  return get_text("skipped_update_version");
}
void set_skipped_update_version(const std::optional<std::string>& version) {
  put_text("skipped_update_version", version);
}

std::optional<std::string> get_usage_ping_id() { return get_text("usage_ping_id"); }
void set_usage_ping_id(const std::optional<std::string>& id) { put_text("usage_ping_id", id); }

bool get_usage_ping_enabled() { return get_flag("usage_ping_enabled", false); }
void set_usage_ping_enabled(bool enabled) { put("usage_ping_enabled", enabled); }

bool get_usage_ping_asked() { return get_flag("usage_ping_asked", false); }
void set_usage_ping_asked(bool asked) { put("usage_ping_asked", asked); }

std::optional<std::string> get_usage_ping_last_sent_at() {
  return get_text("usage_ping_last_sent_at");
}
void set_usage_ping_last_sent_at(const std::optional<std::string>& day) {
  put_text("usage_ping_last_sent_at", day);
}

std::string get_preferred_seat() {
  auto seat = get_text("preferred_seat");
  // The stored text is checked on reading as well as in the setter, since the file can hold any
  // string.
  if (seat && std::find(PREFERRED_SEAT_CHOICES.begin(), PREFERRED_SEAT_CHOICES.end(), *seat) !=
                  PREFERRED_SEAT_CHOICES.end()) {
    return *seat;
  }
  return "bottom";
}
void set_preferred_seat(std::string_view seat) {
  if (std::find(PREFERRED_SEAT_CHOICES.begin(), PREFERRED_SEAT_CHOICES.end(), seat) ==
      PREFERRED_SEAT_CHOICES.end()) {
    std::string choices = "(";
    // Builds the list in the message from the array, so a new choice appears there by itself.
    for (size_t i = 0; i < PREFERRED_SEAT_CHOICES.size(); ++i) {
      if (i > 0) choices += ", ";
      choices += "'" + std::string(PREFERRED_SEAT_CHOICES[i]) + "'";
    }
    choices += ")";
    throw base::ValueError("Unknown preferred seat '" + std::string(seat) + "', must be one of " +
                           choices);
  }
  put("preferred_seat", std::string(seat));
}

bool get_replayer_hide_names() { return get_flag("replayer_hide_names", false); }
void set_replayer_hide_names(bool hide) { put("replayer_hide_names", hide); }

bool get_replayer_show_known_hole_cards() {
  return get_flag("replayer_show_known_hole_cards", true);
}
void set_replayer_show_known_hole_cards(bool show) { put("replayer_show_known_hole_cards", show); }

bool get_replayer_show_hero_hole_cards() { return get_flag("replayer_show_hero_hole_cards", true); }
void set_replayer_show_hero_hole_cards(bool show) { put("replayer_show_hero_hole_cards", show); }

bool get_replayer_chips_in_bb() { return get_flag("replayer_chips_in_bb", true); }
void set_replayer_chips_in_bb(bool in_bb) { put("replayer_chips_in_bb", in_bb); }

std::optional<std::string> get_last_auto_backup_date() { return get_text("last_auto_backup_date"); }
void set_last_auto_backup_date(const std::optional<std::string>& day) {
  put_text("last_auto_backup_date", day);
}

std::optional<std::string> get_nodes_rebuild_prompted() {
  return get_text("nodes_rebuild_prompted");
}
void set_nodes_rebuild_prompted(const std::optional<std::string>& version) {
  put_text("nodes_rebuild_prompted", version);
}

// Absent from the defaults table, so it reads as nothing until set; storing nothing writes null,
// which reads the same.
std::optional<std::string> get_auto_backup_dir() { return get_text("auto_backup_dir"); }
void set_auto_backup_dir(const std::optional<std::string>& dir) {
  put_text("auto_backup_dir", dir);
}

}  // namespace quillrake::config
