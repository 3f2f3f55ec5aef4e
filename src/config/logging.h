#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

// A small logger: named loggers, one process-wide threshold, and two outputs set up by
// configure_logging(): the rotating qv_poker.log in the per-user data folder and the console.
namespace quillrake::config {

enum class LogLevel : int { debug = 10, info = 20, warning = 30, error = 40, critical = 50 };

/// The live log file bytes limit: a record that would take the file to this size or beyond
/// first rolls it over to ".1".
inline constexpr std::uintmax_t LOG_MAX_BYTES = 2'000'000;
/// Rotated copies kept: ".1" (newest) to ".3".
inline constexpr int LOG_BACKUP_COUNT = 3;

/// qv_poker.log in the per-user data folder; computing it creates nothing.
std::filesystem::path log_path();

/// A named source of records; the name stands in each line. Loggers are named
/// "<layer>.<module>": the layer is the folder right below src/ that holds the module (config,
/// core, database, ui) and the module is its file name without the extension, or the name the
/// module is known by where that differs ("database.hand_import", "core.hand_history_scanner",
/// "ui.app_window", "ui.async_worker" for the async runner, "ui.background_import"). What speaks
/// for the whole process rather than one module is "qv_poker.<what>": "qv_poker.main" for the
/// start-up and "qv_poker.crash" for the crash handler.
class Logger {
 public:
  explicit Logger(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  /// Writes one record to every output when `level` reaches the threshold. With `error`, the
  /// failure's type and text follow on the next line. Never throws.
  void log(LogLevel level, std::string_view message,
           std::exception_ptr error = nullptr) const noexcept;
  void debug(std::string_view message) const noexcept { log(LogLevel::debug, message); }
  void info(std::string_view message) const noexcept { log(LogLevel::info, message); }
  void warning(std::string_view message) const noexcept { log(LogLevel::warning, message); }
  void error(std::string_view message) const noexcept { log(LogLevel::error, message); }
  void critical(std::string_view message) const noexcept { log(LogLevel::critical, message); }
  /// ERROR with the exception being handled (call it inside a catch block).
  void exception(std::string_view message) const noexcept {
    log(LogLevel::error, message, std::current_exception());
  }

 private:
  std::string name_;
};

/// The logger of that name; the same object for the life of the process.
const Logger& get_logger(std::string_view name);

/// Sets the threshold and attaches the file and console outputs, replacing earlier ones. When
/// the log folder or file cannot be opened, records go to the console (stderr gets the full line)
/// and the file is tried again at every record; once it opens, a warning there says so. Never
/// throws.
void configure_logging(LogLevel level = LogLevel::info);

/// The file line of a record: "2024-05-01 13:04:05,123 WARNING  database.hand_import: text".
std::string format_log_line(LogLevel level, std::string_view logger, std::string_view message,
                            std::string_view trace = {});

/// The readable type name of a standard failure ("std::runtime_error"); "unknown exception" for
/// anything else, empty for none.
std::string exception_type_name(std::exception_ptr error);

/// "Type: text" of a failure, as written below a record that carries one.
std::string describe_exception(std::exception_ptr error);

}  // namespace quillrake::config
