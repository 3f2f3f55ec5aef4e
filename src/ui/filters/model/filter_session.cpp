#include "ui/filters/model/filter_session.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "models/sites.h"

namespace quillrake::ui::filters {

namespace {

using base::Json;
using database::Statement;

database::Connection open_read_only(const std::string& db_path) {
  // The session's lock, or one reading thread, owns each.
  return database::Connection::open_read_only(db_path, FilterSession::BUSY_TIMEOUT_MS, false);
}

std::string lower(const std::string& text) {
  return QString::fromStdString(text).toLower().toStdString();
}

}  // namespace

double stakes_big_blind(std::string_view label) {
  std::vector<double> numbers;
  std::size_t i = 0;
  while (i < label.size() && numbers.size() < 2) {
    if (label[i] < '0' || label[i] > '9') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < label.size() && label[i] >= '0' && label[i] <= '9') ++i;
    if (i + 1 < label.size() && label[i] == '.' && label[i + 1] >= '0' && label[i + 1] <= '9') {
      ++i;
      while (i < label.size() && label[i] >= '0' && label[i] <= '9') ++i;
    }
    double number = 0;
    std::from_chars(label.data() + start, label.data() + i, number);  // never the C locale's
    numbers.push_back(number);
  }
  if (numbers.empty()) return 0;
  return numbers.size() >= 2 ? numbers[1] : numbers[0];
}

long long pot_range_max(std::optional<double> largest_pot) {
  if (!largest_pot || !(*largest_pot > 10.0)) return 10;
  return static_cast<long long>(std::ceil(*largest_pot / 10.0)) * 10;
}

Json counts_json(const database::FilterOptionCounts& counts) {
  Json out = Json::object();
  for (const auto& [key, options] : counts.options) {
    Json group = Json::object();
    for (const auto& [option, n] : options) group[option] = n;
    out[key] = std::move(group);
  }
  out["played"] = counts.played;
  return out;
}

Json run_json(const FilterRun& run) {
  Json out = Json::object();
  out["ids"] = run.ids;
  out["counts"] = counts_json(run.counts);
  return out;
}

FilterSession::FilterSession(const std::string& db_path, const std::vector<std::string>& hand_ids,
                             std::string subject)
    : db_path_(db_path), conn_(open_read_only(db_path)), subject_(std::move(subject)) {
  // In order, each once: the table's index then grows at its end.
  ids_ = hand_ids;
  std::sort(ids_.begin(), ids_.end());
  ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
  std::lock_guard lock(mutex_);
  // A large list is read in slices on connections of their own; its own table is filled only
  // when a filter the facts cannot compare needs the engine.
  if (ids_.size() < PARALLEL_FROM) own_scope();
  facts();
}

void FilterSession::own_scope() {
  if (scope_filled_) return;
  fill_scope(conn_, ids_.begin(), ids_.end());
  scope_filled_ = true;
}

void FilterSession::fill_scope(database::Connection& conn,
                               std::vector<std::string>::const_iterator first,
                               std::vector<std::string>::const_iterator last) {
  conn.exec_script(
      "PRAGMA temp_store = MEMORY; CREATE TEMP TABLE IF NOT EXISTS scope (hand_id TEXT PRIMARY "
      "KEY) WITHOUT ROWID");
  conn.exec_script("BEGIN");
  try {
    Statement insert = conn.prepare("INSERT OR IGNORE INTO temp.scope (hand_id) VALUES (?)");
    for (auto it = first; it != last; ++it) {
      insert.bind(1, *it);
      insert.run();
      insert.reset();
    }
    conn.exec_script("COMMIT");
  } catch (...) {
    conn.exec_script("ROLLBACK");
    throw;
  }
}

std::string FilterSession::rebuild_generation() {
  try {
    Statement st = conn_.prepare("SELECT value FROM derived_state WHERE key = ?");
    st.bind(1, "stats_rebuild_generation");
    if (st.step() && !st.is_null(0)) return st.column_text(0);
  } catch (const database::SqliteError&) {
    // A database without the table has never been rebuilt.
  }
  return "0";
}

