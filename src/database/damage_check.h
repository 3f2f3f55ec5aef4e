#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

// The check a profile database passes before the program opens it for writing. A damaged file
// must be named to the player and left as it is (a backup may be restored over it, or the file
// taken to a repair tool); opening it as usual would run the schema set-up on it and end in an
// error box that says nothing of the file.
namespace quillrake::database {

/// A profile database that cannot be used as it is; what() names the file and the damage.
class DatabaseDamaged : public std::runtime_error {
 public:
  DatabaseDamaged(std::filesystem::path path, std::string damage);
  const std::filesystem::path& path() const { return path_; }
  /// The engine's own words for the damage (its first line).
  const std::string& damage() const { return damage_; }

 private:
  std::filesystem::path path_;
  std::string damage_;
};

/// How far find_database_damage looks.
enum class DamageCheck {
  /// The header against the file's size and the schema read: milliseconds on any file.
  header,
  /// The engine's quick check of every page besides: about 2 s for 50,000 hands, a minute for
  /// a million.
  every_page,
};

/// Called every few thousand steps of the engine while a check runs (a progress box paints).
using CheckTick = std::function<void()>;

/// What is wrong with the database file at `path`, or nothing when it is sound or does not
/// exist yet (an empty file is a new database too). Reads through a read-only connection of its
/// own, so nothing is written to the file, not even the journal beside it.
std::optional<std::string> find_database_damage(const std::filesystem::path& path,
                                                DamageCheck depth = DamageCheck::every_page,
                                                const CheckTick& tick = {});

/// Notes the file's size and modification time beside it ("<file>.closed") once the program has
/// closed its last connection to it. Never throws.
void record_clean_close(const std::filesystem::path& path) noexcept;

/// Whether the file is as the program's last clean close left it: its size and modification
/// time (to the nanosecond) are those noted then. A crash, another program or a copy over it
/// changes them; a start then checks every page.
bool unchanged_since_clean_close(const std::filesystem::path& path);

/// Whether an engine error says the file is damaged (malformed, or no database at all) rather
/// than busy, locked or unreadable.
bool is_damage_error(int sqlite_code);

}  // namespace quillrake::database
