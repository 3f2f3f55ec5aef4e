/*
 * Builds support bundles from a made-up profile and checks the zip, its text summary and what
 * stays on disk. The fixture keeps a data folder and a log path under one root beside its
 * database, and source() ties them into the SupportBundleSource that the builder takes. A test
 * lays down its files, settings and hands before the call, because the builder reads them while it
 * runs. Two tests also use query_lock() and the before_folder hook to pin down how the database
 * reads and the folder walk share time.
 */
#include "database/support_bundle.h"

#include <gtest/gtest.h>

#include <QtGlobal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "database/database_fixture.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "fixed_clock.h"
#include "zip_entries.h"

namespace quillrake::database {
namespace {

namespace fs = std::filesystem;

constexpr const char* VERSION = "9.9-test";

// Missing parent folders are made on the way, so a test can name a nested path at once; a file
// already there is cut to the new bytes.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file of `size` bytes without writing them.
void sized_file(const fs::path& path, std::uintmax_t size) {
  // resize_file fails on a missing path, so an empty file has to exist first; the bytes it then
  // gains read as zeros.
  write_file(path, "");
  fs::resize_file(path, size);
}

// A newline at the end of the text adds no empty last element, while a blank line in the middle
// stays as "", so indexes and counts match the printed lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// A profile folder, a log folder and a clock at 2026-03-05 14:07:30, beside the fixture's
// database.
class SupportBundleTest : public test::DatabaseTest<> {
 protected:
  SupportBundleTest() : clock_("2026-03-05T14:07:30") {}

  fs::path root() const { return dir_.path().toStdString(); }
  // The space and the non-ASCII letter take every path below this folder through the bundle code
  // with both in it.
  fs::path data_dir() const { return root() / "profile Zoë"; }
  fs::path log_path() const { return root() / "logs" / "qv_poker.log"; }

  // Makes the data folder but not the log folder, so a test that writes no log also covers a
  // missing log folder. The connection is borrowed from the fixture, so the source must not
  // outlive it.
  SupportBundleSource source() {
    fs::create_directories(data_dir());
    SupportBundleSource s;
    s.conn = &db_.conn;
    s.data_dir = data_dir();
    s.log_path = log_path();
    s.app_version = VERSION;
    return s;
  }
  void write_settings(const std::string& json) { write_file(data_dir() / "settings.json", json); }
  std::string entry(const fs::path& zip, const std::string& name) {
    for (const test::ZipEntry& e : test::read_zip_entries(zip)) {
      if (e.name == name) return e.bytes;
    }
    // A missing entry is recorded as a failure and yields empty bytes, so the calling test goes on
    // to its own comparison instead of stopping here.
    ADD_FAILURE() << "no entry " << name;
    return {};
  }
  // `n` hands of one site and kind, a minute apart from `first_minute`.
  void add_hands(const std::string& source, const std::string& kind, int n, int first_minute) {
    // k counts from 0 to n - 1, and hand i starts at first_minute + i minutes after midnight on
    // 2026-01-01. The seed row is there whatever n is, so n must be at least 1. Ids restart at
    // "<source>-0" in each call, so a second call for the same source would repeat them.
    db_.conn.execute(
        "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i + 1 < ?) "
        "INSERT INTO hands (hand_id, source, session_type, played_at) "
        "SELECT ? || '-' || i, ?, ?, strftime('%Y-%m-%dT%H:%M:%S', '2026-01-01', "
        "(? + i) || ' minutes') FROM k",
        n, source, source, kind, first_minute);
  }

