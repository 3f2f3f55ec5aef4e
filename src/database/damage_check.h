#pragma once

#include <filesystem>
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

/// What is wrong with the database file at `path`, or nothing when it is sound or does not
/// exist yet (an empty file is a new database too). Runs the engine's quick check on a
/// read-only connection of its own, so nothing is written to the file, not even the journal
/// beside it.
std::optional<std::string> find_database_damage(const std::filesystem::path& path);

/// Whether an engine error says the file is damaged (malformed, or no database at all) rather
/// than busy, locked or unreadable.
bool is_damage_error(int sqlite_code);

}  // namespace quillrake::database
