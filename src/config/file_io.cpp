/*
 * Reads whole files, reporting failure as an empty optional, and replaces them, reporting failure
 * as an exception. A load-change-save runs inside with_file_lock, which takes a process-wide mutex
 * and then a lock file next to the target; the change reads with read_json_file and ends with
 * write_file_atomic. Readers need no lock, because a write replaces the target by a rename.
 */
#include "config/file_io.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <QLockFile>
#include <QString>

namespace quillrake::config::detail {

namespace fs = std::filesystem;

namespace {

// A lock already 25 s old turns stale 5 s into this wait and is taken over, while a freshly taken
// one outlasts it.
constexpr int LOCK_WAIT_MS = 10000;
// A load-change-save takes milliseconds; a lock this old belongs to a hung writer.
constexpr int STALE_LOCK_MS = 30000;

// Recursive, so a change that itself locks another path does not block its own thread.
std::recursive_mutex& process_lock() {
  static std::recursive_mutex mutex;
  return mutex;
}

[[noreturn]] void throw_errno(const std::string& what, const fs::path& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

}  // namespace

std::optional<std::string> read_file_bytes(const fs::path& path, std::uintmax_t max_bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string out;
  char buffer[1 << 16];
  while (in) {
    in.read(buffer, sizeof buffer);
    // The last read usually comes up short and sets the fail bit, yet the bytes it did get still
    // count.
    const auto got = static_cast<size_t>(in.gcount());
    // A file of exactly max_bytes passes; one byte more gives nothing rather than a cut-off text.
    if (out.size() + got > max_bytes) return std::nullopt;
    out.append(buffer, got);
  }
  if (in.bad()) return std::nullopt;
  return out;
}

std::optional<base::Json> read_json_file(const fs::path& path, std::uintmax_t max_bytes) {
  auto bytes = read_file_bytes(path, max_bytes);
  if (!bytes) return std::nullopt;
  try {
    return base::read_json(*bytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void write_file_atomic(const fs::path& path, std::string_view bytes) {
  // The temporary name is the same for each writer of a path, so writers must not overlap;
  // with_file_lock keeps them apart.
  fs::path tmp = path;
  tmp += ".tmp";
#if defined(_WIN32)
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) throw std::system_error(EIO, std::generic_category(), "cannot write " + tmp.string());
  }
#else
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw_errno("cannot open", tmp);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // close may change errno, so the cause of the failed write is kept for the exception.
      const int saved = errno;
      ::close(fd);
      errno = saved;
      throw_errno("cannot write", tmp);
    }
    done += static_cast<size_t>(n);
  }
  // Without the flush a crash right after the rename can leave an empty file behind.
  if (::fsync(fd) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    throw_errno("cannot flush", tmp);
  }
  if (::close(fd) != 0) throw_errno("cannot close", tmp);
#endif
  fs::rename(tmp, path);
}

void with_file_lock(const fs::path& path, const std::function<void()>& change) {
  // QLockFile would also hold threads of one process apart, but the mutex makes that explicit.
  std::lock_guard<std::recursive_mutex> guard(process_lock());
  fs::path lock_path = path;
  lock_path += ".lock";
  QLockFile lock(QString::fromStdString(lock_path.string()));
  lock.setStaleLockTime(STALE_LOCK_MS);
  if (!lock.tryLock(LOCK_WAIT_MS)) {
    throw std::runtime_error("could not lock " + lock_path.string());
  }
  change();
}

}  // namespace quillrake::config::detail
