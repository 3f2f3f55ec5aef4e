/*
 * Tests the update check in layers: version ordering and release parsing as plain functions, and
 * the manifest, redirects and changelog feed against a local test server. A server test sets a
 * route, runs the check and then looks at three things: the returned result, the requests that
 * reached the server and the log. Failures come back as values, with a short message in the result
 * and the cause in the log. The request counts matter as much as the results, since a refused
 * address must not be contacted at all.
 */
#include "ui/dialogs/update_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "update_fixture.h"

namespace quillrake::ui::dialogs {

namespace {

using test::HttpResponse;
using test::UpdateTest;

// ---- version order -------------------------------------------------------------------------

struct OrderCase {
  const char* older;
  // For an equal pair the names mean nothing: neither side is newer.
  const char* newer;  // equal to `older` by key when `equal` is set
  bool equal = false;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.older << (c.equal ? " == " : " < ") << c.newer;
}

class VersionOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Checks the key and is_newer() together, in both directions, so that the two can't drift apart.
// is_newer() takes the candidate first and the version to beat second.
TEST_P(VersionOrderTest, SortsAsSemanticVersionsWithLooseNumbers) {
  const OrderCase& c = GetParam();
  if (c.equal) {
    EXPECT_EQ(version_key(c.older), version_key(c.newer));
    EXPECT_FALSE(is_newer(c.older, c.newer));
    EXPECT_FALSE(is_newer(c.newer, c.older));
  } else {
    EXPECT_LT(version_key(c.older), version_key(c.newer));
    EXPECT_TRUE(is_newer(c.newer, c.older));
    EXPECT_FALSE(is_newer(c.older, c.newer));
  }
}

// Numbers are compared as numbers, so beta.8.1 sorts before beta.10, and a value too long for any
// built-in integer still sorts above 9. Missing parts count as 0: 1.0 equals 1.0.0, and 1.2.3 is
// below 1.2.3.1. Leading v's, outer blanks and letter case make no difference. A pre-release sorts
// below its final version, and of two that begin alike the longer is the newer: rc is below rc.0.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionOrderTest,
    ::testing::Values(
        // The documented order, oldest first.
        OrderCase{"1.0.0-alpha", "1.0.0-alpha.1"}, OrderCase{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
        OrderCase{"1.0.0-alpha.beta", "1.0.0-beta"}, OrderCase{"1.0.0-beta", "1.0.0-beta.6"},
        OrderCase{"1.0.0-beta.6", "1.0.0-beta.8"}, OrderCase{"1.0.0-beta.8", "1.0.0-beta.8.1"},
        OrderCase{"1.0.0-beta.8.1", "1.0.0-beta.10"}, OrderCase{"1.0.0-beta.10", "1.0.0-rc.1"},
        OrderCase{"1.0.0-rc.1", "1.0.0"}, OrderCase{"1.0.0", "1.0.1"},
        // Equal keys.
        OrderCase{"1.0", "1.0.0", true}, OrderCase{"V1.0.0", "1.0.0", true},
        OrderCase{"1.0.0.0", "1.0.0", true}, OrderCase{"1.0.0-Beta.2", "1.0.0-beta.2", true},
        OrderCase{"  vv1.2 \t", "1.2.0", true}, OrderCase{"1.0.0-beta.007", "1.0.0-beta.7", true},
        // Pieces without digits count 0, leading digits count alone.
        OrderCase{"1.x.0", "1.0.0", true}, OrderCase{"1.7rc", "1.7.0", true},
        OrderCase{"1.2.3", "1.2.3.1"}, OrderCase{"1.2.3.0.0", "1.2.3.4"},
        OrderCase{"1.0.9", "1.0.99999999999999999999999"}, OrderCase{"9.9.9", "10.0.0"},
        // A later "-" stays in the pre-release part; a numeric identifier sorts below a word.
        OrderCase{"1.0.0-rc-1", "1.0.0-rc-2"}, OrderCase{"1.0.0-1", "1.0.0-a"},
        OrderCase{"1.0.0-rc", "1.0.0-rc.0"}));

// The feed runs from newest to oldest, and the results are named by their place in it, so both the
// choice and the order are checked.
TEST(NewerEntries, KeepsWhatSortsAboveTheCurrentVersionInTheGivenOrder) {
  const std::vector<ChangelogEntry> feed = {{"1.0.1", "", "a"},
                                            {"1.0.0", "", "b"},
                                            {"1.0.0-beta.8.1", "", "c"},
                                            {"1.0.0-beta.8", "", "d"},
                                            {"0.9", "", "e"}};
  // The bar itself, feed[3], is left out: an entry has to be strictly newer.
  EXPECT_EQ(newer_entries(feed, "1.0.0-beta.8"),
            (std::vector<ChangelogEntry>{feed[0], feed[1], feed[2]}));
  // Without a second argument the bar is the build's own version. 1.0.0-beta.8.1 is no longer
  // newer and 1.0.0 still is, so this expectation moves with the version number.
  EXPECT_EQ(newer_entries(feed), (std::vector<ChangelogEntry>{feed[0], feed[1]}));
  // "2" reads as 2.0.0, above the whole feed.
  EXPECT_TRUE(newer_entries(feed, "2").empty());
}

// ---- the manifest --------------------------------------------------------------------------

struct ManifestCase {
  const char* name;
  HttpResponse response;
  // True when a usable version was read, whether or not it is newer. In this table an error is set
  // exactly when this is false.
  bool checked;
  bool update_available;
  std::optional<std::string> latest_version;
  std::optional<long long> size;
  std::optional<std::string> sha256;
  std::optional<std::string> error;
  bool warned;  // "Update check failed" in the log
};

void PrintTo(const ManifestCase& c, std::ostream* os) { *os << c.name; }

// The same digits as LOWER_SHA, to show that the checksum is brought to lower case.
const std::string UPPER_SHA = "ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789";
const std::string LOWER_SHA = "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789";
// One message for each way of not getting a readable manifest; the log alone says which it was.
// NO_VERSION is for a manifest that was read but names no version, and is not logged as a failure.
const std::string REACH = "Couldn't reach the update server.";
const std::string NO_VERSION = "Update manifest didn't include a version number.";

// The bytes go out as they are, with no check of their encoding, which lets a case send text that
// isn't valid UTF-8.
HttpResponse json(const std::string& body) {
  return HttpResponse::bytes(QByteArray::fromStdString(body));
}

class ManifestTest : public UpdateTest, public ::testing::WithParamInterface<ManifestCase> {};

TEST_P(ManifestTest, ReadsTheManifestOrFailsWithoutThrowing) {
  const ManifestCase& c = GetParam();
  server->route("/downloads/latest.json", c.response);
  const UpdateCheckResult r = check_for_update();
  EXPECT_EQ(r.checked, c.checked);
  EXPECT_EQ(r.update_available, c.update_available);
  EXPECT_EQ(r.latest_version, c.latest_version);
  EXPECT_EQ(r.size, c.size);
  EXPECT_EQ(r.sha256, c.sha256);
  EXPECT_EQ(r.error, c.error);
  // Compared for equality, so an unexpected warning fails the test just as a missing one does.
  EXPECT_EQ(logged("Update check failed: "), c.warned) << log_text();
  // One request even when the check fails: there is no second try.
  EXPECT_EQ(server->count("/downloads/latest.json"), 1);
}

// A size counts only as a JSON integer; as text, boolean or 1000.0 it is dropped and the check
// still succeeds. An empty checksum counts as none, and the number 2 is taken as version "2". The
// body of status_500 is valid JSON without a version, so getting REACH and not NO_VERSION shows
// that the status decides first. In two_mib, 2 << 20 is 2,097,152 characters of notes in an
// otherwise good manifest, which fails for its size alone.
INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestTest,
    ::testing::Values(
        ManifestCase{"size_as_text", json(R"({"version": "1.0.1", "size": "1000"})"), true, true,
                     "1.0.1", std::nullopt, std::nullopt, std::nullopt, false},
        ManifestCase{"size_integer", json(R"({"version": "1.0.1", "size": 1000})"), true, true,
                     "1.0.1", 1000, std::nullopt, std::nullopt, false},
        ManifestCase{"size_boolean", json(R"({"version": "1.0.1", "size": true})"), true, true,
                     "1.0.1", std::nullopt, std::nullopt, std::nullopt, false},
        ManifestCase{"size_float", json(R"({"version": "1.0.1", "size": 1000.0})"), true, true,
                     "1.0.1", std::nullopt, std::nullopt, std::nullopt, false},
        ManifestCase{"upper_case_sha256",
                     json(R"({"version": "1.0.1", "sha256": ")" + UPPER_SHA + "\"}"), true, true,
                     "1.0.1", std::nullopt, LOWER_SHA, std::nullopt, false},
        ManifestCase{"empty_sha256", json(R"({"version": "1.0.1", "sha256": ""})"), true, true,
                     "1.0.1", std::nullopt, std::nullopt, std::nullopt, false},
        ManifestCase{"numeric_version", json(R"({"version": 2})"), true, true, "2", std::nullopt,
                     std::nullopt, std::nullopt, false},
        ManifestCase{"version_missing", json(R"({"url": "https://localhost/a.exe"})"), false, false,
                     std::nullopt, std::nullopt, std::nullopt, NO_VERSION, false},
        ManifestCase{"version_null", json(R"({"version": null})"), false, false, std::nullopt,
                     std::nullopt, std::nullopt, NO_VERSION, false},
        ManifestCase{"version_empty", json(R"({"version": ""})"), false, false, std::nullopt,
                     std::nullopt, std::nullopt, NO_VERSION, false},
        ManifestCase{"equal_version", json(R"({"version": "1.0.0-beta.8.1"})"), true, false,
                     "1.0.0-beta.8.1", std::nullopt, std::nullopt, std::nullopt, false},
        ManifestCase{"older_version", json(R"({"version": "1.0.0-beta.7"})"), true, false,
                     "1.0.0-beta.7", std::nullopt, std::nullopt, std::nullopt, false},
        ManifestCase{"status_500", HttpResponse::bytes("{}", 500, "Internal Server Error"), false,
                     false, std::nullopt, std::nullopt, std::nullopt, REACH, true},
        ManifestCase{"bad_json", json(R"({"version": "1.0.1",)"), false, false, std::nullopt,
                     std::nullopt, std::nullopt, REACH, true},
        ManifestCase{"not_utf8", json("{\"version\": \"1.0.\xff\"}"), false, false, std::nullopt,
                     std::nullopt, std::nullopt, REACH, true},
        ManifestCase{"json_list", json(R"(["1.0.1"])"), false, false, std::nullopt, std::nullopt,
                     std::nullopt, REACH, true},
        ManifestCase{"two_mib",
                     json(R"({"version": "1.0.1", "notes": ")" + std::string(2 << 20, 'x') + "\"}"),
                     false, false, std::nullopt, std::nullopt, std::nullopt, REACH, true}));

