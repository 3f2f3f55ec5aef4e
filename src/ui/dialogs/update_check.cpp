/*
 * Fetches the published version data, parses it into results, and orders version texts.
 * check_for_update picks one source, the release list when a repository is configured and the
 * manifest otherwise; the body then goes from detail::fetch_body to a detail::read_ function.
 * Those readers throw on a body of the wrong shape, and check_for_update and fetch_changelog catch
 * that, log it and return a failure value. Comparisons of versions, including the changelog sort,
 * go through version_key.
 */
#include "ui/dialogs/update_check.h"

#include <QUrl>
#include <algorithm>
#include <climits>
#include <exception>
#include <stdexcept>

#include "base/json_writer.h"
#include "base/number_text.h"
#include "base/text.h"
#include "config/logging.h"
#include "ui/dialogs/update_fetch.h"

namespace quillrake::ui::dialogs {

namespace {

using base::Json;

const config::Logger& logger() { return config::get_logger("ui.update_check"); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of the leading decimal digits of `piece` (0 when there are none).
VersionKey::Number leading_number(std::string_view piece) {
  // "012rc" gives end 3 and start 1, so "12" is kept. "0" and "rc" both give empty digits, which
  // makes a zero and a missing number equal.
  size_t end = 0;
  while (end < piece.size() && is_digit(piece[end])) ++end;
  size_t start = 0;
  while (start < end && piece[start] == '0') ++start;
  return {std::string(piece.substr(start, end - start))};
}

// Empty pieces are kept: "1..2" gives "1", "" and "2", and an empty text gives one empty piece.
// The pieces are views into `text`, so they must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    pieces.push_back(text.substr(start, at == std::string_view::npos ? text.npos : at - start));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

// A JSON value as text: a text as it is, a number in its shortest form, true and false as
// "True" and "False".
std::string text_form(const Json& value) {
  // Texts are handled first because dump() would put them in quotes.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
  if (value.is_number_float()) return base::repr_float(value.get<double>());
  return value.dump();
}

// The text of an optional key: absent when it is missing or null.
std::optional<std::string> optional_text(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return text_form(*it);
}

UpdateCheckResult failed(std::string error) {
  UpdateCheckResult result;
  result.error = std::move(error);
  return result;
}

// Validates UTF-8; throws on anything that is not JSON.
Json parse_json(const std::string& body) { return base::read_json(body); }

UpdateCheckResult release_api_check(const UpdateSite& site, double timeout) {
  detail::GetRequest request;
  request.url =
      QUrl(QString::fromStdString(site.release_api + "/repos/" + site.release_repo + "/releases"));
  // The host is read back from the URL just built, so it follows a change of `release_api`. The
  // manifest request leaves `hosts` at its default.
  request.hosts = {request.url.host().toLower().toStdString()};
  request.timeout = timeout;
  request.headers = {{"Accept", "application/vnd.github+json"},
                     {"User-Agent", "Quillrake-UpdateChecker"}};
  return detail::read_releases(detail::fetch_body(request, MAX_DOCUMENT_BYTES).toStdString());
}

UpdateCheckResult manifest_check(const UpdateSite& site, double timeout) {
  detail::GetRequest request;
  request.url = QUrl(QString::fromStdString(site.manifest_url));
  request.timeout = timeout;
  return detail::read_manifest(detail::fetch_body(request, MAX_DOCUMENT_BYTES).toStdString());
}

}  // namespace

// Works only on digits without leading zeros, as leading_number makes them: the longer run is then
// the larger number, so "10" beats "9" although it sorts lower as text. Runs of equal length
// compare the same as text and as numbers. Nothing is converted to an integer, so a long number
// can't overflow.
std::strong_ordering VersionKey::Number::operator<=>(const Number& other) const {
  if (digits.size() != other.digits.size()) return digits.size() <=> other.digits.size();
  return digits.compare(other.digits) <=> 0;
}

VersionKey version_key(std::string_view v) {
  std::string_view text = base::trim(v);
  while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  // Only the first dash splits, so "1.2.0-rc-1" has the pre-release part "rc-1". Without a dash,
  // substr takes the whole text as the release part.
  const size_t dash = text.find('-');
  const std::string_view release = text.substr(0, dash);
  const std::string_view pre =
      dash == std::string_view::npos ? std::string_view() : text.substr(dash + 1);

  VersionKey key;
  for (std::string_view piece : split(release, '.')) key.numbers.push_back(leading_number(piece));
  while (key.numbers.size() < 3) key.numbers.push_back({});
  while (key.numbers.size() > 3 && key.numbers.back().digits.empty()) key.numbers.pop_back();
  if (dash == std::string_view::npos) return key;

  // 0 sorts below the default 1, so 1.2.0-beta.2 comes before 1.2.0. Its identifiers are the text
  // "beta" and the number 2, which puts it before 1.2.0-beta.10 as well.
  key.release = 0;
  for (std::string_view piece : split(pre, '.')) {
    // all_of is true for an empty range, so without the first test an empty piece would count as a
    // number.
    const bool numeric = !piece.empty() && std::all_of(piece.begin(), piece.end(),
                                                       [](char c) { return is_digit(c); });
    if (numeric) {
      // The unused field stays empty in both kinds, because the defaulted comparison looks at all
      // three fields in order: kind, number, text.
      key.identifiers.push_back({0, leading_number(piece), {}});
    } else {
      key.identifiers.push_back({1, {}, base::ascii_lower(piece)});
    }
  }
  return key;
}

bool is_newer(std::string_view a, std::string_view b) { return version_key(a) > version_key(b); }

UpdateCheckResult check_for_update(std::optional<double> timeout) {
  const UpdateSite site = update_site();
  if (site.release_repo.empty() && site.manifest_url.empty()) {
    return failed("Update checking isn't set up yet.");
  }
  try {
    const double seconds = timeout.value_or(site.check_timeout);
    return site.release_repo.empty() ? manifest_check(site, seconds)
                                     : release_api_check(site, seconds);
  } catch (const std::exception& e) {
    logger().warning(std::string("Update check failed: ") + e.what());
  } catch (...) {
    logger().warning("Update check failed: unknown error");
  }
  // Both handlers fall through to here, so a body that can't be parsed gives the same text as a
  // failed connection; the log holds the actual reason. A readable body without a version returns
  // its own message from the reader instead.
  return failed("Couldn't reach the update server.");
}

std::optional<std::vector<ChangelogEntry>> fetch_changelog(const std::string& url,
                                                           std::optional<double> timeout) {
  try {
    detail::GetRequest request;
    request.url = QUrl(QString::fromStdString(url));
    request.timeout = timeout.value_or(update_site().check_timeout);
    std::vector<ChangelogEntry> entries =
        detail::read_feed(detail::fetch_body(request, MAX_DOCUMENT_BYTES).toStdString());
    // Indexes are sorted instead of the entries, so each key is computed once and `keys` stays
    // matched to feed positions. A feed of 1.2.0, 1.10.0, 1.3.0 gives the order 1, 2, 0.
    std::vector<VersionKey> keys;
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      keys.push_back(version_key(entries[i].version));
      order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return keys[a] > keys[b]; });
    std::vector<ChangelogEntry> sorted;
    sorted.reserve(entries.size());
    // Each index occurs once in `order`, so no entry is moved from twice.
    for (size_t i : order) sorted.push_back(std::move(entries[i]));
    return sorted;
  } catch (const std::exception& e) {
    logger().warning(std::string("Changelog fetch failed: ") + e.what());
  } catch (...) {
    logger().warning("Changelog fetch failed: unknown error");
  }
  return std::nullopt;
}

