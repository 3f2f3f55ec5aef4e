/*
 * Collects what support needs from one profile into a zip: a text summary, the masked settings and
 * the logs. Control starts in build_support_bundle, which reads the settings, builds the summary
 * and loads the logs into memory before it starts on the zip, so a failed read ends the build
 * before the destination is touched. Most probes of the disk take an error code and turn a failure
 * into a fallback line or value. Reading the disk's size and reading an existing log are the
 * exceptions and throw. The database is reached only through support_database_lines, under the
 * query lock.
 */
#include "database/support_bundle.h"

#include <zip.h>

#include <QDir>
#include <QSysInfo>
#include <QtGlobal>
#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "base/iso_datetime.h"
#include "base/json_writer.h"
#include "base/number_text.h"
#include "config/file_io.h"
#include "database/query_lock.h"
#include "database/sqlite.h"
#include "database/zip_archive.h"

namespace quillrake::database {

namespace fs = std::filesystem;

namespace {

// Decimal units: 1,500,000 bytes count as 1.5 MB, not as the 1.43 that units of 1024 would give.
constexpr double GB = 1e9;
constexpr double MB = 1e6;
constexpr std::string_view BACKUP_PREFIX = "auto_backup_";
constexpr std::string_view BACKUP_SUFFIX = ".zip";

// Pads a single digit with one zero, so 7 gives "07" and 12 stays "12". Meant for hours and
// minutes; a negative number would come out as "0-3".
std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// "YYYY-MM-DD HH:MM" with `separator` between the hours and the minutes.
std::string local_stamp(std::string_view separator) {
  // The clock is read once, so the date and the time cannot fall on different sides of midnight.
  const base::DateTime now = base::now_local();
  return base::format_date(now.date()) + " " + two_digits(now.hour) + std::string(separator) +
         two_digits(now.minute);
}

// settings.json as stored, or an empty object when it is missing, unreadable or not an object.
base::Json read_settings(const fs::path& data_dir) {
  // Every failure ends as an empty object, so the lookups by key that follow need no check of
  // their own and simply find nothing.
  std::optional<base::Json> file = config::detail::read_json_file(data_dir / "settings.json");
  if (!file || !file->is_object()) return base::Json::object();
  return std::move(*file);
}

// The usage-ping id is the one value that could tie a bundle to the pings of an installation.
base::Json masked(base::Json settings) {
  auto it = settings.find("usage_ping_id");
  // A null or empty id is left as it is, so the bundle still shows that no id was set. The
  // settings come in by value, so the caller's object keeps the real id.
  if (it != settings.end() && !it->is_null() &&
      !(it->is_string() && it->get_ref<const std::string&>().empty())) {
    *it = "(removed)";
  }
  return settings;
}

// A missing key, a value that is not a string and an empty string all give nothing, so one
// value_or or one test covers them. An empty "auto_backup_dir" thus selects the default folder.
std::optional<std::string> text_value(const base::Json& settings, const char* key) {
  auto it = settings.find(key);
  if (it == settings.end() || !it->is_string()) return std::nullopt;
  std::string text = it->get<std::string>();
  if (text.empty()) return std::nullopt;
  return text;
}

std::vector<std::string> folder_list(const base::Json& settings) {
  std::vector<std::string> out;
  auto it = settings.find("hand_history_dirs");
  if (it == settings.end() || !it->is_array()) return out;
  for (const base::Json& item : *it) {
    // Entries that are not strings are dropped without spoiling the rest of the list.
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the name's extension (the part from its last dot, leading dots not counting) is
// ".txt" or ".xml" in any case.
bool is_hand_file_name(const std::string& name) {
  if (name.size() < 5 || name[name.size() - 4] != '.') return false;
  // Catches names such as "..txt": the first character that is not a dot is at 2, past the last
  // dot at 1, so it has no extension. In "a.txt" that character is at 0, before the dot at 1, and
  // the name passes.
  if (name.find_first_not_of('.') >= name.size() - 4) return false;  // ".txt" itself has none
  const char a = lower_ascii(name[name.size() - 3]);
  const char b = lower_ascii(name[name.size() - 2]);
  const char c = lower_ascii(name[name.size() - 1]);
  return (a == 't' && b == 'x' && c == 't') || (a == 'x' && b == 'm' && c == 'l');
}

// Hand files at any depth below `root`. A link is counted when it names a hand file but never
// followed into a folder, so a link loop cannot hold the walk; unreadable folders are passed by.
long long count_hand_files(const fs::path& root) {
  long long n = 0;
  // Folders still to visit wait on a stack of their own instead of in recursive calls, so a deep
  // tree cannot exhaust the call stack.
  std::vector<fs::path> pending{root};
  while (!pending.empty()) {
    const fs::path folder = std::move(pending.back());
    pending.pop_back();
    std::error_code ec;
    // A folder that cannot be opened sets `ec` and the loop does not start. An error partway ends
    // that folder only, and what was counted in it stays.
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
      const fs::directory_entry& entry = *it;
      std::error_code type_ec;
      // Links must be tested first, because is_directory looks through a link and would otherwise
      // queue its target for the walk.
      if (entry.is_symlink(type_ec)) {
        if (is_hand_file_name(entry.path().filename().string()) && !entry.is_directory(type_ec)) {
          ++n;
        }
      } else if (entry.is_directory(type_ec)) {
        pending.push_back(entry.path());
      } else if (is_hand_file_name(entry.path().filename().string())) {
        ++n;
      }
    }
  }
  return n;
}

std::vector<std::string> folder_lines(const SupportBundleSource& source,
                                      const std::vector<std::string>& folders) {
  if (folders.empty()) return {"  (none set)"};
  std::vector<std::string> lines;
  for (const std::string& folder : folders) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      lines.push_back("  " + folder + "  (MISSING)");
      continue;
    }
    // Called before the count because the walk may take long. The test is needed since calling an
    // empty std::function throws.
    if (source.before_folder) source.before_folder(folder);
    lines.push_back("  " + folder + "  (" + base::grouped_int(count_hand_files(folder)) +
                    " hand files)");
  }
  return lines;
}

std::vector<std::string> backup_lines(const fs::path& folder) {
  std::vector<std::pair<std::string, std::uintmax_t>> found;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The shortest name that passes is "auto_backup_.zip", 16 characters long.
    const bool matches = name.size() >= BACKUP_PREFIX.size() + BACKUP_SUFFIX.size() &&
                         name.starts_with(BACKUP_PREFIX) && name.ends_with(BACKUP_SUFFIX);
    std::error_code file_ec;
    if (!matches || !it->is_regular_file(file_ec)) continue;
    const std::uintmax_t size = it->file_size(file_ec);
    // A backup whose size cannot be read is still listed, with size 0.
    found.emplace_back(name, file_ec ? 0 : size);
  }
  // Directory order is unspecified, so sorting by name keeps the lines in a stable order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> lines;
  for (const auto& [name, size] : found) {
    lines.push_back("  " + name + "  " + base::grouped(static_cast<double>(size) / MB, 0) + " MB");
  }
  return lines;
}