// The values come back exactly as sent, and keys that the check doesn't know, such as "extra", do
// no harm.
TEST_F(UpdateTest, AManifestPassesItsAddressesAndNotesThrough) {
  manifest(R"({"version": "1.0.1", "url": "https://localhost/Setup.exe", "notes": "## Hi",
               "changelog_url": "https://localhost/feed.json", "extra": [1, 2]})");
  const UpdateCheckResult r = check_for_update();
  EXPECT_TRUE(r.checked);
  EXPECT_EQ(r.download_url, "https://localhost/Setup.exe");
  EXPECT_EQ(r.notes, "## Hi");
  EXPECT_EQ(r.changelog_url, "https://localhost/feed.json");
  EXPECT_EQ(r.error, std::nullopt);
  // A plain GET: no identifying headers of the program's own.
  ASSERT_EQ(server->requests().size(), 1u);
  EXPECT_FALSE(server->requests()[0].header("user-agent").startsWith("Quillrake"));
}

// Covers a server that sends nothing and one that stops partway. The second matters because a
// limit on the first byte alone would let it hang.
TEST_F(UpdateTest, AStallPastTheTimeOutFailsTheCheck) {
  HttpResponse silent;
  silent.silent = true;
  HttpResponse half = json(R"({"version": "1.0.1", "notes": "a long note"})");
  half.stall_after = 10;
  for (const HttpResponse& stall : {silent, half}) {
    server->route("/downloads/latest.json", stall);
    // A short limit is passed in, so that the stalls hardly slow the test down.
    const UpdateCheckResult r = check_for_update(0.3);
    EXPECT_FALSE(r.checked);
    EXPECT_EQ(r.error, REACH);
  }
  // The result gives just the general message, so the log is where a time-out can be told from
  // other failures.
  EXPECT_TRUE(logged("Update check failed: timed out")) << log_text();
}

