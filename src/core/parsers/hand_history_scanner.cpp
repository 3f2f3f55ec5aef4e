#include "core/parsers/hand_history_scanner.h"

#include <sys/stat.h>
#include <zip.h>

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "base/clock.h"
#include "base/number_text.h"
#include "base/text.h"
#include "base/windows_1252.h"
#include "config/logging.h"
#include "core/parsers/coinpoker_parser.h"
#include "core/parsers/ggpoker_parser.h"
#include "core/parsers/grosvenor_xml_parser.h"
#include "core/parsers/ipoker_parser.h"
#include "core/parsers/pokerstars_parser.h"
#include "core/parsers/winning_network_parser.h"
#include "models/sites.h"

namespace quillrake::core::parsers {

namespace fs = std::filesystem;

namespace {

const config::Logger& logger() { return config::get_logger("core.hand_history_scanner"); }

constexpr std::string_view ZIP_OPEN_FAILED = "Couldn't open this zip file: ";

/// Time and size as the file system reports them.
struct FileStat {
  double mtime = 0.0;
  long long size = 0;
};

/// The time as seconds plus nanoseconds times 1e-9, the float every fingerprint was stored with;
/// fingerprints are compared exactly, so the formula must never change.
FileStat stat_file(const fs::path& path) {
#if defined(_WIN32)
  struct _stat64 st {};
  if (::_wstat64(path.c_str(), &st) != 0)
    throw std::runtime_error(std::string("cannot read the file's time and size: ") +
                             std::strerror(errno));
  return {static_cast<double>(st.st_mtime), static_cast<long long>(st.st_size)};
#else
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    throw std::runtime_error(std::string("cannot read the file's time and size: ") +
                             std::strerror(errno));
  return {static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9,
          static_cast<long long>(st.st_size)};
#endif
}

std::string lower_suffix(const fs::path& path) {
  return base::ascii_lower(path.extension().string());
}

bool is_hand_suffix(const fs::path& path) {
  const std::string suffix = lower_suffix(path);
  return std::find(HAND_FILE_SUFFIXES.begin(), HAND_FILE_SUFFIXES.end(), suffix) !=
         HAND_FILE_SUFFIXES.end();
}

bool is_regular_file(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.is_regular_file(ec);
}

/// Paths sort by their components in order; on Windows without regard to letter case.
bool path_less(const fs::path& a, const fs::path& b) {
#if defined(_WIN32)
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](const fs::path& x, const fs::path& y) {
        return base::ascii_lower(x.string()) < base::ascii_lower(y.string());
      });
#else
  return a < b;
#endif
}

/// Every regular file below `folder` at any depth for which `take` holds, sorted by path.
/// Symbolic links to folders are not followed, unreadable folders are passed over, and an error
/// while listing ends the listing with what was found.
template <typename Take>
std::vector<fs::path> list_files(const fs::path& folder, Take take) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec))
    if (is_regular_file(*it) && take(it->path())) files.push_back(it->path());
  std::sort(files.begin(), files.end(), path_less);
  return files;
}

bool name_ends_with(const fs::path& path, std::string_view suffix) {
  const std::string name = path.filename().string();
#if defined(_WIN32)
  return base::ends_with(base::ascii_lower(name), suffix);
#else
  return base::ends_with(name, suffix);
#endif
}

/// The incremental scan's files of one folder: ".txt" sorted by path, then ".xml".
std::vector<fs::path> scan_files(const fs::path& folder) {
  std::vector<fs::path> txt, xml;
  for (auto& file : list_files(folder, [](const fs::path& p) {
         return name_ends_with(p, ".txt") || name_ends_with(p, ".xml");
       }))
    (name_ends_with(file, ".txt") ? txt : xml).push_back(std::move(file));
  txt.insert(txt.end(), std::make_move_iterator(xml.begin()), std::make_move_iterator(xml.end()));
  return txt;
}

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

