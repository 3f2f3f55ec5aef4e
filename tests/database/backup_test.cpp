/*
 * Takes backups of real SQLite files, restores archives and checks what each step leaves in the
 * profile folder. Backups are unpacked with read_zip and compared with their source database,
 * table by table for the lean kind. Restores get archives that are mostly built by hand with
 * write_zip, so single members can be damaged or left out. RestoreTest records the profile's bytes
 * before a restore: a refused one must leave them alone, and a successful one must keep the old
 * database as a .bak file. The last tests cover the rebuild check and the suggested backup folder,
 * which depends on environment variables.
 */
#include "database/backup.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QTemporaryDir>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "core/parsers/demo_hands.h"
#include "database/database_fixture.h"
#include "database/engine_cache.h"
#include "database/hand_import.h"
#include "database/poker_database.h"

namespace quillrake::database {
namespace {

namespace fs = std::filesystem;
using Members = std::vector<std::pair<std::string, std::string>>;

// Gives an empty string for a file that cannot be opened, so a comparison with real content then
// fails instead of throwing.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The stream closes on return, so the bytes are complete before a
// caller opens the file as a database or archive. The parent folder must exist.
void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every member of an archive, in archive order.
Members read_zip(const fs::path& path) {
  int code = 0;
  zip_t* archive = zip_open(path.string().c_str(), ZIP_RDONLY, &code);
  if (!archive) throw std::runtime_error("cannot open " + path.string());
  Members out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    // The size reported here is the unpacked one, so the buffer is allocated once and a single
    // read fills it.
    zip_stat_index(archive, index, 0, &st);
    std::string data(static_cast<size_t>(st.size), '\0');
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    zip_fread(file, data.data(), st.size);
    zip_fclose(file);
    // Every archive read through this helper is also checked for compression, member by member.
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << st.name;
    out.emplace_back(st.name, std::move(data));
  }
  // The archive was only read, so it is let go without a write.
  zip_discard(archive);
  return out;
}

void write_zip(const fs::path& path, const Members& members) {
  int code = 0;
  zip_t* archive = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, data] : members) {
    // With a last argument of 0 libzip neither copies nor frees the buffer. It reads the bytes in
    // zip_close, so members must outlive that call.
    zip_source_t* src = zip_source_buffer(archive, data.data(), data.size(), 0);
    zip_file_add(archive, name.c_str(), src, ZIP_FL_OVERWRITE);
  }
  // The archive is compressed and written here, so this result, not those of the calls above,
  // tells whether the file exists.
  ASSERT_EQ(zip_close(archive), 0);
}

long long count(Connection& conn, const std::string& sql) {
  Statement st = conn.prepare(sql);
  st.step();
  return st.column_int64(0);
}

std::string today() { return base::format_date(base::now_local().date()); }

// The profile's odd name matters: in a URI the path would end at the question mark and %41 would
// mean the letter A, so a path passed on unescaped would lead to another file. Copies taken from
// archives usually go beside the profile, in the same temporary folder.
class BackupTest : public ::testing::Test {
 protected:
  BackupTest() {
    // Characters that change a SQLite URI's meaning when left unescaped.
    profile_ = fs::path(tmp_.path().toStdString()) / "pro?file#%41 x";
    fs::create_directories(profile_);
    db_path_ = profile_ / "qv_poker.db";
  }

  // A profile database with `hands` demo hands and their derived rows, closed again.
  void make_db(const fs::path& path, int hands, unsigned seed = 3) {
    // The database closes when this goes out of scope, so callers may read the file's bytes as
    // soon as make_db returns.
    PokerDatabase db(path.string());
    test::import_demo_hands(db, hands, seed);
    // This row uses up id 1 of leak_events, which the test of lean backups looks for in
    // sqlite_sequence.
    db.conn.execute("INSERT INTO leak_events (key, kind) VALUES ('k', 'found')");
    db.conn.execute("INSERT INTO tournament_results VALUES ('T1', 2, 9, 12.5, '$')");
    // Gives derived_state a known row. A lean backup must drop it, and the restore test checks
    // that it is gone.
    db.set_derived_state("stats_rebuild_generation", "4");
    db.conn.commit();
  }

  // Deletes the folder and everything under it when the test object is destroyed.
  QTemporaryDir tmp_;
  fs::path profile_;
  fs::path db_path_;
};

