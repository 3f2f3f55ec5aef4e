/*
 * Follows an update installer from its address to its start, against a local test server and with
 * launches recorded instead of run. The tests take the steps in the order an update does: vet the
 * address and checksum, stream into a ".part" file while reporting progress, verify the digest,
 * then launch with a fixed set of switches. Most failure tests also look into the update folder
 * afterwards, because a failed or cancelled download must leave nothing there. Request counts on
 * the server show whether a refusal came before any network traffic.
 */
#include "ui/dialogs/installer_download.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "update_fixture.h"

namespace quillrake::ui::dialogs {
namespace {

namespace fs = std::filesystem;
using test::HttpResponse;
using test::pattern_bytes;
using test::sha256_of;
using test::UpdateTest;

// The messages are compared whole, so a change of wording in the dialogs' code has to be repeated
// here.
const std::string WEBSITE =
    "The update link doesn't point at the Quillrake website, so it wasn't downloaded.";
const std::string NOT_INSTALLER = "The update link isn't an installer, so it wasn't downloaded.";
const std::string NO_CHECKSUM =
    "This update was published without a checksum, so it can't be verified. Download it from "
    "quillrake.invalid instead.";
const std::string TOO_BIG = "The download was bigger than expected, so it was stopped.";
const std::string SHORT = "The download didn't finish -- please try again.";
const std::string MISMATCH =
    "The downloaded file didn't match its published checksum, so it wasn't installed. Please "
    "try again, or download it from quillrake.invalid.";

// Turns the outcome into a text that can be compared in one EXPECT_EQ. The marker for success
// differs from every expected message, and an exception of an unrelated type passes through and
// fails the test.
std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const UpdateError& e) {
    return e.what();
  }
  return "(no error)";
}

