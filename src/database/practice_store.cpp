/*
 * Builds the hero's training records from stored decisions, decides which findings can be
 * practised, and logs the practice itself. `compute_records` counts folds, calls and raises per
 * spot; `store_records` keeps the result with a data version and a chart version, and
 * `cached_records` hands it back only while both still match. `pool_for` turns the records and a
 * scope into candidate spots. A practice run goes through `start_session`, then `record_answer`
 * for each answer, then `finish_session`, all sharing the session id and each committing on the
 * given connection. `history` and `practice_summaries` read those rows back.
 */
#include "database/practice_store.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>
#include <variant>

#include "base/digest.h"
#include "base/errors.h"
#include "core/coaching/gto_data_quality.h"
#include "core/coaching/gto_ranges.h"
#include "database/engine_store.h"

namespace quillrake::database {

namespace coaching = core::coaching;

namespace {

// The hero's vs-open decisions practice can use. Heads-up seats are left out on both sides, as
// in the engine's scope; a null raiser seat passes here and fails the chart look-up later.
constexpr std::string_view NODE_CONDITIONS =
    "player_name = ? AND street = 'PREFLOP' AND pf_type = 'vs_open' AND session_type = 'cash' "
    "AND position <> 'BTN/SB' AND COALESCE(pf_raiser_pos, '') <> 'BTN/SB' "
    "AND hole IS NOT NULL AND hole <> ''";

// Holds a single placeholder, the player name, so each statement that embeds it binds the hero
// once. Sharing the conditions keeps the hand look-ups on the same hands as the node query.
std::string node_hands_subquery() {
  return "SELECT hand_id FROM decision_nodes WHERE " + std::string(NODE_CONDITIONS);
}

// Absorbs floating-point error at the edge of the tolerance: 2.5 - 2.4 comes out slightly above
// 0.1 and would otherwise miss a limit of 0.1.
constexpr double OPEN_SLACK = 1e-9;

// One decision as read from the table. Null texts become empty, while the big blind and open size
// stay optional because `record_context_ok` rejects a hand that lacks either.
struct NodeRow {
  std::string hand_id;
  std::string played_at;
  std::optional<double> big_blind;
  std::string position;
  std::string raiser;
  std::optional<double> open_size_bb;
  std::string hole;
  std::string action;
};

// Node action letters -> the record's counter.
long long* counter_for(coaching::Record& record, std::string_view action) {
  if (action == "F") return &record.fold;
  if (action == "C") return &record.call;
  if (action == "R") return &record.raise_;
  // `compute_records` dereferences the result directly, so it filters out other letters
  // beforehand. A new letter has to be added in both places.
  return nullptr;
}

// Reading and writing the cache both build the key here, which gives each hero one row.
std::string cache_key(const std::string& hero) {
  return std::string(TRAINING_RECORDS_KEY_PREFIX) + hero;
}

// A time passed in is stored as it stands. The queries below sort these texts, so it should have
// the same ISO form as the generated ones.
std::string now_text(const std::optional<std::string>& now) {
  return now ? *now : base::format_iso(base::now_local());
}

// The chart's content with its hands, and each hand's actions, in sorted order.
base::Json canonical_chart(const coaching::RangeChart& chart) {
  // The hash in `compute_chart_version` is taken over text, so the same chart must be written the
  // same way whatever order its container yields.
  std::vector<std::pair<std::string, base::Json>> hands;
  for (const auto& [hand, entry] : chart) {
    base::Json value;
    // An entry is either one share, written as a number, or a set of action frequencies, written
    // as an object.
    if (const double* share = std::get_if<double>(&entry)) {
      value = *share;
    } else {
      auto actions = std::get<coaching::ActionFrequencies>(entry).entries();
      std::sort(actions.begin(), actions.end());
      value = base::Json::object();
      for (const auto& [action, share2] : actions) value[action] = share2;
    }
    hands.emplace_back(hand, std::move(value));
  }
  std::sort(hands.begin(), hands.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  base::Json out = base::Json::object();
  for (auto& [hand, value] : hands) out[hand] = std::move(value);
  return out;
}

// Condenses the charts that practice uses into a short text that changes whenever their content
// does.
std::string compute_chart_version() {
  using Entry = std::tuple<std::string, std::string, double, base::Json, std::string>;
  std::vector<Entry> charts;
  for (const auto& [dataset_key, date] : coaching::SOURCE_VERIFIED()) {
    // Entries of other datasets, with another kind of key, or without a chart in the table are
    // passed over and so have no influence on the version.
    if (dataset_key.dataset != "THREEBET_RANGES") continue;
    const auto* key = std::get_if<coaching::HeadsUpKey>(&dataset_key.key);
    if (!key) continue;
    const coaching::RangeChart* chart = coaching::THREEBET_RANGES().find(*key);
    if (!chart) continue;
    charts.emplace_back(key->seat, key->opener, key->open_size_bb, canonical_chart(*chart), date);
  }
  // Sorted by seat, opener and open size, so the order of the source table does not affect the
  // hash.
  std::sort(charts.begin(), charts.end(), [](const Entry& a, const Entry& b) {
    return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
           std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
  });
  base::Json list = base::Json::array();
  for (const auto& [seat, opener, size, content, date] : charts)
    list.push_back(base::Json::array({base::Json::array({seat, opener, size}), content, date}));
  // The date is hashed along with the content, so a changed date alone gives a new version and
  // makes cached records count as outdated. Twelve hex digits of the digest are kept.
  return base::sha1_hex(base::write_json(list, base::JSON_DATABASE)).substr(0, 12);
}

// Text with two bars gives three parts: "BB|BTN|AKs" becomes BB, BTN and AKs. Empty parts are
// kept, and empty text gives one empty part.
std::vector<std::string> split_bars(std::string_view text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t bar = text.find('|', start);
    if (bar == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, bar - start));
    start = bar + 1;
  }
}

}  // namespace