TEST_F(BackupTest, LeanBackupHoldsPrimaryRowsAndEmptyDerivedTables) {
  make_db(db_path_, 40);
  const std::string settings = "{\n  \"hero_name\": \"DemoHero\"\n}";
  write_bytes(profile_ / "settings.json", settings);
  const fs::path dest = profile_ / "out.zip";

  BackupManifest manifest = create_lean_backup(db_path_, profile_, dest);
  // The manifest returned and the backup.json member must both match this text, key order
  // included.
  const std::string expected =
      "{\"kind\": \"lean\", \"hands\": 40, \"created\": \"" + today() + "\"}";
  EXPECT_EQ(base::write_json(manifest, base::JSON_DATABASE), expected);

  Members members = read_zip(dest);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].first, "qv_poker.db");
  EXPECT_EQ(members[1], (std::pair<std::string, std::string>{"backup.json", expected}));
  EXPECT_EQ(members[2], (std::pair<std::string, std::string>{"settings.json", settings}));
  EXPECT_FALSE(fs::exists(profile_ / "out.zip.partial"));

  const fs::path copy_path = fs::path(tmp_.path().toStdString()) / "copy.db";
  write_bytes(copy_path, members[0].second);
  Connection copy(copy_path.string());
  Connection source(db_path_.string());
  // The source's own list of tables drives the loop, so a table missing from the copy fails at its
  // count query.
  Statement tables = source.prepare(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  int checked = 0;
  while (tables.step()) {
    const std::string table = tables.column_text(0);
    bool derived = false;
    for (auto d : DERIVED_TABLES) derived = derived || d == table;
    const std::string rows = "SELECT COUNT(*) FROM " + table;
    EXPECT_EQ(count(copy, rows), derived ? 0 : count(source, rows)) << table;
    // Zero rows in the copy would prove nothing if the source had none either, so these three
    // derived tables must be filled in the source.
    if (table == "hand_player_stats" || table == "decision_nodes" || table == "derived_state") {
      EXPECT_GT(count(source, rows), 0) << table;
    }
    ++checked;
  }
  // Guards against a loop that passes because it saw hardly any tables.
  EXPECT_GE(checked, 17);
  EXPECT_EQ(count(copy, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_stats_player_time'"),
            1);
  // Ids go on after the source's last ones.
  EXPECT_EQ(count(copy, "SELECT seq FROM sqlite_sequence WHERE name = 'leak_events'"), 1);
  // Byte 18 of an SQLite header is the write version: 1 stands for a rollback journal, 2 for WAL.
  EXPECT_EQ(members[0].second[18], 1);  // a rollback-journal file, whole without side files
  // Every table, index, view and trigger of the source, as the source defines it.
  const auto schema = [](Connection& conn) {
    std::vector<std::string> out;
    // Indexes that SQLite makes itself have a null sql column. Without IFNULL the whole joined
    // text would be null and their names would drop out of the comparison.
    Statement st = conn.prepare(
        "SELECT type || ' ' || name || ' ' || IFNULL(sql, '') FROM sqlite_master ORDER BY type, "
        "name");
    while (st.step()) out.push_back(st.column_text(0));
    return out;
  };
  EXPECT_EQ(schema(copy), schema(source));
  EXPECT_EQ(count(copy, "PRAGMA user_version"), count(source, "PRAGMA user_version"));
  EXPECT_EQ(count(copy, "PRAGMA page_size"), count(source, "PRAGMA page_size"));
  // integrity_check answers with a single row "ok" when it finds nothing wrong, so the first row
  // is enough.
  Statement check = copy.prepare("PRAGMA integrity_check");
  ASSERT_TRUE(check.step());
  EXPECT_EQ(check.column_text(0), "ok");

  // Restored, it asks for a rebuild.
  EXPECT_TRUE(stats_need_rebuild(copy));
  EXPECT_FALSE(stats_need_rebuild(source));
}

TEST_F(BackupTest, ArchiveWithoutSettingsReplacesDestinationAndFullCopyKeepsEverything) {
  make_db(db_path_, 5);
  const fs::path dest = profile_ / "b.zip";
  // The old file is not an archive, so the backup has to replace it and cannot add members to it.
  write_bytes(dest, "old archive");
  create_lean_backup(db_path_, profile_, dest);
  Members members = read_zip(dest);
  // The profile has no settings.json here, so the archive holds just the database and the
  // manifest.
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1].first, "backup.json");

  PokerDatabase db(db_path_.string());
  // The full copy is taken through a connection that is already open, while the lean one above was
  // given a path. It keeps the derived rows, as the count at the end shows.
  BackupManifest full = create_backup(db.conn, profile_, dest);
  EXPECT_EQ(base::write_json(full, base::JSON_DATABASE), "{\"kind\": \"full\"}");
  members = read_zip(dest);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1].second, "{\"kind\": \"full\"}");
  const fs::path copy_path = fs::path(tmp_.path().toStdString()) / "full.db";
  write_bytes(copy_path, members[0].second);
  Connection copy(copy_path.string());
  EXPECT_EQ(count(copy, "SELECT COUNT(*) FROM hand_player_stats"),
            count(db.conn, "SELECT COUNT(*) FROM hand_player_stats"));
}