std::string failure_text(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

/// Keeps each hand id once over a whole call.
class HandCollector {
 public:
  /// False when the id was met before (the hand is dropped).
  bool add(models::Hand&& hand, std::vector<models::Hand>& out) {
    if (!seen_.insert(hand.hand_id).second) {
      ++duplicates_;
      return false;
    }
    out.push_back(std::move(hand));
    return true;
  }
  /// Adds a file's hands, counting the repeats its parse left out among the duplicates. The
  /// first file's list becomes the result itself, so its hands are not moved one by one (nor
  /// held twice on the way).
  void add_all(FileParseResult& parsed, std::vector<models::Hand>& out) {
    duplicates_ += parsed.duplicates;
    if (!out.empty()) {
      for (auto& hand : parsed.hands) add(std::move(hand), out);
      return;
    }
    out = std::move(parsed.hands);
    seen_.reserve(out.size());
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      if (!seen_.insert(out[i].hand_id).second) {
        ++duplicates_;
        continue;
      }
      if (kept != i) out[kept] = std::move(out[i]);
      ++kept;
    }
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(kept), out.end());
  }
  int duplicates() const { return duplicates_; }

 private:
  std::unordered_set<std::string> seen_;
  int duplicates_ = 0;
};

void add_entries(std::vector<ParseErrorEntry>& out, const std::string& prefix,
                 std::vector<ParseErrorEntry>&& entries) {
  for (auto& e : entries) out.push_back({prefix + "#" + e.where, std::move(e.message)});
}

void log_entries(const std::vector<ParseErrorEntry>& entries) {
  for (const auto& e : entries) logger().warning("Failed to parse " + e.where + ": " + e.message);
}

std::atomic<std::uint64_t>& file_cap() {
  static std::atomic<std::uint64_t> cap{MAX_HAND_FILE_BYTES};
  return cap;
}

/// A file or zip member over the cap; the scan goes on without it.
class FileTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void throw_unreadable() {
  throw std::runtime_error(std::string("cannot read the file: ") + std::strerror(errno));
}

/// The file's bytes, read up to the cap and no further: a file over it throws FileTooLarge
/// (judged from its size before anything is read, and again from what was read, as a file may
/// grow meanwhile). Throws std::runtime_error when the file cannot be read.
std::string read_bounded(const std::string& path) {
  const std::uint64_t cap = detail::hand_file_cap();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) throw_unreadable();
  std::string bytes;
  struct stat st {};
  if (::fstat(::fileno(file.get()), &st) == 0 && st.st_size > 0) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > cap) throw FileTooLarge(detail::too_large_message(cap));
    // One allocation of the right size instead of doubling past it.
    bytes.reserve(static_cast<size_t>(size));
  }
  char buffer[1 << 16];
  while (true) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    if (bytes.size() + got > cap) throw FileTooLarge(detail::too_large_message(cap));
    bytes.append(buffer, got);
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) throw_unreadable();
  return bytes;
}

/// A text this large is given back page by page while it is parsed: otherwise the whole text
/// is held beside every hand read from it until the end.
constexpr size_t RELEASED_TEXT_BYTES = size_t{8} << 20;

/// Frees the memory of the whole pages inside `done` that lie within `text`. Nothing reads
/// them again: the parse is past them, and the text is dropped after it.
void release_pages(const std::string& text, std::string_view done) {
#if defined(_WIN32)
  (void)text;
  (void)done;
#else
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto text_begin = reinterpret_cast<std::uintptr_t>(text.data());
  const auto text_end = text_begin + text.size();
  const auto begin = std::max(text_begin, reinterpret_cast<std::uintptr_t>(done.data()));
  const auto end = std::min(text_end, reinterpret_cast<std::uintptr_t>(done.data()) + done.size());
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = end / page * page;
  if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#endif
}

FileParseResult parse_text(const fs::path& path) {
  std::string text = detail::read_hand_text(path.string());
  if (text.size() < RELEASED_TEXT_BYTES) return detail::parse_txt_hands(text);
  detail::ScopedTextRelease release([&text](std::string_view done) { release_pages(text, done); });
  return detail::parse_txt_hands(text);
}

FileParseResult parse_file(const fs::path& path, bool as_xml) {
  if (!as_xml) return parse_text(path);
  std::string xml;
  try {
    xml = read_bounded(path.string());
  } catch (const FileTooLarge&) {
    throw;
  } catch (const std::exception&) {
    throw XmlParseError("Cannot read " + path.string());
  }
  return parse_session_text(xml, path);
}

// --- zip extraction ---------------------------------------------------------------------------

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

/// A member's stored path made safe to write below the extraction folder: empty, "." and ".."
/// parts and a drive are dropped, so "../x.txt" and "/etc/x.txt" land at "x.txt" and
/// "etc/x.txt". Empty when nothing is left.
fs::path safe_member_path(std::string_view name) {
  fs::path out;
  size_t start = 0;
  bool first = true;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    const bool drive = first && !part.empty() && part.back() == ':';
    if (!part.empty() && part != "." && part != ".." && !drive) out /= fs::path(std::string(part));
    first = false;
    start = end + 1;
  }
  return out;
}