const std::string& chart_version() {
  // Computed at the first call and then fixed for the life of the process; the language makes this
  // initialisation thread-safe.
  static const std::string version = compute_chart_version();
  return version;
}

// Tells whether a hand matches the situation the charts describe: a full table, exactly one raise
// and no call before the hero acts, an open close to the reference size, and an effective stack
// within the allowed band. Every missing input counts as a mismatch.
bool record_context_ok(std::string_view hero, long long players_dealt,
                       const std::vector<std::pair<std::string, std::string>>& preflop_actions,
                       const std::map<std::string, std::optional<double>>& stacks,
                       std::optional<double> big_blind, std::string_view opener_seat,
                       std::optional<double> open_size_bb) {
  if (players_dealt != coaching::TABLE_SIZE) return false;

  int raises = 0;
  bool called = false;
  bool reached_hero = false;
  std::string opener;
  std::string open_action;
  for (const auto& [player, action] : preflop_actions) {
    // Must come before the hero test. Otherwise a hero who posted a blind would end the walk at
    // that post, before the opener's raise is seen.
    if (action.starts_with("Post")) continue;
    if (player == hero) {
      reached_hero = true;
      break;
    }
    // An all-in counts towards the raises but is remembered by its own name, so a hand opened by
    // an all-in fails the `open_action` test below.
    if (action == "Raise" || action == "Allin") {
      ++raises;
      opener = player;
      open_action = action;
    } else if (action == "Call") {
      // Covers a call on either side of the raise, so both a limp before it and a cold call after
      // it rule the hand out.
      called = true;
    }
  }
  // Without the hero's own action the walk cannot tell what came before it.
  if (!reached_hero || raises != 1 || called || open_action != "Raise") return false;

  // The reference depends on the opener's seat; a seat without one, such as the empty text of a
  // null raiser, cannot match.
  const std::optional<double> reference = coaching::open_size_bb(opener_seat);
  if (!open_size_bb || !reference) return false;
  if (std::abs(*open_size_bb - *reference) > coaching::RECORD_OPEN_TOLERANCE_BB + OPEN_SLACK)
    return false;

  // The stacks are divided by this value below, so a missing or zero big blind has to end here.
  if (!big_blind || *big_blind == 0.0) return false;
  const auto hero_stack = stacks.find(std::string(hero));
  const auto opener_stack = stacks.find(opener);
  if (hero_stack == stacks.end() || opener_stack == stacks.end()) return false;
  // The smaller stack is the most either player can lose to the other. Stacks of 95 and 240 at a
  // big blind of 2 give 47.5. A null stack counts as 0, and both ends of the band are included.
  const double effective =
      std::min(hero_stack->second.value_or(0.0), opener_stack->second.value_or(0.0)) / *big_blind;
  return effective >= coaching::RECORD_EFF_BB.first && effective <= coaching::RECORD_EFF_BB.second;
}