// Adds `bytes`, which must stay alive until the archive is closed, deflated.
void add_member(zip_t* archive, const std::string& name, const std::string& bytes) {
  // The final 0 tells libzip not to free the bytes, which belong to the string.
  zip_archive::add_member(archive, name, zip_source_buffer(archive, bytes.data(), bytes.size(), 0));
}

// The log file and its rotated copies (name + "." + more), in name order after it.
std::vector<fs::path> log_files(const fs::path& log_path) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (fs::is_regular_file(log_path, ec)) out.push_back(log_path);
  // The dot keeps neighbours out: for "app.log", "app.log.1" matches but "app.log2" does not.
  const std::string prefix = log_path.filename().string() + ".";
  std::vector<fs::path> rotated;
  fs::directory_iterator it(log_path.parent_path(), ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code file_ec;
    if (name.size() > prefix.size() && name.starts_with(prefix) && it->is_regular_file(file_ec)) {
      rotated.push_back(it->path());
    }
  }
  // The order is by text, so "app.log.10" comes before "app.log.2".
  std::sort(rotated.begin(), rotated.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  out.insert(out.end(), rotated.begin(), rotated.end());
  return out;
}

// The whole file, or nothing when it no longer exists (the log rotated meanwhile).
std::optional<std::string> read_log(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.bad()) return bytes;
  }
  std::error_code ec;
  // Existence is checked only after reading failed, which tells a file that rotated away since the
  // listing from one that is there but unreadable.
  if (!fs::exists(path, ec) && !ec) return std::nullopt;
  throw std::runtime_error("could not read " + path.string());
}

}  // namespace

std::string os_description() {
  return QSysInfo::prettyProductName().toStdString() + " (" + QSysInfo::kernelType().toStdString() +
         " " + QSysInfo::kernelVersion().toStdString() + ")";
}

