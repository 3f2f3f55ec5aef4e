#pragma once

#include <QTemporaryDir>
#include <memory>
#include <string>

#include "base/iso_datetime.h"
#include "database/poker_database.h"

// The large database the query and page benchmarks run on. A few thousand generated hands are
// imported into a fresh database, then their stats rows are copied until it holds N hands: the
// copies lie over the three years that end at the last original hand (each copy moved earlier by
// its own step and wrapped round inside those years, so every day holds hands of several copies
// and a year holds about a third of them, as in a heavy player's history) and give the opponents
// names of their own, so the pool has many villains with a few thousand rows each rather than ten
// villains with all of them (or, when a number of villains is asked, opponents spread over that
// many names). The copies are written round the stats summary, which is then filled from the
// stored rows as an open fills it.
namespace quillrake::bench {

/// Generated hands imported before the copies are made, and the opponents they name.
inline constexpr int BASE_HANDS = 5000;
inline constexpr long long BASE_OPPONENTS = 10;

struct BenchDatabase {
  /// The temporary folder of a database built for this run alone (empty with --db-file).
  std::unique_ptr<QTemporaryDir> dir;
  std::string path;
  std::string hero;
  std::unique_ptr<database::PokerDatabase> db;
  long long hands = 0;
  long long stats_rows = 0;
  long long summary_rows = 0;
  /// The hero's first and last day of play.
  base::Date first_day{2026, 1, 1};
  base::Date last_day{2026, 1, 1};

  /// The last year of play: the later of the first day and 364 days before the last.
  base::Date year_start() const;
};

/// Copies the stats rows of the first BASE_HANDS stored hands `copies` times (the last copy only
/// its first `last_copy_hands`; hands rows bare, as the queries read only the stats rows), then
/// commits. Copy k is moved k steps earlier than the original, counted back from the last
/// original hand and wrapped round within three years, so the copies fill those years evenly; the
/// rows of one hand move together and keep their order. The hero keeps its name; an opponent gets
/// a suffix of its own per copy, or with `villains` above 0 one of villains ÷ BASE_OPPONENTS
/// (rounded up) suffixes by hand, so the pool holds that many names with rows all over the years.
void replicate(database::PokerDatabase& db, int copies, int last_copy_hands,
               long long villains = 0);

/// Opens the benchmark database of `hands` hands (at least 1), its opponents named as replicate
/// names them. With `db_file` empty it is built in a temporary folder (kept, and its path printed,
/// when QUERY_BENCH_KEEP is set); otherwise it is built at `db_file`, or reused when that file
/// exists (building a million hands takes minutes; delete the file to build it afresh, and use
/// one file per number of villains). Progress goes to stderr.
BenchDatabase open_bench_database(long long hands, const std::string& db_file,
                                  long long villains = 0);

}  // namespace quillrake::bench