// Reads the decisions, then the seat counts, stacks and preflop actions of the same hands, and
// joins them in memory by hand id. This takes four statements however many hands there are.
TrainingRecordMap compute_records(Connection& conn, const std::string& hero) {
  std::vector<NodeRow> nodes;
  {
    Statement st = conn.prepare(
        "SELECT hand_id, played_at, big_blind, position, pf_raiser_pos, open_size_bb, hole, "
        "action FROM decision_nodes WHERE " +
        std::string(NODE_CONDITIONS));
    st.bind_all(hero);
    while (st.step()) {
      nodes.push_back(NodeRow{st.column_text(0), st.column_opt_text(1).value_or(""),
                              st.column_opt_double(2), st.column_opt_text(3).value_or(""),
                              st.column_opt_text(4).value_or(""), st.column_opt_double(5),
                              st.column_opt_text(6).value_or(""),
                              st.column_opt_text(7).value_or("")});
    }
  }
  // Without decisions there is nothing to join, so the three hand queries are skipped.
  if (nodes.empty()) return {};

  const std::string hands_in = " hand_id IN (" + node_hands_subquery() + ")";
  // Rows of `hand_players` per hand, used as the number of players dealt in.
  std::unordered_map<std::string, long long> dealt;
  {
    Statement st = conn.prepare("SELECT hand_id, COUNT(*) FROM hand_players WHERE" + hands_in +
                                " GROUP BY hand_id");
    st.bind_all(hero);
    while (st.step()) dealt[st.column_text(0)] = st.column_int64(1);
  }
  std::unordered_map<std::string, std::map<std::string, std::optional<double>>> stacks;
  {
    Statement st =
        conn.prepare("SELECT hand_id, player_name, stack FROM hand_players WHERE" + hands_in);
    st.bind_all(hero);
    while (st.step()) stacks[st.column_text(0)][st.column_text(1)] = st.column_opt_double(2);
  }
  std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> actions;
  {
    // `record_context_ok` walks the actions in order up to the hero's own, so sorting by sequence
    // number is essential to its answer.
    Statement st = conn.prepare(
        "SELECT hand_id, player_name, action FROM actions WHERE street = 'PREFLOP' AND" + hands_in +
        " ORDER BY hand_id, sequence_no");
    st.bind_all(hero);
    while (st.step()) {
      actions[st.column_text(0)].emplace_back(st.column_opt_text(1).value_or(""),
                                              st.column_opt_text(2).value_or(""));
    }
  }

  // Used for a hand that has no rows in a look-up; without any actions the context check turns the
  // hand down. Being static, they are passed by reference and no map or vector is copied.
  static const std::map<std::string, std::optional<double>> NO_STACKS;
  static const std::vector<std::pair<std::string, std::string>> NO_ACTIONS;
  TrainingRecordMap records;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> seen;
  for (const NodeRow& node : nodes) {
    // Keeps the pointer from `counter_for` non-null further down.
    if (node.action != "F" && node.action != "C" && node.action != "R") continue;
    // Decisions for which the charts hold no mix are not counted. This comes before the context
    // check, which needs three look-ups.
    if (!coaching::solver_mix(node.position, node.raiser, node.hole)) continue;
    const auto d = dealt.find(node.hand_id);
    const auto s = stacks.find(node.hand_id);
    const auto a = actions.find(node.hand_id);
    if (!record_context_ok(hero, d == dealt.end() ? 0 : d->second,
                           a == actions.end() ? NO_ACTIONS : a->second,
                           s == stacks.end() ? NO_STACKS : s->second, node.big_blind, node.raiser,
                           node.open_size_bb))
      continue;
    // Seat, raiser and hand as one text; `records_from_json` later splits it back into the three
    // parts.
    const std::string key = coaching::SpotKey{node.position, node.raiser, node.hole}.text();
    coaching::Record& record = records[key];
    ++*counter_for(record, node.action);
    // ISO times sort as text in time order, and the empty text of a missing time sorts before them
    // all.
    record.last = std::max(record.last, node.played_at);
    seen[key].emplace_back(node.played_at, node.hand_id);
  }
  for (auto& [key, pairs] : seen) {
    // Newest first, with equal times ordered by descending hand id, so the cut below keeps the
    // latest hands. The fold, call and raise counts still cover every hand.
    std::sort(pairs.begin(), pairs.end(), std::greater<>());
    if (pairs.size() > static_cast<size_t>(RECORD_HAND_IDS)) pairs.resize(RECORD_HAND_IDS);
    std::vector<std::string>& ids = records[key].hand_ids;
    for (auto& pair : pairs) ids.push_back(std::move(pair.second));
  }
  return records;
}