const database::FilterFacts& FilterSession::facts() {
  if (!conn_.is_open()) throw std::runtime_error("the filter session is closed");
  // A rebuild rewrites every stats row: the facts read before it are stale.
  std::string generation = rebuild_generation();
  if (facts_ && generation == generation_) return *facts_;
  const std::size_t n = ids_.size();
  const std::size_t parts =
      n < PARALLEL_FROM
          ? 1
          : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MAX_PARTS);
  if (parts == 1) {
    own_scope();
    facts_ = std::make_unique<database::FilterFacts>(
        database::FilterFacts::load(conn_, subject_, SCOPE_SQL, scope_params()));
  } else {
    // A large list is read in slices, each on a connection of its own holding its slice of
    // the ids, side by side; as many more connections read the actor table meanwhile.
    std::vector<database::Connection> conns(parts);
    std::vector<database::Connection> side(std::min(parts, SIDE_PARTS));
    std::vector<std::exception_ptr> errors(parts);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < parts; ++i) {
      threads.emplace_back([&, i] {
        try {
          conns[i] = open_read_only(db_path_);
          if (i < side.size()) side[i] = open_read_only(db_path_);
          fill_scope(conns[i], ids_.begin() + static_cast<std::ptrdiff_t>(n * i / parts),
                     ids_.begin() + static_cast<std::ptrdiff_t>(n * (i + 1) / parts));
        } catch (...) {
          errors[i] = std::current_exception();
        }
      });
    }
    for (auto& t : threads) t.join();
    for (const auto& e : errors) {
      if (e) std::rethrow_exception(e);
    }
    std::vector<database::FilterFacts::Part> slices;
    for (auto& c : conns) slices.push_back({&c, SCOPE_SQL, scope_params()});
    std::vector<database::Connection*> side_conns;
    for (auto& c : side) side_conns.push_back(&c);
    facts_ = std::make_unique<database::FilterFacts>(
        database::FilterFacts::load(slices, subject_, {side_conns, static_cast<long long>(n)}));
  }
  generation_ = std::move(generation);
  return *facts_;
}

std::optional<FilterRun> FilterSession::run(const database::HandFilterSpec& spec) {
  const unsigned long long ticket = ++latest_run_;
  std::lock_guard lock(mutex_);
  if (ticket != latest_run_.load()) return std::nullopt;
  const database::FilterFacts& f = facts();
  FilterRun out;
  if (f.supports(spec)) {
    auto outcome =
        f.evaluate(spec, database::FilterFacts::want_ids | database::FilterFacts::want_counts);
    out.ids = std::move(outcome.ids);
    out.counts = std::move(outcome.counts);
  } else {
    own_scope();
    out.ids = database::matching_hand_ids(conn_, SCOPE_SQL, scope_params(), spec);
    out.counts = database::option_counts(conn_, SCOPE_SQL, scope_params(), spec);
  }
  return out;
}

long long FilterSession::count(const database::HandFilterSpec& spec) {
  std::lock_guard lock(mutex_);
  const database::FilterFacts& f = facts();
  if (f.supports(spec)) return f.evaluate(spec, database::FilterFacts::want_shown).shown;
  own_scope();
  return static_cast<long long>(
      database::matching_hand_ids(conn_, SCOPE_SQL, scope_params(), spec).size());
}

FilterSessionOptions FilterSession::options() {
  FilterSessionOptions out;
  std::vector<std::string> sources;
  std::optional<double> largest;
  {
    std::lock_guard lock(mutex_);
    // The facts were read in the scope's own order, which is the database's order for these
    // rows: their distinct labels come out as the engine would list them.
    const database::FilterFacts& f = facts();
    out.stakes = f.stakes();
    sources = f.sources();
    largest = f.largest_pot();
    out.missing = f.facts_missing();
  }
  std::stable_sort(out.stakes.begin(), out.stakes.end(), [](const auto& a, const auto& b) {
    return stakes_big_blind(a) < stakes_big_blind(b);
  });
  for (const std::string& source : sources)
    out.sites.emplace_back(source, models::site_label(source));
  std::stable_sort(
      out.sites.begin(), out.sites.end(),
      [](const SiteOption& a, const SiteOption& b) { return lower(a.second) < lower(b.second); });
  out.pot_max = pot_range_max(largest);
  return out;
}

void FilterSession::close() {
  std::lock_guard lock(mutex_);
  facts_.reset();
  conn_.close();
}

}  // namespace quillrake::ui::filters
