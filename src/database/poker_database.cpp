#include "database/poker_database.h"

#include <filesystem>
#include <set>

#include "core/analysis/decision_nodes.h"
#include "database/dropped_indexes.h"
#include "database/engine_cache.h"
#include "database/query_lock.h"
#include "database/stats_summary.h"
#include "database/summary_matchups.h"

namespace quillrake::database {

namespace {

constexpr const char* KEY_NODES_VERSION = "decision_nodes_version";
constexpr const char* KEY_REBUILD_MARK = "stats_rebuild_in_progress";
// The engine caps the map at its own limit (2 GB here) whatever is asked.
constexpr long long MMAP_BYTES = 2LL << 30;

std::set<std::string> column_names(Connection& conn, const std::string& table) {
  std::set<std::string> names;
  Statement st = conn.prepare("SELECT name FROM pragma_table_info(?)");
  st.bind(1, table);
  while (st.step()) names.insert(st.column_text(0));
  return names;
}

void add_columns(Connection& conn, const std::string& table,
                 std::initializer_list<std::pair<const char*, const char*>> columns) {
  for (const auto& [name, type] : columns) {
    conn.exec_script("ALTER TABLE " + table + " ADD COLUMN " + name + " " + type);
  }
}

}  // namespace

PokerDatabase::PokerDatabase(std::string db_path, OpenOptions options)
    : db_path_(std::move(db_path)), options_(std::move(options)) {
  open();
}

void PokerDatabase::reopen() {
  std::lock_guard<std::recursive_mutex> guard(query_lock());
  conn.close();
  open();
}

void PokerDatabase::open() {
  if (db_path_ != ":memory:") {
    std::filesystem::path parent = std::filesystem::path(db_path_).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
  }
  // Every use of this connection is serialised by query_lock() (or by the one thread that owns
  // the object), so the engine's own per-call mutex would only cost time.
  Connection::Options options;
  options.serialized = false;
  conn = Connection(db_path_, options);
  conn.exec_script("PRAGMA foreign_keys = ON");
  conn.exec_script("PRAGMA journal_mode = WAL");
  // The hand files stay the source of truth: a power cut may cost the last commit, not the file.
  conn.exec_script("PRAGMA synchronous = NORMAL");
  // Reading pages straight from the mapped file spares a copy per page; a player's rows lie
  // scattered over the whole file, so the map is as large as the engine allows.
  conn.exec_script("PRAGMA mmap_size = " + std::to_string(MMAP_BYTES));
  restore_dropped_indexes(conn);
  set_up_schema();
}

void PokerDatabase::set_up_schema() {
  conn.exec_script(schema_sql());
  migrate();
  if (!derived_state(KEY_NODES_VERSION)) {
    Statement st = conn.prepare("SELECT EXISTS (SELECT 1 FROM hands)");
    st.step();
    if (st.column_int(0) == 0) {
      set_derived_state(KEY_NODES_VERSION, std::to_string(core::analysis::NODES_VERSION));
    }
  }
  conn.commit();
  // After the migrations: hands of files older than the game type are all cash.
  detail::prepare_cash_hand_count(conn);
  // After the migrations, so the summary is filled from rows with every column.
  detail::prepare_stats_summary(conn, options_.hero, options_.on_summary_progress);
  detail::prepare_matchup_summary(conn, options_.on_summary_progress);
}

// Each step brings databases written by older versions up to the current tables; old rows keep
// null in the new columns unless a default or the step fills them.
void PokerDatabase::migrate() {
  const std::set<std::string> stats = column_names(conn, "hand_player_stats");
  const auto lacks = [&](const char* column) { return stats.count(column) == 0; };
  // A walk (a big blind with nothing to do) is no VPIP or PFR chance; older rows count as one.
  if (lacks("vpip_pfr_opp"))
    add_columns(conn, "hand_player_stats", {{"vpip_pfr_opp", "INTEGER DEFAULT 1"}});
  // The site key on each stats row, so the site filter needs no join; filled from the hand.
  if (lacks("source")) {
    add_columns(conn, "hand_player_stats", {{"source", "TEXT"}});
    conn.execute(
        "UPDATE hand_player_stats SET source = (SELECT h.source FROM hands h "
        "WHERE h.hand_id = hand_player_stats.hand_id) WHERE source IS NULL");
  }
  // The limp and limp-call statistics.
  if (lacks("limp_opp")) {
    add_columns(conn, "hand_player_stats",
                {{"limp_opp", "INTEGER"},
                 {"limp", "INTEGER"},
                 {"limp_call_opp", "INTEGER"},
                 {"limp_call", "INTEGER"}});
  }
  // Fold to a 3-bet as the preflop raiser.
  if (lacks("faced_3bet_as_raiser_opp")) {
    add_columns(conn, "hand_player_stats",
                {{"faced_3bet_as_raiser_opp", "INTEGER"}, {"folded_to_3bet_as_raiser", "INTEGER"}});
  }
  // The player's share of the cash hand's rake.
  if (lacks("rake")) add_columns(conn, "hand_player_stats", {{"rake", "REAL"}});
  // Tournament rows apart from cash rows; older rows are cash.
  if (lacks("session_type")) {
    add_columns(conn, "hand_player_stats",
                {{"session_type", "TEXT NOT NULL DEFAULT 'cash'"}, {"tournament_id", "TEXT"}});
  }
  // Bet and pot sizes faced by the fold-to-c-bet, check-raise, float and probe statistics (for
  // their defence frequencies), and who was in position on each street.
  if (lacks("flop_faced_cbet_bet")) {
    for (const char* street : {"flop", "turn", "river"}) {
      const std::string s = street;
      for (const char* size :
           {"faced_cbet_bet", "faced_cbet_pot_before", "faced_xr_bet", "faced_xr_pot_before",
            "faced_float_bet", "faced_float_pot_before"}) {
        conn.exec_script("ALTER TABLE hand_player_stats ADD COLUMN " + s + "_" + size + " REAL");
      }
      conn.exec_script("ALTER TABLE hand_player_stats ADD COLUMN " + s + "_is_ip INTEGER");
    }
    add_columns(conn, "hand_player_stats",
                {{"faced_probe_turn_bet", "REAL"},
                 {"faced_probe_turn_pot_before", "REAL"},
                 {"faced_probe_river_bet", "REAL"},
                 {"faced_probe_river_pot_before", "REAL"}});
  }
  // The hand facts the hand filters read (pot type, flop texture, role, hole notation, line,
  // depth).
  static constexpr std::pair<const char*, const char*> FACT_COLS[] = {
      {"pot_type", "TEXT"},   {"pot_bb", "REAL"},         {"flop_players", "INTEGER"},
      {"flop_suits", "TEXT"}, {"flop_paired", "INTEGER"}, {"flop_high", "TEXT"},
      {"pf_role", "TEXT"},    {"hole_notation", "TEXT"},  {"flop_line", "TEXT"},
      {"eff_bb", "REAL"},     {"flop_spr", "REAL"}};
  for (const auto& [name, type] : FACT_COLS) {
    if (lacks(name)) add_columns(conn, "hand_player_stats", {{name, type}});
  }
  // The hole cards behind each matchup line.
  if (column_names(conn, "preflop_matchup_lines").count("hole_card1") == 0) {
    add_columns(conn, "preflop_matchup_lines", {{"hole_card1", "TEXT"}, {"hole_card2", "TEXT"}});
  }
  // A Focus track's frozen solver coverage.
  if (column_names(conn, "leak_tracks").count("coverage") == 0) {
    add_columns(conn, "leak_tracks", {{"coverage", "TEXT"}});
  }
  // Events name their track's hero; older events take it from their track, whose key was then
  // unique.
  if (column_names(conn, "leak_events").count("hero") == 0) {
    add_columns(conn, "leak_events", {{"hero", "TEXT"}});
    conn.execute(
        "UPDATE leak_events SET hero = (SELECT t.hero FROM leak_tracks t "
        "WHERE t.key = leak_events.key)");
  }
  // Tracks keyed by (question, hero).
  rekey_leak_tracks();
  // Tournament hands: their tournament, buy-in and fee; older hands are cash.
  if (column_names(conn, "hands").count("session_type") == 0) {
    add_columns(conn, "hands",
                {{"session_type", "TEXT NOT NULL DEFAULT 'cash'"},
                 {"tournament_id", "TEXT"},
                 {"buy_in", "REAL"},
                 {"fee", "REAL"}});
  }
  // The Cash/Tournament filter's index, made here because older files gain the column above.
  conn.exec_script("CREATE INDEX IF NOT EXISTS idx_hands_session_type ON hands(session_type)");
  // Superseded by idx_nodes_player_street_time.
  conn.exec_script("DROP INDEX IF EXISTS idx_decision_nodes_player_street");
}

// Tracks were once keyed by the question alone, so a renamed hero's findings stayed hidden
// behind the old name's tracks. The table is rebuilt with the key (question, hero); the engine
// cannot change a table's key in place.
void PokerDatabase::rekey_leak_tracks() {
  {
    Statement st = conn.prepare("SELECT pk FROM pragma_table_info('leak_tracks') WHERE name = ?");
    st.bind(1, "hero");
    if (!st.step() || st.column_int64(0) > 0) return;
  }
  std::string create;
  {
    // The new file's own definition, from the schema script, under a passing name.
    const std::string_view script = schema_sql();
    const size_t start = script.find("CREATE TABLE IF NOT EXISTS leak_tracks (");
    const size_t end = script.find(");", start);
    if (start == std::string_view::npos || end == std::string_view::npos) {
      throw SqliteError(SQLITE_ERROR, "the schema script has no leak_tracks table");
    }
    create = std::string(script.substr(start, end + 2 - start));
    create.replace(0, std::string_view("CREATE TABLE IF NOT EXISTS leak_tracks").size(),
                   "CREATE TABLE leak_tracks_rekeyed");
  }
  std::string columns;
  {
    Statement st = conn.prepare("SELECT name FROM pragma_table_info('leak_tracks') ORDER BY cid");
    while (st.step()) columns += (columns.empty() ? "\"" : ", \"") + st.column_text(0) + "\"";
  }
  conn.exec_script(create);
  conn.exec_script("INSERT INTO leak_tracks_rekeyed (" + columns + ") SELECT " + columns +
                   " FROM leak_tracks");
  conn.exec_script("DROP TABLE leak_tracks");
  conn.exec_script("ALTER TABLE leak_tracks_rekeyed RENAME TO leak_tracks");
}

std::string PokerDatabase::decision_nodes_status() {
  if (derived_state(KEY_REBUILD_MARK)) return "missing";
  auto version = derived_state(KEY_NODES_VERSION);
  if (!version) return "missing";
  return *version == std::to_string(core::analysis::NODES_VERSION) ? "complete" : "stale";
}

bool PokerDatabase::rebuild_in_progress() { return derived_state(KEY_REBUILD_MARK).has_value(); }

void PokerDatabase::close() {
  std::lock_guard<std::recursive_mutex> guard(query_lock());
  conn.close();
}

std::unordered_set<std::string> PokerDatabase::existing_hand_ids() {
  std::unordered_set<std::string> ids;
  Statement st = conn.prepare("SELECT hand_id FROM hands");
  while (st.step()) ids.insert(st.column_text(0));
  return ids;
}

long long PokerDatabase::hand_count(const std::optional<std::string>& session_type) {
  Statement st = session_type && !session_type->empty()
                     ? conn.prepare("SELECT COUNT(*) FROM hands WHERE session_type = ?")
                     : conn.prepare("SELECT COUNT(*) FROM hands");
  if (session_type && !session_type->empty()) st.bind(1, *session_type);
  st.step();
  return st.column_int64(0);
}

core::parsers::KnownFingerprints PokerDatabase::get_file_fingerprints() {
  core::parsers::KnownFingerprints out;
  Statement st = conn.prepare("SELECT file_path, mtime, size FROM imported_files");
  while (st.step()) out[st.column_text(0)] = {st.column_double(1), st.column_int64(2)};
  return out;
}

void PokerDatabase::mark_files_imported(const std::vector<FileFingerprint>& fingerprints) {
  Statement st = conn.prepare(
      "INSERT OR REPLACE INTO imported_files (file_path, mtime, size) VALUES (?, ?, ?)");
  for (const auto& fp : fingerprints) {
    st.bind_all(fp.path, fp.mtime, fp.size);
    st.run();
    st.reset();
  }
  conn.commit();
}

void PokerDatabase::set_tournament_result(const std::string& tournament_id,
                                          const std::optional<int>& finish_position,
                                          const std::optional<int>& field_size,
                                          const std::optional<double>& payout,
                                          const std::optional<std::string>& currency) {
  conn.execute(
      "INSERT OR REPLACE INTO tournament_results "
      "(tournament_id, finish_position, field_size, payout, currency) VALUES (?, ?, ?, ?, ?)",
      tournament_id, finish_position, field_size, payout, currency);
  conn.commit();
}

std::map<std::string, TournamentResult> PokerDatabase::get_tournament_results() {
  std::map<std::string, TournamentResult> out;
  Statement st = conn.prepare(
      "SELECT tournament_id, finish_position, field_size, payout, currency FROM "
      "tournament_results");
  while (st.step()) {
    TournamentResult r;
    if (auto v = st.column_opt_int64(1)) r.finish_position = static_cast<int>(*v);
    if (auto v = st.column_opt_int64(2)) r.field_size = static_cast<int>(*v);
    r.payout = st.column_opt_double(3);
    r.currency = st.column_opt_text(4);
    out[st.column_text(0)] = r;
  }
  return out;
}

void PokerDatabase::delete_tournament_result(const std::string& tournament_id) {
  conn.execute("DELETE FROM tournament_results WHERE tournament_id = ?", tournament_id);
  conn.commit();
}

void PokerDatabase::log_study_completion(const std::string& stat_id, const std::string& position) {
  conn.execute("INSERT INTO study_completions (stat_id, position) VALUES (?, ?)", stat_id,
               position);
  conn.commit();
}

std::vector<std::tuple<std::string, std::string, std::string>>
PokerDatabase::get_recent_study_completions(int days) {
  std::vector<std::tuple<std::string, std::string, std::string>> out;
  Statement st = conn.prepare(
      "SELECT stat_id, position, completed_at FROM study_completions "
      "WHERE completed_at >= datetime('now', 'localtime', ?) ORDER BY completed_at DESC");
  st.bind(1, "-" + std::to_string(days) + " days");
  while (st.step()) out.emplace_back(st.column_text(0), st.column_text(1), st.column_text(2));
  return out;
}

std::vector<std::string> PokerDatabase::get_study_completion_dates() {
  std::vector<std::string> out;
  Statement st = conn.prepare(
      "SELECT DISTINCT substr(completed_at, 1, 10) AS d FROM study_completions ORDER BY d");
  while (st.step()) out.push_back(st.column_text(0));
  return out;
}

std::optional<std::string> PokerDatabase::derived_state(const std::string& key) {
  Statement st = conn.prepare("SELECT value FROM derived_state WHERE key = ?");
  st.bind(1, key);
  if (!st.step()) return std::nullopt;
  return st.column_opt_text(0);
}

void PokerDatabase::set_derived_state(const std::string& key, const std::string& value) {
  conn.execute("INSERT OR REPLACE INTO derived_state (key, value) VALUES (?, ?)", key, value);
}

}  // namespace quillrake::database