// The names in the update folder, sorted; empty when it does not exist.
std::vector<std::string> folder_names(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overloads keep a missing folder from throwing: the iterator then equals the end
  // and the list stays empty. That is why an empty result alone does not prove that the folder
  // exists.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  // Directory order is unspecified, so the names are sorted to make them comparable with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// The stream is a temporary, so it is flushed and closed before the function returns. An existing
// file is truncated, which the launch test uses to alter a finished download.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// ---- vetting and names ---------------------------------------------------------------------

struct UrlCase {
  const char* name;
  std::optional<std::string> url;  // "PORT" stands for the server's port
  std::string error;               // empty: accepted
};

void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

// Takes its server from UpdateTest and its row from the table, so each case runs with its own
// server and request log.
class DownloadUrlTest : public UpdateTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(DownloadUrlTest, AcceptsOnlyHttpsInstallersOnTheAllowedHosts) {
  const UrlCase& c = GetParam();
  std::optional<std::string> address = c.url;
  if (address) {
    // The port is known only once the server runs, long after the table was built. With port
    // 40123, "LocalHost:PORT/dl" becomes "LocalHost:40123/dl"; the 4 is the length of the
    // placeholder.
    if (const size_t at = address->find("PORT"); at != std::string::npos) {
      address->replace(at, 4, std::to_string(server->port()));
    }
  }
  if (c.error.empty()) {
    // An accepted address comes back unchanged, with its capitals, query and fragment.
    EXPECT_EQ(check_download_url(address), *address);
  } else {
    EXPECT_EQ(error_of([&] { check_download_url(address); }), c.error);
    // Refused before any request: even the download makes none.
    EXPECT_EQ(
        error_of([&] { download_installer(address, "1.0.1", std::string(64, 'a'), std::nullopt); }),
        c.error);
  }
  // Holds for both branches: vetting an address makes no request even when it is accepted.
  EXPECT_TRUE(server->requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Urls, DownloadUrlTest,
    ::testing::Values(
        UrlCase{"plain", "https://localhost/Quillrake-Setup-1.0.1.exe", ""},
        UrlCase{"capitals_and_query", "https://LocalHost:PORT/dl/Setup.EXE?from=site#top", ""},
        UrlCase{"www_host", "https://www.localhost/a.exe", ""},
        UrlCase{"absent", std::nullopt, WEBSITE}, UrlCase{"empty", "", WEBSITE},
        UrlCase{"http", "http://localhost/a.exe", WEBSITE},
        UrlCase{"ftp", "ftp://localhost/a.exe", WEBSITE},
        UrlCase{"other_host", "https://example.com/a.exe", WEBSITE},
        UrlCase{"lookalike_host", "https://localhost.example.com/a.exe", WEBSITE},
        UrlCase{"user_part", "https://localhost@example.com/a.exe", WEBSITE},
        UrlCase{"zip", "https://localhost/a.zip", NOT_INSTALLER},
        UrlCase{"exe_only_in_query", "https://localhost/a.zip?x=.exe", NOT_INSTALLER}));

struct NameCase {
  const char* version;
  const char* file;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.version; }

class InstallerNameTest : public ::testing::TestWithParam<NameCase> {};

// Unwanted characters are dropped, not replaced, so the version cannot add a path separator to the
// file name.
TEST_P(InstallerNameTest, KeepsOnlyLettersDigitsDotsAndDashes) {
  EXPECT_EQ(installer_filename(GetParam().version), GetParam().file);
}

// "1.0 beta/2" loses its space and slash and becomes "1.0beta2". In "../..\\evil" the four dots
// stay but both separators go, leaving a plain name. The two bytes \xce\xb2 encode a letter
// outside ASCII and are dropped as well, so "letters" means ASCII letters.
INSTANTIATE_TEST_SUITE_P(Names, InstallerNameTest,
                         ::testing::Values(NameCase{"1.0.1", "Quillrake-Setup-1.0.1.exe"},
                                           NameCase{"1.0.0-beta.8.1",
                                                    "Quillrake-Setup-1.0.0-beta.8.1.exe"},
                                           NameCase{"1.0 beta/2", "Quillrake-Setup-1.0beta2.exe"},
                                           NameCase{"../..\\evil", "Quillrake-Setup-....evil.exe"},
                                           NameCase{"1.0.0-\xce\xb2", "Quillrake-Setup-1.0.0-.exe"},
                                           NameCase{"", "Quillrake-Setup-.exe"}));

struct ChecksumCase {
  const char* name;
  std::optional<std::string> sha256;
};

void PrintTo(const ChecksumCase& c, std::ostream* os) { *os << c.name; }

class ChecksumTest : public UpdateTest, public ::testing::WithParamInterface<ChecksumCase> {};

TEST_P(ChecksumTest, AnUnusableChecksumStopsBeforeAnyRequest) {
  // The address is valid and would be served, so the refusal can come only from the checksum.
  server->route("/a.exe", HttpResponse::bytes("MZ"));
  EXPECT_EQ(error_of([&] {
              download_installer(url("/a.exe"), "1.0.1", GetParam().sha256, std::nullopt);
            }),
            NO_CHECKSUM);
  EXPECT_TRUE(server->requests().empty());
  // The check precedes the creation of the folder too, so a refused update leaves no trace on
  // disk.
  EXPECT_FALSE(fs::exists(update_dir()));
}

// A usable checksum has exactly 64 hexadecimal digits. The lengths 63 and 65 sit on either side of
// that, and the last case has the right length but ends in "g".
INSTANTIATE_TEST_SUITE_P(Checksums, ChecksumTest,
                         ::testing::Values(ChecksumCase{"absent", std::nullopt},
                                           ChecksumCase{"empty", ""},
                                           ChecksumCase{"63_digits", std::string(63, 'a')},
                                           ChecksumCase{"65_digits", std::string(65, 'a')},
                                           ChecksumCase{"not_hex", std::string(63, 'a') + "g"}));

// ---- the download --------------------------------------------------------------------------

struct DownloadCase {
  const char* name;
  // The size passed to download_installer. Null and 0 both count as unknown, and then the
  // Content-Length header supplies the total if there is one.
  std::optional<long long> published;
  qsizetype body;
  bool content_length;
  std::string error;                // empty: succeeds
  std::optional<long long> total;   // the total the progress reports
  std::vector<long long> progress;  // the counts the progress reports
};

void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

class DownloadTest : public UpdateTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadTest, StreamsCountsAndChecksTheInstaller) {
  const DownloadCase& c = GetParam();
  const QByteArray body = pattern_bytes(c.body);
  HttpResponse response = HttpResponse::bytes(body);
  response.content_length = c.content_length;
  server->route("/dl/setup.exe", response);
  std::vector<long long> counts;
  std::vector<std::optional<long long>> totals;
  // Both values are stored on each call, so the two lists have equal length and can be checked
  // separately.
  const auto progress = [&](long long done, std::optional<long long> total) {
    counts.push_back(done);
    totals.push_back(total);
  };
  // Upper case is accepted: it is lower-cased first.
  const std::string sha = QString::fromStdString(sha256_of(body)).toUpper().toStdString();
  // Stays empty when the download throws, because the assignment is then not reached.
  std::optional<fs::path> path;
  const std::string error = error_of([&] {
    path = download_installer(url("/dl/setup.exe"), "1.0.1", sha, c.published, progress);
  });
  EXPECT_EQ(error, c.error.empty() ? "(no error)" : c.error);
  EXPECT_EQ(counts, c.progress);
  // Every call must report the same total. When no progress is expected both lists are empty, so
  // the total of such a row is not tested.
  EXPECT_EQ(totals, std::vector<std::optional<long long>>(counts.size(), c.total));
  // Exactly one request: a short or oversized body is not retried.
  ASSERT_EQ(server->requests().size(), 1u);
  EXPECT_EQ(server->requests()[0].header("user-agent"), "Quillrake-Updater");
  if (c.error.empty()) {
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, update_dir() / "Quillrake-Setup-1.0.1.exe");
    EXPECT_EQ(test::read_file(*path), body.toStdString());
    // The finished file is alone in the folder, so the ".part" name is gone after success.
    EXPECT_EQ(folder_names(update_dir()), std::vector<std::string>{"Quillrake-Setup-1.0.1.exe"});
  } else {
    EXPECT_EQ(path, std::nullopt);
    EXPECT_TRUE(folder_names(update_dir()).empty());  // no partial file left
  }
}