  // Built with the fixture, so the time is fixed before a test body runs; it shows up as
  // "2026-03-05 14:07" in the summary's title and as "1407" in the default file name.
  test::FixedClock clock_;
};

TEST_F(SupportBundleTest, HoldsSummarySettingsAndEveryLogInOrderDeflatedAndNeverTheDatabase) {
  SupportBundleSource s = source();
  // A decoy in the data folder: the exact list of names below fails if a database file gets into
  // the zip.
  write_file(data_dir() / "qv_poker.db", "not the real one");
  write_file(log_path(), "live log\n");
  // The rotated copies are written as 2, 1, 3, so the order expected below cannot come from the
  // order of creation.
  write_file(log_path().parent_path() / "qv_poker.log.2", "second\n");
  write_file(log_path().parent_path() / "qv_poker.log.1", "first\n");
  write_file(log_path().parent_path() / "qv_poker.log.3", "third\n");
  write_file(log_path().parent_path() / "qv_poker.logx", "not a rotated copy\n");
  write_file(log_path().parent_path() / "other.log", "someone else's\n");
  fs::create_directories(log_path().parent_path() / "qv_poker.log.d");  // a folder, not a file

  const fs::path dest = root() / "bundle.zip";
  // The destination already exists, so this also covers replacing an older file.
  write_file(dest, "an older file of that name");
  EXPECT_EQ(build_support_bundle(dest, s), dest);

  const std::vector<test::ZipEntry> entries = test::read_zip_entries(dest);
  std::vector<std::string> names;
  for (const test::ZipEntry& e : entries) {
    names.push_back(e.name);
    EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name;
  }
  // Comparing the whole list catches extra entries as well as missing ones: the .logx file,
  // other.log and the log-named folder must all be left out, while settings.json is there though
  // none was written.
  EXPECT_EQ(names, (std::vector<std::string>{"summary.txt", "settings.json", "logs/qv_poker.log",
                                             "logs/qv_poker.log.1", "logs/qv_poker.log.2",
                                             "logs/qv_poker.log.3"}));
  EXPECT_EQ(entries[2].bytes, "live log\n");
  EXPECT_EQ(entries[3].bytes, "first\n");
  EXPECT_EQ(entries[5].bytes, "third\n");
  EXPECT_FALSE(fs::exists(root() / "bundle.zip.partial"));
}

TEST_F(SupportBundleTest, WithoutLogsOrSettingsTheBundleHoldsAnEmptyObjectAndNoLogs) {
  const fs::path dest = root() / "bundle.zip";
  build_support_bundle(dest, source());
  const std::vector<test::ZipEntry> entries = test::read_zip_entries(dest);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "settings.json");
  EXPECT_EQ(entries[1].bytes, "{}");
  const std::vector<std::string> lines = lines_of(entries[0].bytes);
  // Stops the test before the indexing below if the layout is shorter; index 15 is the last line
  // read.
  ASSERT_EQ(lines.size(), 16u) << entries[0].bytes;
  EXPECT_EQ(lines[6], "Database size: 0.0 MB");  // no qv_poker.db in the profile folder
  EXPECT_EQ(lines[8], "Hands:");
  EXPECT_EQ(lines[9], "  (no hands)");  // and no stats-rows line
  EXPECT_EQ(lines[10], "");
  EXPECT_EQ(lines[11], "Hand history folders:");
  EXPECT_EQ(lines[12], "  (none set)");
  // With no folder in the settings, the backups are looked for in auto_backups under the data
  // folder.
  EXPECT_EQ(lines[14], "Automatic backups: " + (data_dir() / "auto_backups").string());
  EXPECT_EQ(lines[15], "  last taken: never");
}

TEST_F(SupportBundleTest, SummaryCountsHandFilesWithoutFollowingLinksAndListsTheBackups) {
  SupportBundleSource s = source();
  const fs::path hh = root() / "hands";
  // Six of these count: a.txt, B.TXT, c.xml, sub/e.Xml, sub/deeper/f.txt and folder.txt/g.txt. The
  // ending is matched in any case, a bare ".txt" is a name without an ending, and the folder named
  // folder.txt is walked but not counted itself.
  for (const char* name : {"a.txt", "B.TXT", "c.xml", "d.log", ".txt", "notes", "sub/e.Xml",
                           "sub/deeper/f.txt", "folder.txt/g.txt"}) {
    write_file(hh / name, "hand");
  }
  // Takes the count past a thousand so that the grouping comma shows: 6 + 1000 + the one link to a
  // file = 1,007.
  for (int i = 0; i < 1000; ++i) write_file(hh / "bulk" / (std::to_string(i) + ".txt"), "");
  fs::create_symlink(hh / "a.txt", hh / "link.txt");  // a link to a hand file counts once
  write_file(root() / "elsewhere" / "h.txt", "");
  write_file(root() / "elsewhere" / "i.txt", "");
  // Following this link would add h.txt and i.txt and give 1,009.
  fs::create_directory_symlink(root() / "elsewhere", hh / "linked_folder.txt");  // not followed
  // Points back to a folder above itself, so a walk that followed it would meet the same files
  // again and again.
  fs::create_directory_symlink(hh, hh / "sub" / "loop");                         // not followed
  const fs::path missing = root() / "gone";
  const fs::path backups = root() / "backups";
  // Written with the later date first, while the summary lists them by name. 3.5 MB prints as 4 MB
  // and 2.5 MB as 2 MB, a half going to the even number.
  sized_file(backups / "auto_backup_2026-03-04.zip", 3'500'000);
  sized_file(backups / "auto_backup_2026-03-01.zip", 2'500'000);  // 2.5 MB rounds to even
  // This and the next two must not be listed: a name without a date, a foreign name and a folder.
  sized_file(backups / "auto_backup.zip", 10);
  sized_file(backups / "notes.zip", 10);
  fs::create_directories(backups / "auto_backup_folder.zip");
  sized_file(data_dir() / "qv_poker.db", 3'000'000);
  // The paths go into the JSON unescaped, which works while they hold no quotes or backslashes.
  write_settings(R"({"hand_history_dirs": [")" + hh.string() + R"(", ")" + missing.string() +
                 R"("], "auto_backup_dir": ")" + backups.string() +
                 R"(", "last_auto_backup_date": "2026-03-04"})");

  const std::vector<std::string> lines = lines_of(support_summary(s));
  const std::regex disk(R"(Free disk space: \d{1,3}(,\d{3})*\.\d GB of \d{1,3}(,\d{3})*\.\d GB)");
  // The free space differs by machine, so the line itself is taken as expected once it fits the
  // pattern. Otherwise the placeholder makes the comparison fail and shows both lists; the size
  // check keeps lines[5] in range.
  const std::vector<std::string> want = {
      "Quillrake 9.9-test support bundle, made 2026-03-05 14:07",
      "",
      "OS: " + os_description(),
      std::string("Qt: ") + qVersion() + " (from source)",
      "Data folder: " + data_dir().string(),
      lines.size() > 5 && std::regex_match(lines[5], disk) ? lines[5] : "(a free-space line)",
      "Database size: 3.0 MB",
      "",
      "Hands:",
      "  (no hands)",
      "",
      "Hand history folders:",
      "  " + hh.string() + "  (1,007 hand files)",
      "  " + missing.string() + "  (MISSING)",
      "",
      "Automatic backups: " + backups.string(),
      "  last taken: 2026-03-04",
      "  auto_backup_2026-03-01.zip  2 MB",
      "  auto_backup_2026-03-04.zip  4 MB",
  };
  EXPECT_EQ(lines, want);
  // The list above compares os_description() with itself, so an empty text would pass there.
  EXPECT_GT(os_description().size(), 3u);
}

