/*
 * Filters records by a process-wide threshold, formats them and writes them to a size-limited file
 * and the console. Logger::log does the work for each named logger: it compares the level,
 * prepares the text, then takes the mutex of the shared Outputs state and writes.
 * configure_logging fills that state; until it has run, records at warning or above go to stderr.
 * File trouble does not reach the caller: the record goes to stderr and the next one tries the
 * file again.
 */
#include "config/logging.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <typeinfo>

#if !defined(_WIN32)
#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/text.h"
#include "config/paths.h"

namespace quillrake::config {

namespace fs = std::filesystem;

namespace {

const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return "DEBUG";
    case LogLevel::info:
      return "INFO";
    case LogLevel::warning:
      return "WARNING";
    case LogLevel::error:
      return "ERROR";
    case LogLevel::critical:
      return "CRITICAL";
  }
  return "INFO";
}

std::string local_timestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d,%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  return text;
}

std::string demangle(const char* name) {
#if !defined(_WIN32)
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, so it is released with std::free, not delete.
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                             std::free);
  if (status == 0 && out) return out.get();
#endif
  return name;
}

void write_all(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// Appends to the live log file and rolls it over by size. Several processes share the file, so
// each record checks that the path still names the file this process holds open (another
// process may have rolled it over) and goes by the file's current length.
class RotatingFile {
 public:
  explicit RotatingFile(fs::path path) : path_(std::move(path)) {}
  ~RotatingFile() { close(); }
  RotatingFile(const RotatingFile&) = delete;
  RotatingFile& operator=(const RotatingFile&) = delete;

  // False when the file cannot be opened or written; the caller then falls back to the console.
  bool write(const std::string& line) {
    if (!ensure_open()) return false;
    if (should_roll_over(line.size())) {
      roll_over();
      if (!ensure_open()) return false;
    }
    return write_fd(line);
  }

  bool ensure_open() {
#if defined(_WIN32)
    if (file_ == nullptr) {
      std::error_code ec;
      fs::create_directories(path_.parent_path(), ec);
      file_ = _wfopen(path_.c_str(), L"ab");
    }
    return file_ != nullptr;
#else
    if (fd_ >= 0) {
      // After another process has renamed the live file, this descriptor still points at the
      // renamed copy. Comparing inode and device of the path with those of the descriptor detects
      // that, as well as a deleted file, and the path is then opened anew.
      struct stat on_path {};
      struct stat held {};
      if (::stat(path_.c_str(), &on_path) == 0 && ::fstat(fd_, &held) == 0 &&
          on_path.st_ino == held.st_ino && on_path.st_dev == held.st_dev) {
        return true;
      }
      close();
    }
    std::error_code ec;
    fs::create_directories(path_.parent_path(), ec);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return fd_ >= 0;
#endif
  }

 private:
  bool should_roll_over(size_t line_bytes) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path_, ec);
    // An empty file is not rolled over, so a record larger than the limit is written whole instead
    // of pushing an empty file into the backups.
    if (ec || size == 0) return false;
    // With 1,999,900 bytes in the file, a 99-byte line still fits and a 100-byte line rolls it
    // over.
    return size + line_bytes >= LOG_MAX_BYTES;
  }

  void roll_over() {
    close();
    std::error_code ec;
    auto numbered = [&](int n) {
      fs::path p = path_;
      p += "." + std::to_string(n);
      return p;
    };
    // Works from the oldest copy down so that each rename finds its target free: .3 is deleted, .2
    // becomes .3, .1 becomes .2 and the live file becomes .1. Errors are ignored; if the live file
    // cannot be renamed, it is opened again and grows past the limit.
    fs::remove(numbered(LOG_BACKUP_COUNT), ec);
    for (int n = LOG_BACKUP_COUNT - 1; n >= 1; --n) {
      if (fs::exists(numbered(n), ec)) fs::rename(numbered(n), numbered(n + 1), ec);
    }
    fs::rename(path_, numbered(1), ec);
  }

  bool write_fd(const std::string& line) {
#if defined(_WIN32)
    const bool ok = std::fwrite(line.data(), 1, line.size(), file_) == line.size();
    std::fflush(file_);
    return ok;
#else
    // One write per record, so lines of several processes never interleave.
    size_t done = 0;
    // write may take only part of the buffer or be interrupted by a signal; the loop goes on from
    // the first byte not yet written.
    while (done < line.size()) {
      const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return true;
#endif
  }

  void close() {
#if defined(_WIN32)
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
#else
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
#endif
  }

  fs::path path_;
#if defined(_WIN32)
  std::FILE* file_ = nullptr;
#else
  int fd_ = -1;
#endif
};

