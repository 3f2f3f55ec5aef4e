#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <utility>

#include "database/query_conditions.h"
#include "database/stats_rows.h"
#include "database/stats_summary.h"
#include "database/summary_accumulator.h"
#include "database/summary_lines.h"
#include "database/summary_population.h"
#include "database/summary_tables.h"

// The summary writer: keeps the summary up to date beside an import's writes, summing a batch's
// new rows on a thread of its own while the batch is written.
namespace quillrake::database::detail {

namespace {

thread_local long long read_backs = 0;

// The column types whose stored form of the writer's values is known here.
enum class Affinity { integer, real, text, other };

Affinity affinity_of(std::string type) {
  std::transform(type.begin(), type.end(), type.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  const auto has = [&](std::string_view part) { return type.find(part) != std::string::npos; };
  if (has("INT")) return Affinity::integer;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return Affinity::text;
  if (type.empty() || has("BLOB")) return Affinity::other;
  if (has("REAL") || has("FLOA") || has("DOUB")) return Affinity::real;
  return Affinity::integer;  // NUMERIC: integers and reals are kept as in an INTEGER column
}

}  // namespace

// The writer's stats rows summed as the file stores them, without reading them back: each
// value as its column's type keeps it. Rows it cannot follow exactly (text where a number is
// summed, a number where a key is text, a null the column replaces with its default, a start
// time that is not plain ASCII, two rows of one hand and player) are read back instead.
class SummaryWriter::HeldRows {
 public:
  // None when a column the summary reads is not one of the writer's or has a type not followed.
  static std::shared_ptr<const HeldRows> for_file(Connection& conn) {
    std::map<std::string, std::pair<Affinity, bool>> types;
    Statement st =
        conn.prepare("SELECT name, type, \"notnull\" FROM pragma_table_info('hand_player_stats')");
    while (st.step())
      types[st.column_text(0)] = {affinity_of(st.column_text(1)), st.column_int64(2) != 0};
    auto out = std::make_shared<HeldRows>();
    const auto place = [&](std::string_view name, bool text) -> std::optional<Column> {
      const auto at = std::find(STATS_COLS.begin(), STATS_COLS.end(), name);
      const auto type = types.find(std::string(name));
      if (at == STATS_COLS.end() || type == types.end()) return std::nullopt;
      const Affinity a = type->second.first;
      if (text ? a != Affinity::text : a != Affinity::integer && a != Affinity::real)
        return std::nullopt;
      return Column{static_cast<std::size_t>(at - STATS_COLS.begin()), a, type->second.second};
    };
    for (std::string_view name :
         {"player_name", "played_at", "stakes_label", "source", "session_type", "position"}) {
      const auto c = place(name, true);
      if (!c) return nullptr;
      out->key_.push_back(*c);
    }
    for (std::string_view name : EXTRA_ARGS) {
      const auto c = place(name, false);
      if (!c) return nullptr;
      out->numbers_.push_back(*c);
    }
    for (const std::string& name : row_columns()) {
      const auto c = place(name, false);
      if (!c) return nullptr;
      out->numbers_.push_back(*c);
    }
    const auto id = std::find(STATS_COLS.begin(), STATS_COLS.end(), "hand_id");
    if (id == STATS_COLS.end()) return nullptr;
    out->hand_id_ = static_cast<std::size_t>(id - STATS_COLS.begin());
    return out;
  }