TEST_F(SupportBundleTest, DatabaseLinesPutTheBiggestGroupFirstThenTheStatsRows) {
  // The smaller group goes in first and starts earlier, so only sorting by count can put ggpoker
  // on top.
  add_hands("pokerstars", "tournament", 300, 0);
  add_hands("ggpoker", "cash", 2400, 500);
  db_.conn.execute(
      "INSERT INTO hand_player_stats (hand_id, player_name) SELECT hand_id, 'Hero' FROM hands");
  db_.conn.execute(
      "INSERT INTO hand_player_stats (hand_id, player_name) "
      "SELECT hand_id, 'Villain' FROM hands WHERE source = 'ggpoker'");
  // ggpoker's hands span minutes 500 to 2899: 500 is 08:20, and 2899 is two days and 19 minutes.
  // The stats rows are 2,700 for Hero plus 2,400 for Villain.
  EXPECT_EQ(support_database_lines(db_.conn),
            (std::vector<std::string>{
                "  ggpoker cash: 2,400 hands, 2026-01-01T08:20:00 to 2026-01-03T00:19:00",
                "  pokerstars tournament: 300 hands, 2026-01-01T00:00:00 to 2026-01-01T04:59:00",
                "  stats rows: 5,100"}));
}

TEST_F(SupportBundleTest, AHandWithoutASourceShowsAQuestionMark) {
  db_.conn.execute(
      "INSERT INTO hands (hand_id, session_type, played_at) VALUES ('x', 'cash', "
      "'2026-02-01T10:00:00')");
  EXPECT_EQ(
      support_database_lines(db_.conn),
      (std::vector<std::string>{"  ? cash: 1 hands, 2026-02-01T10:00:00 to 2026-02-01T10:00:00",
                                "  stats rows: 0"}));
}

