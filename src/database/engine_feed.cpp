#include "database/engine_feed.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "core/coaching/solver_coverage.h"
#include "database/disposer.h"
#include "database/engine_cache.h"
#include "database/readonly_connection.h"
#include "database/work_pool.h"

namespace quillrake::database {

namespace coaching = core::coaching;

namespace {

// Nodes between two stop checks of the one-pass feed: a check costs far less than a node.
constexpr long long STOP_CHECK_NODES = 64;
// More scanning connections than this gain little: they share the page cache and the memory bus.
constexpr int MAX_SPLIT_WORKERS = 8;
// How often a wait for the scanning workers looks at the stop check.
constexpr auto STOP_POLL = std::chrono::milliseconds(5);

std::string dim_sql(const coaching::Dim& d) { return d.sql.empty() ? "NULL" : d.sql; }

// "player_name <op> ? AND street = ? AND <base> AND <scope...>"; the base and the scope are
// conjunctions without a top-level OR, so they splice in without parentheses.
std::string family_where(const coaching::Family& family, std::string_view player_op,
                         const detail::Conditions& scope) {
  std::string where = "player_name ";
  where += player_op;
  where += " ? AND street = ? AND ";
  where += family.base;
  if (!scope.sql().empty()) {
    where += " AND ";
    where += scope.sql();
  }
  return where;
}

std::string hit_sql(const coaching::Family& family) {
  return "CASE WHEN (" + family.target + ") THEN 1 ELSE 0 END";
}

bool solver_benchmark(const coaching::Family& family) {
  return family.benchmark && family.benchmark->starts_with("solver");
}

}  // namespace

std::vector<coaching::HeroRow> family_rows(Connection& conn, const coaching::Family& family,
                                           const std::string& hero,
                                           const detail::Conditions& scope) {
  std::string sql = "SELECT hand_id, played_at, stakes_label, " + hit_sql(family) +
                    ", pot_bb, facing_frac, profit_bb, board_class, position, pf_raiser_pos, hole";
  if (family.dims.empty()) {
    sql += ", NULL";
  } else {
    for (const coaching::Dim& d : family.dims) sql += ", " + dim_sql(d);
  }
  sql += " FROM decision_nodes WHERE " + family_where(family, "=", scope);

  Statement st = conn.prepare(sql);
  st.bind(1, hero);
  st.bind(2, family.street);
  bind_values(st, scope.params(), 3);

  const bool with_solver = solver_benchmark(family);
  constexpr int FIRST_DIM = 11;
  std::vector<coaching::HeroRow> rows;
  while (st.step()) {
    coaching::HeroRow r;
    r.hand_id = st.column_text(0);
    r.played_at = st.column_text(1);
    r.stakes = st.column_text(2);
    r.hit = st.column_int64(3) != 0;
    r.pot_bb = st.column_opt_double(4).value_or(0.0);
    r.facing_frac = st.column_opt_double(5);
    r.profit_bb = st.column_opt_double(6).value_or(0.0);
    r.board_class = st.column_opt_text(7);
    if (with_solver) {
      r.solver_rate = coaching::solver_rate(family, st.column_opt_text(8), st.column_opt_text(9),
                                            st.column_opt_text(10));
    }
    r.cells.reserve(family.dims.size());
    for (size_t i = 0; i < family.dims.size(); ++i) {
      r.cells.emplace_back(family.dims[i].id, st.column_opt_text(FIRST_DIM + static_cast<int>(i)));
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

coaching::CellPools family_pool(Connection& conn, const coaching::Family& family,
                                const std::string& hero, const detail::Conditions& scope) {
  const int n_dims = static_cast<int>(family.dims.size());
  std::string sql = "SELECT ";
  for (const coaching::Dim& d : family.dims) sql += dim_sql(d) + ", ";
  sql += "stakes_label, SUM(" + hit_sql(family) + "), COUNT(*) FROM decision_nodes WHERE " +
         family_where(family, "<>", scope) + " GROUP BY ";
  for (int i = 1; i <= n_dims + 1; ++i) {
    if (i > 1) sql += ", ";
    sql += std::to_string(i);
  }

  Statement st = conn.prepare(sql);
  st.bind(1, hero);
  st.bind(2, family.street);
  bind_values(st, scope.params(), 3);

  coaching::CellPools pools;
  auto& whole = pools[{"all", "all"}];
  while (st.step()) {
    const std::string stake = st.column_text(n_dims);
    const long long hits = st.column_int64(n_dims + 1);
    const long long count = st.column_int64(n_dims + 2);
    auto add = [&](coaching::PoolCounts& bucket) {
      auto& [h, n] = bucket[stake];
      h += hits;
      n += count;
    };
    add(whole);
    for (int i = 0; i < n_dims; ++i) {
      if (st.is_null(i)) continue;
      add(pools[{family.dims[static_cast<size_t>(i)].id, st.column_text(i)}]);
    }
  }
  return pools;
}

long long hero_hand_count(Connection& conn, const std::string& hero,
                          const detail::Conditions& scope) {
  std::string sql =
      "SELECT COUNT(DISTINCT hand_id) FROM decision_nodes WHERE player_name = ? AND street = ?";
  if (!scope.sql().empty()) sql += " AND " + scope.sql();
  Statement st = conn.prepare(sql);
  st.bind(1, hero);
  st.bind(2, "PREFLOP");
  bind_values(st, scope.params(), 3);
  return st.step() ? st.column_int64(0) : 0;
}

namespace {

// Columns of the one-pass feed; the masks and the dimension columns follow.
enum FeedColumn : int {
  FEED_HAND_ID,
  FEED_PLAYED_AT,
  FEED_STAKES,
  FEED_POT_BB,
  FEED_FACING_FRAC,
  FEED_PROFIT_BB,
  FEED_BOARD_CLASS,
  FEED_POSITION,
  FEED_RAISER,
  FEED_HOLE,
  FEED_FIRST_MASK,
};

// A mask column holds, per node, whose it is (bits 0-1: 1 the hero's, 2 the pool's, 0 neither),
// whether it is preflop (bit 2, first mask only), and per family whether the node is in it and
// whether its target holds. One integer instead of a column per family: each column read is a
// library call, and the street is compared once, not once per family.
constexpr int64_t WHO_HERO = 1;
constexpr int64_t WHO_POOL = 2;
constexpr int64_t PREFLOP_BIT = 4;
constexpr int FAMILIES_PER_MASK = 28;

int mask_of(size_t family) { return static_cast<int>(family) / FAMILIES_PER_MASK; }
int64_t in_bit(size_t family) { return int64_t{1} << (3 + 2 * (family % FAMILIES_PER_MASK)); }
int64_t hit_bit(size_t family) { return in_bit(family) << 1; }

std::string_view text_at(sqlite3_stmt* st, int col) {
  const auto* text = sqlite3_column_text(st, col);
  if (!text) return {};
  return {reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(st, col))};
}

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Small ids for the few distinct texts a column takes, so pool counts live in plain vectors.
class Interner {
 public:
  uint32_t id(std::string_view text) {
    // Neighbouring nodes often repeat a key: one comparison saves the hash.
    if (last_ < texts_.size() && texts_[last_] == text) return last_;
    auto it = ids_.find(text);
    if (it == ids_.end()) {
      it = ids_.emplace(std::string(text), static_cast<uint32_t>(texts_.size())).first;
      texts_.emplace_back(text);
    }
    last_ = it->second;
    return last_;
  }
  const std::string& text(uint32_t id) const { return texts_[id]; }

 private:
  std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> ids_;
  std::vector<std::string> texts_;
  uint32_t last_ = 0;
};

using Counts = std::pair<long long, long long>;  // hits, decisions

void tally(std::vector<Counts>& by_stake, uint32_t stake, bool hit) {
  if (by_stake.size() <= stake) by_stake.resize(stake + 1);
  by_stake[stake].first += hit ? 1 : 0;
  ++by_stake[stake].second;
}

// One dimension text, computed once per node for every family that splits by it.
struct DimColumn {
  int col = 0;
  Interner keys;
  long long fetched_at = -1;  // the node whose key `key` holds
  std::optional<uint32_t> key;
};

// One family's share of the feed: the hero's rows and the pool's counts.
struct FamilyFeed {
  const coaching::Family* family = nullptr;
  bool with_solver = false;
  std::vector<int> dims;  // per dim, its DimColumn, or -1 for a dimension without SQL (null)
  std::vector<coaching::HeroRow> rows;
  std::vector<int> row_date_types;
  std::vector<Counts> whole;                                 // by stake id
  std::vector<std::vector<std::vector<Counts>>> dim_counts;  // per dim, key id, stake id
};

coaching::HeroRow hero_row(const Statement& st, const FamilyFeed& feed,
                           const std::vector<DimColumn>& dim_columns, bool hit) {
  const coaching::Family& family = *feed.family;
  coaching::HeroRow r;
  r.hand_id = st.column_text(FEED_HAND_ID);
  r.played_at = st.column_text(FEED_PLAYED_AT);
  r.stakes = st.column_text(FEED_STAKES);
  r.hit = hit;
  r.pot_bb = st.column_opt_double(FEED_POT_BB).value_or(0.0);
  r.facing_frac = st.column_opt_double(FEED_FACING_FRAC);
  r.profit_bb = st.column_opt_double(FEED_PROFIT_BB).value_or(0.0);
  r.board_class = st.column_opt_text(FEED_BOARD_CLASS);
  if (feed.with_solver) {
    r.solver_rate =
        coaching::solver_rate(family, st.column_opt_text(FEED_POSITION),
                              st.column_opt_text(FEED_RAISER), st.column_opt_text(FEED_HOLE));
  }
  r.cells.reserve(family.dims.size());
  for (size_t i = 0; i < family.dims.size(); ++i) {
    const int dim = feed.dims[i];
    r.cells.emplace_back(
        family.dims[i].id,
        dim < 0 ? std::nullopt : st.column_opt_text(dim_columns[static_cast<size_t>(dim)].col));
  }
  return r;
}

// Where the index on (player_name, street, played_at) puts a node among the hero's: by storage
// class (TEXT affinity leaves only null, text and blob), then bytes, then storage order.
struct DateKey {
  int storage = 0;
  std::string_view text;
};

bool date_before(const DateKey& a, const DateKey& b) {
  if (a.storage != b.storage) return a.storage < b.storage;
  return a.text < b.text;
}

// "YYYY-MM-DDTHH:MM:SS" as the number YYYYMMDDHHMMSS: among texts of exactly this form the
// numbers sort as the texts do, and far faster.
std::optional<uint64_t> stored_date_number(const std::string& text) {
  static constexpr std::string_view FORM = "dddd-dd-ddTdd:dd:dd";
  if (text.size() != FORM.size()) return std::nullopt;
  uint64_t n = 0;
  for (size_t i = 0; i < FORM.size(); ++i) {
    const char c = text[i];
    if (FORM[i] != 'd') {
      if (c != FORM[i]) return std::nullopt;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    } else {
      n = n * 10 + static_cast<uint64_t>(c - '0');
    }
  }
  return n;
}

// The hero's rows in the order the per-family query returned them through that index: by
// played_at, ties in storage order (the scan's order). `check` throws to stop.
void order_like_the_index(FamilyFeed& feed, const std::function<void()>& check) {
  const size_t n = feed.rows.size();
  std::vector<uint32_t> order;
  std::vector<std::pair<uint64_t, uint32_t>> numbered;
  numbered.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const std::optional<uint64_t> number = feed.row_date_types[i] == SQLITE_TEXT
                                               ? stored_date_number(feed.rows[i].played_at)
                                               : std::nullopt;
    if (!number) break;
    numbered.emplace_back(*number, static_cast<uint32_t>(i));
  }
  check();
  if (numbered.size() == n) {
    if (std::is_sorted(numbered.begin(), numbered.end())) return;
    std::sort(numbered.begin(), numbered.end());  // the index breaks ties: stable
    order.reserve(n);
    for (const auto& entry : numbered) order.push_back(entry.second);
  } else {
    std::vector<DateKey> keys(n);
    for (size_t i = 0; i < n; ++i) {
      const int type = feed.row_date_types[i];
      keys[i] = {type == SQLITE_NULL ? 0 : type == SQLITE_TEXT ? 1 : 2, feed.rows[i].played_at};
    }
    bool sorted = true;
    for (size_t i = 1; i < n && sorted; ++i) sorted = !date_before(keys[i], keys[i - 1]);
    if (sorted) return;
    order.resize(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&keys](uint32_t a, uint32_t b) { return date_before(keys[a], keys[b]); });
  }
  check();
  std::vector<coaching::HeroRow> rows;
  rows.reserve(n);
  for (uint32_t i : order) rows.push_back(std::move(feed.rows[i]));
  feed.rows = std::move(rows);
}

coaching::CellPools pools_of(const FamilyFeed& feed, const std::vector<DimColumn>& dim_columns,
                             const Interner& stakes) {
  coaching::CellPools pools;
  auto add = [&stakes](coaching::PoolCounts& bucket, const std::vector<Counts>& by_stake) {
    for (size_t s = 0; s < by_stake.size(); ++s) {
      if (by_stake[s].second == 0) continue;
      auto& [h, n] = bucket[stakes.text(static_cast<uint32_t>(s))];
      h += by_stake[s].first;
      n += by_stake[s].second;
    }
  };
  add(pools[{"all", "all"}], feed.whole);
  const auto& dims = feed.family->dims;
  for (size_t d = 0; d < dims.size(); ++d) {
    const auto& by_key = feed.dim_counts[d];
    for (size_t k = 0; k < by_key.size(); ++k) {
      if (by_key[k].empty()) continue;
      const Interner& keys = dim_columns[static_cast<size_t>(feed.dims[d])].keys;
      add(pools[{dims[d].id, keys.text(static_cast<uint32_t>(k))}], by_key[k]);
    }
  }
  return pools;
}

// Counts distinct texts exactly without a node per text: hashes sorted once, texts compared only
// where hashes meet.
class DistinctTexts {
 public:
  void add(std::string_view text) {
    entries_.push_back({std::hash<std::string_view>{}(text), arena_.size(), text.size()});
    arena_.append(text);
  }
  void add_all(const DistinctTexts& other) {
    for (const Entry& e : other.entries_) add(other.view(e));
  }
  long long count() {
    std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
      return a.hash != b.hash ? a.hash < b.hash : view(a) < view(b);
    });
    long long n = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (i == 0 || entries_[i].hash != entries_[i - 1].hash ||
          view(entries_[i]) != view(entries_[i - 1])) {
        ++n;
      }
    }
    return n;
  }

 private:
  struct Entry {
    size_t hash;
    size_t offset;
    size_t size;
  };
  std::string_view view(const Entry& e) const {
    return std::string_view(arena_).substr(e.offset, e.size);
  }
  std::vector<Entry> entries_;
  std::string arena_;
};