/// Keeps a zip's extraction from filling the disk: it may take at most half of the space that
/// was free when it began.
class DiskBudget {
 public:
  explicit DiskBudget(const fs::path& folder) {
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    if (!ec) left_ = space.available / 2;
  }
  void spend(std::uintmax_t bytes) {
    if (bytes > left_) throw std::runtime_error("not enough free disk space to extract it");
    left_ -= bytes;
  }

 private:
  std::uintmax_t left_ = UINTMAX_MAX;
};

/// Extracts the hand files (".txt" and ".xml" members) of `zip_path` below `dest`; nothing else
/// of the archive is ever queued, so nothing else is written. A member that inflates past the
/// file cap is not kept: its path below `dest` is returned instead. Throws std::runtime_error
/// with the reason when the archive cannot be opened, a member cannot be read or written, or
/// the extraction would take more than its share of the free disk space.
std::vector<fs::path> extract_zip(const fs::path& zip_path, const fs::path& dest) {
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open(zip_path.c_str(), ZIP_RDONLY, &code));
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw std::runtime_error(message);
  }
  fs::create_directories(dest);
  DiskBudget budget(dest);
  const std::uint64_t cap = detail::hand_file_cap();
  std::vector<fs::path> too_large;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  std::vector<char> buffer(1 << 16);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw_name = zip_get_name(archive.get(), index, 0);
    if (raw_name == nullptr) throw std::runtime_error(zip_strerror(archive.get()));
    const std::string_view name(raw_name);
    const fs::path relative = safe_member_path(name);
    if (relative.empty()) continue;
    const fs::path target = dest / relative;
    if (name.ends_with('/') || name.ends_with('\\')) {
      fs::create_directories(target);
      continue;
    }
    const std::string suffix = lower_suffix(relative);
    if (suffix != ".txt" && suffix != ".xml") continue;
    fs::create_directories(target.parent_path());
    std::unique_ptr<zip_file_t, ZipFileCloser> member(zip_fopen_index(archive.get(), index, 0));
    if (!member) throw std::runtime_error(zip_strerror(archive.get()));
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + relative.generic_string());
    std::uint64_t written = 0;
    bool kept = true;
    while (true) {
      const zip_int64_t got = zip_fread(member.get(), buffer.data(), buffer.size());
      if (got < 0) throw std::runtime_error(zip_file_strerror(member.get()));
      if (got == 0) break;
      const auto n = static_cast<std::uint64_t>(got);
      if (written + n > cap) {
        kept = false;
        break;
      }
      budget.spend(n);
      written += n;
      out.write(buffer.data(), static_cast<std::streamsize>(got));
    }
    if (!kept) {
      out.close();
      std::error_code ec;
      fs::remove(target, ec);
      too_large.push_back(target);
      continue;
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + relative.generic_string());
  }
  return too_large;
}

std::vector<fs::path> hand_files_below(const fs::path& folder) {
  return list_files(folder, [](const fs::path& p) { return is_hand_suffix(p); });
}

}  // namespace