// An entry equal to `current` is left out. When a pre-release such as 1.2.0-beta is running, the
// entry for 1.2.0 is kept.
std::vector<ChangelogEntry> newer_entries(const std::vector<ChangelogEntry>& entries,
                                          std::string_view current) {
  std::vector<ChangelogEntry> out;
  const VersionKey now = version_key(current);
  for (const ChangelogEntry& e : entries) {
    if (version_key(e.version) > now) out.push_back(e);
  }
  return out;
}

namespace detail {

UpdateCheckResult read_manifest(const std::string& body) {
  const Json manifest = parse_json(body);
  if (!manifest.is_object()) throw std::runtime_error("the manifest isn't a JSON object");
  const std::string version = optional_text(manifest, "version").value_or("");
  if (version.empty()) return failed("Update manifest didn't include a version number.");

  UpdateCheckResult result;
  result.checked = true;
  result.update_available = is_newer(version, config::APP_VERSION);
  result.latest_version = version;
  result.download_url = optional_text(manifest, "url");
  result.notes = optional_text(manifest, "notes");
  if (std::optional<std::string> sha = optional_text(manifest, "sha256"); sha && !sha->empty()) {
    result.sha256 = base::ascii_lower(*sha);
  }
  if (const auto it = manifest.find("size"); it != manifest.end()) {
    // is_number_integer() is true for unsigned values too, so this test must come first. A value
    // above LLONG_MAX leaves the size unset instead of wrapping to a negative one; a fraction or a
    // text leaves it unset as well.
    if (it->is_number_unsigned()) {
      const auto bytes = it->get<unsigned long long>();
      if (bytes <= static_cast<unsigned long long>(LLONG_MAX)) {
        result.size = static_cast<long long>(bytes);
      }
    } else if (it->is_number_integer()) {
      result.size = it->get<long long>();
    }
  }
  result.changelog_url = optional_text(manifest, "changelog_url");
  return result;
}

UpdateCheckResult read_releases(const std::string& body) {
  const Json releases = parse_json(body);
  if (!releases.is_array()) throw std::runtime_error("the release list isn't a JSON list");
  if (releases.empty()) return failed("No GitHub releases found yet.");
  // The first element is taken as the latest release; the versions in the list are not compared.
  const Json& latest = releases.front();
  if (!latest.is_object()) throw std::runtime_error("a release isn't a JSON object");
  std::string version = optional_text(latest, "tag_name").value_or("");
  // "v1.4.0" becomes "1.4.0". When the tag holds nothing but v's, the search returns npos, min()
  // turns that into the full length, and the emptied text is reported on the next line.
  version.erase(0, std::min(version.find_first_not_of("vV"), version.size()));
  if (version.empty()) return failed("Latest GitHub release didn't have a tag name.");

  // The release page is the fallback address. The first asset ending in ".exe" replaces it, and
  // the search stops there even if that asset has no link, which leaves the page address in place.
  std::optional<std::string> url = optional_text(latest, "html_url");
  if (const auto assets = latest.find("assets"); assets != latest.end() && assets->is_array()) {
    for (const Json& asset : *assets) {
      if (!asset.is_object()) continue;
      const std::string name = base::ascii_lower(optional_text(asset, "name").value_or(""));
      if (name.ends_with(".exe")) {
        if (std::optional<std::string> link = optional_text(asset, "browser_download_url")) {
          url = std::move(link);
        }
        break;
      }
    }
  }
  // The checksum, size and changelog address stay unset on this path, so check_with_changelog
  // fetches no feed after it.
  UpdateCheckResult result;
  result.checked = true;
  result.update_available = is_newer(version, config::APP_VERSION);
  result.latest_version = version;
  result.download_url = std::move(url);
  result.notes = optional_text(latest, "body");
  return result;
}

std::vector<ChangelogEntry> read_feed(const std::string& body) {
  const Json feed = parse_json(body);
  if (!feed.is_object()) throw std::runtime_error("the changelog isn't a JSON object");
  std::vector<ChangelogEntry> entries;
  const auto versions = feed.find("versions");
  // A feed without "versions" counts as an empty one, while a wrong type here or in an entry
  // rejects the whole feed.
  if (versions == feed.end()) return entries;
  if (!versions->is_array()) throw std::runtime_error("\"versions\" isn't a JSON list");
  for (const Json& item : *versions) {
    if (!item.is_object()) throw std::runtime_error("a changelog entry isn't a JSON object");
    std::string version = optional_text(item, "version").value_or("");
    // An entry without a version would otherwise get the key 0.0.0, so it is skipped.
    if (version.empty()) continue;
    entries.push_back({std::move(version), optional_text(item, "date").value_or(""),
                       optional_text(item, "body").value_or("")});
  }
  return entries;
}

}  // namespace detail

}  // namespace quillrake::ui::dialogs