TEST_F(BackupTest, FailedBackupLeavesTheOldArchiveAndNoPartialFile) {
  const fs::path dest = profile_ / "keep.zip";
  write_bytes(dest, "old archive");
  // The source database does not exist, so the call must fail without having touched the
  // destination.
  EXPECT_ANY_THROW(create_lean_backup(profile_ / "missing.db", profile_, dest));
  EXPECT_EQ(read_bytes(dest), "old archive");
  EXPECT_FALSE(fs::exists(profile_ / "keep.zip.partial"));
}

TEST_F(BackupTest, LeanBackupTakenWhileAnotherConnectionCommitsHoldsWholeCommits) {
  make_db(db_path_, 20);
  // Each commit adds exactly this many hands to the 20 demo hands. A backup of whole commits
  // therefore holds 20, 120, 220 and so on, while 170 would mean that half a transaction was
  // copied.
  constexpr int BATCH = 100;
  std::atomic<bool> stop{false};
  std::atomic<int> commits{0};
  std::thread writer([&] {
    // The writer has a connection of its own, opened inside its thread, so the backups compete
    // with it as with another user of the file.
    Connection conn(db_path_.string());
    const std::string padding(500, 'x');
    // The bound ends the writer after 30,000 hands even if stop is set late.
    for (int batch = 0; !stop && batch < 300; ++batch) {
      Transaction tx(conn, Transaction::Mode::immediate);
      Statement st =
          conn.prepare("INSERT INTO hands (hand_id, source, raw_text) VALUES (?, 'x', ?)");
      for (int i = 0; i < BATCH; ++i) {
        st.bind(1, "w" + std::to_string(batch) + "_" + std::to_string(i)).bind(2, padding);
        st.run();
        // Makes the prepared statement ready for the next pair of values.
        st.reset();
      }
      tx.commit();
      ++commits;
    }
  });
  while (commits == 0) std::this_thread::yield();
  std::set<long long> seen;
  for (int i = 0; i < 3; ++i) {
    const fs::path dest = profile_ / ("c" + std::to_string(i) + ".zip");
    long long hands = create_lean_backup(db_path_, profile_, dest)["hands"].get<long long>();
    // Takes off the demo hands and checks that what is left is a whole number of commits.
    EXPECT_EQ((hands - 20) % BATCH, 0) << hands;
    seen.insert(hands);
    const fs::path copy_path = profile_ / ("c" + std::to_string(i) + ".db");
    write_bytes(copy_path, read_zip(dest)[0].second);
    Connection copy(copy_path.string());
    // The manifest's number must be that of the archived rows, not one counted earlier or later in
    // the live database.
    EXPECT_EQ(count(copy, "SELECT COUNT(*) FROM hands"), hands);
  }
  // The thread uses this test's local variables and must be joined before they go out of scope.
  // Destroying a thread that is still joinable would end the program.
  stop = true;
  writer.join();
  EXPECT_GE(seen.size(), 1u);
}

TEST_F(BackupTest, DailyBackupRunsOncePerDayAndKeepsTheThreeNewest) {
  make_db(db_path_, 3);
  const fs::path folder = default_auto_backup_dir(profile_);
  EXPECT_EQ(folder, profile_ / "auto_backups");
  // With no earlier date the backup is due. The returned day is what a caller passes as the last
  // date next time, and the same day again then gives nullopt.
  EXPECT_EQ(create_auto_backup_if_due(db_path_, profile_, "2024-05-01", std::nullopt),
            "2024-05-01");
  ASSERT_TRUE(fs::exists(folder / "auto_backup_2024-05-01.zip"));
  EXPECT_EQ(create_auto_backup_if_due(db_path_, profile_, "2024-05-01", "2024-05-01"),
            std::nullopt);
  // Two files that pruning must not touch. The second contains the backup name and an old date but
  // starts differently, so a match on part of the name would delete it.
  write_bytes(folder / "notes.txt", "n");
  write_bytes(folder / "my_auto_backup_2020-01-01.zip", "n");
  // The last date stays at 2024-05-01, so each of the three days is due. Together with the first
  // backup that makes four, and the oldest goes.
  for (const char* day : {"2024-05-02", "2024-05-03", "2024-05-04"}) {
    EXPECT_EQ(create_auto_backup_if_due(db_path_, profile_, day, "2024-05-01"), day);
  }
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names,
            (std::set<std::string>{"auto_backup_2024-05-02.zip", "auto_backup_2024-05-03.zip",
                                   "auto_backup_2024-05-04.zip", "notes.txt",
                                   "my_auto_backup_2020-01-01.zip"}));

  // Neither this folder nor its parent exists yet, so the backup has to create both.
  const fs::path chosen = profile_ / "chosen" / "p2";
  EXPECT_EQ(create_auto_backup_if_due(db_path_, profile_, "2024-05-05", "2024-05-04", chosen),
            "2024-05-05");
  EXPECT_TRUE(fs::exists(chosen / "auto_backup_2024-05-05.zip"));
}