struct Outputs {
  std::mutex mutex;
  // Atomic so that log can drop a record below the threshold without taking the mutex.
  std::atomic<int> threshold{static_cast<int>(LogLevel::warning)};
  bool configured = false;
  std::unique_ptr<RotatingFile> file;
  bool console = false;
  // Set after a failed open or write; makes the next successful write start with a notice about
  // the gap.
  bool file_failed = false;
};

Outputs& outputs() {
  static Outputs* state = new Outputs();  // never destroyed: loggers may run during exit
  return *state;
}

constexpr std::string_view LOGGING_LOGGER = "config.logging";

}  // namespace

fs::path log_path() { return detail::app_data_dir_path() / "qv_poker.log"; }

std::string format_log_line(LogLevel level, std::string_view logger, std::string_view message,
                            std::string_view trace) {
  std::string name = level_name(level);
  name.resize(std::max<size_t>(name.size(), 8), ' ');
  std::string line = local_timestamp();
  line += ' ';
  line += name;
  line += ' ';
  line += logger;
  line += ": ";
  line += message;
  if (!trace.empty()) {
    line += '\n';
    line += trace;
  }
  return line;
}

std::string exception_type_name(std::exception_ptr error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // e refers to a polymorphic type, so typeid yields the type that was thrown rather than
    // std::exception.
    return demangle(typeid(e).name());
  } catch (...) {
    return "unknown exception";
  }
}

std::string describe_exception(std::exception_ptr error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return exception_type_name(error) + ": " + e.what();
  } catch (...) {
    return "unknown exception";
  }
}

void Logger::log(LogLevel level, std::string_view message,
                 std::exception_ptr error) const noexcept {
  Outputs& out = outputs();
  if (static_cast<int>(level) < out.threshold.load()) return;
  try {
    const std::string text = base::sanitize_utf8(message);
    // Done before locking, because what() runs code of the exception type; if that code logged,
    // the non-recursive mutex would deadlock.
    const std::string trace = describe_exception(error);
    std::lock_guard<std::mutex> guard(out.mutex);
    if (!out.configured) {
      // Nothing set up yet: warnings and worse still reach someone.
      write_all(stderr, (trace.empty() ? text : text + "\n" + trace) + "\n");
      return;
    }
    if (out.file) {
      const std::string line = format_log_line(level, name_, text, trace) + "\n";
      bool written = false;
      if (out.file_failed) {
        written = out.file->write(
            format_log_line(LogLevel::warning, LOGGING_LOGGER,
                            "The log file could not be written for a while; records of that "
                            "time went to the console only.") +
            "\n");
        // The flag clears only once the notice is in the file, and the record itself follows it.
        // If either write fails, the record goes to stderr and the notice is due again next time.
        if (written) {
          out.file_failed = false;
          written = out.file->write(line);
        }
      } else {
        written = out.file->write(line);
      }
      if (!written) {
        out.file_failed = true;
        write_all(stderr, line);
      }
    }
    if (out.console) write_all(stdout, (trace.empty() ? text : text + "\n" + trace) + "\n");
  } catch (...) {
    // Logging must never be the reason a caller fails.
  }
}

const Logger& get_logger(std::string_view name) {
  static std::mutex mutex;
  // Never destroyed, so references handed out stay valid in destructors that run at exit.
  // std::less<> lets find take a string_view without building a string.
  static auto* loggers = new std::map<std::string, std::unique_ptr<Logger>, std::less<>>();
  std::lock_guard<std::mutex> guard(mutex);
  auto it = loggers->find(name);
  if (it == loggers->end()) {
    it = loggers->emplace(std::string(name), std::make_unique<Logger>(std::string(name))).first;
  }
  return *it->second;
}

void configure_logging(LogLevel level) {
  Outputs& out = outputs();
  bool file_ok = false;
  {
    std::lock_guard<std::mutex> guard(out.mutex);
    out.threshold.store(static_cast<int>(level));
    out.configured = true;
    // Replacing the file under the mutex keeps a record from another thread from using the old
    // RotatingFile while it is destroyed.
    out.file = std::make_unique<RotatingFile>(log_path());
    file_ok = out.file->ensure_open();
    out.file_failed = !file_ok;
#if defined(_WIN32)
    out.console = stdout != nullptr && _fileno(stdout) >= 0;
#else
    // F_GETFD fails on a closed descriptor, so a process started without a standard output skips
    // the console.
    out.console = ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
#endif
  }
  if (!file_ok) {
    write_all(stderr, "Cannot open the log file " + log_path().string() +
                          "; logging to the console until it can be opened.\n");
  }
}

}  // namespace quillrake::config
