/*
 * Downloads an update installer, checks it against a published SHA-256 digest and starts it.
 * download_installer() writes to a ".part" file in the update folder, hashes the bytes as they
 * arrive, and renames the file and records its digest only once size and digest match.
 * launch_installer() accepts only a path recorded that way by this process, and hashes the file
 * again before starting it. The record is a map shared by both and guarded by a mutex.
 * clean_old_downloads() empties the same folder of installers and partial files.
 */
#include "ui/dialogs/installer_download.h"

#include <openssl/evp.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "base/text.h"
#include "ui/dialogs/update_fetch.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillrake::ui::dialogs {

namespace {

namespace fs = std::filesystem;

std::string website() { return update_site().web_domain; }

std::string checksum_mismatch_text() {
  return "The downloaded file didn't match its published checksum, so it wasn't installed. "
         "Please try again, or download it from " +
         website() + ".";
}

// A SHA-256 digest is 32 bytes, hence 64 hex digits. Capitals are refused, so callers must lower
// the text first, as download_installer() does.
bool is_usable_checksum(const std::string& sha) {
  if (sha.size() != 64) return false;
  for (char c : sha) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The installers this process downloaded and verified, by path, with their digests.
std::mutex& downloads_mutex() {
  // A function-local static is built on first use and its initialisation is thread-safe. Hold this
  // mutex for every access to downloads_this_run().
  static std::mutex mutex;
  return mutex;
}
std::map<std::string, std::string>& downloads_this_run() {
  static std::map<std::string, std::string> downloads;
  return downloads;
}

// Creates the update folder. On Linux it lies in the shared /tmp, so it must be a real folder
// of this user, private to them, before anything is written into it or started from it.
void prepare_update_dir(const fs::path& dir) {
  // An existing folder is not an error here, which is why the checks below look at what is really
  // there.
  fs::create_directories(dir);
#if !defined(_WIN32)
  struct stat st {};
  // lstat() describes the path itself. stat() would follow a link and report on its destination,
  // and the link test below could never succeed.
  if (lstat(dir.c_str(), &st) != 0) {
    throw std::runtime_error("the update folder " + dir.string() + " can't be read");
  }
  if (S_ISLNK(st.st_mode)) {
    throw std::runtime_error("the update folder " + dir.string() + " is a link");
  }
  if (!S_ISDIR(st.st_mode)) {
    throw std::runtime_error("the update folder " + dir.string() + " isn't a folder");
  }
  if (st.st_uid != geteuid()) {
    throw std::runtime_error("the update folder " + dir.string() + " belongs to another user");
  }
  // The mask covers the permission bits and the set-user, set-group and sticky bits, so only an
  // exact 0700 skips the change. A folder at 0755 is changed to 0700, and a failed change stops
  // the download.
  if ((st.st_mode & 07777) != 0700 && chmod(dir.c_str(), 0700) != 0) {
    throw std::runtime_error("the update folder " + dir.string() + " can't be made private");
  }
#endif
}

// Whether clean-up may delete inside `dir`: it exists and, on Linux, is this user's own folder.
bool is_own_folder(const fs::path& dir) {
#if defined(_WIN32)
  std::error_code ec;
  // The error-code overload turns a missing or unreadable folder into false, so clean-up is
  // skipped and does not throw.
  return fs::is_directory(dir, ec);
#else
  struct stat st {};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
#endif
}

// Starts the program so that it outlives this one. Its standard streams go to the null device, so
// it does not depend on this process's own.
void start_detached(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
#if defined(_WIN32)
  // Away from this program's console and process group, holding none of its handles.
  process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
    args->flags |= CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS;
    args->inheritHandles = FALSE;
    // With handle inheritance off, the standard handles set up for the child would mean nothing in
    // it, so the flag announcing them is cleared too.
    args->startupInfo->dwFlags &= ~static_cast<DWORD>(STARTF_USESTDHANDLES);
  });
#endif
  if (!process.startDetached()) throw std::runtime_error(process.errorString().toStdString());
}

// An empty launcher means the real start; launch_installer() tests for that.
InstallerLauncher& launcher() {
  static InstallerLauncher launch;
  return launch;
}

// Three states: no value leaves the decision to can_self_install(), while true or false replaces
// its answer.
std::optional<bool>& forced_self_install() {
  static std::optional<bool> answer;
  return answer;
}

}  // namespace

bool can_self_install() {
  if (forced_self_install()) return *forced_self_install();
#if defined(_WIN32)
  // The per-user installer puts its uninstaller beside the program; a copy run from anywhere
  // else (a build folder, an unpacked archive) has none and must not be replaced in place.
  const QString dir = QCoreApplication::applicationDirPath();
  return QFileInfo::exists(dir + QStringLiteral("/unins000.exe"));
#else
  return false;
#endif
}