// The one-pass statement's text and how its columns map onto the families.
struct FeedLayout {
  std::string sql;
  std::map<std::string, int, std::less<>> street_params;  // street -> parameter number
  int masks = 1;
  int first_scope_param = 0;
  int range_params = 0;                // first of two rowid-range parameters, or 0
  std::vector<int> dim_cols;           // per distinct dimension text, its column
  std::vector<std::vector<int>> dims;  // per family, per dim: index into dim_cols, or -1
};

FeedLayout feed_layout(const std::vector<coaching::Family>& families,
                       const detail::Conditions& scope, bool ranged) {
  FeedLayout out;
  // Parameters: ?1 the hero, ?2 "PREFLOP", one per other street, the rowid range when `ranged`;
  // the scope's own "?" follow the highest of these.
  out.street_params = {{"PREFLOP", 2}};
  // PREFLOP first: most nodes are preflop, and the street is compared in this order.
  std::vector<std::pair<std::string, std::vector<size_t>>> by_street{{"PREFLOP", {}}};
  for (size_t i = 0; i < families.size(); ++i) {
    const std::string& street = families[i].street;
    auto [it, added] =
        out.street_params.try_emplace(street, 2 + static_cast<int>(out.street_params.size()));
    if (added) by_street.emplace_back(street, std::vector<size_t>{});
    for (auto& [s, members] : by_street) {
      if (s == street) members.push_back(i);
    }
  }
  int next_param = 2 + static_cast<int>(out.street_params.size());
  if (ranged) {
    out.range_params = next_param;
    next_param += 2;
  }
  out.first_scope_param = next_param;
  auto street_is = [&out](const std::string& street) {
    return "street = ?" + std::to_string(out.street_params.at(street));
  };

  std::string& sql = out.sql;
  sql =
      "SELECT hand_id, played_at, stakes_label, pot_bb, facing_frac, profit_bb, board_class, "
      "position, pf_raiser_pos, hole";
  out.masks = families.empty() ? 1 : mask_of(families.size() - 1) + 1;
  for (int m = 0; m < out.masks; ++m) {
    if (m == 0) {
      sql += ", (CASE player_name = ?1 WHEN 1 THEN " + std::to_string(WHO_HERO) + " WHEN 0 THEN " +
             std::to_string(WHO_POOL) + " ELSE 0 END) + (CASE street";
    } else {
      sql += ", (CASE street";
    }
    for (const auto& [street, members] : by_street) {
      std::string value = m == 0 && street == "PREFLOP" ? std::to_string(PREFLOP_BIT) : "0";
      for (size_t i : members) {
        if (mask_of(i) != m) continue;
        value += " + (CASE WHEN " + families[i].base + " THEN " + std::to_string(in_bit(i)) +
                 " + (CASE WHEN (" + families[i].target + ") THEN " + std::to_string(hit_bit(i)) +
                 " ELSE 0 END) ELSE 0 END)";
      }
      sql += " WHEN ?" + std::to_string(out.street_params.at(street)) + " THEN " + value;
    }
    sql += " ELSE 0 END)";
  }

  // Each distinct dimension text is one column, built only for nodes of a family that uses it.
  std::vector<std::string> dim_sqls;
  std::vector<std::vector<std::pair<std::string, std::vector<size_t>>>> users;  // per column
  out.dims.resize(families.size());
  for (size_t i = 0; i < families.size(); ++i) {
    for (const coaching::Dim& d : families[i].dims) {
      if (d.sql.empty()) {
        out.dims[i].push_back(-1);
        continue;
      }
      const auto found = std::find(dim_sqls.begin(), dim_sqls.end(), d.sql);
      const size_t c = static_cast<size_t>(found - dim_sqls.begin());
      if (found == dim_sqls.end()) {
        dim_sqls.push_back(d.sql);
        users.emplace_back();
        out.dim_cols.push_back(FEED_FIRST_MASK + out.masks + static_cast<int>(c));
      }
      out.dims[i].push_back(static_cast<int>(c));
      auto& by = users[c];
      auto at = std::find_if(by.begin(), by.end(),
                             [&](const auto& entry) { return entry.first == families[i].street; });
      if (at == by.end()) at = by.emplace(by.end(), families[i].street, std::vector<size_t>{});
      at->second.push_back(i);
    }
  }
  for (size_t c = 0; c < dim_sqls.size(); ++c) {
    std::string guard;
    for (const auto& [street, members] : users[c]) {
      if (!guard.empty()) guard += " OR ";
      guard += "(" + street_is(street) + " AND (";
      for (size_t k = 0; k < members.size(); ++k) {
        if (k > 0) guard += " OR ";
        guard += "(" + families[members[k]].base + ")";
      }
      guard += "))";
    }
    sql += ", CASE WHEN " + guard + " THEN " + dim_sqls[c] + " END";
  }
  sql += " FROM decision_nodes";
  std::string where;
  if (ranged) {
    where = "rowid >= ?" + std::to_string(out.range_params) + " AND rowid <= ?" +
            std::to_string(out.range_params + 1);
  }
  if (!scope.sql().empty()) where += (where.empty() ? "" : " AND ") + scope.sql();
  if (!where.empty()) sql += " WHERE " + where;
  return out;
}

