#include "database/hand_list_filter.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

namespace quillrake::database {

namespace {

Connection open_list_reader(const std::string& db_path) {
  // The filter's lock, or one reading thread, owns each.
  return Connection::open_read_only(db_path, HandListFilter::BUSY_TIMEOUT_MS, false);
}

}  // namespace

HandListFilter::HandListFilter(const std::string& db_path, const std::vector<std::string>& hand_ids,
                               std::string subject)
    : db_path_(db_path), conn_(open_list_reader(db_path)), subject_(std::move(subject)) {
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

void HandListFilter::own_scope() {
  if (scope_filled_) return;
  fill_scope(conn_, ids_.begin(), ids_.end());
  scope_filled_ = true;
}

void HandListFilter::fill_scope(Connection& conn, std::vector<std::string>::const_iterator first,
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

std::string HandListFilter::rebuild_generation() {
  try {
    Statement st = conn_.prepare("SELECT value FROM derived_state WHERE key = ?");
    st.bind(1, "stats_rebuild_generation");
    if (st.step() && !st.is_null(0)) return st.column_text(0);
  } catch (const SqliteError&) {
    // A database without the table has never been rebuilt.
  }
  return "0";
}

const FilterFacts& HandListFilter::facts() {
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
    facts_ = std::make_unique<FilterFacts>(
        FilterFacts::load(conn_, subject_, SCOPE_SQL, scope_params()));
  } else {
    // A large list is read in slices, each on a connection of its own holding its slice of
    // the ids, side by side; as many more connections read the actor table meanwhile.
    std::vector<Connection> conns(parts);
    std::vector<Connection> side(std::min(parts, SIDE_PARTS));
    std::vector<std::exception_ptr> errors(parts);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < parts; ++i) {
      threads.emplace_back([&, i] {
        try {
          conns[i] = open_list_reader(db_path_);
          if (i < side.size()) side[i] = open_list_reader(db_path_);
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
    std::vector<FilterFacts::Part> slices;
    for (auto& c : conns) slices.push_back({&c, SCOPE_SQL, scope_params()});
    std::vector<Connection*> side_conns;
    for (auto& c : side) side_conns.push_back(&c);
    facts_ = std::make_unique<FilterFacts>(
        FilterFacts::load(slices, subject_, {side_conns, static_cast<long long>(n)}));
  }
  generation_ = std::move(generation);
  return *facts_;
}

std::optional<FilterRun> HandListFilter::run(const HandFilterSpec& spec) {
  const unsigned long long ticket = ++latest_run_;
  std::lock_guard lock(mutex_);
  if (ticket != latest_run_.load()) return std::nullopt;
  const FilterFacts& f = facts();
  FilterRun out;
  if (f.supports(spec)) {
    auto outcome = f.evaluate(spec, FilterFacts::want_ids | FilterFacts::want_counts);
    out.ids = std::move(outcome.ids);
    out.counts = std::move(outcome.counts);
  } else {
    own_scope();
    out.ids = matching_hand_ids(conn_, SCOPE_SQL, scope_params(), spec);
    out.counts = option_counts(conn_, SCOPE_SQL, scope_params(), spec);
  }
  return out;
}

long long HandListFilter::count(const HandFilterSpec& spec) {
  std::lock_guard lock(mutex_);
  const FilterFacts& f = facts();
  if (f.supports(spec)) return f.evaluate(spec, FilterFacts::want_shown).shown;
  own_scope();
  return static_cast<long long>(matching_hand_ids(conn_, SCOPE_SQL, scope_params(), spec).size());
}

HandListOptions HandListFilter::options() {
  std::lock_guard lock(mutex_);
  // The facts were read in the scope's own order, which is the database's order for these
  // rows: their distinct labels come out as the engine would list them.
  const FilterFacts& f = facts();
  return {f.stakes(), f.sources(), f.largest_pot(), f.facts_missing()};
}

void HandListFilter::close() {
  std::lock_guard lock(mutex_);
  facts_.reset();
  conn_.close();
}

}  // namespace quillrake::database