#if QUILLRAKE_TEST_SEAMS
void force_self_install_for_testing(std::optional<bool> answer) { forced_self_install() = answer; }
void set_installer_launcher_for_testing(InstallerLauncher launch) {
  launcher() = std::move(launch);
}
#endif

// Download, install log and clean-up all derive their paths from this one place, so they stay in
// step.
fs::path update_dir() { return fs::path(QDir::tempPath().toStdString()) / "Quillrake-update"; }

// Returns the address unchanged or throws UpdateError. A missing address becomes an empty QUrl and
// is refused.
std::string check_download_url(const std::optional<std::string>& url) {
  const QUrl address = url ? QUrl(QString::fromStdString(*url)) : QUrl();
  if (!url || !is_allowed_address(address)) {
    throw UpdateError(
        "The update link doesn't point at the Quillrake website, so it wasn't downloaded.");
  }
  // Only the path is tested, without regard to case: "/get/Setup.EXE?v=2" passes, because the
  // query is not part of the path.
  if (!address.path().toLower().endsWith(QLatin1String(".exe"))) {
    throw UpdateError("The update link isn't an installer, so it wasn't downloaded.");
  }
  return *url;
}

// Keeps only ASCII letters, digits, dots and hyphens, so the version cannot add a folder to the
// path. "1.4.0" gives "Quillrake-Setup-1.4.0.exe", and "../1.4 b" gives
// "Quillrake-Setup-..1.4b.exe".
std::string installer_filename(std::string_view version) {
  std::string name = "Quillrake-Setup-";
  for (char c : version) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-';
    if (kept) name += c;
  }
  return name + ".exe";
}