// One scan over all the scope's nodes, or over one rowid range of them.
struct FeedScan {
  std::vector<FamilyFeed> feeds;
  std::vector<DimColumn> dim_columns;
  Interner stakes;
  DistinctTexts hero_hands;

  FeedScan(const FeedLayout& layout, const std::vector<coaching::Family>& families) {
    for (int col : layout.dim_cols) dim_columns.emplace_back().col = col;
    feeds.resize(families.size());
    for (size_t i = 0; i < families.size(); ++i) {
      feeds[i].family = &families[i];
      feeds[i].with_solver = solver_benchmark(families[i]);
      feeds[i].dims = layout.dims[i];
      feeds[i].dim_counts.resize(families[i].dims.size());
    }
  }

  // `check` throws to stop; it runs every STOP_CHECK_NODES nodes.
  void run(Connection& conn, const FeedLayout& layout, const std::string& hero,
           const detail::Conditions& scope, std::optional<std::pair<int64_t, int64_t>> range,
           const std::function<void()>& check) {
    Statement st = conn.prepare(layout.sql);
    st.bind(1, hero);
    for (const auto& [street, index] : layout.street_params) st.bind(index, street);
    if (range) {
      st.bind(layout.range_params, range->first);
      st.bind(layout.range_params + 1, range->second);
    }
    bind_values(st, scope.params(), layout.first_scope_param);

    sqlite3_stmt* raw = st.raw();
    const auto masks = static_cast<size_t>(layout.masks);
    std::vector<int64_t> mask(masks);
    std::string last_hand;
    bool any_hand = false;
    long long node = 0;
    while (st.step()) {
      if (++node % STOP_CHECK_NODES == 0) check();
      mask[0] = sqlite3_column_int64(raw, FEED_FIRST_MASK);
      const int64_t who = mask[0] & 3;
      if (who == 0) continue;  // no player: neither the hero's (=) nor the pool's (<>)
      for (size_t m = 1; m < masks; ++m) {
        mask[m] = sqlite3_column_int64(raw, FEED_FIRST_MASK + static_cast<int>(m));
      }
      if (who == WHO_HERO && (mask[0] & PREFLOP_BIT) != 0 &&
          sqlite3_column_type(raw, FEED_HAND_ID) != SQLITE_NULL) {
        // A hand's nodes are stored together: most repeats end at this comparison.
        const std::string_view hand = text_at(raw, FEED_HAND_ID);
        if (!any_hand || hand != last_hand) {
          any_hand = true;
          last_hand = hand;
          hero_hands.add(hand);
        }
      }
      int date_type = -1;
      std::optional<uint32_t> stake;
      for (size_t i = 0; i < feeds.size(); ++i) {
        const int64_t bits = mask[static_cast<size_t>(mask_of(i))];
        if ((bits & in_bit(i)) == 0) continue;
        FamilyFeed& feed = feeds[i];
        const bool hit = (bits & hit_bit(i)) != 0;
        if (who == WHO_HERO) {
          // The type before any text conversion can change it.
          if (date_type < 0) date_type = sqlite3_column_type(raw, FEED_PLAYED_AT);
          feed.rows.push_back(hero_row(st, feed, dim_columns, hit));
          feed.row_date_types.push_back(date_type);
          continue;
        }
        if (!stake) stake = stakes.id(text_at(raw, FEED_STAKES));
        tally(feed.whole, *stake, hit);
        for (size_t d = 0; d < feed.dims.size(); ++d) {
          if (feed.dims[d] < 0) continue;
          DimColumn& dim = dim_columns[static_cast<size_t>(feed.dims[d])];
          if (dim.fetched_at != node) {
            dim.fetched_at = node;
            dim.key.reset();
            if (sqlite3_column_type(raw, dim.col) != SQLITE_NULL) {
              dim.key = dim.keys.id(text_at(raw, dim.col));
            }
          }
          if (!dim.key) continue;
          auto& by_key = feed.dim_counts[d];
          if (by_key.size() <= *dim.key) by_key.resize(*dim.key + 1);
          tally(by_key[*dim.key], *stake, hit);
        }
      }
    }
  }
};