namespace detail {

std::string_view text_format_of(std::string_view text) {
  const std::string_view head = base::trim_left(text);
  if (head.starts_with("PokerStars")) return models::SiteKey::POKERSTARS;
  if (head.starts_with("Poker Hand #")) return models::SiteKey::GGPOKER;
  if (head.starts_with("***** Hand History For Game ")) return models::SiteKey::WINNING_NETWORK;
  if (head.starts_with("Hand #")) return models::SiteKey::COINPOKER;
  return models::SiteKey::IPOKER;
}

FileParseResult parse_txt_hands(std::string_view text) {
  const std::string_view format = text_format_of(text);
  if (format == models::SiteKey::POKERSTARS) return parse_pokerstars_hand_history_file(text);
  if (format == models::SiteKey::GGPOKER) return parse_ggpoker_hand_history_file(text);
  if (format == models::SiteKey::WINNING_NETWORK)
    return parse_winning_network_hand_history_file(text);
  if (format == models::SiteKey::COINPOKER) return parse_coinpoker_hand_history_file(text);
  return parse_hand_history_file(text);
}

std::uint64_t hand_file_cap() { return file_cap().load(); }

ScopedHandFileCap::ScopedHandFileCap(std::uint64_t bytes) : previous_(file_cap().exchange(bytes)) {}

ScopedHandFileCap::~ScopedHandFileCap() { file_cap().store(previous_); }

std::string too_large_message(std::uint64_t cap) {
  constexpr std::uint64_t MIB = std::uint64_t{1} << 20;
  const std::string size = cap >= MIB && cap % MIB == 0
                               ? base::grouped_int(static_cast<long long>(cap / MIB)) + " MiB"
                               : base::grouped_int(static_cast<long long>(cap)) + " bytes";
  return "larger than " + size + ", more than any hand-history file holds; not read";
}

std::string read_hand_text(const std::string& path) {
  DecodedText decoded = decode_hand_bytes(read_bounded(path));
  if (decoded.encoding == TextEncoding::windows_1252) {
    logger().info("Read " + path + " as Windows-1252 (not valid UTF-8)");
  } else {
    logger().debug("Read " + path + " as UTF-8");
  }
  return std::move(decoded.text);
}

DecodedText decode_hand_bytes(std::string&& bytes) {
  constexpr std::string_view BOM = "\xEF\xBB\xBF";
  const std::string_view body =
      std::string_view(bytes).substr(std::string_view(bytes).starts_with(BOM) ? BOM.size() : 0);
  // Valid text keeps its bytes, its line ends made LF in place: no second copy of a large file.
  if (!base::is_valid_utf8(body)) return decode_hand_bytes(std::string_view(bytes));
  bytes.erase(0, bytes.size() - body.size());
  size_t out = bytes.find('\r');
  if (out == std::string::npos) return {std::move(bytes), TextEncoding::utf8};
  for (size_t in = out; in < bytes.size(); ++in) {
    const char c = bytes[in];
    if (c == '\r') {
      bytes[out++] = '\n';
      if (in + 1 < bytes.size() && bytes[in + 1] == '\n') ++in;
    } else {
      bytes[out++] = c;
    }
  }
  bytes.resize(out);
  return {std::move(bytes), TextEncoding::utf8};
}

DecodedText decode_hand_bytes(std::string_view bytes) {
  constexpr std::string_view BOM = "\xEF\xBB\xBF";
  const bool marked = bytes.starts_with(BOM);
  const std::string_view body = marked ? bytes.substr(BOM.size()) : bytes;
  // Valid text needs no replacing: only the line ends may change (decode_text's result, cheaper).
  if (base::is_valid_utf8(body)) {
    return {body.find('\r') == std::string_view::npos ? std::string(body)
                                                      : base::normalize_newlines(body),
            TextEncoding::utf8};
  }
  // A byte-order mark declares UTF-8: stray bad bytes after it are damage, not another code page.
  // So is a last character cut short, as when the client was still writing the file: read as
  // Windows-1252, every earlier name and currency sign of the file would be garbled.
  const size_t cut = base::incomplete_utf8_tail(body);
  if (marked || (cut > 0 && base::is_valid_utf8(body.substr(0, body.size() - cut)))) {
    return {base::decode_text(bytes), TextEncoding::utf8};
  }
  return {base::normalize_newlines(base::decode_windows_1252(bytes)), TextEncoding::windows_1252};
}

}  // namespace detail

IncrementalScanResult parse_directory_incremental(const std::vector<std::string>& directories,
                                                  FingerprintStore& db,
                                                  const ProgressCallback& on_progress,
                                                  std::vector<std::string>* deferred,
                                                  std::optional<double> now) {
  const KnownFingerprints known = db.get_file_fingerprints();
  const double scan_time = now ? *now : base::now_seconds();

  // One listing per folder serves both the progress total and the walk.
  std::vector<std::vector<fs::path>> listings;
  int total = 0;
  for (const auto& folder : directories) {
    listings.push_back(is_folder(folder) ? scan_files(folder) : std::vector<fs::path>{});
    total += static_cast<int>(listings.back().size());
  }
  if (on_progress) on_progress(0, total);

  IncrementalScanResult result;
  HandCollector collector;
  int done = 0;
  const auto add_hands = [&](FileParseResult& parsed) { collector.add_all(parsed, result.hands); };
  for (size_t f = 0; f < directories.size(); ++f) {
    if (!is_folder(directories[f])) {
      logger().warning("Configured hand-history folder not found, skipping: " + directories[f]);
      continue;
    }
    for (const fs::path& file : listings[f]) {
      const std::string key = file.string();
      const bool as_xml = name_ends_with(file, ".xml");
      [&] {
        FileStat st;
        try {
          st = stat_file(file);
        } catch (const std::exception& e) {
          ++result.files_parsed;
          result.errors.push_back({key, e.what()});
          return;
        }
        if (auto it = known.find(key);
            it != known.end() && it->second.first == st.mtime && it->second.second == st.size) {
          ++result.files_skipped;
          return;
        }
        ++result.files_parsed;
        // Judged from the size alone: such a file is never opened, here or at the next scan.
        if (static_cast<std::uint64_t>(st.size) > detail::hand_file_cap()) {
          result.errors.push_back({key, detail::too_large_message(detail::hand_file_cap())});
          return;
        }
        const bool fresh = deferred != nullptr && scan_time - st.mtime < FRESH_FILE_SECONDS;
        FileParseResult parsed;
        try {
          parsed = parse_file(file, as_xml);
        } catch (...) {
          if (as_xml && fresh) {
            deferred->push_back(key);  // still being written: try again next scan
          } else {
            result.errors.push_back({key, failure_text(std::current_exception())});
          }
          return;
        }
        if (fresh) {
          if (!as_xml && !parsed.hands.empty()) parsed.hands.pop_back();
          deferred->push_back(key);
        }
        add_hands(parsed);
        add_entries(result.errors, key, std::move(parsed.errors));
        if (!fresh) result.new_fingerprints.push_back({key, st.mtime, st.size});
      }();
      ++done;
      if (on_progress) on_progress(done, total);
    }
  }
  if (collector.duplicates() > 0)
    logger().info("Skipped " + std::to_string(collector.duplicates()) +
                  " duplicate hands (same hand_id seen in multiple files)");
  log_entries(result.errors);
  return result;
}