// Returns the path of the finished installer, throws UpdateCancelled when the user stops it, and
// turns other standard exceptions from the transfer into UpdateError with a readable text. Address
// and checksum are checked first, so a bad one touches neither disk nor network.
fs::path download_installer(const std::optional<std::string>& url, std::string_view version,
                            const std::optional<std::string>& sha256, std::optional<long long> size,
                            const DownloadProgress& on_progress,
                            const std::function<bool()>& is_cancelled,
                            std::optional<double> timeout) {
  const std::string address = check_download_url(url);
  // A missing checksum becomes an empty string, which fails the length test just like a malformed
  // one.
  const std::string expected_sha = base::ascii_lower(sha256.value_or(""));
  if (!is_usable_checksum(expected_sha)) {
    throw UpdateError(
        "This update was published without a checksum, so it can't be verified. Download it "
        "from " +
        website() + " instead.");
  }
  // The announced size doubles as the upper limit; without a positive one the general maximum
  // applies.
  const long long limit = size && *size > 0 ? *size : MAX_INSTALLER_BYTES;

  const fs::path dir = update_dir();
  const fs::path target = dir / installer_filename(version);
  // The final name appears only after the checks, so an interrupted download is never mistaken for
  // an installer.
  const fs::path part = dir / (target.filename().string() + ".part");
  const auto remove_part = [&part] {
    // Removal errors are dropped so that they cannot replace the exception being handled.
    std::error_code ignored;
    fs::remove(part, ignored);
  };
  try {
    prepare_update_dir(dir);
    // Declared inside the try block, so unwinding closes the file before a handler removes it;
    // Windows would normally refuse to delete it while open.
    QFile file(QString::fromStdString(part.string()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      throw std::runtime_error("couldn't write " + part.string() + ": " +
                               file.errorString().toStdString());
    }
    std::optional<long long> total;
    // An unknown or zero size leaves the total empty until the response supplies a positive
    // content length. It serves only the progress display.
    if (size && *size != 0) total = size;
    long long count = 0;
    detail::Sha256 digest;

    detail::GetRequest request;
    request.url = QUrl(QString::fromStdString(address));
    request.headers = {{"User-Agent", "Quillrake-Updater"}};
    request.timeout = timeout.value_or(update_site().download_timeout);
    request.before_read = [&] {
      // Cancelling leaves the transfer by exception, so it ends in the same removal of the partial
      // file as a failure.
      if (is_cancelled && is_cancelled()) throw UpdateCancelled();
    };
    request.on_response = [&](std::optional<qint64> content_length) {
      if (!total && content_length && *content_length > 0) total = *content_length;
    };
    request.on_chunk = [&](QByteArrayView chunk) {
      // Counted before hashing and writing, so the chunk that crosses the limit is discarded. With
      // a limit of 1000, chunks of 600 and 500 bytes stop at 1100 with 600 bytes written.
      count += chunk.size();
      if (count > limit) {
        throw UpdateError("The download was bigger than expected, so it was stopped.");
      }
      digest.add(chunk.data(), static_cast<size_t>(chunk.size()));
      if (file.write(chunk.data(), chunk.size()) != chunk.size()) {
        throw std::runtime_error("couldn't write " + part.string() + ": " +
                                 file.errorString().toStdString());
      }
      if (on_progress) on_progress(count, total);
    };
    detail::https_get(request);
    // QFile buffers its writes, so a full disk may only show up here. The digest covers the
    // received bytes, not the stored ones, and would not reveal it.
    if (!file.flush()) {
      throw std::runtime_error("couldn't write " + part.string() + ": " +
                               file.errorString().toStdString());
    }
    // Closed before the rename, which Windows can refuse for an open file.
    file.close();

    // The limit already caught too many bytes, so for a positive size this catches too few.
    if (size && *size != 0 && count != *size) {
      throw UpdateError("The download didn't finish -- please try again.");
    }
    const std::string got = digest.hex();
    if (got != expected_sha) throw UpdateError(checksum_mismatch_text());
    fs::rename(part, target);
    // Recorded last, so a path enters the map only when its file is in place under the final name.
    // A repeated download of the same version overwrites the entry.
    std::lock_guard<std::mutex> guard(downloads_mutex());
    downloads_this_run()[target.string()] = got;
    return target;
  } catch (const UpdateError&) {
    // Already worded for the user, so it passes on unchanged. This handler and the next must
    // precede the std::exception one, which could otherwise wrap these in a second message.
    remove_part();
    throw;
  } catch (const UpdateCancelled&) {
    remove_part();
    throw;
  } catch (const std::exception& e) {
    // File, folder and other errors arrive here and are given one common form, with the cause in
    // brackets.
    remove_part();
    throw UpdateError(std::string("The download failed (") + e.what() +
                      "). Check your connection and try again.");
  }
}

// Makes the installer run without questions or a restart. Its log goes in the update folder, where
// clean_old_downloads() leaves it because of its extension.
QStringList installer_arguments() {
  const QString log =
      QDir::toNativeSeparators(QString::fromStdString((update_dir() / "install.log").string()));
  return {QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
          QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS"),
          QStringLiteral("/LOG=") + log};
}

// `path` must be spelled as download_installer() returned it, since the map is searched by text. A
// failed start or an unreadable file throws std::runtime_error, not UpdateError.
void launch_installer(const fs::path& path, std::string_view sha256) {
  std::string recorded;
  {
    // The lock covers only the lookup, so hashing a large file does not block other users of the
    // map.
    std::lock_guard<std::mutex> guard(downloads_mutex());
    const auto it = downloads_this_run().find(path.string());
    if (it != downloads_this_run().end()) recorded = it->second;
  }
  // The order matters: the file is read only when a record exists and agrees with the caller's
  // digest. Hashing again catches a file that changed after its download.
  if (recorded.empty() || recorded != base::ascii_lower(sha256) ||
      detail::file_sha256(path) != recorded) {
    throw UpdateError(checksum_mismatch_text());
  }
  const QString program = QDir::toNativeSeparators(QString::fromStdString(path.string()));
  if (launcher()) {
    launcher()(program, installer_arguments());
  } else {
    start_detached(program, installer_arguments());
  }
}

// Does its best and reports nothing: a file that cannot be removed is skipped, and subfolders are
// not entered. It leaves the map alone, so launching a removed installer fails when its file is
// read.
void clean_old_downloads() {
  const fs::path dir = update_dir();
  if (!is_own_folder(dir)) return;
  std::error_code ec;
  // If the folder cannot be opened or a step fails, the error code ends the loop.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string extension = base::ascii_lower(it->path().extension().string());
    if (extension == ".exe" || extension == ".part") {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

namespace detail {

// The context belongs to a smart pointer with OpenSSL's own free function, so it is released even
// when this constructor throws.
Sha256::Sha256() : ctx_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
  if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is not available");
  }
}

void Sha256::add(const char* data, size_t size) { EVP_DigestUpdate(ctx_.get(), data, size); }

// Finishes the digest, so call it once and add nothing afterwards. Each byte gives two lowercase
// digits, high half first: 0xA7 becomes "a7". Lowercase matters, because the results are compared
// as plain text.
std::string Sha256::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx_.get(), digest, &length);
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += DIGITS[digest[i] >> 4];
    out += DIGITS[digest[i] & 0xf];
  }
  return out;
}

// Reads in chunks, so memory use does not grow with the installer. A read of 0 bytes is the end of
// the file and a negative one an error; taking the latter for the end would return the digest of a
// truncated file.
std::string file_sha256(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("couldn't read " + path.string() + ": " +
                             file.errorString().toStdString());
  }
  Sha256 digest;
  QByteArray chunk(CHUNK_BYTES, Qt::Uninitialized);
  for (;;) {
    const qint64 n = file.read(chunk.data(), chunk.size());
    if (n < 0) throw std::runtime_error("couldn't read " + path.string());
    if (n == 0) break;
    digest.add(chunk.constData(), static_cast<size_t>(n));
  }
  return digest.hex();
}

}  // namespace detail

}  // namespace quillrake::ui::dialogs