void add_pools(coaching::CellPools& into, const coaching::CellPools& from) {
  for (const auto& [cell, by_stake] : from) {
    coaching::PoolCounts& bucket = into[cell];
    for (const auto& [stake, counts] : by_stake) {
      auto& [h, n] = bucket[stake];
      h += counts.first;
      n += counts.second;
    }
  }
}

// One family's parts of every scan joined in storage order, as one scan would have given them.
void join_family(std::vector<FeedScan>& scans, size_t family, FamiliesFeed& out_rows_and_pools,
                 std::mutex& out_mutex, const std::function<void()>& check) {
  FamilyFeed& feed = scans.front().feeds[family];
  coaching::CellPools pools = pools_of(feed, scans.front().dim_columns, scans.front().stakes);
  for (size_t s = 1; s < scans.size(); ++s) {
    FamilyFeed& part = scans[s].feeds[family];
    feed.rows.insert(feed.rows.end(), std::make_move_iterator(part.rows.begin()),
                     std::make_move_iterator(part.rows.end()));
    feed.row_date_types.insert(feed.row_date_types.end(), part.row_date_types.begin(),
                               part.row_date_types.end());
    add_pools(pools, pools_of(part, scans[s].dim_columns, scans[s].stakes));
  }
  check();
  order_like_the_index(feed, check);
  std::lock_guard lock(out_mutex);
  out_rows_and_pools.rows[feed.family->id] = std::move(feed.rows);
  out_rows_and_pools.pools[feed.family->id] = std::move(pools);
}