// Does the same work on a read-only connection of its own, with a check that can stop it. Being
// stopped gives no value; other errors reach the caller.
std::optional<PreparedRecords> compute_records_readonly(const std::string& db_path,
                                                        const std::string& hero,
                                                        const StopCheck& should_stop) {
  try {
    return with_readonly_connection(db_path, should_stop, [&](Connection& conn) {
      PreparedRecords out;
      // Read before the rows, so the version attached to the counts is never newer than the data
      // they came from.
      out.version = data_version(conn);
      out.chart = chart_version();
      out.records = compute_records(conn, hero);
      return std::optional<PreparedRecords>(std::move(out));
    });
  } catch (const EngineCancelled&) {
    return std::nullopt;
  }
}

base::Json records_to_json(const TrainingRecordMap& records) {
  base::Json out = base::Json::object();
  for (const auto& [key, record] : records) {
    // The position in the array is the format: fold, call, raise, last time, hand ids.
    // `records_from_stored_json` reads by index, so both must change together.
    out[key] = base::Json::array(
        {record.fold, record.call, record.raise_, record.last, base::Json(record.hand_ids)});
  }
  return out;
}

// One unreadable record rejects the whole set with an exception, which `cached_records` treats as
// having no cache.
TrainingRecordMap records_from_stored_json(const base::Json& value) {
  if (!value.is_object()) throw base::ValueError("training records are not an object");
  TrainingRecordMap out;
  for (const auto& [key, item] : value.items()) {
    // The size is tested before any index is used, and the types before the conversions below.
    if (!item.is_array() || item.size() != 5 || !item[0].is_number_integer() ||
        !item[1].is_number_integer() || !item[2].is_number_integer() || !item[3].is_string() ||
        !item[4].is_array())
      throw base::ValueError("unreadable training record: " + key);
    coaching::Record record;
    record.fold = item[0].get<long long>();
    record.call = item[1].get<long long>();
    record.raise_ = item[2].get<long long>();
    record.last = item[3].get<std::string>();
    // The type of each id was not checked above; one that is not text makes the conversion throw
    // the JSON library's own exception.
    for (const auto& id : item[4]) record.hand_ids.push_back(id.get<std::string>());
    out[key] = std::move(record);
  }
  return out;
}

coaching::RecordMap records_from_json(const TrainingRecordMap& records) {
  coaching::RecordMap out;
  for (const auto& [key, record] : records) {
    std::vector<std::string> parts = split_bars(key);
    // A key that does not split into exactly three parts names no spot and is dropped without an
    // error.
    if (parts.size() != 3) continue;
    out.emplace_back(coaching::SpotKey{parts[0], parts[1], parts[2]}, record);
  }
  return out;
}

std::map<std::string, coaching::ActionMix> actual_mix(const TrainingRecordMap& records,
                                                      std::string_view seat,
                                                      std::string_view opener) {
  std::map<std::string, coaching::ActionMix> out;
  for (const auto& [key, record] : records_from_json(records)) {
    if (key.seat != seat || key.opener != opener) continue;
    // A record without decisions is skipped, which also avoids dividing by zero. With a total of
    // 10, 6 folds become a share of 0.6.
    const long long n = record.n();
    if (n <= 0) continue;
    const double total = static_cast<double>(n);
    out[key.hand] = coaching::ActionMix{static_cast<double>(record.fold) / total,
                                        static_cast<double>(record.call) / total,
                                        static_cast<double>(record.raise_) / total};
  }
  return out;
}