TEST_F(UpdateTest, WithoutAManifestAddressTheCheckIsNotSetUp) {
  // Starts from the fixture's working site and changes one field, so the missing address is the
  // only possible cause.
  UpdateSite s = site();
  s.manifest_url.clear();
  set_update_site_for_testing(s);
  const UpdateCheckResult r = check_for_update();
  EXPECT_FALSE(r.checked);
  // A message of its own, as nothing was tried and the server is not to blame.
  EXPECT_EQ(r.error, "Update checking isn't set up yet.");
  EXPECT_TRUE(server->requests().empty());
}

// ---- addresses and redirects ---------------------------------------------------------------

struct HopCase {
  const char* name;
  QString scheme;
  QString host;
  // Whether the check may go on to the redirect's target.
  bool followed;
};

void PrintTo(const HopCase& c, std::ostream* os) { *os << c.name; }

class RedirectTest : public UpdateTest, public ::testing::WithParamInterface<HopCase> {};

TEST_P(RedirectTest, FollowsOnlyHttpsHopsToAllowedHosts) {
  const HopCase& c = GetParam();
  // Each case has the same port and path, so only the scheme or the host can decide the outcome.
  const QString target = c.scheme + QStringLiteral("://") + c.host + QStringLiteral(":") +
                         QString::number(server->port()) + QStringLiteral("/moved.json");
  server->route("/downloads/latest.json", HttpResponse::redirect(target));
  server->route("/moved.json", json(R"({"version": "1.0.1"})"));
  const UpdateCheckResult r = check_for_update();
  EXPECT_EQ(r.checked, c.followed);
  // A refused hop must not be requested at all; fetching it and throwing the answer away would
  // fail here.
  EXPECT_EQ(server->count("/moved.json"), c.followed ? 1 : 0);
  EXPECT_EQ(logged("outside the Quillrake website"), !c.followed) << log_text();
}

