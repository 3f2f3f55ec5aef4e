/*
 * Keeps a player's leak findings as rows in leak_tracks, with their history in leak_events, and
 * turns both into the model a focus screen shows. An engine result is first synced into tracks,
 * start_focus then freezes a baseline for a chosen one, and update_progress judges the decisions
 * played after that baseline. focus_model reads the outcome back and sorts the tracks into lists.
 * Tracks are identified by question key and hero together, and their stored SQL conditions must
 * equal freshly generated ones before they are run. Functions with a commit flag can join a
 * caller's transaction, which is how publish_focus_result and load_focus_state make sync, progress
 * and model one unit.
 */
#include "database/focus_store.h"

#include <algorithm>
#include <array>
#include <exception>
#include <tuple>
#include <utility>

#include "base/errors.h"
#include "base/json_writer.h"
#include "base/rounding.h"
#include "base/text.h"
#include "config/logging.h"
#include "core/coaching/leak_families.h"
#include "database/engine_store.h"
#include "database/poker_database.h"

namespace quillrake::database {

namespace coaching = core::coaching;

namespace {

// Names the row of derived_state that remembers which hero and data version were last synced.
constexpr std::string_view MARKER_KEY = "improvement_synced_version";
constexpr std::string_view NOT_MEASURABLE =
    "the stored conditions of this situation are not ones this version can measure";

// Stamps are to the second so that text comparison orders them like played_at.
std::string stamp_of(base::DateTime dt) {
  // Dropping the fraction keeps stamps equal in shape. A fraction on only some of them would upset
  // the text comparisons and sorting done on these columns.
  dt.microsecond = 0;
  return base::format_iso(dt);
}

std::string to_json_text(const base::Json& value) {
  return base::write_json(value, base::JSON_DATABASE);
}

// Percentage to one decimal: 7 of 30 gives 23.333 and so 23.3. The caller must make sure that n is
// not zero; start_focus and progress_of both check before calling.
double rate_of(long long k, long long n) {
  return base::round_to(100.0 * static_cast<double>(k) / static_cast<double>(n), 1);
}

// Picks the alternative from the type SQLite reports for this value, not from the declared column
// type, since SQLite lets one column hold different types from row to row. Text and blobs both
// fall to the default branch.
SqlValue column_value(const Statement& st, int col) {
  switch (sqlite3_column_type(st.raw(), col)) {
    case SQLITE_NULL:
      return std::monostate{};
    case SQLITE_INTEGER:
      return st.column_int64(col);
    case SQLITE_FLOAT:
      return st.column_double(col);
    default:
      return st.column_text(col);
  }
}

// Gives nothing for numbers as well as for NULL, so a number stored in a text column reads as
// absent and is not converted.
std::optional<std::string> text_of(const SqlValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return std::nullopt;
}

// Accepts a real as well, because SQLite may hold a count as a float. The cast truncates toward
// zero, so 2.9 becomes 2.
std::optional<long long> int_of(const SqlValue& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<long long>(*d);
  return std::nullopt;
}

// Widens integers, since a whole number such as 40 may be stored as an integer even where the
// field is a rate.
std::optional<double> real_of(const SqlValue& v) {
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  return std::nullopt;
}

// The fields of a row type by column name, by the kind of value each holds.
template <typename Row>
struct Fields {
  // Each entry pairs a column name with a pointer to the member it fills, which lets one read_row
  // serve both tracks and events.
  std::vector<std::pair<std::string_view, std::optional<std::string> Row::*>> texts;
  std::vector<std::pair<std::string_view, std::optional<long long> Row::*>> ints;
  std::vector<std::pair<std::string_view, std::optional<double> Row::*>> reals;
};

// Built once on first use and shared afterwards. A column added to leak_tracks has to be listed
// here too, otherwise read_row passes over it and the field stays empty. The key column is missing
// on purpose, as read_row handles it itself.
const Fields<StoredTrack>& track_fields() {
  using T = StoredTrack;
  static const Fields<T> fields{{{"hero", &T::hero},
                                 {"family", &T::family},
                                 {"dim", &T::dim},
                                 {"cell_key", &T::cell_key},
                                 {"direction", &T::direction},
                                 {"street", &T::street},
                                 {"scope_sql", &T::scope_sql},
                                 {"base_sql", &T::base_sql},
                                 {"cell_sql", &T::cell_sql},
                                 {"target_sql", &T::target_sql},
                                 {"measure", &T::measure},
                                 {"leak_json", &T::leak_json},
                                 {"status", &T::status},
                                 {"status_since", &T::status_since},
                                 {"first_found_at", &T::first_found_at},
                                 {"focus_started_at", &T::focus_started_at},
                                 {"baseline_from", &T::baseline_from},
                                 {"baseline_to", &T::baseline_to},
                                 {"stake_mix", &T::stake_mix},
                                 {"target_source", &T::target_source},
                                 {"engine_version", &T::engine_version},
                                 {"last_verdict", &T::last_verdict},
                                 {"resolved_at", &T::resolved_at},
                                 {"paused_from", &T::paused_from},
                                 {"deliberate_at", &T::deliberate_at},
                                 {"deliberate_note", &T::deliberate_note},
                                 {"coverage", &T::coverage},
                                 {"returned_at", &T::returned_at}},
                                {{"level", &T::level},
                                 {"missed_runs", &T::missed_runs},
                                 {"cycle", &T::cycle},
                                 {"baseline_k", &T::baseline_k},
                                 {"baseline_n", &T::baseline_n},
                                 {"required_n", &T::required_n},
                                 {"checkpoints_done", &T::checkpoints_done},
                                 {"resolved_at_n", &T::resolved_at_n},
                                 {"resolved_k", &T::resolved_k},
                                 {"monitor_done", &T::monitor_done},
                                 {"possible_return", &T::possible_return},
                                 {"resolved_acknowledged", &T::resolved_acknowledged}},
                                {{"target_value", &T::target_value},
                                 {"target_lo", &T::target_lo},
                                 {"target_hi", &T::target_hi}}};
  return fields;
}

// The same table for leak_events. Its key column is likewise left to read_row.
const Fields<StoredEvent>& event_fields() {
  using E = StoredEvent;
  static const Fields<E> fields{{{"at", &E::at},
                                 {"kind", &E::kind},
                                 {"status", &E::status},
                                 {"verdict", &E::verdict},
                                 {"at_played", &E::at_played},
                                 {"detail", &E::detail},
                                 {"hero", &E::hero}},
                                {{"id", &E::id}, {"cycle", &E::cycle}, {"k", &E::k}, {"n", &E::n}},
                                {{"rate", &E::rate}}};
  return fields;
}

// Reads the current row of a SELECT * by column name, so a migrated file's column order and any
// column it lacks do not matter.
template <typename Row>
Row read_row(const Statement& st, const Fields<Row>& fields) {
  // Fields start out empty, so a column the file lacks looks the same as a NULL one. Callers
  // therefore use value_or or test for presence.
  Row row;
  for (int c = 0; c < st.column_count(); ++c) {
    const std::string name = st.column_name(c);
    const SqlValue value = column_value(st, c);
    // The key is a plain string in both row types, not an optional, so it can't go through the
    // member tables. NULL becomes an empty key.
    if (name == "key") {
      row.key = text_of(value).value_or("");
      continue;
    }
    for (const auto& [column, field] : fields.texts)
      if (column == name) row.*field = text_of(value);
    for (const auto& [column, field] : fields.ints)
      if (column == name) row.*field = int_of(value);
    for (const auto& [column, field] : fields.reals)
      if (column == name) row.*field = real_of(value);
  }
  return row;
}

template <typename Row>
std::vector<Row> read_rows(Statement& st, const Fields<Row>& fields) {
  std::vector<Row> rows;
  while (st.step()) rows.push_back(read_row(st, fields));
  return rows;
}

// A missing row and a NULL value both come back as nothing. For the sync marker either one means
// the sync has to run.
std::optional<std::string> derived_value(Connection& conn, std::string_view key) {
  Statement st = conn.prepare("SELECT value FROM derived_state WHERE key = ?");
  st.bind(1, key);
  if (!st.step()) return std::nullopt;
  return st.column_opt_text(0);
}

void set_derived_value(Connection& conn, std::string_view key, const std::string& value) {
  conn.execute("INSERT OR REPLACE INTO derived_state (key, value) VALUES (?, ?)", key, value);
}

// Call sites fill this by position, with {} for what is absent: kind, status, verdict, k, n, rate,
// at_played, detail. Inserting or reordering fields would silently shift values between members of
// the same type, such as k and n.
struct EventRecord {
  std::string kind;
  std::optional<std::string> status;
  std::optional<std::string> verdict;
  std::optional<long long> k;
  std::optional<long long> n;
  std::optional<double> rate;
  std::optional<std::string> at_played;
  // When absent, the column is written as NULL and not as the JSON text null.
  std::optional<base::Json> detail;
};

// Events belong to one hero's track: after a rename the same question has a track per name.
void add_event(Connection& conn, const std::string& hero, const std::string& key, long long cycle,
               const std::string& at, const EventRecord& e) {
  std::optional<std::string> detail;
  if (e.detail) detail = to_json_text(*e.detail);
  conn.execute(
      "INSERT INTO leak_events (key, hero, cycle, at, kind, status, verdict, k, n, rate, "
      "at_played, detail) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      key, hero, cycle, at, e.kind, e.status, e.verdict, e.k, e.n, e.rate, e.at_played, detail);
}

// Regenerates the question of a stored row from this program's own family table. Absent when
// the family or dimension is unknown here.
std::optional<coaching::Question> regenerated_question(const StoredTrack& row) {
  // A row without a family looks up the empty string, so a NULL family takes the same path as an
  // unknown one.
  const auto family_it = coaching::FAMILY_BY_ID.find(row.family.value_or(""));
  if (family_it == coaching::FAMILY_BY_ID.end()) return std::nullopt;
  coaching::Leak probe;
  probe.family = family_it->first;
  // Rebuilds the finding's id from its stored parts: family "a", dim "b" and cell "c" give
  // "a:b=c". Only the family, id and direction are filled in, as the stored SQL must not influence
  // what it is compared with.
  probe.leak_id = family_it->first + ":" + row.dim.value_or("") + "=" + row.cell_key.value_or("");
  probe.direction = row.direction.value_or("");
  try {
    return question_for_leak(probe);
  } catch (const base::ValueError&) {
    // A question that can't be built makes the row unmeasurable instead of failing the caller, so
    // one old track does not stop the rest from being listed.
    return std::nullopt;
  }
}

// Guards the functions that splice a row's stored texts into a statement. It throws ValueError, so
// code that walks many tracks tests conditions_match or the measurable flag beforehand.
void require_measurable(const StoredTrack& row) {
  if (!conditions_match(row)) throw base::ValueError(std::string(NOT_MEASURABLE));
}

// "player_name = ? AND street = ? AND (scope) AND (base) AND (cell)"; only called on rows
// whose texts passed conditions_match, so no foreign text reaches SQL.
std::string measurement_condition(const StoredTrack& row) {
  // The two placeholders come first, so callers bind hero and street before parameters of their
  // own. The parentheses keep an OR inside one part from swallowing the ANDs around it: without
  // them "a OR b AND c" would let rows through on a alone.
  return "player_name = ? AND street = ? AND (" + row.scope_sql.value_or("") + ") AND (" +
         row.base_sql.value_or("") + ") AND (" + row.cell_sql.value_or("") + ")";
}

// Yields 1 or 0 and never NULL. If the target compares against a NULL column, the CASE falls to
// ELSE, so the decision counts as an opportunity that was not a hit and still adds to n.
std::string hit_expression(const StoredTrack& row) {
  return "CASE WHEN (" + row.target_sql.value_or("") + ") THEN 1 ELSE 0 END";
}

coaching::CoverageSets coverage_sets(const coaching::SolverCoverage& coverage) {
  coaching::CoverageSets sets;
  for (const auto& [pair, classes] : coverage) {
    // Taking the reference first creates the entry even when the class list is empty, so such a
    // pair stays present with an empty set.
    auto& set = sets[pair];
    std::string_view rest = classes;
    while (!rest.empty()) {
      const size_t space = rest.find(' ');
      // On the last item space is npos, and substr then returns the whole rest. "AA KK  AKs" gives
      // three items, because the empty piece between the two spaces is skipped below.
      const std::string_view item = rest.substr(0, space);
      if (!item.empty()) set.emplace(item);
      if (space == std::string_view::npos) break;
      rest.remove_prefix(space + 1);
    }
  }
  return sets;
}

// Writes the coverage as an object of pair to space-separated classes, the form track_coverage
// reads back.
base::Json coverage_json(const coaching::SolverCoverage& coverage) {
  base::Json out = base::Json::object();
  for (const auto& [pair, classes] : coverage) out[pair] = classes;
  return out;
}

// Translates a database row into the state the coaching rules work on, with defaults for NULL
// columns: counts become 0, flags false and the direction "high". update_progress lets those rules
// change the returned copy and then writes it back.
coaching::Track track_of(const StoredTrack& row) {
  coaching::Track t;
  t.key = row.key;
  t.status = row.status.value_or("");
  t.baseline_k = row.baseline_k.value_or(0);
  t.baseline_n = row.baseline_n.value_or(0);
  // The source column decides whether there is a target at all. A row whose focus was never
  // started has none, and its value, lo and hi are then ignored.
  if (const auto source = row.target_source) {
    coaching::Target target;
    target.source = *source;
    target.value = row.target_value.value_or(0.0);
    target.lo = row.target_lo;
    target.hi = row.target_hi;
    t.target = target;
  }
  t.required = row.required_n.value_or(0);
  t.checkpoints_done = row.checkpoints_done.value_or(0);
  t.last_verdict = row.last_verdict;
  t.resolved_at_n = row.resolved_at_n;
  t.resolved_k = row.resolved_k;
  t.monitor_done = row.monitor_done.value_or(0);
  t.possible_return = row.possible_return.value_or(0) != 0;
  t.paused_from = row.paused_from;
  t.direction = row.direction.value_or("high");
  return t;
}

// Limiting the search to the row's cycle keeps checkpoints of an earlier attempt out. After a
// restart from cycle 1 to cycle 2 there is nothing to show until the new cycle has a checkpoint of
// its own.
std::optional<CheckpointSummary> newest_checkpoint(Connection& conn, const StoredTrack& row) {
  Statement st = conn.prepare(
      "SELECT k, n, rate, verdict, at FROM leak_events WHERE key = ? AND hero = ? AND cycle = ? "
      "AND kind = 'checkpoint' ORDER BY id DESC LIMIT 1");
  st.bind_all(row.key, row.hero.value_or(""), row.cycle.value_or(0));
  if (!st.step()) return std::nullopt;
  return CheckpointSummary{st.column_opt_int64(0), st.column_opt_int64(1), st.column_opt_double(2),
                           st.column_opt_text(3), st.column_opt_text(4)};
}

// Both derived members are worked out before the row is moved, since after the move its texts
// could no longer be read.
TrackRow make_track_row(StoredTrack stored) {
  TrackRow tr;
  tr.leak = leak_from_json(stored.leak_json);
  tr.measurable = conditions_match(stored);
  tr.stored = std::move(stored);
  return tr;
}

// The final rate and count come from the last checkpoint of the track's current cycle. Without a
// checkpoint they stay empty.
HistoryEntry history_entry(Connection& conn, TrackRow track) {
  HistoryEntry entry;
  if (const auto cp = newest_checkpoint(conn, track.stored)) {
    entry.final_rate = cp->rate;
    entry.final_n = cp->n;
  }
  entry.track = std::move(track);
  return entry;
}

void attach_progress(Connection& conn, TrackRow& tr, const std::string& hero) {
  // progress_of throws for a row whose conditions don't match, so an unmeasurable track is listed
  // without progress.
  if (tr.measurable) tr.progress = progress_of(conn, tr.stored, hero);
}

const config::Logger& focus_log() { return config::get_logger("database.focus_store"); }

}  // namespace

int FocusModel::slots_free() const {
  // The clamp keeps the number usable as a count should there ever be more active tracks than
  // MAX_FOCUS.
  return std::max(0, coaching::MAX_FOCUS - static_cast<int>(active.size()));
}

// The scope text used when a question is built without one of its own. conditions_match compares
// stored rows with it, so a change in the text generated here makes existing tracks unmeasurable
// even if the meaning stays the same.
std::string canonical_scope_sql() { return engine_conditions(Scope::anyone()).sql(); }

std::optional<coaching::Leak> leak_from_json(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  return coaching::leak_from_dict(base::read_json(*text));
}

// Looks up the family, indexes its dimensions by id and lets the coaching code build the question.
// Throws ValueError for an unknown family. The scope falls back to the canonical one, which is
// what sync, matching and actual_mix rely on to arrive at the same key and texts.
coaching::Question question_for_leak(const coaching::Leak& leak,
                                     const std::optional<std::string>& scope_sql) {
  const auto it = coaching::FAMILY_BY_ID.find(leak.family);
  if (it == coaching::FAMILY_BY_ID.end()) {
    throw base::ValueError("unknown leak family '" + leak.family + "'");
  }
  coaching::DimsById dims;
  for (const auto& d : it->second.dims) dims.emplace(d.id, d);
  return coaching::question_for(leak, it->second, dims,
                                scope_sql ? *scope_sql : canonical_scope_sql());
}

// Street, scope, base, cell and target must all equal the regenerated texts exactly, and a NULL
// column never matches. This is the condition for running a row's SQL: whatever reaches a
// statement is then text this program generates itself. Differences in wording count as a
// mismatch, even between equivalent conditions.
bool conditions_match(const StoredTrack& row) {
  const auto q = regenerated_question(row);
  if (!q) return false;
  return row.street == q->street && row.scope_sql == q->scope_sql && row.base_sql == q->base_sql &&
         row.cell_sql == q->cell_sql && row.target_sql == q->target_sql;
}

std::optional<StoredTrack> track_row(Connection& conn, const std::string& hero,
                                     const std::string& key) {
  Statement st = conn.prepare("SELECT * FROM leak_tracks WHERE key = ? AND hero = ?");
  st.bind_all(key, hero);
  if (!st.step()) return std::nullopt;
  return read_row(st, track_fields());
}

// Returns nothing for a NULL or empty column, which means no restriction by coverage. Text that
// parses to something other than an object of strings throws ValueError, so damaged data isn't
// mistaken for an unrestricted track.
std::optional<coaching::CoverageSets> track_coverage(const StoredTrack& row) {
  const auto text = row.coverage;
  if (!text || text->empty()) return std::nullopt;
  const base::Json json = base::read_json(*text);
  if (!json.is_object()) throw base::ValueError("stored coverage is not an object");
  coaching::SolverCoverage coverage;
  for (const auto& [pair, classes] : json.items()) {
    if (!classes.is_string()) throw base::ValueError("stored coverage holds a non-text value");
    coverage[pair] = classes.get<std::string>();
  }
  return coverage_sets(coverage);
}

// Merges one engine result into the hero's tracks: findings are inserted or refreshed through
// record, then tracks the result did not mention get a missed run. The marker makes a second call
// for the same hero and version do nothing, so reopening a view doesn't count as another missed
// analysis.
void sync_engine_result(Connection& conn, const std::string& hero,
                        const coaching::EngineResult& result, const std::string& version,
                        bool commit) {
  // Hero and version are both part of the marker, so changing either one leads to a new sync.
  const std::string marker = hero + "|" + version;
  if (derived_value(conn, MARKER_KEY) == marker) return;

  const std::string now = stamp_of(base::now_local());
  std::set<std::string, std::less<>> seen;
  // Handles one finding in three ways: an unknown question becomes a new track, a track not yet
  // worked on is refreshed and may change status, and one in a later status only has its snapshot
  // text replaced.
  auto record = [&](const coaching::Leak& leak, bool opportunity) {
    const coaching::Question q = question_for_leak(leak);
    const std::string key = q.key();
    // Noted before the branches, so that a track counts as seen whichever path it takes. This
    // keeps rows inserted just now out of the missed pass below.
    seen.insert(key);
    const std::string leak_json = to_json_text(coaching::leak_to_dict(leak));
    const auto row = track_row(conn, hero, key);
    if (!row) {
      const std::string status = opportunity ? "found" : "watching";
      conn.execute(
          "INSERT INTO leak_tracks (key, hero, family, dim, cell_key, direction, street, "
          "scope_sql, base_sql, cell_sql, target_sql, measure, leak_json, status, status_since, "
          "first_found_at, level) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          key, hero, q.family, q.dim, q.cell_key, q.direction, q.street, q.scope_sql, q.base_sql,
          q.cell_sql, q.target_sql, q.measure, leak_json, status, now, now, leak.level);
      // The first event records the figures at discovery, because leak_json on the track is
      // overwritten by later analyses.
      base::Json detail = base::Json::object();
      detail["hero_rate"] = leak.hero_rate;
      detail["sample"] = leak.sample;
      detail["confidence"] = leak.confidence;
      add_event(conn, hero, key, 0, now, {"status", status, {}, {}, {}, {}, {}, detail});
      return;
    }
    const std::string current = row->status.value_or("");
    if (current == "found" || current == "watching") {
      std::string next = opportunity ? "found" : current;
      // A found track drops to watching at once only if the finding is listed as watching and is
      // not prescriptive. A prescriptive one stays found, and a watching track rises only when it
      // appears among the opportunities.
      if (!opportunity && current == "found" && !leak.prescriptive) next = "watching";
      conn.execute(
          "UPDATE leak_tracks SET leak_json = ?, level = ?, missed_runs = 0 WHERE key = ? AND "
          "hero = ?",
          leak_json, leak.level, key, hero);
      if (next != current) {
        conn.execute(
            "UPDATE leak_tracks SET status = ?, status_since = ? WHERE key = ? AND hero = ?", next,
            now, key, hero);
        add_event(conn, hero, key, 0, now, {"status", next, {}, {}, {}, {}, {}, {}});
      }
      return;
    }
    // Work on it, or its outcome, froze the question and the snapshot.
    conn.execute("UPDATE leak_tracks SET leak_json = ? WHERE key = ? AND hero = ?", leak_json, key,
                 hero);
  };
  for (const auto& leak : result.opportunities) record(leak, true);
  for (const auto& leak : result.watching) record(leak, false);

  Statement st = conn.prepare(
      "SELECT key, status, missed_runs FROM leak_tracks WHERE hero = ? AND "
      "status IN ('found', 'watching') ORDER BY first_found_at, rowid");
  st.bind(1, hero);
  // The rows are collected first and written afterwards, because changing a table while a SELECT
  // on it is still being stepped leaves it undefined which rows that SELECT goes on to return.
  std::vector<std::tuple<std::string, std::string, long long>> missed;
  while (st.step()) {
    std::string key = st.column_text(0);
    if (!seen.contains(key))
      missed.emplace_back(std::move(key), st.column_text(1), st.column_int64(2) + 1);
  }
  st.reset();
  for (const auto& [key, status, runs] : missed) {
    conn.execute("UPDATE leak_tracks SET missed_runs = ? WHERE key = ? AND hero = ?", runs, key,
                 hero);
    // Tracks already in watching keep counting without a further event. With a limit of 3, for
    // example, a found track would survive its first and second miss and be demoted on the third;
    // record sets the count back to 0 when the question turns up again.
    if (status == "found" && runs >= MISSED_RUNS_TO_DEMOTE) {
      conn.execute(
          "UPDATE leak_tracks SET status = 'watching', status_since = ? WHERE key = ? AND hero = ?",
          now, key, hero);
      base::Json detail = base::Json::object();
      detail["why"] = "not found in the last " + std::to_string(runs) + " analyses";
      add_event(conn, hero, key, 0, now,
                {"status", std::string("watching"), {}, {}, {}, {}, {}, detail});
    }
  }

  // Written last and in the same transaction as the tracks, so a rollback also drops the marker
  // and the sync runs again next time.
  set_derived_value(conn, MARKER_KEY, marker);
  if (commit) conn.commit();
}

// Counts hits and opportunities up to and including end, with the number of opportunities per
// stake and the first and last time seen. There are two ways to the same totals: SQLite adds them
// up when no coverage applies, otherwise rows are filtered here one by one.
BaselineCounts baseline_counts(Connection& conn, const StoredTrack& row, const std::string& hero,
                               const std::string& end,
                               const std::optional<coaching::CoverageSets>& coverage) {
  require_measurable(row);
  BaselineCounts out;
  const std::string street = row.street.value_or("");
  // Widens the span to include the given times and skips absent ones. The comparison is on text,
  // which orders correctly because the stamps share one ISO form.
  auto keep_times = [&](const std::optional<std::string>& first,
                        const std::optional<std::string>& last) {
    if (first && (!out.first || *first < *out.first)) out.first = first;
    if (last && (!out.last || *last > *out.last)) out.last = last;
  };
  if (!coverage) {
    Statement st =
        conn.prepare("SELECT stakes_label, SUM(" + hit_expression(row) +
                     "), COUNT(*), MIN(played_at), MAX(played_at) FROM decision_nodes "
                     "WHERE " +
                     measurement_condition(row) + " AND played_at <= ? GROUP BY stakes_label");
    // Bound in the order of the placeholders: name and street from measurement_condition, then the
    // time limit added after it.
    st.bind_all(hero, street, end);
    while (st.step()) {
      out.k += st.column_int64(1);
      const long long n = st.column_int64(2);
      out.n += n;
      // A NULL stake is counted under "?". Adding instead of assigning matters if a real label "?"
      // exists as well, since both groups then share the entry. Two groups with 3 of 10 and 4 of
      // 20 give k 7, n 30 and a mix of 10 and 20.
      out.stake_mix[st.column_opt_text(0).value_or("?")] += n;
      keep_times(st.column_opt_text(3), st.column_opt_text(4));
    }
    return out;
  }
  // Coverage is tested by covered_by in C++, so SQL can't aggregate here. The query returns the
  // raw rows with the three columns that test needs.
  Statement st = conn.prepare("SELECT stakes_label, " + hit_expression(row) +
                              ", played_at, position, pf_raiser_pos, hole FROM decision_nodes "
                              "WHERE " +
                              measurement_condition(row) + " AND played_at <= ?");
  st.bind_all(hero, street, end);
  while (st.step()) {
    if (!coaching::covered_by(*coverage, st.column_opt_text(3), st.column_opt_text(4),
                              st.column_opt_text(5))) {
      continue;
    }
    out.k += st.column_int64(1) != 0 ? 1 : 0;
    out.n += 1;
    out.stake_mix[st.column_opt_text(0).value_or("?")] += 1;
    const auto at = st.column_opt_text(2);
    keep_times(at, at);
  }
  return out;
}

// Lists the decisions after the baseline as pairs of time and hit, oldest first. The bound is
// strictly greater than baseline_to while the baseline takes times up to and including it, so no
// decision is counted on both sides. A row without baseline_to gives an empty list.
std::vector<coaching::Opportunity> opportunities_since(Connection& conn, const StoredTrack& row,
                                                       const std::string& hero) {
  require_measurable(row);
  std::vector<coaching::Opportunity> out;
  const auto since = row.baseline_to;
  if (!since) return out;
  // The coverage stored at the start of the focus is used, not the current one, so the decisions
  // before and after are picked by the same rule even if solver data has changed meanwhile.
  const auto coverage = track_coverage(row);
  Statement st = conn.prepare("SELECT played_at, " + hit_expression(row) +
                              ", position, pf_raiser_pos, hole FROM decision_nodes WHERE " +
                              measurement_condition(row) +
                              " AND played_at > ? ORDER BY played_at, hand_id, node_order");
  // Time alone doesn't order decisions within one hand or hands with equal stamps. hand_id and
  // node_order settle those ties, so the sequence is the same on every run.
  st.bind_all(hero, row.street.value_or(""), *since);
  while (st.step()) {
    if (coverage && !coaching::covered_by(*coverage, st.column_opt_text(2), st.column_opt_text(3),
                                          st.column_opt_text(4))) {
      continue;
    }
    out.emplace_back(st.column_opt_text(0).value_or(""), st.column_int64(1) != 0);
  }
  return out;
}

std::optional<std::string> latest_decision(Connection& conn, const std::string& hero) {
  // One indexed maximum per street rather than a scan of every node of the hero.
  Statement st = conn.prepare(
      "SELECT MAX(m) FROM ("
      "SELECT MAX(played_at) AS m FROM decision_nodes WHERE player_name = ? AND street = 'PREFLOP' "
      "UNION ALL SELECT MAX(played_at) FROM decision_nodes WHERE player_name = ? AND street = "
      "'FLOP' "
      "UNION ALL SELECT MAX(played_at) FROM decision_nodes WHERE player_name = ? AND street = "
      "'TURN' "
      "UNION ALL SELECT MAX(played_at) FROM decision_nodes WHERE player_name = ? AND street = "
      "'RIVER')");
  st.bind_all(hero, hero, hero, hero);
  // An aggregate without GROUP BY returns one row even when nothing matches. The step result needs
  // no check, and a hero without decisions gives NULL and so nothing.
  st.step();
  return st.column_opt_text(0);
}

// Counts what occupies a focus slot. Paused tracks are left out, so pausing one makes room for
// another.
long long active_count(Connection& conn, const std::string& hero) {
  Statement st = conn.prepare(
      "SELECT COUNT(*) FROM leak_tracks WHERE hero = ? AND status IN ('working', 'improving')");
  st.bind(1, hero);
  st.step();
  return st.column_int64(0);
}

// Begins a new work cycle: takes the before-snapshot, sets target and required sample, and resets
// what an earlier cycle left behind. The checks come before the first write, so a refusal leaves
// the track as it was. An unknown key throws FocusKeyError, and a full list throws FocusFull.
StoredTrack start_focus(Connection& conn, const std::string& hero, const std::string& key) {
  auto row = track_row(conn, hero, key);
  if (!row) throw FocusKeyError(key);
  const std::string status = row->status.value_or("");
  // A track in another status, including one already being worked on, is returned unchanged.
  // Pressing start twice therefore does not replace the baseline.
  if (status != "found" && status != "returned") return *row;
  if (active_count(conn, hero) >= coaching::MAX_FOCUS) throw FocusFull();
  require_measurable(*row);

  const auto leak = leak_from_json(row->leak_json);
  if (!leak) throw base::ValueError("the track holds no finding");
  // The newest decision of the hero in any of the four streets, not just in this situation,
  // becomes the boundary between before and after.
  const auto end = latest_decision(conn, hero);
  if (!end) throw base::ValueError("no decisions to take a before-snapshot from");

  std::optional<coaching::SolverCoverage> coverage;
  if (leak->comparison == "solver") {
    // The lookup can't fail here, because require_measurable has already found the same family in
    // the table.
    coverage = coaching::solver_coverage(coaching::FAMILY_BY_ID.at(row->family.value_or("")));
  }
  std::optional<coaching::CoverageSets> sets;
  if (coverage) sets = coverage_sets(*coverage);
  // Uses the same coverage that is stored on the row below, which opportunities_since later
  // applies to the decisions after the boundary.
  const BaselineCounts counts = baseline_counts(conn, *row, hero, *end, sets);
  // Without a single opportunity there is no rate to improve on, and rate_of below would divide by
  // zero.
  if (counts.n == 0)
    throw base::ValueError("no opportunities in this situation to compare against");

  const std::string direction = row->direction.value_or("");
  const coaching::Target target = coaching::target_for(*leak);
  const long long required =
      coaching::required_opportunities(counts.k, counts.n, target, direction);

  base::Json mix = base::Json::object();
  for (const auto& [label, n] : counts.stake_mix) mix[label] = n;
  std::optional<std::string> coverage_text;
  if (coverage) coverage_text = to_json_text(coverage_json(*coverage));

  const std::string now = stamp_of(base::now_local());
  // Cycles start at 1 for the first focus. Sync events are written with cycle 0, and
  // newest_checkpoint uses the number to tell attempts apart.
  const long long cycle = row->cycle.value_or(0) + 1;
  // Clears the verdict, checkpoint, resolution, pause and deliberate columns, so that
  // update_progress does not continue from an earlier attempt. first_found_at and returned_at are
  // left as they are.
  conn.execute(
      "UPDATE leak_tracks SET status = 'working', status_since = ?, focus_started_at = ?, "
      "cycle = ?, baseline_from = ?, baseline_to = ?, baseline_k = ?, baseline_n = ?, "
      "stake_mix = ?, target_source = ?, target_value = ?, target_lo = ?, target_hi = ?, "
      "required_n = ?, engine_version = ?, coverage = ?, checkpoints_done = 0, "
      "monitor_done = 0, possible_return = 0, resolved_acknowledged = 0, last_verdict = NULL, "
      "resolved_at = NULL, resolved_at_n = NULL, resolved_k = NULL, paused_from = NULL, "
      "deliberate_at = NULL, deliberate_note = NULL WHERE key = ? AND hero = ?",
      now, now, cycle, counts.first, *end, counts.k, counts.n, to_json_text(mix), target.source,
      target.value, target.lo, target.hi, required, std::to_string(coaching::ENGINE_VERSION),
      coverage_text, key, hero);

  base::Json detail = base::Json::object();
  base::Json target_json = base::Json::array();
  // The array has fixed positions: source, value, lower and upper bound. A missing bound is
  // written as null so that the later positions don't shift.
  target_json.push_back(target.source);
  target_json.push_back(target.value);
  target_json.push_back(target.lo ? base::Json(*target.lo) : base::Json());
  target_json.push_back(target.hi ? base::Json(*target.hi) : base::Json());
  detail["target"] = target_json;
  detail["required"] = required;
  detail["baseline_from"] = counts.first ? base::Json(*counts.first) : base::Json();
  detail["baseline_to"] = *end;
  detail["solver_covered_only"] = coverage.has_value();
  add_event(conn, hero, key, cycle, now,
            {"focus",
             std::string("working"),
             {},
             counts.k,
             counts.n,
             rate_of(counts.k, counts.n),
             {},
             detail});
  conn.commit();
  // Read again so that the caller gets the row with its new baseline and cycle, not the copy from
  // before the update.
  return *track_row(conn, hero, key);
}

// Puts a working, improving or paused track back to found and does nothing for other statuses or
// unknown keys. The cycle number and baseline stay on the row: a track stopped in cycle 2 gets
// cycle 3 and a new baseline at the next start.
void stop_focus(Connection& conn, const std::string& hero, const std::string& key) {
  const auto row = track_row(conn, hero, key);
  if (!row) return;
  const std::string status = row->status.value_or("");
  if (status != "working" && status != "improving" && status != "paused") return;
  const std::string now = stamp_of(base::now_local());
  conn.execute(
      "UPDATE leak_tracks SET status = 'found', status_since = ?, paused_from = NULL WHERE key = ? "
      "AND hero = ?",
      now, key, hero);
  base::Json detail = base::Json::object();
  detail["why"] = "stopped by the player";
  add_event(conn, hero, key, row->cycle.value_or(0), now,
            {"focus", std::string("found"), {}, {}, {}, {}, {}, detail});
  conn.commit();
}

// Marks the play as intended. deliberate_at is the mark itself and the note is optional.
// focus_model moves a found or watching track with this mark to its own list, which also keeps it
// out of the suggestions, and start_focus removes the mark again.
void set_deliberate(Connection& conn, const std::string& hero, const std::string& key,
                    const std::optional<std::string>& note) {
  const auto row = track_row(conn, hero, key);
  const std::string now = stamp_of(base::now_local());
  std::optional<std::string> stored;
  if (note) {
    const std::string_view trimmed = base::trim(*note);
    // A note of nothing but spaces is stored as NULL, while the event below keeps the text as it
    // was entered.
    if (!trimmed.empty()) stored = std::string(trimmed);
  }
  conn.execute(
      "UPDATE leak_tracks SET deliberate_at = ?, deliberate_note = ? WHERE key = ? AND hero = ?",
      now, stored, key, hero);
  base::Json detail = base::Json::object();
  detail["note"] = note.value_or("");
  add_event(conn, hero, key, row ? row->cycle.value_or(0) : 0, now,
            {"deliberate", {}, {}, {}, {}, {}, {}, detail});
  conn.commit();
}

// Removes the mark but keeps the history: the undo is a second event of the same kind, told apart
// by "undone" in its detail.
void clear_deliberate(Connection& conn, const std::string& hero, const std::string& key) {
  const auto row = track_row(conn, hero, key);
  const std::string now = stamp_of(base::now_local());
  conn.execute(
      "UPDATE leak_tracks SET deliberate_at = NULL, deliberate_note = NULL WHERE key = ? AND "
      "hero = ?",
      key, hero);
  base::Json detail = base::Json::object();
  detail["undone"] = true;
  add_event(conn, hero, key, row ? row->cycle.value_or(0) : 0, now,
            {"deliberate", {}, {}, {}, {}, {}, {}, detail});
  conn.commit();
}

// Sets a display flag only, so no event is written. The track leaves just_resolved but stays in
// the history, and a new focus sets the flag back to 0.
void acknowledge_resolved(Connection& conn, const std::string& hero, const std::string& key) {
  conn.execute("UPDATE leak_tracks SET resolved_acknowledged = 1 WHERE key = ? AND hero = ?", key,
               hero);
  conn.commit();
}

// Runs the coaching rules over the hero's working, improving, resolved and paused tracks, stores
// the events they produce and returns the keys whose status changed. Resolved tracks are included
// so that a return of the leak can be noticed.
std::vector<std::string> update_progress(Connection& conn, const std::string& hero,
                                         const std::optional<base::DateTime>& today, bool commit) {
  const base::DateTime clock = base::now_local();
  // The day given by the caller steers the rules, while the stamps written to the database still
  // come from the real clock.
  const base::DateTime day = today.value_or(clock);
  const std::string now = stamp_of(clock);
  std::vector<std::string> changed;

  Statement list = conn.prepare(
      "SELECT key FROM leak_tracks WHERE hero = ? AND status IN ('working', 'improving', "
      "'resolved', 'paused') ORDER BY first_found_at, rowid");
  list.bind(1, hero);
  // The keys are read completely and the statement reset before the loop, which updates the same
  // table.
  std::vector<std::string> keys;
  while (list.step()) keys.push_back(list.column_text(0));
  list.reset();

  for (const auto& key : keys) {
    const auto row = track_row(conn, hero, key);
    // A track whose conditions don't match is skipped and keeps its status, because
    // opportunities_since would throw and end the run for the remaining tracks.
    if (!row || !conditions_match(*row)) continue;
    coaching::Track track = track_of(*row);
    // Saved before advance, which changes track in place. The comparisons further down need the
    // old status.
    const std::string before = track.status;
    const auto opportunities = opportunities_since(conn, *row, hero);
    std::vector<coaching::Event> events = coaching::advance(track, opportunities, day);
    // Idling is considered only if not one opportunity has come up since the baseline.
    if (opportunities.empty()) {
      if (auto idle = coaching::pause_if_idle(track, row->focus_started_at.value_or(""), day)) {
        events.push_back(std::move(*idle));
      }
    }
    // Without events nothing is written, so the row is updated only together with a history entry
    // that explains it.
    if (events.empty()) continue;

    const long long cycle = row->cycle.value_or(0);
    for (const auto& e : events) {
      std::optional<base::Json> detail;
      // Null and empty details are both stored as NULL, so readers have one form of "no detail" to
      // handle.
      if (!e.detail.is_null() && !e.detail.empty()) detail = e.detail;
      add_event(conn, hero, key, cycle, now,
                {e.kind, e.status, e.verdict, e.k, e.n, e.rate, e.at_played, detail});
    }
    std::optional<std::string> resolved_at = row->resolved_at;
    std::optional<std::string> returned_at = row->returned_at;
    // Stamped only on the change into the status. A track that stays resolved through later
    // monitoring keeps its original time, which the history is sorted by.
    if (track.status == "resolved" && before != "resolved") resolved_at = now;
    if (track.status == "returned" && before != "returned") returned_at = now;
    conn.execute(
        "UPDATE leak_tracks SET status = ?, checkpoints_done = ?, last_verdict = ?, "
        "resolved_at = ?, resolved_at_n = ?, resolved_k = ?, monitor_done = ?, "
        "possible_return = ?, paused_from = ?, returned_at = ? WHERE key = ? AND hero = ?",
        track.status, track.checkpoints_done, track.last_verdict, resolved_at, track.resolved_at_n,
        track.resolved_k, track.monitor_done, track.possible_return, track.paused_from, returned_at,
        key, hero);
    if (track.status != before) {
      conn.execute("UPDATE leak_tracks SET status_since = ? WHERE key = ? AND hero = ?", now, key,
                   hero);
      changed.push_back(key);
    }
  }
  if (commit) conn.commit();
  return changed;
}

// Stores a freshly computed result and returns the model built from it, or nothing if the data has
// moved on, a stop was requested or SQLite reported an error. Cache entry, tracks, events and
// marker are committed together or not at all.
std::optional<FocusModel> publish_focus_result(PokerDatabase& db, const std::string& hero,
                                               const std::string& signature,
                                               const std::string& version,
                                               const coaching::EngineResult& result,
                                               const std::function<bool()>& should_stop) {
  Connection& conn = db.conn;
  bool begun = false;
  try {
    // IMMEDIATE takes the write lock at the start. No other connection can then change the data
    // between the version check and the commit, so the result is stored only for the version it
    // was computed from.
    conn.exec_script("BEGIN IMMEDIATE");
    begun = true;
    if (data_version(conn) != version || (should_stop && should_stop())) {
      conn.rollback();
      return std::nullopt;
    }
    conn.execute(
        "INSERT OR REPLACE INTO leak_engine_cache (signature, version, result) "
        "VALUES (?, ?, ?)",
        signature, version, result_json_text(result));
    // Commit is false here and in the next call, since a commit inside them would end the
    // transaction early and the later stop check could no longer undo the work.
    sync_engine_result(conn, hero, result, version, false);
    update_progress(conn, hero, std::nullopt, false);
    FocusModel model = focus_model(conn, hero, result);
    // Asked a second time because syncing and building the model can take a while. A stop at this
    // point still discards everything.
    if (should_stop && should_stop()) {
      conn.rollback();
      return std::nullopt;
    }
    conn.commit();
    return model;
  } catch (const SqliteError&) {
    focus_log().log(config::LogLevel::warning, "Focus: couldn't publish a current result",
                    std::current_exception());
    // If BEGIN itself failed, for instance on a busy database, there is no transaction to roll
    // back.
    if (begun) {
      try {
        conn.rollback();
      } catch (const SqliteError&) {
        // SQLite has already ended the transaction.
      }
    }
    return std::nullopt;
  } catch (...) {
    // Errors other than SQLite ones are passed on to the caller, but the connection must not be
    // left inside an open transaction.
    if (begun) conn.rollback();
    throw;
  }
}

// Builds the view from the cache without running the engine. While the decision nodes are not
// available it reports only their status and the hand count, and leaves the tracks untouched.
FocusState load_focus_state(PokerDatabase& db, const std::string& hero,
                            const std::string& signature) {
  FocusState state;
  if (!nodes_available(db)) {
    state.state = "incomplete";
    state.nodes_status = db.decision_nodes_status();
    state.hand_count = db.hand_count();
    return state;
  }
  Connection& conn = db.conn;
  Transaction tx(conn, Transaction::Mode::immediate);
  auto [result, current] = cached_result(conn, signature);
  // Only a current result is synced. An outdated one would count missed runs and change statuses
  // from an old analysis, though it can still be shown.
  if (result && current) sync_engine_result(conn, hero, *result, data_version(conn), false);
  update_progress(conn, hero, std::nullopt, false);
  // Built before result is moved into the state, because the model looks up findings inside it.
  state.model = focus_model(conn, hero, result);
  tx.commit();
  // "stale" also covers the case where nothing is cached. A caller tells the two apart by whether
  // result is set.
  state.state = result && current ? "ready" : "stale";
  state.result = std::move(result);
  return state;
}

// Average over the four weeks that end with the hero's newest hand, not with today, so a break
// from playing does not push the pace to zero. 200 hands in that window give 50.0. Without hands
// or a readable time the result is 0.
double hands_per_week(Connection& conn, const std::string& hero) {
  Statement newest =
      conn.prepare("SELECT MAX(played_at) FROM hand_player_stats WHERE player_name = ?");
  newest.bind(1, hero);
  newest.step();
  const auto latest = newest.column_opt_text(0);
  newest.reset();
  if (!latest) return 0.0;
  // Keeps the 19 characters of YYYY-MM-DDTHH:MM:SS and cuts off a fraction or zone behind them.
  const auto at = base::parse_iso(std::string_view(*latest).substr(0, 19));
  if (!at) return 0.0;
  const std::string from = stamp_of(base::add_seconds(*at, -28LL * 86400));
  Statement st = conn.prepare(
      "SELECT COUNT(*) FROM hand_player_stats WHERE player_name = ? AND played_at >= ?");
  st.bind_all(hero, from);
  st.step();
  return static_cast<double>(st.column_int64(0)) / 4.0;
}

// One sync gives all its new tracks the same first_found_at, so rowid is needed to keep them in
// insertion order.
std::vector<StoredTrack> tracks(Connection& conn, const std::string& hero) {
  Statement st =
      conn.prepare("SELECT * FROM leak_tracks WHERE hero = ? ORDER BY first_found_at, rowid");
  st.bind(1, hero);
  return read_rows(st, track_fields());
}

std::vector<StoredEvent> events_for(Connection& conn, const std::string& hero,
                                    const std::string& key) {
  Statement st = conn.prepare("SELECT * FROM leak_events WHERE key = ? AND hero = ? ORDER BY id");
  st.bind_all(key, hero);
  return read_rows(st, event_fields());
}

// Computes live figures from the decisions since the baseline, without changing the track. The row
// must be measurable, otherwise the call throws.
TrackProgress progress_of(Connection& conn, const StoredTrack& row, const std::string& hero) {
  const auto opportunities = opportunities_since(conn, row, hero);
  TrackProgress p;
  for (const auto& [at, hit] : opportunities) p.k += hit ? 1 : 0;
  p.n = static_cast<long long>(opportunities.size());
  if (p.n > 0) {
    p.rate = rate_of(p.k, p.n);
    // The list is in time order, so its last element is the most recent opportunity.
    p.last_seen = opportunities.back().first;
  }
  p.next_at =
      coaching::next_checkpoint(row.required_n.value_or(0), row.checkpoints_done.value_or(0));
  // Can't go below zero: with the next checkpoint at 40, 12 opportunities leave 28, and 45 leave 0
  // until update_progress has handled the checkpoint.
  p.remaining = std::max(0LL, p.next_at - p.n);
  p.last_checkpoint = newest_checkpoint(conn, row);
  return p;
}

// Sorts the hero's tracks into the lists of the model and then ranks suggestions for the free
// slots. The order of the branches matters: work and outcome come before the deliberate mark, and
// the mark comes before found and watching. A result is optional, but without one no found tracks
// and no suggestions appear.
FocusModel focus_model(Connection& conn, const std::string& hero,
                       const std::optional<coaching::EngineResult>& result) {
  FocusModel model;
  model.hands_per_week = hands_per_week(conn, hero);

  // Holds pointers into the result passed in, which outlives this call. The question key links a
  // finding of the engine to its stored track.
  std::map<std::string, const coaching::Leak*, std::less<>> listed;
  if (result) {
    for (const auto& leak : result->opportunities)
      listed.emplace(question_for_leak(leak).key(), &leak);
  }

  std::vector<coaching::FocusCandidate> candidates;
  for (StoredTrack& stored : tracks(conn, hero)) {
    TrackRow tr = make_track_row(std::move(stored));
    const std::string status = tr.status();
    const std::string key = tr.key();
    if (status == "working" || status == "improving") {
      attach_progress(conn, tr, hero);
      model.active.push_back(std::move(tr));
    } else if (status == "paused") {
      attach_progress(conn, tr, hero);
      model.paused.push_back(std::move(tr));
    } else if (status == "resolved") {
      if (tr.stored.resolved_acknowledged.value_or(0) == 0) {
        // Passes a copy, because the same track goes into the history right after. Only the last
        // use of tr may move it.
        model.just_resolved.push_back(history_entry(conn, tr));
      }
      model.history.push_back(history_entry(conn, std::move(tr)));
    } else if (status == "returned") {
      model.history.push_back(history_entry(conn, tr));
      model.returned.push_back(std::move(tr));
    } else if (tr.stored.deliberate_at) {
      // A found track that the given result does not list matches none of the branches and is left
      // out of the model.
      model.deliberate.push_back(std::move(tr));
    } else if (const auto it = listed.find(key); status == "found" && it != listed.end()) {
      const coaching::Leak& leak = *it->second;
      // A track this version cannot measure is shown, never offered for work.
      if (tr.measurable) {
        // The finding carries a percentage, so the hit count is recovered by rounding: 62.5
        // percent of 40 gives 25.
        const long long hits =
            base::round_to_int(leak.hero_rate / 100.0 * static_cast<double>(leak.sample));
        const long long plan = coaching::required_opportunities(
            hits, leak.sample, coaching::target_for(leak), leak.direction);
        candidates.push_back({leak, key, plan});
      }
      // Keeps a copy of each listed found track, including those that become suggestions and are
      // removed from found_other below, so a suggestion's key can still be resolved to its track.
      model.found_by_key.emplace(key, tr);
      // The measurable flag is checked before this move, and the key was copied earlier for the
      // same reason.
      model.found_other.push_back(std::move(tr));
    } else if (status == "watching" && tr.stored.missed_runs.value_or(0) == 0) {
      model.watching.push_back(std::move(tr));
    }
  }

  // Families and tags already being worked on are handed to the ranking. This has to wait until
  // the loop is done, as active is complete only then.
  std::set<std::string, std::less<>> families;
  std::set<std::string, std::less<>> tags;
  for (const auto& tr : model.active) {
    families.insert(tr.stored.family.value_or(""));
    if (tr.leak) tags.insert(tr.leak->tags.begin(), tr.leak->tags.end());
  }
  model.suggestions =
      coaching::rank_focus(candidates, families, tags, model.hands_per_week, model.slots_free());
  // A track appears either as a suggestion or in the remaining list, not in both.
  std::erase_if(model.found_other, [&](const TrackRow& tr) {
    return std::any_of(model.suggestions.begin(), model.suggestions.end(),
                       [&](const coaching::Suggestion& s) { return s.key == tr.key(); });
  });
  // Latest resolution first, entries without a time at the end. Two entries without a time compare
  // as equal, which a valid sort order requires, and the stable sort leaves them in track order.
  std::stable_sort(model.history.begin(), model.history.end(),
                   [](const HistoryEntry& a, const HistoryEntry& b) {
                     const auto ra = a.track.stored.resolved_at;
                     const auto rb = b.track.stored.resolved_at;
                     if (!ra || !rb) return ra.has_value() && !rb.has_value();
                     return *ra > *rb;
                   });
  return model;
}

// Works out, per hole value, which shares of the hero's actions were F, C and R in the situation
// of a finding. It covers all stored decisions, without a baseline or time limit. The SQL parts
// come straight from the generated question, so no matching against a stored row is needed.
std::map<std::string, coaching::ActionMix> actual_mix(Connection& conn, const std::string& hero,
                                                      const coaching::Leak& leak) {
  const coaching::Question q = question_for_leak(leak);
  Statement st = conn.prepare(
      "SELECT hole, action, COUNT(*) FROM decision_nodes WHERE player_name = ? AND street = ? "
      "AND (" +
      q.scope_sql + ") AND (" + q.base_sql + ") AND (" + q.cell_sql +
      ") AND hole IS NOT NULL GROUP BY hole, action");
  st.bind_all(hero, q.street);
  std::map<std::string, std::array<long long, 3>> counts;
  while (st.step()) {
    const std::string action = st.column_opt_text(1).value_or("");
    // The slot numbers must follow the order of the shares in ActionMix, which is filled by
    // position below. Other actions are skipped and don't enter the total either.
    const int slot = action == "F" ? 0 : action == "C" ? 1 : action == "R" ? 2 : -1;
    if (slot < 0) continue;
    // A new map entry starts with three zeros, so an action that did not occur ends up with a
    // share of 0.
    counts[st.column_text(0)][static_cast<size_t>(slot)] += st.column_int64(2);
  }
  std::map<std::string, coaching::ActionMix> out;
  for (const auto& [hole, c] : counts) {
    // Counts of 6, 3 and 1 have a total of 10 and give 0.6, 0.3 and 0.1.
    const double total = static_cast<double>(c[0] + c[1] + c[2]);
    if (total <= 0) continue;
    out[hole] = {static_cast<double>(c[0]) / total, static_cast<double>(c[1]) / total,
                 static_cast<double>(c[2]) / total};
  }
  return out;
}

}  // namespace quillrake::database