// Progress follows reads of 65536 bytes: 70000 arrives as 65536 and then 4464 more, and 140000
// takes three steps. One byte too many stops before anything is reported, while one byte short is
// reported as 999 and fails at the end. In the last row the server sends no Content-Length, so the
// published size gives the total.
INSTANTIATE_TEST_SUITE_P(
    Downloads, DownloadTest,
    ::testing::Values(
        DownloadCase{"exact_size", 1000, 1000, true, "", 1000, {1000}},
        DownloadCase{"one_byte_too_many", 1000, 1001, true, TOO_BIG, std::nullopt, {}},
        DownloadCase{"one_byte_short", 1000, 999, true, SHORT, 1000, {999}},
        DownloadCase{"content_length_only", std::nullopt, 70000, true, "", 70000, {65536, 70000}},
        DownloadCase{"size_zero_uses_content_length", 0, 70000, true, "", 70000, {65536, 70000}},
        DownloadCase{"no_size_nor_content_length",
                     std::nullopt,
                     140000,
                     false,
                     "",
                     std::nullopt,
                     {65536, 131072, 140000}},
        DownloadCase{"published_size_over_content_length",
                     140000,
                     140000,
                     false,
                     "",
                     140000,
                     {65536, 131072, 140000}}));

TEST_F(UpdateTest, AChecksumMismatchKeepsNothing) {
  const QByteArray body = pattern_bytes(5000);
  server->route("/a.exe", HttpResponse::bytes(body));
  // The other body has the same length, so a size check could not tell the two apart and the
  // digest has to.
  QByteArray other = body;
  other[10] = 'x';
  EXPECT_EQ(
      error_of([&] { download_installer(url("/a.exe"), "1.0.1", sha256_of(other), std::nullopt); }),
      MISMATCH);
  EXPECT_TRUE(folder_names(update_dir()).empty());
}