INSTANTIATE_TEST_SUITE_P(Hops, RedirectTest,
                         ::testing::Values(HopCase{"allowed", "https", "localhost", true},
                                           HopCase{"allowed_in_capitals", "https", "LOCALHOST",
                                                   true},
                                           HopCase{"off_list_host", "https", "127.0.0.1", false},
                                           HopCase{"plain_http", "http", "localhost", false}));

TEST_F(UpdateTest, AManifestAddressOffTheListIsNeverRequested) {
  UpdateSite s = site();
  // The first address is checked like a redirect's target, so a wrong setting can't get round the
  // list.
  s.manifest_url = url("/downloads/latest.json", "127.0.0.1");
  set_update_site_for_testing(s);
  EXPECT_EQ(check_for_update().error, REACH);
  EXPECT_TRUE(server->requests().empty());
}

// Tries a host off the list and then a listed host over plain http, each named by a manifest that
// is good otherwise.
TEST_F(UpdateTest, AChangelogAddressOffTheListIsRefusedBeforeAnyRequest) {
  server->route("/feed.json", json(R"({"versions": [{"version": "1.0.1"}]})"));
  for (const std::string& feed :
       {url("/feed.json", "127.0.0.1"),
        "http://localhost:" + std::to_string(server->port()) + "/feed.json"}) {
    manifest(
        QByteArray::fromStdString(R"({"version": "1.0.1", "changelog_url": ")" + feed + "\"}"));
    const CheckPayload payload = check_with_changelog();
    ASSERT_TRUE(payload.result);
    // A refused feed costs only the entries; the update result itself stands.
    EXPECT_TRUE(payload.result->checked);
    EXPECT_EQ(payload.entries, std::nullopt) << feed;
  }
  EXPECT_EQ(server->count("/feed.json"), 0);
  EXPECT_TRUE(logged("Changelog fetch failed: the address isn't on the Quillrake website"));

  // The same feed at an allowed address. It yields its one entry, which shows that the earlier
  // lack of requests came from the refusal and not from a broken route.
  manifest(QByteArray::fromStdString(R"({"version": "1.0.1", "changelog_url": ")" +
                                     url("/feed.json") + "\"}"));
  const CheckPayload allowed = check_with_changelog();
  ASSERT_TRUE(allowed.entries);
  EXPECT_EQ(allowed.entries->size(), 1u);
}