long long count_hero_hands(std::vector<FeedScan>& scans) {
  DistinctTexts& hands = scans.front().hero_hands;
  for (size_t s = 1; s < scans.size(); ++s) hands.add_all(scans[s].hero_hands);
  return hands.count();
}

// Runs task(0) .. task(n - 1) on up to `threads` threads while the calling thread asks
// `should_stop` every few milliseconds. A stop sets `cancel`, which the tasks read, and ends in
// EngineCancelled at once: the tasks finish by themselves on threads the disposer joins, so
// `cancel` and whatever else they touch must live in `keep_alive`. A task's own failure is
// rethrown, not the stops it caused in the others.
void run_tasks(size_t n, size_t threads, std::function<void(size_t)> task,
               std::atomic<bool>& cancel, const StopCheck& should_stop,
               std::shared_ptr<const void> keep_alive) {
  struct Control {
    std::vector<std::exception_ptr> errors;
    std::atomic<size_t> next{0};
    size_t running = 0;
    std::mutex mutex;
    std::condition_variable done;
    std::function<void(size_t)> task;
    std::shared_ptr<const void> keep_alive;
  };
  auto control = std::make_shared<Control>();
  control->errors.resize(n);
  control->running = std::max<size_t>(1, std::min(threads, n));
  control->task = std::move(task);
  control->keep_alive = std::move(keep_alive);
  auto pool = std::make_shared<std::vector<std::jthread>>();
  const size_t started = control->running;
  for (size_t t = 0; t < started; ++t) {
    pool->emplace_back([control, n, &cancel] {
      for (size_t i = control->next++; i < n && !cancel; i = control->next++) {
        try {
          control->task(i);
        } catch (...) {
          control->errors[i] = std::current_exception();
          cancel = true;
        }
      }
      std::lock_guard lock(control->mutex);
      --control->running;
      control->done.notify_all();
    });
  }
  {
    std::unique_lock lock(control->mutex);
    // Asked at least once, after the last task too, so every run has the same checks to stop at.
    for (;;) {
      const bool finished = control->running == 0;
      if (should_stop && should_stop()) {
        cancel = true;
        lock.unlock();
        // Joined by the disposer, never here: a task may be in the middle of a long step.
        background_disposer().dispose(std::move(pool));
        throw EngineCancelled();
      }
      if (finished) break;
      control->done.wait_for(lock, STOP_POLL);
    }
  }
  pool.reset();  // every task has returned: the joins are immediate
  for (const std::exception_ptr& error : control->errors) {
    if (!error) continue;
    try {
      std::rethrow_exception(error);
    } catch (const EngineCancelled&) {
    }
  }
}