// Returns the stored records only if they can be read and match the present data and charts. Every
// other case gives no value, so the caller needs just one test before computing them again.
std::optional<TrainingRecordMap> cached_records(Connection& conn, const std::string& hero) {
  std::optional<std::string> text;
  {
    Statement st = conn.prepare("SELECT value FROM derived_state WHERE key = ?");
    st.bind_all(cache_key(hero));
    if (st.step()) text = st.column_opt_text(0);
  }
  if (!text) return std::nullopt;
  try {
    const base::Json value = base::read_json(*text);
    if (!value.is_object()) return std::nullopt;
    const auto version = value.find("version");
    const auto chart = value.find("chart");
    const auto records = value.find("records");
    if (version == value.end() || chart == value.end() || records == value.end() ||
        !version->is_string() || !chart->is_string())
      return std::nullopt;
    // Both versions are compared before the records are converted, so an outdated cache costs
    // little.
    if (version->get<std::string>() != data_version(conn)) return std::nullopt;
    if (chart->get<std::string>() != chart_version()) return std::nullopt;
    return records_from_stored_json(*records);
  } catch (const base::ValueError&) {
    return std::nullopt;
  } catch (const nlohmann::json::exception&) {
    // Raised by typed conversions, for example when a hand id is not text.
    return std::nullopt;
  }
}

// `version` and `chart` should be the ones the records were computed under, as `PreparedRecords`
// carries them; newer values would make old counts pass as current.
void store_records(Connection& conn, const std::string& hero, const std::string& version,
                   const std::string& chart, const TrainingRecordMap& records) {
  base::Json value = base::Json::object();
  value["version"] = version;
  value["chart"] = chart;
  value["records"] = records_to_json(records);
  const std::string text = base::write_json(value, base::JSON_DATABASE);
  try {
    conn.execute("INSERT OR REPLACE INTO derived_state (key, value) VALUES (?, ?)", cache_key(hero),
                 text);
    // The commit covers the whole connection, so writes the caller left pending are committed too.
    conn.commit();
  } catch (const SqliteError&) {
    // A failed write is not reported, since the records can be computed again. The rollback also
    // discards whatever else was pending on the connection.
    conn.rollback();
  }
}

// Has three kinds of result: hidden, shown with a reason why it cannot be trained, and trainable
// with a scope. The last flag is false for the hidden one alone.
Trainability finding_trainability(const std::optional<coaching::Leak>& finding,
                                  const std::optional<std::string>& track_status) {
  const Trainability hidden{false, "", std::nullopt, false};
  if (!finding || !track_status) return hidden;
  if (finding->family != TRAINABLE_FAMILY) return hidden;
  // From here on a finding must give advice, rest on a comparison with the solver, have level 3 or
  // higher and at least medium confidence, and its track must have one of the listed statuses.
  if (!finding->prescriptive || finding->comparison != "solver" || finding->level < 3)
    return hidden;
  if (finding->confidence != "Medium" && finding->confidence != "High") return hidden;
  if (std::find(TRAINABLE_STATUS.begin(), TRAINABLE_STATUS.end(), *track_status) ==
      TRAINABLE_STATUS.end())
    return hidden;

  // The id is cut at its first colon and first equals sign: "x:matchup=BB vs BTN" gives the
  // dimension "matchup" and the cell "BB vs BTN". If either sign is missing or they come in the
  // other order, the dimension stays empty and the last return applies.
  const std::string& id = finding->leak_id;
  const size_t colon = id.find(':');
  const size_t equals = id.find('=');
  std::string dim;
  if (colon != std::string::npos && equals != std::string::npos && equals > colon)
    dim = id.substr(colon + 1, equals - colon - 1);
  const std::string cell = equals == std::string::npos ? "" : id.substr(equals + 1);

  // The scope keeps its defaults, with neither matchups nor a hand group set.
  if (dim == "all") return Trainability{true, "", coaching::Scope{}, true};
  if (dim == "matchup") {
    // The separator is four characters long, hence the step of 4. Without it the whole cell is
    // taken as the seat and the opener is empty.
    const size_t vs = cell.find(" vs ");
    const std::string seat = vs == std::string::npos ? cell : cell.substr(0, vs);
    const std::string opener = vs == std::string::npos ? "" : cell.substr(vs + 4);
    // Here the finding stays visible with an explanation, unlike the hidden cases above.
    if (!coaching::matchup_trainable(seat, opener)) {
      return Trainability{false, "Quillrake's checked solver data doesn't cover " + cell + ".",
                          std::nullopt, true};
    }
    coaching::Scope scope;
    scope.matchups = std::vector<std::pair<std::string, std::string>>{{seat, opener}};
    return Trainability{true, "", scope, true};
  }
  if (dim == "hands") {
    coaching::Scope scope;
    scope.group = cell;
    return Trainability{true, "", scope, true};
  }
  return Trainability{false,
                      "This finding is about situations the solver charts don't cover (" + cell +
                          "), so Quillrake can't train it.",
                      std::nullopt, true};
}

