#include "core/parsers/hand_history_scanner.h"

#include <sys/stat.h>
#include <zip.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "base/clock.h"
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

FileParseResult parse_file(const fs::path& path, bool as_xml) {
  if (as_xml) return parse_session_file(path);
  return detail::parse_txt_hands(detail::read_hand_text(path.string()));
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

/// Extracts every member of `zip_path` below `dest`. Throws std::runtime_error with the reason
/// when the archive cannot be opened or a member cannot be read or written.
void extract_zip(const fs::path& zip_path, const fs::path& dest) {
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
    fs::create_directories(target.parent_path());
    std::unique_ptr<zip_file_t, ZipFileCloser> member(zip_fopen_index(archive.get(), index, 0));
    if (!member) throw std::runtime_error(zip_strerror(archive.get()));
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + relative.generic_string());
    while (true) {
      const zip_int64_t got = zip_fread(member.get(), buffer.data(), buffer.size());
      if (got < 0) throw std::runtime_error(zip_file_strerror(member.get()));
      if (got == 0) break;
      out.write(buffer.data(), static_cast<std::streamsize>(got));
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + relative.generic_string());
  }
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

std::string read_hand_text(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) throw std::runtime_error(std::string("cannot read the file: ") + std::strerror(errno));
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, got);
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get()))
    throw std::runtime_error(std::string("cannot read the file: ") + std::strerror(errno));
  DecodedText decoded = decode_hand_bytes(bytes);
  if (decoded.encoding == TextEncoding::windows_1252) {
    logger().info("Read " + path + " as Windows-1252 (not valid UTF-8)");
  } else {
    logger().debug("Read " + path + " as UTF-8");
  }
  return std::move(decoded.text);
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
  const auto add_hands = [&](std::vector<models::Hand>& hands) {
    for (auto& hand : hands) collector.add(std::move(hand), result.hands);
  };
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
        add_hands(parsed.hands);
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
    try {
      if (!temp.isValid()) throw std::runtime_error(temp.errorString().toStdString());
      extract_zip(path, dest);
    } catch (const std::exception& e) {
      std::error_code ec;
      if (temp.isValid()) fs::remove_all(dest, ec);
      result.errors.push_back({text, std::string(ZIP_OPEN_FAILED) + e.what()});
      continue;
    }
    for (const auto& member : hand_files_below(dest)) {
      if (lower_suffix(member) == ".zip") continue;  // zips inside a zip are not opened
      queue.push_back({member, text + "/" + member.lexically_relative(dest).generic_string()});
    }
  }

  const int total = static_cast<int>(queue.size());
  if (on_progress) on_progress(0, total);
  HandCollector collector;
  for (const auto& [file, label] : queue) {
    ++result.files_read;
    try {
      FileParseResult parsed = parse_file(file, lower_suffix(file) == ".xml");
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