// A profile with a database and settings whose files must survive a refused restore.
class RestoreTest : public BackupTest {
 protected:
  void SetUp() override {
    make_db(db_path_, 10, 11);
    write_bytes(profile_ / "settings.json", "{\"hero_name\": \"Before\"}");
    // Read after make_db has closed the database, so no open connection changes the file between
    // this copy and the restore.
    db_bytes_ = read_bytes(db_path_);
  }

  // Holds the names at the profile's top level, so a temporary file left behind by a refused
  // restore shows as a difference. Contents are compared separately.
  std::set<std::string> listing() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(profile_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // A real database file of `hands` hands, as bytes.
  std::string other_db_bytes(int hands) {
    const fs::path path = fs::path(tmp_.path().toStdString()) / "other" / "qv_poker.db";
    fs::create_directories(path.parent_path());
    make_db(path, hands, 5);
    return read_bytes(path);
  }

  // The profile's database as SetUp left it: what a refused restore must leave in place and a
  // successful one must keep as the .bak file.
  std::string db_bytes_;
};

struct RefusedCase {
  const char* name;
  // Selects the branch of the switch in the test. A number without a branch would leave no archive
  // at all, and the restore would then fail for that reason alone.
  int kind;
  /// A text the refusal's message holds; empty: any message.
  const char* message = "";
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Takes its parameter through WithParamInterface because RestoreTest already derives from
// testing::Test, and TestWithParam would bring in a second copy of that base.
class RefusedRestoreTest : public RestoreTest, public ::testing::WithParamInterface<RefusedCase> {
 protected:
  // A sound database of ours, changed by `sql`, as bytes.
  std::string changed_db_bytes(const std::string& sql) {
    const fs::path path = fs::path(tmp_.path().toStdString()) / "changed" / "qv_poker.db";
    fs::create_directories(path.parent_path());
    make_db(path, 6, 5);
    {
      // The inner scope closes the connection before the file is read as bytes.
      Connection conn(path.string());
      conn.exec_script(sql);
      conn.commit();
    }
    return read_bytes(path);
  }
};

// Bytes that deflate cannot shrink, so the archive's data is as long as the member.
std::string noise(size_t n) {
  std::string out(n, '\0');
  // A fixed start gives the same bytes on every run. The unsigned arithmetic wraps around by
  // definition.
  unsigned state = 12345;
  for (char& c : out) {
    state = state * 1103515245u + 12345u;
    // Takes bits 23 to 30 of the state, since the low bits of such a generator repeat in short
    // cycles.
    c = static_cast<char>(state >> 23);
  }
  return out;
}

// Each branch spoils one part of an otherwise usable archive. Those that set db leave the packing
// to the common step after the switch; the two that leave it empty have written their own file.
// The restore must throw, and the profile must then match its earlier listing and bytes.
TEST_P(RefusedRestoreTest, LeavesTheProfileUntouched) {
  const fs::path zip = fs::path(tmp_.path().toStdString()) / "in.zip";
  std::string settings = "{\"hero_name\": \"After\"}";
  std::string manifest = "{\"kind\": \"lean\", \"hands\": 3, \"created\": \"2024-01-01\"}";
  // Two MiB of spaces shrink to very little in the archive, so the member's unpacked size is what
  // counts, not the size of the file.
  const std::string two_mib(2 << 20, ' ');
  std::string db;
  bool damage_late = false;
  switch (GetParam().kind) {
    case 0:  // no database member
      write_zip(zip, {{"backup.json", manifest}, {"settings.json", settings}});
      break;
    case 1:
      db = "this is not a database file at all, just words";
      break;
    case 2: {  // cut off halfway
      db = other_db_bytes(30);
      // The header at the front survives the cut, so looking at the first bytes alone would not
      // reveal the damage.
      db.resize(db.size() / 2);
      break;
    }
    case 3: {  // pages overwritten in the middle
      db = other_db_bytes(30);
      // Leaves the first 4096 bytes as they are and overwrites the next 20,480, so the file still
      // opens like a database.
      for (size_t i = 4096; i < db.size() && i < 4096 * 6; ++i) db[i] = static_cast<char>(i * 7);
      break;
    }
    case 4: {  // a sound database of some other program
      const fs::path path = fs::path(tmp_.path().toStdString()) / "foreign.db";
      {
        Connection conn(path.string());
        conn.exec_script("CREATE TABLE notes (x TEXT); INSERT INTO notes VALUES ('a');");
      }
      db = read_bytes(path);
      break;
    }
    case 5:
      // Begins with the letters a zip begins with, but has no archive structure.
      write_bytes(zip, "PK not really a zip");
      break;
    case 6:  // valid JSON, but no manifest is megabytes long
      db = other_db_bytes(3);
      manifest = "{\"kind\": \"full\", \"pad\": \"" + two_mib + "\"}";
      break;
    case 7:
      db = other_db_bytes(3);
      settings = "\x89PNG garbage {{{";
      break;
    case 8:  // valid JSON, but every settings read would load it whole
      db = other_db_bytes(3);
      settings = "{\"hero_name\": \"After\", \"pad\": \"" + two_mib + "\"}";
      break;
    case 9:
      db = other_db_bytes(3);
      // Valid JSON of modest size whose top level is a list.
      settings = "[\"hero_name\", \"After\"]";
      break;
    case 10:  // every start would fail on the played_at index
      // The index goes first because SQLite refuses to drop a column that an index uses.
      db = changed_db_bytes(
          "DROP INDEX idx_hands_played_at; ALTER TABLE hands DROP COLUMN played_at;");
      break;
    case 11:
      db = changed_db_bytes(
          "DROP TABLE tournament_results; CREATE TABLE tournament_results (tournament_id "
          "INTEGER PRIMARY KEY, finish_position INTEGER, field_size INTEGER, payout REAL, "
          "currency TEXT);");
      break;
    case 12:
      db = changed_db_bytes("ALTER TABLE hands ADD COLUMN notes TEXT;");
      break;
    case 13:  // the header says what the file is before its megabytes are written out
      db = "Not SQLite at all" + noise(2 << 20);
      damage_late = true;
      break;
  }
  // An empty db means that the branch has already written its file, or an archive without a
  // database, which must not be replaced here.
  if (!db.empty()) {
    write_zip(zip, {{"qv_poker.db", db}, {"backup.json", manifest}, {"settings.json", settings}});
  }
  if (damage_late) {
    // Damaged far into the database member's data: read whole, the member fails its check.
    std::string bytes = read_bytes(zip);
    ASSERT_GT(bytes.size(), size_t{2} << 20);
    // Flips 64 bytes 1.5 MiB into the file. The database member comes first and its 2 MiB of noise
    // do not shrink, so the damage falls inside its data. The expected message is the one about
    // the header, so the first bytes must be judged before the rest is unpacked.
    for (size_t i = 3 << 19; i < (3 << 19) + 64; ++i) bytes[i] = static_cast<char>(~bytes[i]);
    write_bytes(zip, bytes);
  }
  const auto before = listing();
  try {
    restore_backup(zip, profile_);
    // Records a failure without throwing, so the catch below does not swallow it and the profile
    // is still checked.
    ADD_FAILURE() << "restore did not fail";
  } catch (const std::exception& e) {
    // An empty message is found at position 0, so cases that name none accept whatever text the
    // exception carries.
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(read_bytes(db_path_), db_bytes_);
  EXPECT_EQ(read_bytes(profile_ / "settings.json"), "{\"hero_name\": \"Before\"}");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRestoreTest,
    ::testing::Values(
        RefusedCase{"no_database", 0,
                    "This doesn't look like a Quillrake backup — no qv_poker.db inside."},
        RefusedCase{"not_sqlite", 1, "not an SQLite database"}, RefusedCase{"truncated", 2},
        RefusedCase{"overwritten_pages", 3}, RefusedCase{"no_hands_table", 4},
        RefusedCase{"not_a_zip", 5},
        RefusedCase{"manifest_over_the_cap", 6, "The backup's backup.json is damaged."},
        RefusedCase{"settings_of_garbage", 7,
                    "The backup's settings.json is damaged: it is not JSON."},
        RefusedCase{"settings_over_the_cap", 8,
                    "The backup's settings.json is damaged: it is larger than 1 MiB."},
        RefusedCase{"settings_not_an_object", 9,
                    "The backup's settings.json is damaged: it holds no settings object."},
        RefusedCase{"hands_without_played_at", 10,
                    "The backup's qv_poker.db is not a usable database: its tables' columns are "
                    "not Quillrake's (hands.played_at is missing)"},
        RefusedCase{"column_of_another_type", 11,
                    "its tables' columns are not Quillrake's (tournament_results.tournament_id "
                    "is integer, not text)"},
        RefusedCase{"column_of_another_name", 12,
                    "its tables' columns are not Quillrake's (hands.notes is not ours)"},
        RefusedCase{"header_looked_at_first", 13,
                    "The backup's qv_poker.db is not a usable database: not an SQLite "
                    "database"}),
    [](const auto& p) { return std::string(p.param.name); });

struct ForeignSchemaCase {
  const char* name;
  const char* sql;  // run on an otherwise sound database of ours
  // The middle of the expected message, compared exactly. Several findings are joined with commas,
  // the view before the trigger in the case that has both.
  const char* found;
};
void PrintTo(const ForeignSchemaCase& c, std::ostream* os) { *os << c.name; }

class ForeignSchemaRestoreTest : public RestoreTest,
                                 public ::testing::WithParamInterface<ForeignSchemaCase> {};

// A backup from elsewhere whose database holds something our schema never creates is refused
// like any unusable one, naming what was found, and the profile stays byte for byte as it was.
TEST_P(ForeignSchemaRestoreTest, IsRefusedAndTheProfileUnchanged) {
  const fs::path source = fs::path(tmp_.path().toStdString()) / "crafted" / "qv_poker.db";
  fs::create_directories(source.parent_path());
  make_db(source, 6, 5);
  {
    Connection conn(source.string());
    conn.exec_script(GetParam().sql);
    conn.commit();
  }
  const fs::path zip = fs::path(tmp_.path().toStdString()) / "crafted.zip";
  // The settings are a valid empty object, so the schema is the one thing left to refuse.
  write_zip(zip, {{"qv_poker.db", read_bytes(source)}, {"settings.json", "{}"}});
  const auto before = listing();
  try {
    restore_backup(zip, profile_);
    ADD_FAILURE() << "restore did not fail";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), std::string("The backup's qv_poker.db is not a usable "
                                                 "database: it holds ") +
                                         GetParam().found + ", which Quillrake does not create");
  }
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(read_bytes(db_path_), db_bytes_);
  EXPECT_EQ(read_bytes(profile_ / "settings.json"), "{\"hero_name\": \"Before\"}");
}

// Names alone do not decide: a trigger or stored index that bears one of our names is refused when
// its text differs. In the last case the expression is the smallest 64-bit integer, whose absolute
// value does not fit, so SQLite's abs would raise an error if that stored text were run.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignSchemaRestoreTest,
    ::testing::Values(
        ForeignSchemaCase{
            "trigger", "CREATE TRIGGER wipe AFTER INSERT ON hands BEGIN DELETE FROM actions; END",
            "trigger \"wipe\""},
        ForeignSchemaCase{"view", "CREATE VIEW everything AS SELECT * FROM hands",
                          "view \"everything\""},
        ForeignSchemaCase{"extra_table", "CREATE TABLE notes (x TEXT)", "table \"notes\""},
        ForeignSchemaCase{"extra_index", "CREATE INDEX idx_mine ON hands(table_name)",
                          "index \"idx_mine\""},
        // The triggers that keep the cash count are ours only with our own text.
        ForeignSchemaCase{"trigger_of_ours_made_otherwise",
                          "DROP TRIGGER hands_cash_count_insert; CREATE TRIGGER "
                          "hands_cash_count_insert AFTER INSERT ON hands BEGIN DELETE FROM "
                          "actions; END",
                          "trigger \"hands_cash_count_insert\""},
        ForeignSchemaCase{"trigger_and_view",
                          "CREATE VIEW v AS SELECT 1; CREATE TRIGGER t BEFORE DELETE ON hands "
                          "BEGIN SELECT 1; END",
                          "view \"v\", trigger \"t\""},
        // An index left to be made again at the next open, as an interrupted rebuild leaves
        // one: only our own index's text may wait there.
        ForeignSchemaCase{
            "stored_index_of_another_name",
            "INSERT INTO derived_state (key, value) VALUES ('dropped_index|idx_mine', "
            "'CREATE INDEX idx_mine ON hands(table_name)')",
            "a stored index \"idx_mine\""},
        ForeignSchemaCase{"stored_index_of_ours_made_otherwise",
                          "DROP INDEX idx_stats_time; INSERT INTO derived_state (key, value) "
                          "VALUES ('dropped_index|idx_stats_time', 'CREATE INDEX idx_stats_time "
                          "ON hand_player_stats(abs(-9223372036854775807 - 1))')",
                          "a stored index \"idx_stats_time\""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RestoreTest, AnIndexLeftByAnInterruptedRebuildIsRestoredAndMadeAgain) {
  const fs::path source = fs::path(tmp_.path().toStdString()) / "interrupted" / "qv_poker.db";
  fs::create_directories(source.parent_path());
  make_db(source, 6, 5);
  std::string sql;
  {
    Connection conn(source.string());
    // The record must hold the index's text exactly as the schema has it, so it is read from the
    // database before the index is dropped.
    Statement st = conn.prepare("SELECT sql FROM sqlite_master WHERE name = 'idx_stats_time'");
    ASSERT_TRUE(st.step());
    sql = st.column_text(0);
    // A statement still standing on a row would keep the schema table in use, and SQLite would
    // refuse the DROP below.
    st.reset();
    conn.exec_script("DROP INDEX idx_stats_time");
    conn.execute(
        "INSERT INTO derived_state (key, value) VALUES ('dropped_index|idx_stats_time', ?)", sql);
    conn.commit();
  }
  const fs::path zip = fs::path(tmp_.path().toStdString()) / "interrupted.zip";
  write_zip(zip, {{"qv_poker.db", read_bytes(source)}});
  restore_backup(zip, profile_);
  PokerDatabase db(db_path_.string());
  // By now the database has been restored and opened: the index is back with the same text, and
  // the record that asked for it is gone.
  Statement st = db.conn.prepare("SELECT sql FROM sqlite_master WHERE name = 'idx_stats_time'");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.column_text(0), sql);
  Statement records =
      db.conn.prepare("SELECT COUNT(*) FROM derived_state WHERE key LIKE 'dropped_index|%'");
  records.step();
  EXPECT_EQ(records.column_int64(0), 0);
}

TEST_F(RestoreTest, AnOlderFileWithAnIndexTheMigrationsDropIsRestored) {
  const fs::path source = fs::path(tmp_.path().toStdString()) / "older" / "qv_poker.db";
  fs::create_directories(source.parent_path());
  make_db(source, 6, 5);
  {
    Connection conn(source.string());
    // Made before the tournament columns of hands existed, which the migrations add, and before
    // the cash hands were counted beside them.
    conn.exec_script(
        "DROP TRIGGER hands_cash_count_insert; DROP TRIGGER hands_cash_count_delete; "
        "DROP TRIGGER hands_cash_count_update; "
        "DELETE FROM derived_state WHERE key = 'cash_hand_count'; "
        "CREATE INDEX idx_decision_nodes_player_street ON decision_nodes(player_name, street); "
        "DROP INDEX idx_hands_session_type; ALTER TABLE hands DROP COLUMN session_type; "
        "ALTER TABLE hands DROP COLUMN tournament_id; ALTER TABLE hands DROP COLUMN buy_in; "
        "ALTER TABLE hands DROP COLUMN fee; ANALYZE;");
    conn.commit();
  }
  const fs::path zip = fs::path(tmp_.path().toStdString()) / "older.zip";
  // This archive holds neither manifest nor settings, so the older database is judged by itself.
  write_zip(zip, {{"qv_poker.db", read_bytes(source)}});
  restore_backup(zip, profile_);
  PokerDatabase db(db_path_.string());
  EXPECT_EQ(db.hand_count(), 6);
  // Opening the file added session_type again, and hands stored without it count as cash, so both
  // counts are 6.
  EXPECT_EQ(db.hand_count("cash"), 6);
  // Its cash hands counted anew and kept from now on: the version's third field.
  const std::string version = data_version(db.conn);
  // Steps past two colons to the start of the third field. In "a:b:6:c" the colons are at 1 and 3,
  // so the field starts at 4 and runs to the colon at 5, giving "6".
  const std::size_t third = version.find(':', version.find(':') + 1) + 1;
  EXPECT_EQ(version.substr(third, version.find(':', third) - third), "6") << version;
  Statement st = db.conn.prepare(
      "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_decision_nodes_player_street'");
  st.step();
  EXPECT_EQ(st.column_int64(0), 0);
}

TEST_F(RestoreTest, ReplacesDatabaseAndSettingsAndKeepsTheOldDatabase) {
  const fs::path other_profile = fs::path(tmp_.path().toStdString()) / "source profile";
  fs::create_directories(other_profile);
  make_db(other_profile / "qv_poker.db", 25, 9);
  write_bytes(other_profile / "settings.json", "{\"hero_name\": \"After\"}");
  const fs::path zip = fs::path(tmp_.path().toStdString()) / "lean.zip";
  // The archive comes from the real backup function and another profile, so this test covers the
  // whole way from one profile to the other.
  create_lean_backup(other_profile / "qv_poker.db", other_profile, zip);

  BackupManifest manifest = restore_backup(zip, profile_);
  EXPECT_EQ(manifest["kind"], "lean");
  EXPECT_EQ(manifest["hands"], 25);
  EXPECT_EQ(read_bytes(profile_ / "settings.json"), "{\"hero_name\": \"After\"}");
  EXPECT_EQ(read_bytes(profile_ / "qv_poker.db.bak"), db_bytes_);
  // A journal left from the old database would not belong to the new file beside it. These checks
  // come before the database is opened below, since opening it may create such files again.
  EXPECT_FALSE(fs::exists(profile_ / "qv_poker.db-wal"));
  EXPECT_FALSE(fs::exists(profile_ / "qv_poker.db-shm"));
  EXPECT_FALSE(fs::exists(profile_ / "qv_poker.db.restoring"));
  PokerDatabase db(db_path_.string());
  EXPECT_EQ(db.hand_count(), 25);
  // A lean backup carries no derived rows, so the restored hands have no stats yet, and the
  // generation that make_db stored is gone as well.
  EXPECT_TRUE(stats_need_rebuild(db.conn));
  EXPECT_EQ(db.derived_state("stats_rebuild_generation"), std::nullopt);
}

TEST_F(RestoreTest, ArchiveWithOnlyTheDatabaseIsFullAndKeepsSettings) {
  const fs::path zip = fs::path(tmp_.path().toStdString()) / "only.zip";
  write_zip(zip, {{"qv_poker.db", other_db_bytes(4)}});
  BackupManifest manifest = restore_backup(zip, profile_);
  // Without a backup.json the archive counts as a full backup, and without a settings.json the
  // profile keeps its own.
  EXPECT_EQ(base::write_json(manifest, base::JSON_DATABASE), "{\"kind\": \"full\"}");
  EXPECT_EQ(read_bytes(profile_ / "settings.json"), "{\"hero_name\": \"Before\"}");
  PokerDatabase db(db_path_.string());
  EXPECT_EQ(db.hand_count(), 4);
}

TEST_F(RestoreTest, SettingsThatCannotBeWrittenPutTheOldDatabaseBack) {
  fs::remove(profile_ / "settings.json");
  // A folder that is not empty now stands where the settings file belongs, so the file cannot be
  // put there. The archive itself is sound, which leaves the write as the step that fails.
  fs::create_directories(profile_ / "settings.json" / "in the way");
  const fs::path zip = fs::path(tmp_.path().toStdString()) / "s.zip";
  write_zip(zip, {{"qv_poker.db", other_db_bytes(4)}, {"settings.json", "{}"}});
  EXPECT_ANY_THROW(restore_backup(zip, profile_));
  // Database and settings change together or not at all, so the old database must be back byte for
  // byte.
  EXPECT_EQ(read_bytes(db_path_), db_bytes_);
}

TEST(BackupStatsNeedRebuild, OnlyHandsWithoutStatsRows) {
  QTemporaryDir dir;
  PokerDatabase db((fs::path(dir.path().toStdString()) / "r.db").string());
  // An empty database has nothing to rebuild. One hand without stats rows changes the answer, and
  // a single row for it changes it back.
  EXPECT_FALSE(stats_need_rebuild(db.conn));
  db.conn.execute("INSERT INTO hands (hand_id) VALUES ('a')");
  EXPECT_TRUE(stats_need_rebuild(db.conn));
  db.conn.execute("INSERT INTO hand_player_stats (hand_id, player_name) VALUES ('a', 'p')");
  EXPECT_FALSE(stats_need_rebuild(db.conn));
}

// Sets an environment variable for one scope.
class EnvSet {
 public:
  // The initialisers save the old state before the body changes it. A null value unsets the
  // variable, while an empty one that is not null sets it to the empty string.
  EnvSet(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value.isNull()) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  }
  // Objects are destroyed in reverse order, so two on the same name undo each other correctly: the
  // later one brings back the earlier one's value, and that one brings back the original.
  ~EnvSet() {
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }

 private:
  // Keeps the pointer, not a copy, so the name must outlive the object. The string literals used
  // here do.
  const char* name_;
  // Tells a variable that was not set from one that was set but empty, which the destructor has to
  // restore differently.
  bool had_;
  QByteArray old_;
};

TEST(SuggestedBackupDir, SkipsMissingFoldersAndFallsBackToTheHomeFolder) {
  QTemporaryDir dir;
  const fs::path home = fs::path(dir.path().toStdString());
  // Points the home folder at an empty one, so cloud folders on the machine running the tests
  // cannot change the result.
  EnvSet h("HOME", QByteArray::fromStdString(home.string()));
  // The variable is set but its folder does not exist, so it has to be passed over.
  EnvSet a("OneDrive", QByteArray::fromStdString((home / "missing").string()));
  EnvSet b("OneDriveConsumer", QByteArray());
  EnvSet c("OneDriveCommercial", QByteArray());
  EXPECT_EQ(suggested_backup_dir(), std::nullopt);
  // Both folders exist before the next check, which shows that Dropbox is preferred to Google
  // Drive.
  fs::create_directories(home / "Google Drive");
  fs::create_directories(home / "Dropbox");
  EXPECT_EQ(suggested_backup_dir(), home / "Dropbox" / "Quillrake Backups");
  fs::create_directories(home / "od");
  // OneDrive still names a missing folder, so the search must go on to this variable. Its existing
  // folder then wins over Dropbox.
  EnvSet d("OneDriveCommercial", QByteArray::fromStdString((home / "od").string()));
  EXPECT_EQ(suggested_backup_dir(), home / "od" / "Quillrake Backups");
}

}  // namespace
}  // namespace quillrake::database
