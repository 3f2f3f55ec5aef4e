#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/version.h"

// Is a newer version published, and where are its installer, checksum, size and notes? The
// check reads the update manifest and then, when it names one, the changelog feed; it sends
// nothing about the player. Both calls block on the network and run on worker threads only.
// The version ordering that every comparison and sort of version texts here uses lives here too.
namespace quillrake::ui::dialogs {

struct UpdateCheckResult {
  bool checked = false;           ///< a source answered with a usable version
  bool update_available = false;  ///< the published version sorts above APP_VERSION
  std::optional<std::string> latest_version;
  std::optional<std::string> download_url;  ///< as published: vetted before any use
  std::optional<std::string> notes;         ///< markdown
  std::optional<std::string> error;         ///< a short reason when not checked
  std::optional<std::string> sha256;        ///< lower case, never empty
  std::optional<long long> size;            ///< bytes, only from a JSON integer
  std::optional<std::string> changelog_url;
};

/// One version's notes, from the changelog feed or from CHANGELOG.md.
struct ChangelogEntry {
  std::string version;
  std::string date;  ///< "YYYY-MM-DD" or empty
  std::string body;  ///< markdown, may be empty
  bool operator==(const ChangelogEntry&) const = default;
};

/// The sort key of a version text; ascending keys run from older to newer. Compares numbers
/// first (a shorter run that begins a longer one is smaller), then a pre-release below the
/// release, then the pre-release identifiers pair by pair (numeric below alphanumeric).
struct VersionKey {
  /// A whole number of any length: its digits without leading zeros.
  struct Number {
    std::string digits;
    std::strong_ordering operator<=>(const Number& other) const;
    bool operator==(const Number&) const = default;
  };
  /// kind 0 with `number` for an all-digit piece, kind 1 with the lower-cased `text` otherwise.
  struct Identifier {
    int kind = 0;
    Number number;
    std::string text;
    std::strong_ordering operator<=>(const Identifier&) const = default;
    bool operator==(const Identifier&) const = default;
  };
  std::vector<Number> numbers;
  int release = 1;  ///< 1 for a release, 0 for a pre-release
  std::vector<Identifier> identifiers;
  std::strong_ordering operator<=>(const VersionKey&) const = default;
  bool operator==(const VersionKey&) const = default;
};

/// The key of `v`: white space and leading "v"/"V" dropped, the release part (before the first
/// "-") as at least three numbers, the rest as "."-separated identifiers.
VersionKey version_key(std::string_view v);

/// True when version text `a` sorts above `b`.
bool is_newer(std::string_view a, std::string_view b);

/// Asks the configured source whether a newer version is published. Never throws: a failure
/// comes back not checked with an `error` text (and a warning in the log). `timeout` is in
/// seconds on connecting and on each read; unset, the site's (5 s).
UpdateCheckResult check_for_update(std::optional<double> timeout = std::nullopt);

/// The feed's entries newest first by version key (equal keys keep the feed's order), or
/// nothing when the feed cannot be fetched or read (logged). Never throws.
std::optional<std::vector<ChangelogEntry>> fetch_changelog(
    const std::string& url, std::optional<double> timeout = std::nullopt);

/// The entries whose version sorts above `current`, in the order given.
std::vector<ChangelogEntry> newer_entries(const std::vector<ChangelogEntry>& entries,
                                          std::string_view current = config::APP_VERSION);

/// Largest manifest or feed accepted, in bytes.
inline constexpr long long MAX_DOCUMENT_BYTES = 1 << 20;

namespace detail {
/// The manifest check on a body already fetched (throws on a body that is not a JSON object).
UpdateCheckResult read_manifest(const std::string& body);
/// The release-API check on a body already fetched (throws on a body that is not a JSON list).
UpdateCheckResult read_releases(const std::string& body);
/// The feed's entries in the feed's order (throws on a body of another shape).
std::vector<ChangelogEntry> read_feed(const std::string& body);
}  // namespace detail

}  // namespace quillrake::ui::dialogs
