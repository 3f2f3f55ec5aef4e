#include "database/damage_check.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

#include "base/number_text.h"
#include "config/file_io.h"
#include "database/readonly_connection.h"
#include "database/sqlite.h"

namespace quillrake::database {

namespace fs = std::filesystem;

namespace {

// The quick check's first row names the first damage; a long report starts with a line naming
// the schema ("*** in database main ***") and may run to many lines.
std::string first_finding(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && !line.starts_with("***")) return line;
    start = end + 1;
  }
  return text;
}

std::uint32_t big_endian(const unsigned char* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
         std::uint32_t{at[3]};
}

bool has_content(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) && fs::file_size(path, ec) > 0;
}

// A file cut short loses pages the quick check may never look at: the tail of a long hand's
// text lies on overflow pages whose bytes carry no check. The header's page count tells, as
// long as the header vouches for it and no journal beside the file may still hold those pages
// (a commit or checkpoint cut short by a crash is finished from the journal at the next open).
std::optional<std::string> shorter_than_its_header(const fs::path& path, std::uintmax_t size) {
  unsigned char header[100] = {};
  {
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (in.gcount() != sizeof header) return std::nullopt;  // the engine's check says why
  }
  if (std::memcmp(header, "SQLite format 3", 16) != 0) return std::nullopt;
  std::uint32_t page_size = (std::uint32_t{header[16]} << 8) | header[17];
  if (page_size == 1) page_size = 65536;
  if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0)
    return std::nullopt;
  const std::uint32_t pages = big_endian(header + 28);
  // The count is the header's own only when written with the change counter it carries.
  if (pages == 0 || big_endian(header + 24) != big_endian(header + 92)) return std::nullopt;
  fs::path wal = path, journal = path;
  wal += "-wal";
  journal += "-journal";
  if (has_content(wal) || has_content(journal)) return std::nullopt;
  const std::uintmax_t expected = std::uintmax_t{pages} * page_size;
  if (size >= expected) return std::nullopt;
  return "the file is " + base::grouped_int(static_cast<long long>(expected - size)) +
         " bytes shorter than its header says";
}

// The WAL files a read-only connection makes beside a WAL database and cannot remove when it
// closes: removed again once it has, when they were not there before (and so belong to no other
// connection) and the journal is empty.
class SideFiles {
 public:
  explicit SideFiles(const fs::path& db) : wal_(db), shm_(db) {
    wal_ += "-wal";
    shm_ += "-shm";
    std::error_code ec;
    had_wal_ = fs::exists(wal_, ec);
    had_shm_ = fs::exists(shm_, ec);
  }
  ~SideFiles() {
    if (had_wal_) return;
    std::error_code ec;
    const bool made = fs::exists(wal_, ec);
    if (made && fs::file_size(wal_, ec) != 0) return;
    if (made) fs::remove(wal_, ec);
    if (!had_shm_) fs::remove(shm_, ec);
  }
  SideFiles(const SideFiles&) = delete;
  SideFiles& operator=(const SideFiles&) = delete;

 private:
  fs::path wal_;
  fs::path shm_;
  bool had_wal_ = false;
  bool had_shm_ = false;
};

}  // namespace

DatabaseDamaged::DatabaseDamaged(fs::path path, std::string damage)
    : std::runtime_error(path.string() + " is damaged: " + damage),
      path_(std::move(path)),
      damage_(std::move(damage)) {}

bool is_damage_error(int sqlite_code) {
  const int primary = sqlite_code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::optional<std::string> find_database_damage(const fs::path& path, DamageCheck depth,
                                                const CheckTick& tick) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size == 0) return std::nullopt;
  if (auto cut = shorter_than_its_header(path, size)) return cut;
  const SideFiles side(path);
  try {
    ReadOnlyConnection ro(path.string(), tick ? StopCheck([&tick] {
                            tick();
                            return false;
                          })
                                              : StopCheck());
    if (depth == DamageCheck::header) {
      // Reading the schema reads the header and the schema's own pages.
      Statement schema = ro.conn.prepare("SELECT COUNT(*) FROM sqlite_master");
      schema.step();
      return std::nullopt;
    }
    // A sound file answers with the one row "ok"; a damaged one with what is wrong.
    Statement check = ro.conn.prepare("PRAGMA quick_check(1)");
    if (!check.step()) return "the engine's check gave no answer";
    const std::string answer = check.column_text(0);
    if (answer == "ok") return std::nullopt;
    return first_finding(answer);
  } catch (const SqliteError& e) {
    if (is_damage_error(e.code())) return std::string(e.what());
    throw;
  }
}

namespace {

fs::path closed_note(const fs::path& path) {
  fs::path note = path;
  note += ".closed";
  return note;
}

// "<size> <modification time in the file clock's ticks>", or nothing when the file is gone.
std::optional<std::string> stamp_of(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return std::to_string(size) + " " + std::to_string(written.time_since_epoch().count());
}

}  // namespace

void record_clean_close(const fs::path& path) noexcept {
  try {
    if (auto stamp = stamp_of(path)) config::detail::write_file_atomic(closed_note(path), *stamp);
  } catch (...) {
    // Without the note the next start checks every page: slower, never wrong.
  }
}

bool unchanged_since_clean_close(const fs::path& path) {
  const auto stamp = stamp_of(path);
  if (!stamp) return false;
  const auto noted = config::detail::read_file_bytes(closed_note(path), 256);
  return noted && *noted == *stamp;
}

}  // namespace quillrake::database