TEST_F(UpdateTest, CancellingMidStreamDeletesThePartialFile) {
  // One mebibyte is sixteen reads of 65536 bytes, so a cancel after the first leaves plenty still
  // to come.
  const QByteArray body = pattern_bytes(1 << 20);
  server->route("/a.exe", HttpResponse::bytes(body));
  bool cancel = false;
  long long seen = 0;
  bool part_seen = false;
  bool cancelled = false;
  try {
    download_installer(
        url("/a.exe"), "1.0.1", sha256_of(body), std::nullopt,
        [&](long long done, std::optional<long long>) {
          // Runs after the first chunk and raises the flag that the second callback returns, so
          // the download sees it before it reads on.
          seen = done;
          // Looked up during the transfer, because the partial file is deleted by the time the
          // call returns.
          part_seen = fs::exists(update_dir() / "Quillrake-Setup-1.0.1.exe.part");
          cancel = true;
        },
        [&] { return cancel; });
  } catch (const UpdateCancelled&) {
    cancelled = true;
  }
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(seen, 65536);  // stopped before the second read
  EXPECT_TRUE(part_seen);
  EXPECT_TRUE(folder_names(update_dir()).empty());
}

TEST_F(UpdateTest, ACancelTakesEffectWhileTheServerStalls) {
  HttpResponse stalled = HttpResponse::bytes(pattern_bytes(200000));
  // The first read of 65536 bytes completes; the second gets 4464 and then waits. That is why the
  // last count seen is 65536 and not 70000.
  stalled.stall_after = 70000;
  server->route("/a.exe", stalled);
  long long seen = 0;
  bool cancel = false;
  bool cancelled = false;
  // The flag is set while the download waits for bytes that never come (its read time-out is
  // a minute away); the wait itself notices it.
  QTimer::singleShot(300, [&] { cancel = true; });
  try {
    download_installer(
        url("/a.exe"), "1.0.1", std::string(64, 'a'), std::nullopt,
        [&](long long done, std::optional<long long>) { seen = done; }, [&] { return cancel; },
        60.0);
  } catch (const UpdateCancelled&) {
    cancelled = true;
  }
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(seen, 65536);
  EXPECT_TRUE(folder_names(update_dir()).empty());
}

TEST_F(UpdateTest, TransferFailuresSayWhatHappened) {
  // The status code and reason phrase of the reply both end up in the message.
  server->route("/missing.exe", HttpResponse::bytes("no", 404, "Not Found"));
  EXPECT_EQ(
      error_of([&] {
        download_installer(url("/missing.exe"), "1.0.1", std::string(64, 'a'), std::nullopt);
      }),
      "The download failed (HTTP Error 404: Not Found). Check your connection and try again.");

  HttpResponse stalled = HttpResponse::bytes(pattern_bytes(200000));
  // Just 1000 bytes arrive, and with a read time-out of 0.3 seconds the test fails fast instead of
  // waiting for the default.
  stalled.stall_after = 1000;
  server->route("/stall.exe", stalled);
  EXPECT_EQ(error_of([&] {
              download_installer(url("/stall.exe"), "1.0.1", std::string(64, 'a'), std::nullopt, {},
                                 {}, 0.3);
            }),
            "The download failed (timed out). Check your connection and try again.");

  server->route("/hop.exe",
                HttpResponse::redirect(QString::fromStdString(url("/b.exe", "127.0.0.1"))));
  EXPECT_EQ(error_of([&] {
              download_installer(url("/hop.exe"), "1.0.1", std::string(64, 'a'), std::nullopt);
            }),
            "The download failed (the server sent the request on to an address outside the "
            "Quillrake website). Check your connection and try again.");
  EXPECT_EQ(server->count("/b.exe"), 0);
  EXPECT_TRUE(folder_names(update_dir()).empty());
}

