#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

// Turns a published update into a running installer: vets the installer's address, streams it
// into the update folder while counting and hashing it, keeps it only when its SHA-256 (and its
// size, when published) match, and starts it silently. Also decides whether this copy can
// replace itself at all and removes leftover downloads at start-up.
namespace quillrake::ui::dialogs {

/// The most bytes accepted when no size was published (400 MiB).
inline constexpr long long MAX_INSTALLER_BYTES = 419'430'400;

/// A failure whose text is shown to the player unchanged.
class UpdateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The player cancelled the download; nothing is shown for it.
class UpdateCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return ""; }
};

/// True only for the packaged, installed build on Windows; elsewhere "Update now" opens the
/// installer's address in the browser instead.
bool can_self_install();

/// "Quillrake-update" in the system's temporary folder; not created here.
std::filesystem::path update_dir();

/// Returns `url` unchanged when it is an https address on an allowed host whose path (query
/// left out, any case) ends in ".exe"; otherwise throws UpdateError with the website or the
/// installer message. An absent address fails as off the website.
std::string check_download_url(const std::optional<std::string>& url);

/// "Quillrake-Setup-" + the version's ASCII letters, digits, "." and "-" + ".exe".
std::string installer_filename(std::string_view version);

/// Called after every chunk with the bytes so far and the expected total (none when neither a
/// size was published nor a Content-Length given).
using DownloadProgress = std::function<void(long long done, std::optional<long long> total)>;

/// Downloads and verifies the installer; returns its path in the update folder. Throws
/// UpdateError (every failure, with the text to show) or UpdateCancelled (`is_cancelled`
/// answered true before a read) and then leaves no partial file. A checksum that is not 64 hex
/// digits fails before any request. `timeout` is in seconds, on connecting and on each read;
/// unset, the site's (20 s). Blocks; for a worker thread.
std::filesystem::path download_installer(const std::optional<std::string>& url,
                                         std::string_view version,
                                         const std::optional<std::string>& sha256,
                                         std::optional<long long> size,
                                         const DownloadProgress& on_progress = {},
                                         const std::function<bool()>& is_cancelled = {},
                                         std::optional<double> timeout = std::nullopt);

/// The installer's switches after its own path: "/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART",
/// "/CLOSEAPPLICATIONS" and "/LOG=" with the update folder's "install.log".
QStringList installer_arguments();

/// Starts the installer at `path` and returns at once. Only a file this process downloaded
/// and verified is started, and only while its SHA-256 still equals `sha256` (it is hashed
/// again here): otherwise UpdateError with the checksum message. A failure to start throws
/// std::runtime_error with the system's text.
void launch_installer(const std::filesystem::path& path, std::string_view sha256);

/// Deletes every entry of the update folder whose last extension is ".exe" or ".part" (any
/// case), ignoring failures; other files such as "install.log" stay. Nothing happens when the
/// folder is missing (or, on Linux, is a link or another user's).
void clean_old_downloads();

/// Starts `program` with `arguments`, detached; throws std::runtime_error when it cannot.
using InstallerLauncher = std::function<void(const QString& program, const QStringList& arguments)>;

#if QUILLRAKE_TEST_SEAMS
/// Makes can_self_install() answer `answer`; an empty answer brings the real one back.
void force_self_install_for_testing(std::optional<bool> answer);
/// Replaces the launcher (an empty function brings back the system's).
void set_installer_launcher_for_testing(InstallerLauncher launcher);
#endif

namespace detail {

/// A SHA-256 digest fed piece by piece. OpenSSL computes it: it keeps pace with the network where
/// Qt's own SHA-256 (about 115 MiB/s here) would slow a fast download down.
class Sha256 {
 public:
  Sha256();
  void add(const char* data, size_t size);
  /// The lower-case hex digest of everything added; call it once.
  std::string hex();

 private:
  std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> ctx_;
};

/// The lower-case hex SHA-256 of a file, read in chunks; throws std::runtime_error when it
/// cannot be read.
std::string file_sha256(const std::filesystem::path& path);
}  // namespace detail

}  // namespace quillrake::ui::dialogs