TEST_F(SupportBundleTest, ADatabaseErrorBecomesALineAfterWhatWasRead) {
  add_hands("ggpoker", "cash", 2, 0);
  // The hands can still be read, so their line comes first and the failure strikes at the
  // stats-row count.
  db_.conn.execute("DROP TABLE hand_player_stats");
  const std::vector<std::string> lines = support_database_lines(db_.conn);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "  ggpoker cash: 2 hands, 2026-01-01T00:00:00 to 2026-01-01T00:01:00");
  EXPECT_TRUE(lines[1].starts_with("  (couldn't read the database: ")) << lines[1];
  EXPECT_NE(lines[1].find("hand_player_stats"), std::string::npos) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(")"));
}

struct SettingsCase {
  const char* name;
  const char* file;  // nullptr: no settings file
  const char* bundled;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class BundledSettingsTest : public SupportBundleTest,
                            public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(BundledSettingsTest, KeepFileOrderEscapeTextAndMaskOnlyASetPingId) {
  if (GetParam().file) write_settings(GetParam().file);
  const fs::path dest = root() / "bundle.zip";
  build_support_bundle(dest, source());
  EXPECT_EQ(entry(dest, "settings.json"), GetParam().bundled);
}

// The expected text is exact: two-space indent, keys in file order, ë as an escape and 30.0 with
// its decimal. Only a non-empty id becomes "(removed)"; null, empty and absent ids stay as they
// are, and a file that does not parse or holds no object gives {}.
INSTANTIATE_TEST_SUITE_P(
    Files, BundledSettingsTest,
    ::testing::Values(
        SettingsCase{"set id masked, order and escapes kept",
                     R"({"zeta": 1.5, "hero_name": "Zoë", "usage_ping_id": "5b0e-secret",)"
                     R"( "alpha": [1, {"b": null}]})",
                     "{\n  \"zeta\": 1.5,\n  \"hero_name\": \"Zo\\u00eb\",\n  \"usage_ping_id\": "
                     "\"(removed)\",\n  \"alpha\": [\n    1,\n    {\n      \"b\": null\n    }\n  "
                     "]\n}"},
        SettingsCase{"null id stays null", R"({"usage_ping_id": null, "a": true})",
                     "{\n  \"usage_ping_id\": null,\n  \"a\": true\n}"},
        SettingsCase{"no id stays absent", R"({"a": 30.0})", "{\n  \"a\": 30.0\n}"},
        SettingsCase{"empty id stays empty", R"({"usage_ping_id": ""})",
                     "{\n  \"usage_ping_id\": \"\"\n}"},
        SettingsCase{"damaged file", R"({"a": )", "{}"},
        SettingsCase{"not an object", R"([1, 2])", "{}"}, SettingsCase{"no file", nullptr, "{}"}));

TEST_F(SupportBundleTest, AFailingDestinationThrowsAndLeavesNothingBehind) {
  SupportBundleSource s = source();
  EXPECT_THROW(build_support_bundle(root() / "no such folder" / "bundle.zip", s),
               std::runtime_error);
  EXPECT_FALSE(fs::exists(root() / "no such folder"));

  // The zip is whole before it is moved into place; a name that cannot be replaced keeps what
  // it holds and no partial file stays.
  const fs::path taken = root() / "taken.zip";
  // Makes taken.zip a folder with a file in it, which a finished zip cannot replace.
  write_file(taken / "inside.txt", "kept");
  EXPECT_ANY_THROW(build_support_bundle(taken, s));
  EXPECT_TRUE(fs::exists(taken / "inside.txt"));
  EXPECT_FALSE(fs::exists(root() / "taken.zip.partial"));
}

TEST_F(SupportBundleTest, PageQueriesRunWhileTheFoldersAreWalked) {
  add_hands("ggpoker", "cash", 5, 0);
  const fs::path hh = root() / "hands";
  write_file(hh / "a.txt", "");
  write_settings(R"({"hand_history_dirs": [")" + hh.string() + R"("]})");
  SupportBundleSource s = source();
  std::optional<long long> counted_meanwhile;
  // The lock is recursive, so a try on the builder's own thread would succeed even if the builder
  // held it; a second thread shows whether it is free. A refused lock leaves nullopt, which fails
  // the comparison with 5, as does a hook that is not called.
  s.before_folder = [&](const std::string&) {
    // A page query on another thread, as AsyncRunner makes it: it takes the lock.
    counted_meanwhile =
        std::async(std::launch::async, [&]() -> std::optional<long long> {
          std::unique_lock<std::recursive_mutex> lock(query_lock(), std::try_to_lock);
          if (!lock.owns_lock()) return std::nullopt;
          return db_.hand_count();
        }).get();
  };
  std::thread builder([&] { build_support_bundle(root() / "bundle.zip", s); });
  // After the join, the value written in the hook can be read without a race.
  builder.join();
  EXPECT_EQ(counted_meanwhile, 5);
}

TEST_F(SupportBundleTest, TheDatabaseReadsWaitForAQueryHoldingTheLock) {
  add_hands("ggpoker", "cash", 3, 0);
  std::promise<void> walked;
  SupportBundleSource s = source();
  write_settings(R"({"hand_history_dirs": [")" + root().string() + R"("]})");
  // A promise can be set once and a second call would throw, so the settings name a single folder.
  s.before_folder = [&](const std::string&) { walked.set_value(); };
  // Declared outside the block on purpose: a future from std::async waits in its destructor, and
  // inside the block it would wait for reads that need the lock still held there.
  std::future<std::string> summary;
  {
    // Held by the test's thread while the summary runs on another, so the recursive lock really
    // does block it.
    std::lock_guard<std::recursive_mutex> held(query_lock());
    summary = std::async(std::launch::async, [&] { return support_summary(s); });
    // The walk is not held up by the lock...
    EXPECT_EQ(walked.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  }
  // ...and the reads see the database once it is free.
  EXPECT_NE(summary.get().find("  ggpoker cash: 3 hands"), std::string::npos);
}

TEST_F(SupportBundleTest, DefaultPathIsOnTheDesktopWhenThereIsOne) {
  const char* old = std::getenv("HOME");
  // Copied because setenv may invalidate the pointer from getenv; `old` itself then only tells an
  // unset HOME from an empty one.
  const std::string saved = old ? old : "";
  const fs::path home = root() / "home";
  fs::create_directories(home);
  setenv("HOME", home.string().c_str(), 1);
  // Without a Desktop folder the path falls back to the home folder; the same call is repeated
  // once the folder exists.
  EXPECT_EQ(default_bundle_path("1.2.3"), home / "Quillrake Support 1.2.3 2026-03-05 1407.zip");
  fs::create_directories(home / "Desktop");
  EXPECT_EQ(default_bundle_path("1.2.3"),
            home / "Desktop" / "Quillrake Support 1.2.3 2026-03-05 1407.zip");
  // The checks above are EXPECTs, so a failed one still reaches this restore and later tests keep
  // the real HOME.
  if (old) {
    setenv("HOME", saved.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

}  // namespace
}  // namespace quillrake::database