// Each half leaves out one condition: first a feed address with an empty version, which makes the
// check fail, then a good version without a feed address.
TEST_F(UpdateTest, TheFeedIsOnlyFetchedAfterACheckedResultThatNamesOne) {
  // A feed with no versions, so fetching it would give an empty list and not nullopt.
  server->route("/feed.json", json(R"({"versions": []})"));
  manifest(QByteArray::fromStdString(R"({"version": "", "changelog_url": ")" + url("/feed.json") +
                                     "\"}"));
  EXPECT_EQ(check_with_changelog().entries, std::nullopt);
  manifest(R"({"version": "1.0.1"})");
  EXPECT_EQ(check_with_changelog().entries, std::nullopt);
  EXPECT_EQ(server->count("/feed.json"), 0);
}

// ---- the changelog feed --------------------------------------------------------------------

struct FeedCase {
  const char* name;
  std::string body;
  // nullopt means that the feed could not be used; an empty vector means that it was read and held
  // nothing.
  std::optional<std::vector<ChangelogEntry>> entries;
};

void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }

class FeedTest : public UpdateTest, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(FeedTest, ReadsEntriesNewestFirstByVersionKey) {
  server->route("/feed.json", json(GetParam().body));
  EXPECT_EQ(fetch_changelog(url("/feed.json")), GetParam().entries);
  // Only an unusable feed is logged. An empty one, or one with skipped entries, is not a failure.
  EXPECT_EQ(logged("Changelog fetch failed: "), !GetParam().entries.has_value());
}

// An entry without a usable version is skipped, but one that isn't an object spoils the whole
// feed. A null or missing date or body becomes "". Sorting goes by version and ignores dates:
// 1.0.0 from January comes before 1.0.0-rc.1 from June. The sort is stable, so 1.0 and 1.0.0,
// which have equal keys, stay in feed order behind 2.
INSTANTIATE_TEST_SUITE_P(
    Feeds, FeedTest,
    ::testing::Values(
        FeedCase{"no_versions_key", R"({"other": 1})", std::vector<ChangelogEntry>{}},
        FeedCase{"a_json_list", R"([{"version": "1.0.1"}])", std::nullopt},
        FeedCase{"versions_not_a_list", R"({"versions": {"version": "1.0.1"}})", std::nullopt},
        FeedCase{"an_entry_not_an_object", R"({"versions": ["1.0.1"]})", std::nullopt},
        FeedCase{"entries_without_version_skipped",
                 R"({"versions": [{"date": "2026-01-01", "body": "x"}, {"version": ""},
                                  {"version": null}, {"version": "1.0.1", "date": null}]})",
                 std::vector<ChangelogEntry>{{"1.0.1", "", ""}}},
        FeedCase{"key_order_over_dates",
                 R"({"versions": [{"version": "1.0.0-rc.1", "date": "2026-06-01", "body": "rc"},
                                  {"version": "1.0.0", "date": "2026-01-01", "body": "final"},
                                  {"version": "1.0.1", "body": "fix"}]})",
                 std::vector<ChangelogEntry>{{"1.0.1", "", "fix"},
                                             {"1.0.0", "2026-01-01", "final"},
                                             {"1.0.0-rc.1", "2026-06-01", "rc"}}},
        FeedCase{"equal_keys_keep_feed_order",
                 R"({"versions": [{"version": "1.0", "body": "a"}, {"version": "2"},
                                  {"version": "1.0.0", "body": "b"}]})",
                 std::vector<ChangelogEntry>{{"2", "", ""}, {"1.0", "", "a"}, {"1.0.0", "", "b"}}},
        FeedCase{
            "two_mib",
            R"({"versions": [{"version": "1.0.1", "body": ")" + std::string(2 << 20, 'x') + "\"}]}",
            std::nullopt}));

