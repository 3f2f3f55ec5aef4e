#pragma once

#include <filesystem>
#include <string_view>

#include "base/json_writer.h"

// Opening side of the web windows: each runs in a child process of the program's own executable,
// started as `<exe> --webview <identifier> <payload path>`, which reads and deletes the payload
// file. Nothing passes back and nothing is waited for.
namespace quillrake::ui::web {

/// The first argument of a web-window child's command line.
inline constexpr std::string_view CLI_FLAG = "--webview";

/// The executable a launch starts: the running program's own unless set_launch_executable()
/// named another.
std::filesystem::path launch_executable();

/// Makes later launches start `exe` (tests and tools that are not the program); an empty path
/// restores the program's own. Safe from any thread.
void set_launch_executable(std::filesystem::path exe);

/// The system's temporary folder where payload and page files go (TMPDIR, else /tmp). Throws
/// std::runtime_error when it is unusable, rather than falling back to the working folder.
std::filesystem::path temp_folder();

/// Creates "quillrake_<identifier>_<random>.json" in the temporary folder as a new file readable
/// and writable by the user only, and writes `payload` into it as one line of ASCII JSON (", "
/// and ": " separators). Returns the file's path. Throws std::runtime_error when the identifier
/// is not a lower-case name or the file cannot be created or written (a partly written file
/// stays).
std::filesystem::path write_payload_file(std::string_view identifier, const base::Json& payload);

/// A payload or page file left in the temporary folder longer than this belongs to a child that
/// was killed (a child deletes its own when it ends, even on SIGTERM).
inline constexpr double STALE_WEB_FILE_SECONDS = 24 * 60 * 60;

/// Deletes the payload and page files of ours ("quillrake_<name>_<random>.json" or ".html",
/// regular files owned by this user, never a link) in the temporary folder whose modification
/// time lies more than STALE_WEB_FILE_SECONDS before the program's clock (base::now_seconds).
/// They hold hand data and player names. Returns how many were deleted; never throws.
int remove_stale_web_files() noexcept;

/// Writes the payload file and starts the child detached from an argument list (no shell): the
/// executable, CLI_FLAG, `identifier`, the file's path. Returns as soon as the child has been
/// started; the child deletes the file. Throws std::runtime_error when the file cannot be
/// written or the child cannot be started (the file then stays). Any thread.
void launch(std::string_view identifier, const base::Json& payload);

}  // namespace quillrake::ui::web
