#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/parsers/fingerprint_store.h"
#include "core/parsers/parser_contract.h"
#include "models/hand.h"

// Finds hand-history files, picks the parser of each and returns their hands. It never writes
// the database: it reads the fingerprints of files already imported from the store it is given
// and returns those of the files it read in full, which the caller records after the hands are
// stored. Only regular files are taken; symbolic links to folders are not followed, so a link
// loop cannot trap a walk and a folder named like a hand file is never read.
namespace quillrake::core::parsers {

/// A file modified less than this many seconds before a live scan is still being written.
inline constexpr double FRESH_FILE_SECONDS = 5.0;

/// Largest hand-history file or zip member read, in bytes (256 MiB): far above any real session
/// file (a long day's export is a few MiB), so a larger one is damage or a hostile file. It is
/// skipped as unreadable (one entry) instead of being read whole; a zip member's inflated size
/// is counted while it is read, never taken from its header.
inline constexpr std::uint64_t MAX_HAND_FILE_BYTES = std::uint64_t{256} << 20;

/// Suffixes of the picked-files import, compared in lower case.
inline constexpr std::array<std::string_view, 3> HAND_FILE_SUFFIXES = {".txt", ".xml", ".zip"};

/// Called with (files done, total): once with 0 first, then after every file.
using ProgressCallback = std::function<void(int done, int total)>;

/// What an incremental scan returns.
struct IncrementalScanResult {
  /// In walk order, each hand id once (the first met stays).
  std::vector<models::Hand> hands;
  /// Where is the path text, "#" and the parser's where; or the path text for a whole file.
  std::vector<ParseErrorEntry> errors;
  int files_parsed = 0;
  int files_skipped = 0;
  /// Files read in full and not held back; record them after the hands are stored.
  std::vector<FileFingerprint> new_fingerprints;
};

/// What the picked-files import returns.
struct SelectedFilesResult {
  std::vector<models::Hand> hands;
  std::vector<ParseErrorEntry> errors;
  int files_read = 0;
};

/// Scans `directories` in order (below each at any depth: ".txt" files sorted by path, then
/// ".xml" files) and returns the hands of files whose time and size differ from the store's
/// fingerprint; an unchanged file is not opened. With `deferred`, the live guard is on: a file
/// modified less than FRESH_FILE_SECONDS before `now` loses its last text hand (which may be
/// unfinished), is appended to `deferred` and is not fingerprinted; a fresh XML file that does
/// not parse yet is deferred without an entry. `now` is seconds since the epoch (default: the
/// program's clock at the call, base::now_seconds). A missing folder is logged and skipped.
/// Failures never stop the scan.
IncrementalScanResult parse_directory_incremental(const std::vector<std::string>& directories,
                                                  FingerprintStore& db,
                                                  const ProgressCallback& on_progress = {},
                                                  std::vector<std::string>* deferred = nullptr,
                                                  std::optional<double> now = std::nullopt);

/// Reads picked or dropped files and folders: folders give their ".txt", ".xml" and ".zip" files
/// at any depth (suffix in any letter case), sorted by path; other paths with those suffixes are
/// taken as given. A zip's ".txt" and ".xml" members are extracted into a temporary folder that
/// is always removed; member paths that are absolute or climb out are cut back, zips inside it
/// are ignored, and its files are labelled "<zip path>/<member path>". A member past the file
/// cap is an entry of its own; an extraction that would take more than half the free disk space
/// fails the zip. Each hand id is kept once. Nothing is fingerprinted.
SelectedFilesResult parse_selected_files(const std::vector<std::string>& paths,
                                         const ProgressCallback& on_progress = {});

/// The given folder texts, in order, that are not existing folders.
std::vector<std::string> missing_configured_folders(const std::vector<std::string>& directories);

namespace detail {
/// The site key of the parser a text file goes to, judged on how its text begins after leading
/// white space: "PokerStars", "Poker Hand #" (GGPoker), "***** Hand History For Game " (Winning
/// Network), "Hand #" (CoinPoker), else iPoker.
std::string_view text_format_of(std::string_view text);

/// The text-format dispatch: the per-file result of the parser text_format_of chooses, given
/// the whole text.
FileParseResult parse_txt_hands(std::string_view text);

/// How the bytes of a text file were read.
enum class TextEncoding { utf8, windows_1252 };

struct DecodedText {
  std::string text;
  TextEncoding encoding = TextEncoding::utf8;
};

/// The bytes of a hand-history text file as UTF-8 text with LF line ends. Valid UTF-8, and any
/// file that begins with a byte-order mark, is read as UTF-8 (the mark dropped, undecodable bytes
/// as U+FFFD); any other file as Windows-1252, the code page older clients wrote.
DecodedText decode_hand_bytes(std::string_view bytes);
/// The same, keeping the bytes' own memory when they are valid UTF-8 (line ends made LF in
/// place), so a large file is never held twice.
DecodedText decode_hand_bytes(std::string&& bytes);

/// A hand-history text file read by decode_hand_bytes, logging which decoding it used (debug
/// level for UTF-8, information level for Windows-1252). Throws std::runtime_error when the file
/// cannot be read or holds more than the file cap.
std::string read_hand_text(const std::string& path);

/// The largest file or zip member the scanner reads: MAX_HAND_FILE_BYTES unless a
/// ScopedHandFileCap is alive.
std::uint64_t hand_file_cap();

/// Tests only: makes the scanner's file cap `bytes` while the object lives, so a file over the
/// cap can be small.
class ScopedHandFileCap {
 public:
  explicit ScopedHandFileCap(std::uint64_t bytes);
  ~ScopedHandFileCap();
  ScopedHandFileCap(const ScopedHandFileCap&) = delete;
  ScopedHandFileCap& operator=(const ScopedHandFileCap&) = delete;

 private:
  std::uint64_t previous_;
};

/// The message of a file or zip member over the cap.
std::string too_large_message(std::uint64_t cap);
}  // namespace detail

}  // namespace quillrake::core::parsers