// ---- the release API (no repository is configured in this build) ---------------------------

TEST_F(UpdateTest, TheReleaseApiTakesTheFirstReleaseAndItsInstallerAsset) {
  // The second release has the higher version, 9.0.0, so reading 1.2.0 shows that position
  // decides. Source.zip comes before the installer, so the asset must be picked by its extension,
  // here in capitals.
  server->route("/repos/owner/name/releases",
                json(R"([{"tag_name": "V1.2.0", "html_url": "https://localhost/rel",
                          "body": "notes", "assets": [
                            {"name": "Source.zip", "browser_download_url": "https://localhost/s.zip"},
                            {"name": "Setup.EXE", "browser_download_url": "https://localhost/S.EXE"}]},
                         {"tag_name": "v9.0.0"}])"));
  UpdateSite s = site();
  s.release_repo = "owner/name";
  // The server's root without a path; the check adds /repos/owner/name/releases itself.
  s.release_api = server->url(QString()).toStdString();
  set_update_site_for_testing(s);
  const UpdateCheckResult r = check_for_update();
  EXPECT_TRUE(r.checked);
  EXPECT_TRUE(r.update_available);
  // The tag was "V1.2.0": the prefix is taken off before the version is stored, not only when
  // versions are compared.
  EXPECT_EQ(r.latest_version, "1.2.0");
  EXPECT_EQ(r.download_url, "https://localhost/S.EXE");
  EXPECT_EQ(r.notes, "notes");
  // This source gives no checksum, so the result has to leave it unset.
  EXPECT_EQ(r.sha256, std::nullopt);
  ASSERT_EQ(server->requests().size(), 1u);  // the manifest is not read
  EXPECT_EQ(server->requests()[0].header("accept"), "application/vnd.github+json");
  // Unlike the manifest request, this one names the program in its user agent.
  EXPECT_EQ(server->requests()[0].header("user-agent"), "Quillrake-UpdateChecker");
}

struct ReleaseCase {
  const char* name;
  std::string body;
  bool checked;
  std::optional<std::string> version;
  std::optional<std::string> url;
  std::optional<std::string> error;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

// Needs no server or update fixture, because read_releases() works on the body alone.
class ReleaseTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseTest, ReadsTheNewestRelease) {
  const ReleaseCase& c = GetParam();
  const UpdateCheckResult r = detail::read_releases(c.body);
  EXPECT_EQ(r.checked, c.checked);
  EXPECT_EQ(r.latest_version, c.version);
  // Holds either the installer's address or, failing that, the release page.
  EXPECT_EQ(r.download_url, c.url);
  EXPECT_EQ(r.error, c.error);
}

// The tag "vV" is nothing but prefix, so it counts as no tag. The release page "h" is the fallback
// in two cases: when no asset is an installer, and when an .exe is listed without a download
// address. Both still count as a successful check.
INSTANTIATE_TEST_SUITE_P(
    Releases, ReleaseTest,
    ::testing::Values(
        ReleaseCase{"no_releases", "[]", false, std::nullopt, std::nullopt,
                    "No GitHub releases found yet."},
        ReleaseCase{"no_tag", R"([{"tag_name": "vV", "html_url": "h"}])", false, std::nullopt,
                    std::nullopt, "Latest GitHub release didn't have a tag name."},
        ReleaseCase{"page_without_installer",
                    R"([{"tag_name": "1.1", "html_url": "h", "assets": [{"name": "a.zip"}]}])",
                    true, "1.1", "h", std::nullopt},
        ReleaseCase{"installer_without_address",
                    R"([{"tag_name": "1.1", "html_url": "h", "assets": [{"name": "a.exe"}]}])",
                    true, "1.1", "h", std::nullopt}));

}  // namespace
}  // namespace quillrake::ui::dialogs