std::vector<std::string> support_database_lines(Connection& conn) {
  std::vector<std::string> lines;
  try {
    // Declared before the statements, so they are finalized while the lock is still held, also
    // when an exception leaves the block.
    std::lock_guard<std::recursive_mutex> guard(query_lock());
    Statement groups = conn.prepare(
        "SELECT source, session_type, COUNT(*) AS n, MIN(played_at), MAX(played_at) FROM hands "
        "GROUP BY source, session_type ORDER BY n DESC, source, session_type");
    while (groups.step()) {
      lines.push_back("  " + groups.column_opt_text(0).value_or("?") + " " +
                      groups.column_opt_text(1).value_or("?") + ": " +
                      base::grouped_int(groups.column_int64(2)) + " hands, " +
                      groups.column_opt_text(3).value_or("?") + " to " +
                      groups.column_opt_text(4).value_or("?"));
    }
    if (lines.empty()) return {"  (no hands)"};
    Statement rows = conn.prepare("SELECT COUNT(*) FROM hand_player_stats");
    // COUNT(*) without grouping yields exactly one row, so the result of step needs no test.
    rows.step();
    lines.push_back("  stats rows: " + base::grouped_int(rows.column_int64(0)));
  } catch (const std::exception& e) {
    lines.push_back(std::string("  (couldn't read the database: ") + e.what() + ")");
  }
  return lines;
}

std::string support_summary(const SupportBundleSource& source) {
  // These settings are not masked. Only the folders, the backup folder and the last backup date
  // may be taken from them into the text.
  const base::Json settings = read_settings(source.data_dir);
  std::error_code ec;
  const std::uintmax_t db_bytes = fs::file_size(source.data_dir / "qv_poker.db", ec);
  const double db_mb = ec ? 0.0 : static_cast<double>(db_bytes) / MB;
  // This overload throws on failure, unlike the size lookup above, which falls back to 0 MB.
  const fs::space_info disk = fs::space(source.data_dir);
  const std::vector<std::string> folders = folder_lines(source, folder_list(settings));
  const std::optional<std::string> chosen_backup_dir = text_value(settings, "auto_backup_dir");
  const fs::path backup_dir =
      chosen_backup_dir ? fs::path(*chosen_backup_dir) : source.data_dir / "auto_backups";
  const std::vector<std::string> backups = backup_lines(backup_dir);
  const std::vector<std::string> database = support_database_lines(*source.conn);

  std::vector<std::string> lines = {
      "Quillrake " + source.app_version + " support bundle, made " + local_stamp(":"),
      "",
      "OS: " + os_description(),
      std::string("Qt: ") + qVersion() + " (from source)",
      "Data folder: " + source.data_dir.string(),
      "Free disk space: " + base::grouped(static_cast<double>(disk.available) / GB, 1) + " GB of " +
          base::grouped(static_cast<double>(disk.capacity) / GB, 1) + " GB",
      "Database size: " + base::grouped(db_mb, 1) + " MB",
      "",
      "Hands:",
  };
  lines.insert(lines.end(), database.begin(), database.end());
  lines.insert(lines.end(), {"", "Hand history folders:"});
  lines.insert(lines.end(), folders.begin(), folders.end());
  lines.insert(lines.end(), {"", "Automatic backups: " + backup_dir.string(),
                             "  last taken: " +
                                 text_value(settings, "last_auto_backup_date").value_or("never")});
  lines.insert(lines.end(), backups.begin(), backups.end());

  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

fs::path build_support_bundle(const fs::path& dest_zip, const SupportBundleSource& source) {
  // Every member's bytes stay put until the archive is closed: libzip reads them then.
  std::list<std::string> held;
  // A std::list never moves its elements, so this reference and the pointers in `logs` stay valid
  // while more strings are added. A vector could reallocate and leave them dangling.
  const std::string& settings = held.emplace_back(
      base::write_json(masked(read_settings(source.data_dir)), base::JSON_INDENTED));
  const std::string& summary = held.emplace_back(support_summary(source));
  std::vector<std::pair<std::string, const std::string*>> logs;
  for (const fs::path& file : log_files(source.log_path)) {
    std::optional<std::string> bytes = read_log(file);
    if (!bytes) continue;
    logs.emplace_back(std::string(SUPPORT_LOGS_FOLDER) + file.filename().string(),
                      &held.emplace_back(std::move(*bytes)));
  }

  zip_archive::write_whole(dest_zip, [&](zip_t* archive) {
    add_member(archive, SUPPORT_SUMMARY_MEMBER, summary);
    add_member(archive, SUPPORT_SETTINGS_MEMBER, settings);
    for (const auto& [name, bytes] : logs) add_member(archive, name, *bytes);
  });
  return dest_zip;
}

fs::path default_bundle_path(std::string_view app_version) {
  const fs::path home = QDir::homePath().toStdString();
  std::error_code ec;
  const fs::path folder = fs::is_directory(home / "Desktop", ec) ? home / "Desktop" : home;
  // The stamp has no colon because Windows does not allow one in a file name: 9:07 becomes "0907".
  return folder /
         ("Quillrake Support " + std::string(app_version) + " " + local_stamp("") + ".zip");
}

}  // namespace quillrake::database