std::vector<coaching::Spot> pool_for(const std::optional<coaching::CoverageSets>& coverage,
                                     const coaching::Scope& scope,
                                     const TrainingRecordMap& records) {
  // Stays an empty function when there is no coverage. Otherwise it refers to `coverage` by
  // reference, which lives through the call to `candidates` below.
  coaching::CoveredFn covered;
  if (coverage) {
    covered = [&coverage](std::string_view seat, std::string_view opener, std::string_view hand) {
      return coaching::covered_by(*coverage, std::string(seat), std::string(opener),
                                  std::string(hand));
    };
  }
  return coaching::candidates(records_from_json(records), scope, covered);
}

// A finding without a track has no status and therefore comes out hidden.
Trainability finding_trainability(const std::optional<coaching::Leak>& finding,
                                  const TrackRow* track) {
  return finding_trainability(finding,
                              track ? std::optional<std::string>(track->status()) : std::nullopt);
}

std::vector<coaching::Spot> pool_for(const TrackRow& track, const coaching::Scope& scope,
                                     const TrainingRecordMap& records) {
  return pool_for(track_coverage(track.stored), scope, records);
}

std::vector<coaching::PastAnswer> history(Connection& conn, const std::string& track_key) {
  // The join gathers the answers of every session of the track, finished or not. They come oldest
  // first, with the sequence number deciding between equal times.
  Statement st = conn.prepare(
      "SELECT a.position, a.opener, a.hole, a.grade, a.session_id, a.answered_at "
      "FROM training_answers a JOIN training_sessions s ON s.id = a.session_id "
      "WHERE s.track_key = ? ORDER BY a.answered_at, a.seq");
  st.bind_all(track_key);
  std::vector<coaching::PastAnswer> out;
  while (st.step()) {
    out.push_back(
        coaching::PastAnswer{st.column_opt_text(0).value_or(""), st.column_opt_text(1).value_or(""),
                             st.column_opt_text(2).value_or(""), st.column_opt_text(3).value_or(""),
                             st.column_int64(4), st.column_opt_text(5).value_or("")});
  }
  return out;
}

long long start_session(Connection& conn, const std::string& track_key,
                        std::optional<long long> track_cycle, long long planned_n,
                        const std::optional<std::string>& now) {
  // The chart version is saved with the session, recording which charts its answers were graded
  // under.
  conn.execute(
      "INSERT INTO training_sessions (track_key, track_cycle, started_at, planned_n, "
      "chart_version) VALUES (?, ?, ?, ?, ?)",
      track_key, track_cycle, now_text(now), planned_n, chart_version());
  // Read straight after the insert, because another insert on this connection would replace it.
  // `record_answer` and `finish_session` need this id.
  const long long id = conn.last_insert_rowid();
  conn.commit();
  return id;
}

long long start_session(Connection& conn, const TrackRow& track, long long planned_n,
                        const std::optional<std::string>& now) {
  return start_session(conn, track.key(), track.stored.cycle, planned_n, now);
}

// Stores one answer together with the solver's mix at that moment, then brings the totals of its
// session up to date.
void record_answer(Connection& conn, long long session_id, long long seq,
                   const coaching::Spot& spot, const std::string& chosen, const std::string& grade,
                   const std::optional<std::string>& now) {
  const double open_bb = spot.open_bb();
  conn.execute(
      "INSERT OR REPLACE INTO training_answers (session_id, seq, position, opener, open_bb, "
      "stack_bb, hole, kind, chosen, solver_fold, solver_call, solver_raise, grade, answered_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      session_id, seq, spot.seat, spot.opener, open_bb, static_cast<double>(coaching::STACK_BB),
      spot.hand, spot.kind, chosen, spot.mix.fold, spot.mix.call, spot.mix.raise, grade,
      now_text(now));
  // The totals are counted again from the stored answers instead of being increased by one, so a
  // replaced answer is not counted twice. Grades main, also, occasional and not_played give 4
  // answered, 2 good, 1 close and 1 miss. The numbered parameter ?1 is bound once for all its
  // uses.
  conn.execute(
      "UPDATE training_sessions SET "
      "answered_n = (SELECT COUNT(*) FROM training_answers WHERE session_id = ?1), "
      "good_n = (SELECT COUNT(*) FROM training_answers WHERE session_id = ?1 "
      "AND grade IN ('main', 'also')), "
      "close_n = (SELECT COUNT(*) FROM training_answers WHERE session_id = ?1 "
      "AND grade = 'occasional'), "
      "miss_n = (SELECT COUNT(*) FROM training_answers WHERE session_id = ?1 "
      "AND grade = 'not_played') "
      "WHERE id = ?1",
      session_id);
  conn.commit();
}

