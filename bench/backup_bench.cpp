// The daily backup against a bare copy of the same file. `backup_bench --hands N` builds a
// database of N hands (a sample of generated hands imported, then copied under new ids with all
// their rows, derived ones included, so the file is the size a player with N hands has), then in
// one run times a bare `VACUUM INTO` of it and the daily backup as the first import of a day
// makes it: the lean copy and its zip archive, on a thread of its own inside a progress box,
// while a timer on the UI thread measures the longest gap between its ticks (the longest the
// window would not have painted). `--db-file PATH` keeps the database and reuses it (building a
// million hands takes a while). The last line is JSON.
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "base/iso_datetime.h"
#include "base/json_writer.h"
#include "base/rounding.h"
#include "database/poker_database.h"
#include "database/sqlite.h"
#include "sample_database.h"
#include "ui/app/periods.h"
#include "ui/app/window_imports.h"

namespace {

using namespace quillrake;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int SAMPLE_HANDS = 10000;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A bare copy of the whole file in one statement, as the backup once made it before emptying
// the derived tables.
double bare_vacuum_into_seconds(const fs::path& db, const fs::path& target) {
  database::Connection::Options options;
  options.read_only = true;
  options.uri = true;
  options.implicit_transactions = false;
  options.busy_timeout_ms = 30000;
  database::Connection source(database::sqlite_file_uri(fs::absolute(db).string(), "mode=ro"),
                              options);
  const auto start = Clock::now();
  source.execute("VACUUM INTO ?", target.string());
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  long long n = 100000;
  std::string db_file;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--hands") n = std::atoll(argv[i + 1]);
    if (std::string_view(argv[i]) == "--db-file") db_file = argv[i + 1];
  }
  if (n < 1) {
    std::cerr << "usage: backup_bench --hands N (N >= 1) [--db-file PATH]\n";
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The settings the backup reads (the last backup's date, the backup folder) are a fresh
  // profile's: no backup made yet, the archive beside the database.
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
  QApplication app(argc, argv);

  QTemporaryDir work;
  if (db_file.empty()) db_file = (fs::path(work.path().toStdString()) / "backup.db").string();
  const fs::path db = fs::absolute(db_file);
  const auto build_start = Clock::now();
  bench::fill_sample_database(db.string(), n, SAMPLE_HANDS, bench::HAND_TABLES);
  {
    // The open fills the stats summary the copies left behind; then the file is whole, without
    // a write-ahead log beside it, as after a quiet day.
    database::PokerDatabase pdb(db.string());
    pdb.conn.exec_script("PRAGMA wal_checkpoint(TRUNCATE)");
    pdb.close();
  }
  std::fprintf(stderr, "database of %lld hands ready in %.1f s: %.0f MB\n", n,
               seconds_since(build_start), static_cast<double>(fs::file_size(db)) / 1e6);

  const fs::path bare_copy = fs::path(work.path().toStdString()) / "bare.db";
  const double bare_s = bare_vacuum_into_seconds(db, bare_copy);
  fs::remove(bare_copy);
  std::fprintf(stderr, "bare VACUUM INTO: %.1f s\n", bare_s);

  // The backup as the first import of the day makes it, the UI thread's ticks timed meanwhile.
  QProgressDialog box;
  QElapsedTimer clock;
  qint64 last_tick = 0, longest = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last_tick);
    last_tick = now;
  });
  clock.start();
  tick.start();
  const auto backup_start = Clock::now();
  ui::app::daily_backup_in_box(box, db);
  const double backup_s = seconds_since(backup_start);
  longest = std::max(longest, clock.elapsed() - last_tick);
  tick.stop();

  const fs::path zip = db.parent_path() / "auto_backups" /
                       ("auto_backup_" + base::format_date(ui::app::today()) + ".zip");
  if (!fs::exists(zip)) {
    std::cerr << "the backup made no archive (see the log in " << home.path().toStdString()
              << ")\n";
    return 1;
  }
  const double zip_mb = static_cast<double>(fs::file_size(zip)) / 1e6;
  fs::remove(zip);
  std::error_code ignored;
  fs::remove(zip.parent_path(), ignored);  // only when empty
  std::fprintf(stderr, "daily backup: %.1f s, longest UI stall %lld ms, archive %.1f MB\n",
               backup_s, static_cast<long long>(longest), zip_mb);

  base::Json out = base::Json::object();
  out["hands"] = n;
  out["bare_vacuum_into_s"] = base::round_to(bare_s, 2);
  out["backup_s"] = base::round_to(backup_s, 2);
  out["ratio"] = base::round_to(backup_s / bare_s, 3);
  out["ui_max_stall_ms"] = longest;
  out["zip_mb"] = base::round_to(zip_mb, 1);
  std::cout << base::write_json(out, base::JSON_DATABASE) << std::endl;
  return 0;
}