TEST_F(UpdateTest, TheUpdateFolderIsMadePrivateAndALinkIsRefused) {
  const QByteArray body = pattern_bytes(3000);
  server->route("/a.exe", HttpResponse::bytes(body));
  // The folder exists beforehand with wider rights, so the test shows that an existing folder is
  // tightened and not just a new one created privately.
  fs::create_directories(update_dir());
  ::chmod(update_dir().c_str(), 0755);
  download_installer(url("/a.exe"), "1.0.1", sha256_of(body), std::nullopt);
  struct stat st {};
  // lstat does not follow links, so this describes the folder's own entry. The mask 07777 includes
  // the set-id and sticky bits, which must be clear as well.
  ASSERT_EQ(::lstat(update_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // A link planted where the folder should be leads nowhere: nothing is written through it.
  fs::remove_all(update_dir());
  const fs::path elsewhere = update_dir().parent_path() / "elsewhere";
  fs::create_directories(elsewhere);
  // The link's target is a real, writable folder, so writing through it would succeed if the link
  // were not noticed.
  fs::create_directory_symlink(elsewhere, update_dir());
  const std::string error =
      error_of([&] { download_installer(url("/a.exe"), "1.0.1", sha256_of(body), std::nullopt); });
  EXPECT_EQ(error, "The download failed (the update folder " + update_dir().string() +
                       " is a link). Check your connection and try again.");
  EXPECT_TRUE(folder_names(elsewhere).empty());
  // The one request belongs to the first download: the link was refused before the server was
  // asked.
  EXPECT_EQ(server->count("/a.exe"), 1);
}

TEST_F(UpdateTest, AFolderOfAnotherUserIsRefused) {
  // Giving a folder away needs root, so the test is skipped for ordinary users. Root could still
  // write to the folder, which means the refusal must come from an explicit owner check.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  fs::create_directories(update_dir());
  ASSERT_EQ(::chown(update_dir().c_str(), 65534, 65534), 0);
  write_file(update_dir() / "old.exe", "x");
  server->route("/a.exe", HttpResponse::bytes("MZ"));
  EXPECT_EQ(
      error_of([&] { download_installer(url("/a.exe"), "1.0.1", sha256_of("MZ"), std::nullopt); }),
      "The download failed (the update folder " + update_dir().string() +
          " belongs to another user). Check your connection and try again.");
  // Clean-up applies the same ownership rule but does not throw; it leaves the folder as it is,
  // even though "old.exe" would otherwise be removed.
  clean_old_downloads();
  EXPECT_EQ(folder_names(update_dir()), std::vector<std::string>{"old.exe"});
}

// ---- clean-up and launch -------------------------------------------------------------------

TEST_F(UpdateTest, CleanUpRemovesInstallersAndPartsAndKeepsTheRest) {
  clean_old_downloads();  // a missing folder: nothing happens, nothing is made
  EXPECT_FALSE(fs::exists(update_dir()));
  // A directory whose name ends in ".exe" checks that clean-up deletes files by name and leaves
  // directories with their contents.
  fs::create_directories(update_dir() / "sub.exe");
  for (const char* name :
       {"a.exe", "B.EXE", "c.exe.part", "d.PART", "install.log", "notes.txt", "e.exe.bak"}) {
    write_file(update_dir() / name, "x");
  }
  write_file(update_dir() / "sub.exe" / "inside.txt", "x");
  clean_old_downloads();
  // Endings are compared without regard to case, so "B.EXE" and "d.PART" go. "e.exe.bak" stays
  // because ".exe" is not its ending, and the installer's log stays for later reading.
  EXPECT_EQ(folder_names(update_dir()),
            (std::vector<std::string>{"e.exe.bak", "install.log", "notes.txt", "sub.exe"}));
  EXPECT_TRUE(fs::exists(update_dir() / "sub.exe" / "inside.txt"));

  // Through a link planted in the folder's place nothing is deleted.
  fs::remove_all(update_dir());
  const fs::path elsewhere = update_dir().parent_path() / "elsewhere";
  fs::create_directories(elsewhere);
  write_file(elsewhere / "keep.exe", "x");
  // "keep.exe" would qualify for deletion by its name, so its survival shows that the link was not
  // followed.
  fs::create_directory_symlink(elsewhere, update_dir());
  clean_old_downloads();
  EXPECT_EQ(folder_names(elsewhere), std::vector<std::string>{"keep.exe"});
}

// A launch has two conditions: the path must come from a download by this process, and the file
// must match the digest given. Each is broken in turn here, and the refusals share the mismatch
// message.
TEST_F(UpdateTest, OnlyThisRunsVerifiedDownloadIsLaunchedWithTheSilentSwitches) {
  const QByteArray body = pattern_bytes(4000);
  const std::string sha = sha256_of(body);
  server->route("/a.exe", HttpResponse::bytes(body));

  // A file this process did not download is never started, whatever its digest.
  fs::create_directories(update_dir());
  const fs::path planted = update_dir() / "Quillrake-Setup-9.9.9.exe";
  write_file(planted, body.toStdString());
  // The digest is correct for this file, so it is refused for its origin alone.
  EXPECT_EQ(error_of([&] { launch_installer(planted, sha); }), MISMATCH);

  const fs::path path = download_installer(url("/a.exe"), "1.0.1", sha, 4000);
  // The reverse case: the path is known but the digest is wrong. The refusal does not use up the
  // download, which the next line launches.
  EXPECT_EQ(error_of([&] { launch_installer(path, std::string(64, 'b')); }), MISMATCH);
  launch_installer(path, sha);
  const QString log = QString::fromStdString((update_dir() / "install.log").string());
  // One recorded launch after three attempts shows that the two refusals did not reach the start
  // of a program.
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0],
            (QStringList{QString::fromStdString(path.string()), "/SILENT", "/SUPPRESSMSGBOXES",
                         "/NORESTART", "/CLOSEAPPLICATIONS", "/LOG=" + log}));

  // Changed after the download: not started.
  write_file(path, body.toStdString() + "!");
  // The file is hashed again at launch, so a digest that matched after the download is not enough
  // once the content has changed.
  EXPECT_EQ(error_of([&] { launch_installer(path, sha); }), MISMATCH);
  EXPECT_EQ(launches.size(), 1u);
}

TEST_F(UpdateTest, AFailedStartReachesTheCaller) {
  const QByteArray body = pattern_bytes(100);
  server->route("/a.exe", HttpResponse::bytes(body));
  const fs::path path = download_installer(url("/a.exe"), "1.0.1", sha256_of(body), std::nullopt);
  // Makes the recorded start fail. The failure must surface as an exception, so that the caller
  // does not go on as if the installer were running.
  launch_error = "no such program";
  EXPECT_THROW(launch_installer(path, sha256_of(body)), std::runtime_error);
  // The attempt is recorded although it failed, which shows that the error came from the start
  // itself and not from an earlier check.
  EXPECT_EQ(launches.size(), 1u);
}

TEST(SelfInstall, OnlyTheInstalledWindowsBuildReplacesItself) {
  EXPECT_FALSE(can_self_install());
  force_self_install_for_testing(true);
  EXPECT_TRUE(can_self_install());
  // An empty optional removes the override and brings back the build's own answer. The override
  // outlives the call, so leaving it set would affect tests that run later in the same process.
  force_self_install_for_testing(std::nullopt);
  EXPECT_FALSE(can_self_install());
}

}  // namespace
}  // namespace quillrake::ui::dialogs