void finish_session(Connection& conn, long long session_id, const std::optional<std::string>& now) {
  // Setting the finish time is what makes the session count in `practice_summaries`. An unknown id
  // changes no row and raises no error here.
  conn.execute("UPDATE training_sessions SET finished_at = ? WHERE id = ?", now_text(now),
               session_id);
  conn.commit();
}

std::map<std::string, std::optional<PracticeSummary>> practice_summaries(
    Connection& conn, const std::vector<std::string>& track_keys) {
  // Two statements prepared once for every key: the page asks for a few dozen at each load.
  Statement totals = conn.prepare(
      "SELECT COUNT(*), COALESCE(SUM(answered_n), 0), MAX(finished_at) FROM training_sessions "
      "WHERE track_key = ? AND finished_at IS NOT NULL");
  // The first row is the latest finished session and the second the one before it; the id decides
  // between equal finish times.
  Statement latest = conn.prepare(
      "SELECT good_n, answered_n FROM training_sessions WHERE track_key = ? "
      "AND finished_at IS NOT NULL ORDER BY finished_at DESC, id DESC LIMIT 2");
  std::map<std::string, std::optional<PracticeSummary>> out;
  for (const std::string& key : track_keys) {
    // A key given twice is answered once.
    if (out.contains(key)) continue;
    // Creates the entry before anything is counted, so a key without finished sessions is still
    // present, with no value. `practice_summary` relies on this.
    std::optional<PracticeSummary>& slot = out[key];
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so each
    // round begins with a reset.
    totals.reset();
    totals.bind_all(key);
    // An aggregate without GROUP BY gives one row even for an unknown key, so the count below can
    // be read without testing the step.
    totals.step();
    if (totals.column_int64(0) == 0) continue;
    PracticeSummary summary;
    summary.sessions = totals.column_int64(0);
    summary.decisions = totals.column_int64(1);
    summary.last_at = totals.column_opt_text(2).value_or("");
    latest.reset();
    latest.bind_all(key);
    if (latest.step()) {
      summary.last_good = latest.column_int64(0);
      summary.last_n = latest.column_int64(1);
    }
    // With a single finished session there is no second row and `prev_good` keeps its default.
    if (latest.step()) summary.prev_good = latest.column_int64(0);
    slot = summary;
  }
  return out;
}

std::optional<PracticeSummary> practice_summary(Connection& conn, const std::string& track_key) {
  // `at` finds the key because every requested key gets an entry, even an empty one.
  return practice_summaries(conn, {track_key}).at(track_key);
}

std::string ago(const std::optional<std::string>& time, const std::optional<base::Date>& today) {
  if (!time || time->empty()) return "";
  // The first 19 characters hold "YYYY-MM-DDTHH:MM:SS", which cuts off fractions of a second and
  // any offset. Shorter text is passed on whole, and text that does not parse gives an empty
  // result.
  const std::optional<base::DateTime> at = base::parse_iso(std::string_view(*time).substr(0, 19));
  if (!at) return "";
  const base::Date now = today ? *today : base::now_local().date();
  // Counts calendar days, not spans of 24 hours: 23:50 seen at 00:10 the next day is "yesterday".
  // A time in the future gives a negative number and reads as "today".
  const long long days = base::days_from_civil(now) - base::days_from_civil(at->date());
  if (days <= 0) return "today";
  if (days == 1) return "yesterday";
  return std::to_string(days) + " days ago";
}

}  // namespace quillrake::database