  // Adds `rows` to `acc`; false when one of them is not followed, and `acc` is then of no use.
  bool add(const std::vector<const SqlRow*>& rows, Accumulator& acc) const {
    std::unordered_set<std::string> seen;
    std::vector<StoredNumber> numbers(numbers_.size());
    for (const SqlRow* row : rows) {
      if (row->size() != STATS_COLS.size()) return false;
      Accumulator::RowKey key;
      for (std::size_t i = 0; i < key.size(); ++i) {
        const SqlValue& v = (*row)[key_[i].at];
        if (const auto* text = std::get_if<std::string>(&v))
          key[i] = {SQLITE_TEXT, *text};
        else if (!std::holds_alternative<std::monostate>(v) || key_[i].not_null)
          return false;
      }
      const auto* id = std::get_if<std::string>(&(*row)[hand_id_]);
      if (!id || key[0].type != SQLITE_TEXT) return false;
      std::string pair = *id;
      pair.push_back('\0');
      pair.append(key[0].bytes);
      if (!seen.insert(std::move(pair)).second) return false;
      if (key[1].type == SQLITE_TEXT) {
        if (!plain_day(key[1].bytes)) return false;
        key[1].bytes = key[1].bytes.substr(0, 10);
      }
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        const SqlValue& v = (*row)[numbers_[i].at];
        if (std::holds_alternative<std::string>(v)) return false;
        numbers[i] = stored(v, numbers_[i].affinity);
      }
      acc.add(key, numbers.data(), numbers.data() + EXTRA_ARGS.size());
    }
    return true;
  }

 private:
  struct Column {
    std::size_t at;  ///< in the writer's row
    Affinity affinity;
    bool not_null;
  };

  // The first ten characters are the first ten bytes.
  static bool plain_day(std::string_view t) {
    const std::string_view head = t.substr(0, 10);
    return std::all_of(head.begin(), head.end(),
                       [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; });
  }

  // A number or null as a column of `a` keeps it: a real column keeps reals; an integer one
  // keeps a real that an integer holds exactly as that integer. NaN is bound as null.
  static StoredNumber stored(const SqlValue& v, Affinity a) {
    if (const auto* whole = std::get_if<std::int64_t>(&v)) {
      if (a == Affinity::real) return {SQLITE_FLOAT, 0, static_cast<double>(*whole)};
      return {SQLITE_INTEGER, *whole, 0};
    }
    const auto* real = std::get_if<double>(&v);
    if (!real || std::isnan(*real)) return {};
    const double r = *real;
    if (a == Affinity::real) return {SQLITE_FLOAT, 0, r == 0 ? 0.0 : r};
    constexpr double LIMIT = 9223372036854775808.0;  // 2^63
    if (r > -LIMIT && r < LIMIT) {
      const auto ix = static_cast<std::int64_t>(r);
      if (static_cast<double>(ix) == r && ix != std::numeric_limits<std::int64_t>::min())
        return {SQLITE_INTEGER, ix, 0};
    }
    return {SQLITE_FLOAT, 0, r};
  }

  std::vector<Column> key_, numbers_;
  std::size_t hand_id_ = 0;
};

SummaryWriter::SummaryWriter(Connection& conn, const std::optional<std::string>& player)
    : conn_(conn), population_(std::make_unique<PopulationWriter>(conn)) {
  try {
    active_ = stats_summary_current(conn_);
    if (active_ && player && !player->empty() && !is_summarised(conn_, *player))
      pending_player_ = *player;
    if (active_) held_ = HeldRows::for_file(conn_);
  } catch (const SqliteError&) {
    active_ = false;  // a file without the summary's tables: nothing to keep
  }
}

// The sums of a batch's new rows, worked out on another thread while the batch is written.
// One thread kept for the writer's life, so that what it allocates is reused batch after batch
// (a thread per batch left memory behind each time).
struct SummaryWriter::Pending {
  using Sums = std::unique_ptr<Accumulator>;

  Pending() : thread_([this] { serve(); }) {}
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;
  ~Pending() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  // Starts `work`; the batch's sums are then `sums` (none when its rows are not followed).
  void start(std::function<Sums()> work) {
    std::packaged_task<Sums()> task(std::move(work));
    sums = task.get_future();
    {
      const std::lock_guard lock(mutex_);
      task_ = std::move(task);
    }
    wake_.notify_one();
  }

  std::future<Sums> sums;