SelectedFilesResult parse_selected_files(const std::vector<std::string>& paths,
                                         const ProgressCallback& on_progress) {
  std::vector<std::string> picked;
  for (const auto& text : paths) {
    const fs::path path(text);
    if (is_folder(path)) {
      for (const auto& file : hand_files_below(path)) picked.push_back(file.string());
    } else if (is_hand_suffix(path)) {
      picked.push_back(text);
    }
  }

  SelectedFilesResult result;
  struct Queued {
    fs::path file;
    std::string label;
    /// A zip member that was not extracted because it inflated past the cap.
    bool too_large = false;
  };
  std::vector<Queued> queue;
  // Removed with everything in it when the call ends, also on failure.
  QTemporaryDir temp;
  for (const auto& text : picked) {
    const fs::path path(text);
    if (lower_suffix(path) != ".zip") {
      queue.push_back({path, text});
      continue;
    }
    const fs::path dest = fs::path(temp.path().toStdString()) /
                          ("zip" + std::to_string(queue.size()) + "_" + path.stem().string());
    std::vector<fs::path> too_large;
    try {
      if (!temp.isValid()) throw std::runtime_error(temp.errorString().toStdString());
      too_large = extract_zip(path, dest);
    } catch (const std::exception& e) {
      std::error_code ec;
      if (temp.isValid()) fs::remove_all(dest, ec);
      result.errors.push_back({text, std::string(ZIP_OPEN_FAILED) + e.what()});
      continue;
    }
    // Zips inside a zip are not opened (the extraction writes none); the members over the cap
    // keep their place in path order.
    std::vector<fs::path> members = hand_files_below(dest);
    members.insert(members.end(), too_large.begin(), too_large.end());
    std::sort(members.begin(), members.end(), path_less);
    const std::set<fs::path> skipped(too_large.begin(), too_large.end());
    for (const auto& member : members) {
      queue.push_back({member, text + "/" + member.lexically_relative(dest).generic_string(),
                       skipped.count(member) > 0});
    }
  }

  const int total = static_cast<int>(queue.size());
  if (on_progress) on_progress(0, total);
  HandCollector collector;
  for (const auto& [file, label, too_large] : queue) {
    ++result.files_read;
    try {
      if (too_large) throw FileTooLarge(detail::too_large_message(detail::hand_file_cap()));
      FileParseResult parsed = parse_file(file, lower_suffix(file) == ".xml");
      // Repeats are dropped silently here.
      for (auto& hand : parsed.hands) collector.add(std::move(hand), result.hands);
      add_entries(result.errors, label, std::move(parsed.errors));
    } catch (...) {
      result.errors.push_back({label, failure_text(std::current_exception())});
    }
    if (on_progress) on_progress(result.files_read, total);
  }
  log_entries(result.errors);
  return result;
}

std::vector<std::string> missing_configured_folders(const std::vector<std::string>& directories) {
  std::vector<std::string> missing;
  for (const auto& folder : directories)
    if (!is_folder(folder)) missing.push_back(folder);
  return missing;
}

}  // namespace quillrake::core::parsers