// What the scanning and joining tasks of one split feed share. The tasks own it with the
// caller, so a stop returns at once while they end by themselves.
struct SplitRun {
  SplitRun(std::string db_path_, std::string version_, std::vector<coaching::Family> families_,
           std::string hero_, detail::Conditions scope_)
      : db_path(std::move(db_path_)),
        version(std::move(version_)),
        families(std::move(families_)),
        hero(std::move(hero_)),
        scope(std::move(scope_)),
        layout(feed_layout(families, scope, true)) {}

  const std::string db_path;
  const std::string version;
  const std::vector<coaching::Family> families;  // the scans point into it
  const std::string hero;
  const detail::Conditions scope;
  const FeedLayout layout;
  std::vector<FeedScan> scans;
  std::atomic<bool> cancel{false};
  std::mutex mutex;  // guards `moved` and `out`
  bool moved = false;
  FamiliesFeed out;
};

}  // namespace

FamiliesFeed feed_families(Connection& conn, const std::vector<coaching::Family>& families,
                           const std::string& hero, const detail::Conditions& scope,
                           const StopCheck& should_stop) {
  const FeedLayout layout = feed_layout(families, scope, false);
  const auto check = [&should_stop] { check_stop(should_stop); };
  check();
  std::vector<FeedScan> scans;
  scans.emplace_back(layout, families);
  // The shared connection has no progress handler: the scan asks for itself too.
  scans.front().run(conn, layout, hero, scope, std::nullopt, check);
  FamiliesFeed out;
  out.hero_hands = count_hero_hands(scans);
  std::mutex mutex;
  for (size_t i = 0; i < families.size(); ++i) {
    check();
    join_family(scans, i, out, mutex, check);
  }
  return out;
}