 private:
  void serve() {
    for (;;) {
      std::packaged_task<Sums()> task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || task_.valid(); });
        if (!task_.valid()) return;
        task = std::move(task_);
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::packaged_task<Sums()> task_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

SummaryWriter::~SummaryWriter() { drop_batch(); }

void SummaryWriter::drop_batch() noexcept {
  if (!pending_ || !pending_->sums.valid()) return;
  try {
    pending_->sums.wait();
    pending_->sums = {};
  } catch (...) {
    // Waiting only fails when the work never ran: nothing holds the rows then.
  }
}

void SummaryWriter::before_rows(const std::vector<std::string>& hand_ids,
                                const std::vector<const SqlRow*>& rows) {
  drop_batch();
  ids_.clear();
  if (population_->active() && !hand_ids.empty()) {
    const std::vector<SqlValue> batch{SqlValue(json_text_list(hand_ids))};
    Statement any = conn_.prepare("SELECT 1 FROM hand_player_stats s WHERE " +
                                  std::string(OF_BATCH) + " LIMIT 1");
    bind_values(any, batch);
    population_->before_rows(batch, any.step());
    ids_ = batch;
  }
  if (!active_) return;
  if (pending_player_) {
    // Within the first batch's transaction: the player's stored rows join the summary with it.
    try {
      summarise_player(conn_, *pending_player_, {});
    } catch (const Unsummarisable& e) {
      summary_log().warning(std::string("Stats summary not kept: ") + e.what());
      unstamp(conn_);
      active_ = false;
      return;
    }
    pending_player_.reset();
  }
  ids_.clear();
  if (hand_ids.empty()) return;
  ids_ = {SqlValue(json_text_list(hand_ids))};
  players_ = summarised_players(conn_);
  {
    Statement any = conn_.prepare("SELECT 1 FROM hand_player_stats s WHERE " +
                                  std::string(OF_BATCH) + " LIMIT 1");
    bind_values(any, ids_);
    if (!any.step()) {
      // The usual case: new hands have no rows yet, so the new rows are all the hands hold.
      if (held_) {
        if (!pending_) pending_ = std::make_unique<Pending>();
        pending_->start([held = held_, players = players_, &rows] {
          auto acc = std::make_unique<Accumulator>(players, true);
          if (!held->add(rows, *acc)) return std::unique_ptr<Accumulator>();
          acc->pack(1);
          return acc;
        });
      }
      return;
    }
  }
  try {
    change_summary_rows(conn_, std::string(OF_BATCH), ids_, players_, true, -1);
    change_line_points(conn_, std::string(OF_BATCH), ids_, false);
  } catch (const Unsummarisable& e) {
    summary_log().warning(std::string("Stats summary not kept: ") + e.what());
    unstamp(conn_);
    active_ = false;
  }
}

void SummaryWriter::after_rows() {
  if (!active_ || ids_.empty() || players_.empty()) return;
  try {
    change_line_points(conn_, std::string(OF_BATCH), ids_, true);
  } catch (const Unsummarisable& e) {
    summary_log().warning(std::string("Stats summary not kept: ") + e.what());
    unstamp(conn_);
    active_ = false;
  }
}

void SummaryWriter::finish_batch() {
  population_->finish_batch(ids_);
  std::future<Pending::Sums> started;
  if (pending_) started = std::move(pending_->sums);
  if (!active_) {
    if (started.valid()) started.wait();  // the rows it reads go with the batch
    return;
  }
  try {
    Pending::Sums sums = started.valid() ? started.get() : nullptr;
    if (!sums && !ids_.empty()) {
      // Replaced hands, or rows not followed: the stored rows tell what the hands hold. A
      // replaced hand may keep rows of players its new rows do not name.
      sums = std::make_unique<Accumulator>(players_, true);
      ++read_backs;
      summarise_stored_rows(conn_, std::string(OF_BATCH), ids_, *sums);
    }
    if (sums) sums->write(conn_, 1);
  } catch (const Unsummarisable& e) {
    summary_log().warning(std::string("Stats summary not kept: ") + e.what());
    unstamp(conn_);
    active_ = false;
    return;
  }
  stamp(conn_);
}

long long summary_read_backs() { return read_backs; }

}  // namespace quillrake::database::detail
