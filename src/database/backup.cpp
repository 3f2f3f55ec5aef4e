#include "database/backup.h"

#include <zip.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "base/iso_datetime.h"
#include "base/number_text.h"
#include "base/text.h"
#include "config/file_io.h"
#include "config/settings.h"
#include "database/dropped_indexes.h"
#include "database/poker_database.h"
#include "database/zip_archive.h"

namespace quillrake::database {

namespace fs = std::filesystem;

namespace {

constexpr const char* NOT_A_BACKUP =
    "This doesn't look like a Quillrake backup — no qv_poker.db inside.";
constexpr std::string_view AUTO_BACKUP_PREFIX = "auto_backup_";
constexpr std::string_view AUTO_BACKUP_SUFFIX = ".zip";
constexpr size_t AUTO_BACKUPS_KEPT = 3;
// backup.json is a few keys; anything near this is no manifest of ours.
constexpr std::uintmax_t MAX_MANIFEST_BYTES = std::uintmax_t{1} << 20;
constexpr std::string_view SQLITE_MAGIC("SQLite format 3\0", 16);

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += std::string(suffix);
  return out;
}

fs::path to_path(const QString& text) { return fs::path(text.toStdU16String()); }

bool has_table(Connection& conn, std::string_view name) {
  Statement st = conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  st.bind(1, name);
  return st.step();
}

long long hand_rows(Connection& conn) {
  if (!has_table(conn, "hands")) return 0;
  Statement st = conn.prepare("SELECT COUNT(*) FROM hands");
  st.step();
  return st.column_int64(0);
}

// The copy goes into the archive as one self-contained file.
void finish_copy(Connection& copy) { copy.exec_script("PRAGMA journal_mode = DELETE"); }

// Backups are deflated fast: the database dominates the archive, and level 1 makes it about as
// small in a fraction of the default level's time.
constexpr zip_uint32_t DEFLATE_LEVEL = 1;

std::string quoted_name(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool is_derived(std::string_view table) {
  return std::find(DERIVED_TABLES.begin(), DERIVED_TABLES.end(), table) != DERIVED_TABLES.end();
}

long long pragma_int(Connection& conn, const std::string& pragma) {
  Statement st = conn.prepare("PRAGMA " + pragma);
  st.step();
  return st.column_int64(0);
}

// Makes the empty database behind `copy` a lean copy of the file `db_path`: every table, index,
// view and trigger of the source, the rows of the primary tables and the id sequences, read in
// one read transaction (a commit made meanwhile on another connection is in it whole or not at
// all). The derived tables are made empty without being read, which is what makes a lean copy
// cheaper than a full one; the query planner's statistics are not copied.
void copy_lean(Connection& copy, const fs::path& db_path) {
  copy.exec_script(
      "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA foreign_keys = OFF");
  copy.execute("ATTACH DATABASE ? AS src",
               sqlite_file_uri(fs::absolute(db_path).lexically_normal().string(), "mode=ro"));
  struct Detach {
    Connection& conn;
    ~Detach() {
      try {
        if (conn.in_transaction()) conn.rollback();
        conn.exec_script("DETACH DATABASE src");
      } catch (...) {
        // Closing the connection detaches it as well.
      }
    }
  } detach{copy};
  // The file's layout holds only while it is empty: set it before anything is made.
  for (const std::string pragma : {"page_size", "auto_vacuum"}) {
    copy.exec_script("PRAGMA main." + pragma + " = " +
                     std::to_string(pragma_int(copy, "src." + pragma)));
  }

  copy.exec_script("BEGIN");
  struct Object {
    std::string type, name, sql;
  };
  std::vector<Object> objects;
  {
    Statement st = copy.prepare(
        "SELECT type, name, sql FROM src.sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
    while (st.step()) objects.push_back({st.column_text(0), st.column_text(1), st.column_text(2)});
  }
  const auto make = [&](std::string_view type) {
    for (const Object& o : objects)
      if (o.type == type && !o.name.starts_with("sqlite_")) copy.exec_script(o.sql);
  };
  // Tables and their indexes first, as VACUUM does, so that each table's rows and index entries
  // are copied in one ordered pass per table.
  make("table");
  make("index");
  bool has_sequence = false;
  for (const Object& o : objects) {
    if (o.type != "table") continue;
    if (o.name == "sqlite_sequence") has_sequence = true;
    if (o.name.starts_with("sqlite_") || is_derived(o.name)) continue;
    copy.exec_script("INSERT INTO main." + quoted_name(o.name) + " SELECT * FROM src." +
                     quoted_name(o.name));
  }
  if (has_sequence) {
    copy.exec_script(
        "DELETE FROM main.sqlite_sequence; "
        "INSERT INTO main.sqlite_sequence SELECT * FROM src.sqlite_sequence");
  }
  make("view");
  make("trigger");
  for (const std::string pragma : {"user_version", "application_id"}) {
    copy.exec_script("PRAGMA main." + pragma + " = " +
                     std::to_string(pragma_int(copy, "src." + pragma)));
  }
  copy.exec_script("COMMIT");
}

void check_temp_dir(const QTemporaryDir& dir) {
  if (!dir.isValid()) {
    throw std::runtime_error("could not create a temporary folder: " +
                             dir.errorString().toStdString());
  }
}

std::optional<std::string> read_settings_file(const fs::path& profile_dir) {
  const fs::path path = profile_dir / BACKUP_SETTINGS_MEMBER;
  if (!fs::is_regular_file(path)) return std::nullopt;
  auto bytes = config::detail::read_file_bytes(path);
  if (!bytes) throw std::runtime_error("could not read " + path.string());
  return bytes;
}

// ---- zip plumbing ----

using zip_archive::add_member;

struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Writes the members into a new archive at `dest`, moved into place only when whole.
void write_archive(const fs::path& dest, const fs::path& db_file, const BackupManifest& manifest,
                   const std::optional<std::string>& settings) {
  const std::string manifest_text = base::write_json(manifest, base::JSON_DATABASE);
  zip_archive::write_whole(dest, [&](zip_t* archive) {
    add_member(archive, BACKUP_DB_MEMBER, zip_source_file(archive, db_file.string().c_str(), 0, 0),
               DEFLATE_LEVEL);
    add_member(archive, BACKUP_MANIFEST_MEMBER,
               zip_source_buffer(archive, manifest_text.data(), manifest_text.size(), 0),
               DEFLATE_LEVEL);
    if (settings) {
      add_member(archive, BACKUP_SETTINGS_MEMBER,
                 zip_source_buffer(archive, settings->data(), settings->size(), 0), DEFLATE_LEVEL);
    }
  });
}

std::optional<zip_uint64_t> member_index(zip_t* archive, const char* name) {
  zip_int64_t index = zip_name_locate(archive, name, 0);
  if (index < 0) return std::nullopt;
  return static_cast<zip_uint64_t>(index);
}

// Streams one member to `sink`.
template <typename Sink>
void read_member(zip_t* archive, zip_uint64_t index, Sink&& sink) {
  std::unique_ptr<zip_file_t, ZipFileClose> member(zip_fopen_index(archive, index, 0));
  if (!member) throw std::runtime_error(zip_strerror(archive));
  std::vector<char> buffer(1 << 16);
  for (;;) {
    zip_int64_t got = zip_fread(member.get(), buffer.data(), buffer.size());
    if (got < 0) throw std::runtime_error(zip_file_strerror(member.get()));
    if (got == 0) break;
    sink(buffer.data(), static_cast<size_t>(got));
  }
}

// A member past its size cap: refused without reading the rest.
class MemberTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string mib_text(std::uintmax_t bytes) {
  return base::grouped_int(static_cast<long long>(bytes >> 20)) + " MiB";
}

// The member's text, read up to `cap` bytes: the inflated size is counted as it comes, the
// archive's own figure for it is not trusted.
std::string read_member_text(zip_t* archive, zip_uint64_t index, std::uintmax_t cap) {
  std::string out;
  read_member(archive, index, [&](const char* data, size_t n) {
    if (out.size() + n > cap) throw MemberTooLarge("larger than " + mib_text(cap));
    out.append(data, n);
  });
  return out;
}

// The settings.json member as the profile's new file: small, JSON, and an object, as the
// settings store reads it; anything else would cost the player every setting, or the start.
std::string checked_settings(zip_t* archive, zip_uint64_t index) {
  const auto damaged = [](const std::string& why) {
    return std::runtime_error("The backup's settings.json is damaged: " + why + ".");
  };
  std::string text;
  try {
    text = read_member_text(archive, index, config::MAX_SETTINGS_FILE_BYTES);
  } catch (const MemberTooLarge& e) {
    throw damaged(std::string("it is ") + e.what());
  }
  base::Json parsed;
  try {
    parsed = base::read_json(text);
  } catch (const base::Json::exception&) {
    throw damaged("it is not JSON");
  }
  if (!parsed.is_object()) throw damaged("it holds no settings object");
  return text;
}

// Writes the database member to `dest`. Its header is looked at in the first bytes, before
// anything else is written, and the writing stops at `cap` bytes.
void extract_database(zip_t* archive, zip_uint64_t index, const fs::path& dest,
                      std::uintmax_t cap) {
  std::ofstream out(dest, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("could not write " + dest.string());
  std::string head;
  std::uintmax_t written = 0;
  const auto write = [&](const char* data, size_t n) {
    if (written + n > cap) {
      throw std::runtime_error("The backup's qv_poker.db is larger than this disk has room for (" +
                               mib_text(cap) + " may be used)");
    }
    out.write(data, static_cast<std::streamsize>(n));
    written += n;
  };
  const auto not_sqlite = [] {
    return std::runtime_error(
        "The backup's qv_poker.db is not a usable database: not an SQLite database");
  };
  read_member(archive, index, [&](const char* data, size_t n) {
    if (head.size() < SQLITE_MAGIC.size()) {
      const size_t take = std::min(n, SQLITE_MAGIC.size() - head.size());
      head.append(data, take);
      data += take;
      n -= take;
      if (head.size() < SQLITE_MAGIC.size()) return;
      if (head != SQLITE_MAGIC) throw not_sqlite();
      write(head.data(), head.size());
    }
    write(data, n);
  });
  if (head != SQLITE_MAGIC) throw not_sqlite();
  out.close();
  if (!out) throw std::runtime_error("could not write " + dest.string());
}

// The most the archive's database may take on the profile's disk: half of what is free once
// the current database's kept copy is made, so the restore never fills the disk.
std::uintmax_t database_room(const fs::path& profile_dir, const fs::path& db) {
  std::error_code ec;
  const fs::space_info space = fs::space(profile_dir, ec);
  if (ec) return UINTMAX_MAX;
  const std::uintmax_t current = fs::is_regular_file(db, ec) ? fs::file_size(db, ec) : 0;
  const std::uintmax_t left = space.available > current ? space.available - current : 0;
  return left / 2;
}

// ---- restore checks ----

// Schema objects that earlier versions made and the migrations drop again at the next open.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> RETIRED_OBJECTS = {
    {{"index", "idx_decision_nodes_player_street"}}};

// Every (type, name) that the schema script and the migrations create: what a new file holds.
const std::set<std::pair<std::string, std::string>>& own_schema_objects() {
  static const std::set<std::pair<std::string, std::string>> objects = [] {
    std::set<std::pair<std::string, std::string>> out;
    PokerDatabase fresh(":memory:");
    Statement st = fresh.conn.prepare("SELECT type, name FROM sqlite_master");
    while (st.step()) out.emplace(st.column_text(0), st.column_text(1));
    for (const auto& [type, name] : RETIRED_OBJECTS) out.emplace(type, name);
    return out;
  }();
  return objects;
}

// The CREATE text of every index (trigger) a new file holds, by name.
std::map<std::string, std::string> own_sql_of(const char* type) {
  std::map<std::string, std::string> out;
  PokerDatabase fresh(":memory:");
  Statement st =
      fresh.conn.prepare("SELECT name, sql FROM sqlite_master WHERE type = ? AND sql IS NOT NULL");
  st.bind(1, type);
  while (st.step()) out.emplace(st.column_text(0), st.column_text(1));
  return out;
}
const std::map<std::string, std::string>& own_index_sql() {
  static const std::map<std::string, std::string> indexes = own_sql_of("index");
  return indexes;
}
const std::map<std::string, std::string>& own_trigger_sql() {
  static const std::map<std::string, std::string> triggers = own_sql_of("trigger");
  return triggers;
}

// A restored file must hold nothing but our own tables, indexes and triggers: a trigger would run
// on the next write (one that deletes rows on insert would empty tables), a view or a virtual table
// is nothing this program makes. Returns what does not belong, named by kind and name.
std::vector<std::string> foreign_schema_objects(Connection& conn) {
  const auto& own = own_schema_objects();
  std::vector<std::string> out;
  Statement st = conn.prepare("SELECT type, name, sql FROM sqlite_master ORDER BY rowid");
  while (st.step()) {
    const std::string type = st.column_text(0);
    const std::string name = st.column_text(1);
    const std::string sql = st.column_opt_text(2).value_or("");
    // The engine's own: automatic indexes of keys and the sequence and statistics tables.
    const bool engine_index = type == "index" && sql.empty() && name.starts_with("sqlite_");
    const bool engine_table = type == "table" && (name == "sqlite_sequence" ||
                                                  name == "sqlite_stat1" || name == "sqlite_stat4");
    if (engine_index || engine_table) continue;
    // "CREATE VIRTUAL TABLE ...", however it is spaced or spelled.
    std::istringstream words(base::ascii_lower(sql));
    std::string create, second;
    words >> create >> second;
    const bool is_virtual = second == "virtual";
    // A trigger of ours runs on every write: only our own text may stand under its name.
    const bool own_text = type != "trigger" || [&] {
      const auto it = own_trigger_sql().find(name);
      return it != own_trigger_sql().end() && it->second == sql;
    }();
    if (!is_virtual && own_text && own.count({type, name})) continue;
    out.push_back((is_virtual ? std::string("virtual table") : type) + " \"" + name + "\"");
  }
  // An index that an interrupted rebuild left to be made again is made at the next open from
  // the text the file stores: that text must be our own index's, or the file could make any
  // index, under any name, on the first open (one that fails on every insert, say).
  if (has_table(conn, "derived_state")) {
    const auto& indexes = own_index_sql();
    for (const auto& [name, sql] : recorded_dropped_indexes(conn)) {
      const auto it = indexes.find(name);
      if (it == indexes.end() || it->second != sql)
        out.push_back("a stored index \"" + name + "\"");
    }
  }
  return out;
}

// Declared column types of every table, by table and column name (types in lower case).
using TableColumns = std::map<std::string, std::map<std::string, std::string>>;

TableColumns table_columns(Connection& conn) {
  TableColumns out;
  Statement tables = conn.prepare(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_'");
  while (tables.step()) {
    const std::string table = tables.column_text(0);
    Statement columns = conn.prepare("SELECT name, type FROM pragma_table_info(?)");
    columns.bind(1, table);
    auto& into = out[table];
    while (columns.step()) into[columns.column_text(0)] = base::ascii_lower(columns.column_text(1));
  }
  return out;
}

// What a new file holds.
const TableColumns& own_columns() {
  static const TableColumns columns = [] {
    PokerDatabase fresh(":memory:");
    return table_columns(fresh.conn);
  }();
  return columns;
}

// How the columns of our tables in `conn` differ from a new file's: a column of another
// declared type, one we never make, and (with `missing`) one the file lacks. Tables we do not
// make are foreign_schema_objects' business.
std::vector<std::string> column_differences(Connection& conn, bool missing) {
  std::vector<std::string> out;
  const TableColumns& own = own_columns();
  for (const auto& [table, columns] : table_columns(conn)) {
    const auto mine = own.find(table);
    if (mine == own.end()) continue;
    for (const auto& [name, type] : columns) {
      const auto it = mine->second.find(name);
      if (it == mine->second.end()) {
        out.push_back(table + "." + name + " is not ours");
      } else if (it->second != type) {
        out.push_back(table + "." + name + " is " + (type.empty() ? "untyped" : type) + ", not " +
                      it->second);
      }
    }
    if (!missing) continue;
    for (const auto& [name, type] : mine->second) {
      if (!columns.count(name)) out.push_back(table + "." + name + " is missing");
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

void check_restorable_database(const fs::path& path) {
  auto refuse = [](const std::string& reason) {
    throw std::runtime_error("The backup's qv_poker.db is not a usable database: " + reason);
  };
  const auto differing_columns = [&](const std::vector<std::string>& differences) {
    refuse("its tables' columns are not Quillrake's (" + joined(differences) + ")");
  };
  {
    std::ifstream in(path, std::ios::binary);
    char header[16] = {};
    in.read(header, sizeof header);
    if (in.gcount() != 16 || std::string_view(header, 16) != SQLITE_MAGIC) {
      refuse("not an SQLite database");
    }
  }
  std::vector<std::string> missing_columns;
  try {
    Connection::Options options;
    options.implicit_transactions = false;
    Connection conn(path.string(), options);
    Statement check = conn.prepare("PRAGMA quick_check");
    std::string first;
    int rows = 0;
    while (check.step()) {
      if (rows++ == 0) first = check.column_text(0);
    }
    if (rows != 1 || first != "ok") refuse(first.empty() ? "integrity check failed" : first);
    if (!has_table(conn, "hands")) refuse("no hands table");
    const std::vector<std::string> foreign = foreign_schema_objects(conn);
    if (!foreign.empty())
      refuse("it holds " + joined(foreign) + ", which Quillrake does not create");
    // Columns of other types, or of other names, are never put right by an open. Missing ones
    // may be: those of older versions are added by the migrations.
    if (auto differences = column_differences(conn, false); !differences.empty())
      differing_columns(differences);
    missing_columns = column_differences(conn, true);
  } catch (const SqliteError& e) {
    refuse(e.what());
  }
  // Opened as every start opens it (schema script, migrations, summary), on the staged copy:
  // what fails here would fail every start after the restore.
  std::vector<std::string> differences;
  std::optional<std::string> open_failure;
  try {
    PokerDatabase opened(path.string());
    differences = column_differences(opened.conn, true);
  } catch (const std::exception& e) {
    open_failure = e.what();
  }
  if (open_failure) {
    if (!missing_columns.empty()) differing_columns(missing_columns);
    refuse(*open_failure);
  }
  if (!differences.empty()) differing_columns(differences);
}

// Journal files beside a database: the first two hold data and move with their file, the
// shared-memory index is rebuilt by the engine.
constexpr std::array<std::string_view, 2> JOURNAL_SUFFIXES = {"-wal", "-journal"};
constexpr std::string_view SHM_SUFFIX = "-shm";

void remove_side_files(const fs::path& db) {
  std::error_code ignored;
  for (std::string_view suffix : JOURNAL_SUFFIXES) fs::remove(with_suffix(db, suffix), ignored);
  fs::remove(with_suffix(db, SHM_SUFFIX), ignored);
}

// Moves `from`'s journal files to `to`'s names; returns the suffixes moved.
std::vector<std::string_view> move_journals(const fs::path& from, const fs::path& to) {
  std::vector<std::string_view> moved;
  for (std::string_view suffix : JOURNAL_SUFFIXES) {
    const fs::path source = with_suffix(from, suffix);
    if (fs::exists(source)) {
      fs::rename(source, with_suffix(to, suffix));
      moved.push_back(suffix);
    }
  }
  return moved;
}

void move_journals_back(const fs::path& from, const fs::path& to,
                        const std::vector<std::string_view>& suffixes) {
  std::error_code ignored;
  for (std::string_view suffix : suffixes) {
    fs::rename(with_suffix(from, suffix), with_suffix(to, suffix), ignored);
  }
}

}  // namespace

BackupManifest create_lean_backup(const fs::path& db_path, const fs::path& profile_dir,
                                  const fs::path& dest_zip_path) {
  QTemporaryDir work;
  check_temp_dir(work);
  const fs::path copy_path = to_path(work.path()) / BACKUP_DB_MEMBER;
  BackupManifest manifest = BackupManifest::object();
  {
    Connection::Options options;
    options.uri = true;  // for the source's read-only URI; the copy's own path is a plain one
    options.implicit_transactions = false;
    options.busy_timeout_ms = 30000;
    Connection copy(copy_path.string(), options);
    copy_lean(copy, db_path);
    finish_copy(copy);
    manifest["kind"] = "lean";
    manifest["hands"] = hand_rows(copy);
    manifest["created"] = base::format_date(base::now_local().date());
  }
  write_archive(dest_zip_path, copy_path, manifest, read_settings_file(profile_dir));
  return manifest;
}

BackupManifest create_backup(Connection& conn, const fs::path& profile_dir,
                             const fs::path& dest_zip_path) {
  QTemporaryDir work;
  check_temp_dir(work);
  const fs::path copy_path = to_path(work.path()) / BACKUP_DB_MEMBER;
  {
    Connection::Options options;
    options.implicit_transactions = false;
    Connection copy(copy_path.string(), options);
    sqlite3_backup* backup = sqlite3_backup_init(copy.raw(), "main", conn.raw(), "main");
    if (!backup) copy.fail(sqlite3_errcode(copy.raw()));
    int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) throw SqliteError(rc, sqlite3_errstr(rc));
    finish_copy(copy);
  }
  BackupManifest manifest = {{"kind", "full"}};
  write_archive(dest_zip_path, copy_path, manifest, read_settings_file(profile_dir));
  return manifest;
}

fs::path default_auto_backup_dir(const fs::path& profile_dir) {
  return profile_dir / "auto_backups";
}

std::optional<std::string> create_auto_backup_if_due(
    const fs::path& db_path, const fs::path& profile_dir, const std::string& today,
    const std::optional<std::string>& last_auto_backup_date,
    const std::optional<fs::path>& backup_dir) {
  if (last_auto_backup_date == today) return std::nullopt;
  const fs::path folder = backup_dir ? *backup_dir : default_auto_backup_dir(profile_dir);
  fs::create_directories(folder);
  const std::string name =
      std::string(AUTO_BACKUP_PREFIX) + today + std::string(AUTO_BACKUP_SUFFIX);
  create_lean_backup(db_path, profile_dir, folder / name);

  std::vector<fs::path> archives;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string file = entry.path().filename().string();
    if (file.size() >= AUTO_BACKUP_PREFIX.size() + AUTO_BACKUP_SUFFIX.size() &&
        file.starts_with(AUTO_BACKUP_PREFIX) && file.ends_with(AUTO_BACKUP_SUFFIX)) {
      archives.push_back(entry.path());
    }
  }
  std::sort(archives.begin(), archives.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });
  for (size_t i = 0; i + AUTO_BACKUPS_KEPT < archives.size(); ++i) fs::remove(archives[i]);
  return today;
}

bool stats_need_rebuild(Connection& conn) {
  Statement st = conn.prepare(
      "SELECT EXISTS (SELECT 1 FROM hands) AND NOT EXISTS (SELECT 1 FROM hand_player_stats)");
  st.step();
  return st.column_int64(0) != 0;
}

std::optional<fs::path> suggested_backup_dir() {
  constexpr const char* SUBFOLDER = "Quillrake Backups";
  for (const char* variable : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
    const QString value = qEnvironmentVariable(variable);
    if (value.isEmpty()) continue;
    const fs::path folder = to_path(value);
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return folder / SUBFOLDER;
  }
  const fs::path home = to_path(QDir::homePath());
  for (const char* name : {"Dropbox", "Google Drive", "My Drive"}) {
    std::error_code ec;
    if (fs::is_directory(home / name, ec)) return home / name / SUBFOLDER;
  }
  return std::nullopt;
}

BackupManifest restore_backup(const fs::path& zip_path, const fs::path& profile_dir) {
  zip_archive::Archive archive = zip_archive::open(zip_path, ZIP_RDONLY);
  const auto db_index = member_index(archive.get(), BACKUP_DB_MEMBER);
  if (!db_index) throw std::runtime_error(NOT_A_BACKUP);

  BackupManifest manifest = {{"kind", "full"}};
  if (auto index = member_index(archive.get(), BACKUP_MANIFEST_MEMBER)) {
    try {
      manifest = base::read_json(read_member_text(archive.get(), *index, MAX_MANIFEST_BYTES));
    } catch (const base::Json::exception&) {
      throw std::runtime_error("The backup's backup.json is damaged.");
    } catch (const MemberTooLarge&) {
      throw std::runtime_error("The backup's backup.json is damaged.");
    }
    if (!manifest.is_object()) throw std::runtime_error("The backup's backup.json is damaged.");
  }
  std::optional<std::string> settings;
  if (auto index = member_index(archive.get(), BACKUP_SETTINGS_MEMBER)) {
    settings = checked_settings(archive.get(), *index);
  }

  fs::create_directories(profile_dir);
  const fs::path db = profile_dir / BACKUP_DB_MEMBER;
  const fs::path staged = with_suffix(db, ".restoring");
  const fs::path kept = with_suffix(db, ".bak");
  struct StagedCleanup {
    fs::path path;
    ~StagedCleanup() {
      std::error_code ignored;
      fs::remove(path, ignored);
      remove_side_files(path);
    }
  } cleanup{staged};

  // Nothing of the live profile is touched until the archive's database has passed the checks.
  extract_database(archive.get(), *db_index, staged, database_room(profile_dir, db));
  check_restorable_database(staged);
  remove_side_files(staged);

  const bool had_db = fs::exists(db);
  std::vector<std::string_view> moved;
  if (had_db) {
    fs::copy_file(db, kept, fs::copy_options::overwrite_existing);
    remove_side_files(kept);
    moved = move_journals(db, kept);  // the .bak copy keeps its uncheckpointed commits
  }
  try {
    fs::rename(staged, db);
  } catch (...) {
    move_journals_back(kept, db, moved);
    throw;
  }
  std::error_code ignored;
  fs::remove(with_suffix(db, SHM_SUFFIX), ignored);

  if (settings) {
    const fs::path settings_path = profile_dir / BACKUP_SETTINGS_MEMBER;
    try {
      config::detail::with_file_lock(
          settings_path, [&] { config::detail::write_file_atomic(settings_path, *settings); });
    } catch (...) {
      // Put the old database back so a failed restore changes nothing.
      std::error_code ec;
      if (had_db) {
        fs::rename(kept, db, ec);
        move_journals_back(kept, db, moved);
      } else {
        fs::remove(db, ec);
      }
      throw;
    }
  }
  return manifest;
}

}  // namespace quillrake::database