FamiliesFeed feed_families_split(const std::string& db_path, Connection& conn,
                                 const std::string& version,
                                 const std::vector<coaching::Family>& families,
                                 const std::string& hero, const detail::Conditions& scope,
                                 const StopCheck& should_stop, int workers,
                                 long long min_nodes_per_worker) {
  check_stop(should_stop);
  int64_t first = 0;
  int64_t last = 0;
  {
    // Two subqueries: MIN and MAX side by side in one aggregate make the engine scan the table
    // instead of looking at its two ends.
    Statement st = conn.prepare(
        "SELECT (SELECT MIN(rowid) FROM decision_nodes), (SELECT MAX(rowid) FROM decision_nodes)");
    if (st.step() && !st.is_null(0)) {
      first = st.column_int64(0);
      last = st.column_int64(1);
    }
  }
  // Unsigned, so any rowids give the count (the whole 64-bit range wraps to 0: taken as the most).
  uint64_t span = static_cast<uint64_t>(last) - static_cast<uint64_t>(first) + 1;
  if (span == 0) span = std::numeric_limits<uint64_t>::max();
  if (workers <= 0) workers = std::min(MAX_SPLIT_WORKERS, default_worker_count());
  const uint64_t wanted =
      std::min<uint64_t>(static_cast<uint64_t>(std::max(1, workers)),
                         span / static_cast<uint64_t>(std::max(1LL, min_nodes_per_worker)));
  if (wanted <= 1) return feed_families(conn, families, hero, scope, should_stop);
  const uint64_t step = span / wanted;

  const auto n = static_cast<size_t>(wanted);
  auto run = std::make_shared<SplitRun>(db_path, version, families, hero, scope);
  run->scans.reserve(n);
  for (size_t i = 0; i < n; ++i) run->scans.emplace_back(run->layout, run->families);
  const auto cancelled = [run] {
    if (run->cancel) throw EngineCancelled();
  };
  run_tasks(
      n, n,
      [run, n, first, last, step, cancelled](size_t i) {
        // Equal rowid ranges, the last one up to the end.
        const auto from = static_cast<int64_t>(static_cast<uint64_t>(first) + step * i);
        const int64_t to =
            i + 1 == n ? last : static_cast<int64_t>(static_cast<uint64_t>(from) + step - 1);
        try {
          // Only the calling thread asks the caller's stop check; workers read the flag.
          ReadOnlyConnection ro(run->db_path, [run] { return run->cancel.load(); });
          // Each connection has its own snapshot: a commit since the caller's first read shows
          // in the version, and then the caller's own connection scans everything instead.
          if (data_version(ro.conn) != run->version) {
            std::lock_guard lock(run->mutex);
            run->moved = true;
            run->cancel = true;
            return;
          }
          run->scans[i].run(ro.conn, run->layout, run->hero, run->scope, std::pair{from, to},
                            cancelled);
        } catch (const SqliteError&) {
          // Interrupted by the flag: a stop, not a failure.
          if (run->cancel) throw EngineCancelled();
          throw;
        }
      },
      run->cancel, should_stop, run);
  {
    std::lock_guard lock(run->mutex);
    if (run->moved) {
      background_disposer().dispose(std::move(run));
      return feed_families(conn, families, hero, scope, should_stop);
    }
  }

  // Joining the parts is a fair share of the work too: one task per family, and the hands.
  run_tasks(
      families.size() + 1, n,
      [run, cancelled](size_t i) {
        if (i == run->families.size()) {
          const long long hands = count_hero_hands(run->scans);
          std::lock_guard lock(run->mutex);
          run->out.hero_hands = hands;
        } else {
          join_family(run->scans, i, run->out, run->mutex, cancelled);
        }
      },
      run->cancel, should_stop, run);
  FamiliesFeed out;
  {
    std::lock_guard lock(run->mutex);
    out = std::move(run->out);
  }
  background_disposer().dispose(std::move(run));
  out.scans = static_cast<int>(n);
  return out;
}

}  // namespace quillrake::database
