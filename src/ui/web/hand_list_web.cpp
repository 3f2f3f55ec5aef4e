/*
 * Opens a window listing poker hands in a child process and feeds its page. The caller packs the
 * rows as text into a launch payload; in the child, open_list unpacks them, starts a ListLoader
 * that builds table cells in batches, and starts a filter session beside it. HandListApi serves
 * finished rows to the page over a data URL and answers its bridge calls for filters, replay and
 * CSV export. Loader, row requests and exports share one HandListTable, whose ready count says how
 * far rows may be read.
 */
#include "ui/web/hand_list_web.h"

#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWebEngineUrlRequestJob>
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/number_text.h"
#include "base/text.h"
#include "config/logging.h"
#include "config/saved_filters.h"
#include "config/settings.h"
#include "core/analysis/hand_notation.h"
#include "core/display/hand_list_grid.h"
#include "core/display/hand_list_rows.h"
#include "core/display/text_metrics.h"
#include "database/poker_database.h"
#include "ui/kit/asker.h"
#include "ui/kit/table_export.h"
#include "ui/web/filter_panel_page.h"
#include "ui/web/hand_replayer_web.h"
#include "ui/web/page_template.h"
#include "ui/web/web_resources.h"
#include "ui/web/web_window.h"
#include "ui/web/web_window_launch.h"

namespace quillrake::ui::web::hand_list_web {

namespace display = core::display;
using models::HandListRow;

namespace {

std::mutex opener_mutex;
ReplayOpener replay_opener;
std::mutex hook_mutex;
BatchHook batch_hook;

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The launch rows' text: a line per row, its five fields split by tabs. A backslash, tab or line
// break inside a text is written "\\", "\t" or "\n"; an absent value is an empty field, an
// empty stakes label "\e"; numbers in their shortest round-trip form.
void put_field(std::string& out, std::string_view text) {
  // The backslash itself is escaped too, so that a text holding a backslash followed by t isn't
  // read back as a tab.
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
}

void put_number(std::string& out, const std::optional<double>& value) {
  if (value) out += base::repr_float(*value);
}

// Splits a launch rows line into its fields, undoing the escapes.
std::vector<std::string> launch_fields(std::string_view line) {
  // Starts with one empty field, so a line yields one field more than it has tabs: four tabs give
  // five.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\') {
      if (++i == line.size()) throw std::runtime_error("a launch row ends in a lone backslash");
      switch (line[i]) {
        case '\\':
          fields.back() += '\\';
          break;
        case 't':
          fields.back() += '\t';
          break;
        case 'n':
          fields.back() += '\n';
          break;
        case 'e':
          fields.back() += '\0';  // marks the empty text; checked once the line is split
          break;
        default:
          throw std::runtime_error("a launch row holds an unknown escape");
      }
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::optional<double> launch_number(std::string_view field, const char* what) {
  if (field.empty()) return std::nullopt;
  double value = 0;
  // from_chars ignores the locale and takes no leading blank. The end must be the field's end, so
  // 1.5x is refused, and the finite test is needed because from_chars also parses inf and nan.
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value))
    throw std::runtime_error(std::string("launch row ") + what + " is no number");
  return value;
}

std::string upper(std::string_view text) { return qs(text).toUpper().toStdString(); }

std::string title_of(std::string_view stat_label, size_t count) {
  return std::string(stat_label) + " \u2014 " + std::to_string(count) + " hands";
}

std::string heading_of(std::string_view stat_label, size_t count) {
  return upper(stat_label) + "  \u00b7  " + std::to_string(count) +
         " hands  \u00b7  double-click to replay";
}

std::vector<std::string> argument_ids(const base::Json& value) {
  std::vector<std::string> ids;
  // Null, which a missing argument also becomes, counts as an empty list; any other non-list is an
  // error.
  if (value.is_null()) return ids;
  if (!value.is_array()) throw std::invalid_argument("hand ids must be a list");
  for (const auto& id : value) {
    if (!id.is_string()) throw std::invalid_argument("a hand id must be text");
    ids.push_back(id.get<std::string>());
  }
  return ids;
}

const base::Json& argument(const base::Json& args, size_t index) {
  // A static null gives the function something to return by reference when the argument is
  // missing, so callers can treat absent and null alike.
  static const base::Json none = nullptr;
  return args.is_array() && index < args.size() ? args[index] : none;
}

}  // namespace

// Opens its own read-only connection. replay and replay_many make one for the length of a call, so
// calls on different pool threads don't share it.
ReadOnlyDb::ReadOnlyDb(const std::string& db_path)
    : conn(database::Connection::open_read_only(db_path, READ_ONLY_BUSY_MS)) {}

std::string launch_rows_text(const std::vector<HandListRow>& rows) {
  std::string out;
  out.reserve(rows.size() * 64);
  for (const HandListRow& row : rows) {
    put_field(out, row.hand_id);
    out += '\t';
    put_field(out, row.played_at);
    out += '\t';
    if (row.stakes_label) {
      // An empty label must differ from an absent one, and put_field would write nothing for
      // either.
      if (row.stakes_label->empty()) out += "\\e";
      put_field(out, *row.stakes_label);
    }
    out += '\t';
    put_number(out, row.profit);
    out += '\t';
    put_number(out, row.ev);
    out += '\n';
  }
  return out;
}

// Turns the launch data into the object open_list reads back. The rows travel as one text instead
// of a JSON value per cell, and filters that are missing or no object become an empty object.
base::Json launch_payload(const std::vector<HandListRow>& rows, std::string_view db_path,
                          std::string_view subject_name, std::string_view stat_label,
                          std::string_view currency,
                          const std::optional<database::HandFilterSpec>& filters,
                          bool subject_is_hero) {
  base::Json out = base::Json::object();
  out["rows"] = launch_rows_text(rows);
  out["db_path"] = std::string(db_path);
  out["subject_name"] = std::string(subject_name);
  out["stat_label"] = std::string(stat_label);
  out["currency"] = std::string(currency);
  out["filters"] = filters && filters->is_object() ? *filters : base::Json::object();
  out["subject_is_hero"] = subject_is_hero;
  return out;
}

void open_hand_list_window(const std::vector<HandListRow>& rows, const database::PokerDatabase& db,
                           std::string_view subject_name, std::string_view stat_label,
                           std::string_view currency,
                           const std::optional<database::HandFilterSpec>& filters) {
  const std::optional<std::string> hero = config::get_hero_name();
  const bool is_hero = hero.has_value() && *hero == subject_name;
  launch(IDENTIFIER,
         launch_payload(rows, db.db_path(), subject_name, stat_label, currency, filters, is_hero));
}

// Reverses launch_rows_text. A line with the fields h1, t1, \e, 1.5 and nothing gives hand id h1,
// played_at t1, an empty stakes label, profit 1.5 and no ev. A malformed line throws, so a caller
// doesn't get part of the rows.
std::vector<HandListRow> rows_from_launch(const base::Json& rows) {
  if (!rows.is_string()) throw std::runtime_error("launch rows are no text");
  const std::string_view text = rows.get_ref<const std::string&>();
  std::vector<HandListRow> out;
  out.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
  // Declared outside the loop because the views in fields may point into it until the row has been
  // copied.
  std::vector<std::string> escaped;
  std::array<std::string_view, 5> fields;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) throw std::runtime_error("a launch row has no line end");
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    size_t count = 0;
    if (line.find('\\') == std::string_view::npos) {
      // Most lines hold no escape: their fields are the text between the tabs, read in place.
      for (size_t from = 0;;) {
        const size_t tab = line.find('\t', from);
        if (count == fields.size()) {
          // A sixth field sets the count to 0, so the test below refuses the line; without this
          // stop the write would run past the array.
          count = 0;  // more than five
          break;
        }
        fields[count++] = line.substr(from, tab == std::string_view::npos ? tab : tab - from);
        if (tab == std::string_view::npos) break;
        from = tab + 1;
      }
    } else {
      escaped = launch_fields(line);
      count = escaped.size() == fields.size() ? escaped.size() : 0;
      for (size_t f = 0; f < count; ++f) fields[f] = escaped[f];
    }
    if (count != fields.size()) throw std::runtime_error("a launch row is no line of five values");
    if (fields[0].empty()) throw std::runtime_error("a launch row has no hand id");
    for (size_t f = 0; f < fields.size(); ++f) {
      // A zero byte is the mark launch_fields leaves for \e. It is accepted as the whole of the
      // stakes field and nowhere else, so an id or number field holding it throws.
      const bool empty_stakes = f == 2 && fields[f].size() == 1;
      if (!empty_stakes && fields[f].find('\0') != std::string_view::npos)
        throw std::runtime_error("a launch row holds an empty text where none may be");
    }
    HandListRow& row = out.emplace_back();
    row.hand_id = fields[0];
    row.played_at = fields[1];
    // The view is built with an explicit length of 1, because from a plain literal it would stop
    // at the zero byte and be empty.
    if (fields[2] == std::string_view("\0", 1)) {
      row.stakes_label = std::string();
    } else if (!fields[2].empty()) {
      row.stakes_label = std::string(fields[2]);
    }
    row.profit = launch_number(fields[3], "profit");
    row.ev = launch_number(fields[4], "ev");
  }
  return out;
}

// Describes the list to the page before it has any row: texts, column indexes, colours, text
// advances and kerning. open_list adds the filters entry and child_window the rows URL.
base::Json page_head(size_t count, std::string_view stat_label) {
  base::Json columns = base::Json::array();
  for (std::string_view title : display::COLUMNS) columns.push_back(std::string(title));
  base::Json position_order = base::Json::array();
  for (std::string_view label : display::POSITION_SORT_ORDER)
    position_order.push_back(std::string(label));
  base::Json ranks = base::Json::array();
  for (char rank : core::analysis::GRID_RANKS) ranks.push_back(std::string(1, rank));
  base::Json grid = base::Json::array();
  for (const auto& line : core::analysis::grid_layout())
    for (const std::string& notation : line) grid.push_back(notation);

  base::Json out = base::Json::object();
  out["title"] = title_of(stat_label, count);
  out["heading"] = heading_of(stat_label, count);
  out["heading_label"] = upper(stat_label);
  out["count"] = count;
  out["columns"] = std::move(columns);
  out["widths"] = display::COLUMN_WIDTHS;
  out["card_cols"] = display::CARD_COLS;
  out["amount_cols"] = display::AMOUNT_COLS;
  out["date_col"] = display::DATE_COL;
  out["stake_col"] = display::STAKE_COL;
  out["position_col"] = display::POSITION_COL;
  out["position_order"] = std::move(position_order);
  out["all_label"] = std::string(display::ALL_POSITIONS_LABEL);
  out["ranks"] = std::move(ranks);
  out["grid"] = std::move(grid);
  out["grid_colors"] = {{"cell", display::GRID_CELL_BG},
                        {"seen", display::GRID_SEEN_TARGET},
                        {"seen_text", display::GRID_SEEN_FG},
                        {"unseen_text", display::GRID_UNSEEN_FG}};
  out["range_tooltip"] = std::string(display::RANGE_TOOLTIP);
  out["qt_advances"] = display::advances_json();
  out["qt_kerning"] = display::kerning_json();
  return out;
}

namespace {

// rows_part() for rows the caller knows to be worked out (the ones it has just built).
std::string encode_rows(const display::HandListTable& table, size_t from, size_t to) {
  // The part's texts, each once: most columns repeat a few texts over many rows.
  std::unordered_map<std::string_view, int> index_of;
  index_of.reserve((to - from) * 4);  // about the part's distinct texts
  // Holds views, not copies: they point into the table's data or into made, and both must stay put
  // until the output is written.
  std::vector<std::string_view> strings;
  // A deque doesn't move its elements when it grows; in a vector, growth could move short strings
  // and leave the stored views dangling.
  std::deque<std::string> made;  // texts put together here, kept while the part is written
  const auto index = [&](std::string_view text) {
    // The new text's index is the current length of strings, so the third distinct text gets 2; a
    // text seen before keeps its first index and isn't added.
    const auto [it, added] = index_of.emplace(text, static_cast<int>(strings.size()));
    if (added) strings.push_back(text);
    return it->second;
  };
  // A text put together in a reused buffer: kept only when the part has not got it yet.
  const auto index_made = [&](const std::string& text) {
    // Looks the text up without copying it. On a miss it is copied into made first, since a key
    // viewing the reused buffer would change with the next row.
    if (const auto it = index_of.find(text); it != index_of.end()) return it->second;
    return index(made.emplace_back(text));
  };
  std::string scratch;
  char digits[16];
  // Holds for each row in turn: the hand id, the available flag, one entry per column, the
  // colours, and the position with hole cards. Apart from the flag, a number is an index into
  // strings, and -1 means there is no text to send. The page has to read the numbers in this same
  // order.
  std::vector<int> cells;
  cells.reserve((to - from) * ROW_INTS);
  for (size_t i = from; i < to; ++i) {
    const display::CellsView view = table.view(i);
    cells.push_back(index(table.row(i).hand_id));
    cells.push_back(view.available ? 1 : 0);
    for (size_t col = 0; col < display::COLUMN_COUNT; ++col)
      cells.push_back(view.kind[col] == display::CellKind::none ? -1 : index(view.text[col]));
    // The colours of a row are one text of column and colour lines: columns 3 and 7 coloured a and
    // b give 3, a, 7, b on four lines. Rows coloured alike therefore share one string.
    scratch.clear();
    for (size_t col = 0; col < display::COLUMN_COUNT; ++col) {
      if (view.color[col].empty()) continue;
      if (!scratch.empty()) scratch += '\n';
      scratch.append(digits, std::to_chars(digits, digits + sizeof digits, col).ptr);
      scratch += '\n';
      scratch += view.color[col];
    }
    cells.push_back(scratch.empty() ? -1 : index_made(scratch));
    // The position and hole cards the page reads from their cells, unless they differ.
    const auto cell_of = [&](int col, display::CellKind kind) {
      const auto c = static_cast<size_t>(col);
      return view.available && view.kind[c] == kind ? view.text[c] : std::string_view();
    };
    // An empty position cell stands for a dash here, so a row whose position is the dash and whose
    // hole text matches still costs no extra string.
    std::string_view position = cell_of(display::POSITION_COL, display::CellKind::text);
    if (position.empty()) position = "\u2014";
    const std::string_view hole = cell_of(display::CARD_COLS[0], display::CellKind::cards);
    if (view.position == position && view.hole == hole) {
      cells.push_back(-1);
    } else {
      scratch.assign(view.position);
      scratch += '\n';
      scratch += view.hole;
      cells.push_back(index_made(scratch));
    }
  }

  std::string out;
  size_t text_bytes = 0;
  for (std::string_view text : strings) text_bytes += text.size() + 4;
  out.reserve(text_bytes + cells.size() * 5 + 96);
  out += "{\"from\": " + std::to_string(from) + ", \"count\": " + std::to_string(to - from) +
         ", \"strings\": [";
  for (size_t k = 0; k < strings.size(); ++k) {
    if (k > 0) out += ", ";
    base::append_json_string(out, strings[k], base::JSON_PAGE);
  }
  out += "], \"cells\": [";
  for (size_t k = 0; k < cells.size(); ++k) {
    if (k > 0) out += ',';
    const auto end = std::to_chars(digits, digits + sizeof digits, cells[k]).ptr;
    out.append(digits, end);
  }
  out += "]}";
  return out;
}

}  // namespace

std::string rows_part(const display::HandListTable& table, size_t from, size_t to) {
  // Rows at or past ready() may still be under construction on loader threads, so they are
  // refused. An empty range such as 5 to 5 is allowed and gives a part without cells.
  if (from > to || to > table.ready()) throw std::out_of_range("rows not ready");
  return encode_rows(table, from, to);
}

// Wraps texts that are already JSON, so they are joined without being parsed or escaped again.
// count is the caller's total over the chunks; each chunk also carries its own from and count.
std::string part_of_chunks(size_t from, size_t count, const std::vector<std::string>& chunks) {
  size_t bytes = 64;
  for (const auto& chunk : chunks) bytes += chunk.size() + 2;
  std::string out;
  out.reserve(bytes);
  out += "{\"from\": " + std::to_string(from) + ", \"count\": " + std::to_string(count) +
         ", \"chunks\": [";
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (i > 0) out += ", ";
    out += chunks[i];
  }
  out += "]}";
  return out;
}

BatchHook set_batch_hook(BatchHook hook) {
  std::lock_guard lock(hook_mutex);
  // Returns the previous hook so that a caller can put it back. A loader copies the hook when its
  // run starts, so a change doesn't reach a loader already past that point.
  return std::exchange(batch_hook, std::move(hook));
}

namespace {

BatchHook current_batch_hook() {
  std::lock_guard lock(hook_mutex);
  return batch_hook;
}

int load_workers() {
  const unsigned cores = std::thread::hardware_concurrency();
  // Leaves two cores for other work: 8 cores give 6, before the upper limit applies.
  // hardware_concurrency may return 0 for unknown; the resulting -2 is then raised to 1.
  return std::clamp(static_cast<int>(cores) - 2, 1, MAX_LOAD_WORKERS);
}

}  // namespace

// thread_ begins run() as soon as it is constructed, so the other members it reads have to be
// declared before it: initialisation follows the order of declaration, not of this list.
ListLoader::ListLoader(std::shared_ptr<display::HandListTable> table, std::string db_path,
                       std::string subject, std::string currency, LoaderOptions options)
    : table_(std::move(table)),
      db_path_(std::move(db_path)),
      subject_(std::move(subject)),
      currency_(std::move(currency)),
      options_(std::move(options)),
      thread_([this] { run(); }) {}

ListLoader::~ListLoader() {
  // The order matters: stop_ is set first, so a thread that widen() wakes sees it and opens no
  // connection; join() then waits for run() to return.
  stop_ = true;
  widen();
  thread_.join();
}

void ListLoader::wait_to_widen() {
  std::unique_lock lock(widen_mutex_);
  // Returns when widen() has been called or the time is up, so loading speeds up even if the page
  // asks for no more rows. The predicate covers spurious wake-ups and a widen() that came before
  // the wait.
  widen_changed_.wait_for(lock, std::chrono::milliseconds(EARLY_LOAD_WAIT_MS),
                          [this] { return widened_; });
}

void ListLoader::widen() {
  {
    std::lock_guard lock(widen_mutex_);
    // The flag is set under the lock so that a thread between its test and its sleep cannot miss
    // the change; nothing here resets it, so one call opens the gate for good.
    widened_ = true;
  }
  widen_changed_.notify_all();
}

// Hands out a chunk at most once, moving its text out. The chunk must start exactly at first and
// not run past end: 128 rows at 256 fit an end of 384 but not one of 300, and then stay stored.
std::optional<std::pair<size_t, std::string>> ListLoader::take_chunk(size_t first, size_t end) {
  std::lock_guard lock(chunks_mutex_);
  const auto it = chunks_.find(first);
  if (it == chunks_.end() || first + it->second.first > end) return std::nullopt;
  auto chunk = std::move(it->second);
  chunks_.erase(it);
  return chunk;
}

// Runs on the loader's thread and catches what is thrown, because an exception leaving a thread's
// function ends the process. A failure is stored in the table, where rows() and load_table() pick
// it up.
void ListLoader::run() {
  try {
    database::LoadProblems problems;
    database::BatchLoadOptions options;
    options.workers = options_.workers > 0 ? options_.workers : load_workers();
    options.list_columns_only = true;  // a replay loads its hand again, whole
    options.stop = &stop_;
    options.before_batch = current_batch_hook();
    options.problems = &problems;
    // A page's threads beyond the first few start once it has asked for rows.
    const int early = options_.write_parts ? EARLY_LOAD_WORKERS : options.workers;
    std::atomic<int> started{0};
    const database::ConnectionScope connections =
        database::loading_connections(db_path_, options_.busy_ms);
    const database::ConnectionScope scope =
        [&](const std::function<void(database::Connection&)>& work) {
          // fetch_add returns the count before this thread. With early at 2, the first two get 0
          // and 1 and go on, and the third gets 2 and waits.
          if (started.fetch_add(1) >= early) wait_to_widen();
          if (!stop_) connections(work);
        };
    database::load_hands_in_batches(
        scope, table_->hand_ids(),
        [this](size_t first, size_t count, std::vector<models::Hand>&& hands) {
          if (!options_.write_parts) {
            // Without parts to write, the batch just becomes cells, and rows() finds no chunk and
            // encodes the rows itself.
            table_->build(first, count, hands, subject_, currency_);
            return;
          }
          // Written here, beside the cells and before they count as ready, so that the page's
          // parts cost a copy each and never write a batch again.
          table_->build(first, count, hands, subject_, currency_, [this](size_t from, size_t to) {
            std::string text = encode_rows(*table_, from, to);
            std::lock_guard lock(chunks_mutex_);
            chunks_.emplace(from, std::pair(to - from, std::move(text)));
          });
        },
        options);
    // A damaged hand costs its row only; the log says how many the list could not read.
    if (!problems.empty()) {
      config::get_logger(options_.logger)
          .warning("Hand list shows " + std::to_string(problems.size()) +
                   " stored hand(s) as unavailable: their stored data cannot be read");
    }
  } catch (const std::exception& e) {
    config::get_logger(options_.logger).exception(options_.failure_message);
    table_->fail(e.what());
  } catch (...) {
    config::get_logger(options_.logger).exception(options_.failure_message);
    table_->fail("unknown error");
  }
}

// Does the child's part of start-up: it parses the payload, checks the database, then sets loader
// and filter session going and returns while both may still be working. Missing required fields
// throw from at(), while currency falls back to a dollar sign.
OpenList open_list(const base::Json& data) {
  if (!data.is_object()) throw std::runtime_error("hand list payload is not an object");
  std::vector<HandListRow> rows = rows_from_launch(data.at("rows"));
  const std::string db_path = data.at("db_path").get<std::string>();
  const std::string subject = data.at("subject_name").get<std::string>();
  const std::string label = data.at("stat_label").get<std::string>();
  const std::string currency = data.value("currency", std::string("$"));
  // A database that cannot be opened fails the window before it shows.
  { ReadOnlyDb check(db_path); }

  OpenList out;
  // Keeps the two filter keys as they came, absent ones staying absent; filters_entry applies the
  // defaults later.
  out.launch_filters = base::Json::object();
  for (const char* key : {"filters", "subject_is_hero"}) {
    if (const auto it = data.find(key); it != data.end()) out.launch_filters[key] = *it;
  }
  // The filter panel's session opens on the rows in launch order.
  std::vector<std::string> ids;
  ids.reserve(rows.size());
  for (const HandListRow& row : rows) ids.push_back(row.hand_id);

  out.table = std::make_shared<display::HandListTable>(std::move(rows));
  out.loader = std::make_shared<ListLoader>(out.table, db_path, subject, currency);
  // std::async keeps an exception in the future, so each later session() call rethrows it. The
  // lambda shares ownership of the table, and dropping the last copy of the future waits until the
  // session has been built or has failed.
  out.session =
      std::async(std::launch::async, [db_path, ids = std::move(ids), subject, table = out.table] {
        // Reading the list's filter facts takes several cores for a while: the
        // newest rows come first.
        table->wait_beyond(0, SESSION_START_WAIT_MS);
        try {
          return std::make_shared<filters::FilterSession>(db_path, ids, subject);
        } catch (...) {
          // The window is open by then: the panel stays empty and the log says why.
          config::get_logger(LOGGER).exception(FAILURE_MESSAGE);
          throw;
        }
      }).share();
  out.head = page_head(out.table->size(), label);
  base::Json filters = base::Json::object();
  const auto initial = data.find("filters");
  const auto hero = data.find("subject_is_hero");
  filters["initial"] =
      initial != data.end() && initial->is_object() ? *initial : base::Json::object();
  // Anything but an explicit false counts as the hero, including a missing key or a value that is
  // no boolean.
  filters["subject_is_hero"] = hero == data.end() || !hero->is_boolean() || hero->get<bool>();
  filters["panel_open"] = config::get_panel_open(PANEL_NAME, true);
  filters["name_limit"] = config::SAVED_NAME_LIMIT;
  out.head["filters"] = std::move(filters);
  return out;
}

// Builds the list to the end before returning, unlike open_list. The inner block ends the loader,
// and so joins its thread, before the failure is read or the table handed out.
std::shared_ptr<display::HandListTable> load_table(const base::Json& data) {
  const std::vector<HandListRow> rows = rows_from_launch(data.at("rows"));
  auto table = std::make_shared<display::HandListTable>(rows);
  {
    ListLoader loader(table, data.at("db_path").get<std::string>(),
                      data.at("subject_name").get<std::string>(),
                      data.value("currency", std::string("$")));
    while (!table->complete() && !table->failure()) table->wait_beyond(table->ready(), 1000);
  }
  if (const auto failure = table->failure()) throw std::runtime_error(*failure);
  return table;
}

base::Json filters_entry(const filters::FilterSessionOptions& options, const base::Json& data) {
  base::Json sites = base::Json::array();
  for (const auto& [source, label] : options.sites)
    sites.push_back(base::Json::array({source, label}));
  const auto initial = data.find("filters");
  const auto hero = data.find("subject_is_hero");
  base::Json out = base::Json::object();
  out["stakes"] = options.stakes;
  out["sites"] = std::move(sites);
  out["pot_max"] = options.pot_max;
  out["missing"] = options.missing;
  out["initial"] = initial != data.end() && initial->is_object() ? *initial : base::Json::object();
  out["subject_is_hero"] = hero == data.end() || !hero->is_boolean() || hero->get<bool>();
  out["panel_open"] = config::get_panel_open(PANEL_NAME, true);
  return out;
}

// The title is escaped as HTML text and the head goes in as script data through page_json; the
// four panel texts are inserted unescaped, so they must already be valid page markup.
std::string build_html(const base::Json& payload, const FilterPanelParts& filters) {
  return fill_template(resource_text(":/web/hand_list.html"),
                       {
                           {"filter_style", filters.style},
                           {"filter_button", filters.button},
                           {"filter_panel", filters.panel},
                           {"filter_script", filters.script},
                           {"title", html_escape(payload.value("title", std::string()))},
                           {"payload", page_json(payload)},
                       });
}

std::vector<std::string> csv_fields(const display::HandListTable& table, size_t index) {
  const display::CellsView cells = table.view(index);
  std::vector<std::string> fields;
  fields.reserve(display::COLUMN_COUNT);
  for (size_t col = 0; col < display::COLUMN_COUNT; ++col)
    fields.emplace_back(cells.text[col]);  // none reads as empty
  return fields;
}

namespace {

void check_ready(const display::HandListTable& table, const std::vector<size_t>& order) {
  // Takes one snapshot of the ready count. While loading goes on, an index inside the table but
  // not yet built fails like one outside it.
  const size_t ready = table.ready();
  for (size_t index : order)
    if (index >= ready) throw std::out_of_range("row index outside the list");
}

std::vector<size_t> every_row(const display::HandListTable& table) {
  std::vector<size_t> order(table.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  return order;
}

}  // namespace

std::vector<std::vector<std::string>> csv_rows(const display::HandListTable& table,
                                               const std::optional<std::vector<size_t>>& order) {
  const std::vector<size_t> rows = order ? *order : every_row(table);
  check_ready(table, rows);
  std::vector<std::vector<std::string>> out;
  out.emplace_back(display::COLUMNS.begin(), display::COLUMNS.end());
  for (size_t index : rows) out.push_back(csv_fields(table, index));
  return out;
}

ExportMessage write_csv_export(const display::HandListTable& table,
                               const std::vector<size_t>& order, const std::string& path) {
  check_ready(table, order);
  QStringList header;
  for (std::string_view title : display::COLUMNS) header << qs(title);
  const auto fields = [&](int line) {
    const display::CellsView cells = table.view(order[static_cast<size_t>(line)]);
    QStringList out;
    out.reserve(static_cast<qsizetype>(display::COLUMN_COUNT));
    for (const std::string_view text : cells.text) out << qs(text);
    return out;
  };
  const QString reason = kit::write_file_whole(
      qs(path), kit::csv_pieces(header, static_cast<int>(order.size()), fields));
  if (!reason.isEmpty())
    return {"Export Failed", "Couldn't write the file:\n" + reason.toStdString()};
  return {"Export Complete", "Exported " + std::to_string(order.size()) + " row(s) to:\n" + path};
}

void open_replay(const models::Hand& hand, std::string_view hero,
                 std::span<const models::Hand> hands, size_t start_index) {
  ReplayOpener opener;
  {
    // The opener is copied under the lock and called after it is released, so a slow opener holds
    // up no other caller and one that calls set_replay_opener doesn't deadlock.
    std::lock_guard lock(opener_mutex);
    opener = replay_opener;
  }
  if (opener) {
    opener(hand, hero, hands, start_index);
  } else {
    hand_replayer_web::open_replayer_window(hand, hero, hands, start_index);
  }
}

ReplayOpener set_replay_opener(ReplayOpener opener) {
  std::lock_guard lock(opener_mutex);
  return std::exchange(replay_opener, std::move(opener));
}

// The bulk load returns a map, so the order is restored from ids. Ids that weren't found are
// skipped, and a repeated id counts once: b, a, b with both stored gives b, a. The taken set also
// keeps a hand from being moved out twice.
std::vector<models::Hand> load_in_order(database::Connection& conn,
                                        const std::vector<std::string>& ids) {
  auto found = database::load_hands_bulk(conn, ids);
  std::vector<models::Hand> out;
  std::unordered_set<std::string> taken;
  for (const std::string& id : ids) {
    const auto it = found.find(id);
    if (it == found.end() || !taken.insert(id).second) continue;
    out.push_back(std::move(it->second));
  }
  return out;
}

HandListApi::HandListApi(std::shared_ptr<const display::HandListTable> table, std::string db_path,
                         std::string subject, SessionFuture session,
                         std::shared_ptr<ListLoader> loader, base::Json launch_filters)
    : table_(std::move(table)),
      db_path_(std::move(db_path)),
      subject_(std::move(subject)),
      session_(std::move(session)),
      loader_(std::move(loader)),
      launch_filters_(std::move(launch_filters)) {
  // Row requests get a pool of their own, so waiting for rows doesn't use up the threads of bridge
  // calls.
  rows_pool_.setMaxThreadCount(2);
  rows_url_ = "quillrake:/data/" +
              serve_data(this, [this](QWebEngineUrlRequestJob* job, const QString&,
                                      const QUrlQuery& query) { serve_rows(job, query); })
                  .toStdString() +
              "/rows";
  // A list without a session doesn't register the filter methods, so dispatch() refuses them as
  // unknown. Registration has to be done before the endpoint copies the method names.
  if (session_.valid()) {
    add_method("filter_options", [this](const base::Json&) { return filter_options(); });
    add_method("filter", [this](const base::Json& args) { return filter(argument(args, 0)); });
    add_method("spec_counts", [this](const base::Json& args) {
      return base::Json(spec_counts(argument(args, 0)));
    });
    add_method("saved_filters", [](const base::Json&) { return saved_filters(); });
    add_method("save_filter", [](const base::Json& args) {
      return save_filter(argument(args, 0), argument(args, 1));
    });
    add_method("delete_filter",
               [](const base::Json& args) { return delete_filter(argument(args, 0)); });
    add_method("set_panel_open", [](const base::Json& args) {
      set_panel_open(argument(args, 0));
      return base::Json();
    });
  }
  add_method("replay", [this](const base::Json& args) {
    const base::Json& id = argument(args, 0);
    if (!id.is_string()) throw std::invalid_argument("a hand id must be text");
    replay(id.get<std::string>());
    return base::Json();
  });
  add_method("replay_many", [this](const base::Json& args) {
    replay_many(argument_ids(argument(args, 0)));
    return base::Json();
  });
  add_method("export_csv", [this](const base::Json& args) {
    const base::Json& value = argument(args, 0);
    std::optional<std::vector<size_t>> order;
    if (!value.is_null()) {
      if (!value.is_array()) throw std::invalid_argument("row indexes must be a list");
      order.emplace();
      for (const auto& index : value) {
        // Checks the sign before the conversion, because a negative number would turn into a huge
        // size_t. Whether the index lies inside the list is left to check_ready.
        if (!index.is_number_integer() || index.get<long long>() < 0)
          throw std::invalid_argument("a row index must be a whole number");
        order->push_back(index.get<size_t>());
      }
    }
    const auto message = export_csv(order);
    if (!message) return base::Json();
    return base::Json{{"title", message->title}, {"text", message->text}};
  });
}

HandListApi::~HandListApi() {
  // The loader's threads stop before the calls that read its table are waited for.
  loader_.reset();
  rows_pool_.waitForDone();
}

// Does little on the calling thread beyond reading the query. A pool thread makes the answer, with
// errors sent as an error object in place of rows, and the reply is queued back to this object's
// thread.
void HandListApi::serve_rows(QWebEngineUrlRequestJob* job, const QUrlQuery& query) {
  bool ok = false;
  const qulonglong from = query.queryItemValue(QStringLiteral("from")).toULongLong(&ok);
  // The worker just carries the guarded pointer; it is tested on the thread that replies, as the
  // job may be gone by then.
  QPointer<QWebEngineUrlRequestJob> guarded_job(job);
  rows_pool_.start([this, guarded_job, from, ok] {
    std::string answer;
    try {
      if (!ok) throw std::invalid_argument("the first row must be a whole number");
      answer = rows(static_cast<size_t>(from));
    } catch (const std::exception& e) {
      answer = base::write_json(base::Json{{"error", e.what()}}, base::JSON_PAGE);
    }
    QByteArray bytes(answer.data(), static_cast<qsizetype>(answer.size()));
    QMetaObject::invokeMethod(
        this,
        [guarded_job, bytes = std::move(bytes)] {
          if (guarded_job) reply_data(guarded_job, bytes);
        },
        Qt::QueuedConnection);
  });
}

// Answers with the ready rows starting at from, up to a cap, waiting a limited time if there are
// none. A part with count 0 means none arrived in time or from is the table's size. A load failure
// is raised once the rows that were ready have been served.
std::string HandListApi::rows(size_t from) {
  if (from > table_->size()) throw std::out_of_range("rows beyond the list");
  // The page asks beyond its first rows once it has painted them: the loader may take the cores.
  if (from > 0 && loader_) loader_->widen();
  size_t ready = table_->ready();
  if (ready <= from && from < table_->size()) ready = table_->wait_beyond(from, PART_WAIT_MS);
  if (ready <= from) {
    if (const auto failure = table_->failure()) throw std::runtime_error(*failure);
  }
  const size_t cap = from == 0 ? FIRST_PART_ROWS : PART_ROWS;
  // The outer max keeps the range from running backwards: with from 100 and ready at 60, to is 100
  // and the part is empty.
  const size_t to = std::max(from, std::min(ready, from + cap));
  std::vector<std::string> chunks;
  size_t at = from;
  // Uses stored chunks while they join up. From 0 to 300 with chunks of 128, those at 0 and 128
  // are taken; the one at 256 would end at 384, so rows 256 to 299 are encoded below.
  while (at < to && loader_) {
    auto chunk = loader_->take_chunk(at, to);
    if (!chunk) break;  // not written, or past the part's end: the rest is written below
    chunks.push_back(std::move(chunk->second));
    at += chunk->first;
  }
  if (at < to) chunks.push_back(rows_part(*table_, at, to));
  return part_of_chunks(from, to - from, chunks);
}

filters::FilterSession& HandListApi::session() {
  // get() blocks until the session is built, so the first filter calls may wait here on their pool
  // threads, and it rethrows if building failed. The shared future keeps the session alive behind
  // the returned reference.
  if (!session_.valid()) throw std::logic_error("this list has no filter session");
  return *session_.get();
}

base::Json HandListApi::filter_options() {
  return filters_entry(session().options(), launch_filters_);
}

base::Json HandListApi::filter(const base::Json& spec) {
  const auto run = session().run(spec.is_null() ? base::Json::object() : spec);
  return run ? filters::run_json(*run) : base::Json();
}

std::vector<long long> HandListApi::spec_counts(const base::Json& specs) {
  filters::FilterSession& list = session();
  std::vector<long long> out;
  if (specs.is_null()) return out;
  if (!specs.is_array()) throw std::invalid_argument("specs must be a list");
  for (const auto& spec : specs) out.push_back(list.count(spec));
  return out;
}

namespace {

base::Json filters_json(const std::vector<config::SavedFilter>& saved) {
  base::Json out = base::Json::array();
  for (const auto& filter : saved) out.push_back({{"name", filter.name}, {"spec", filter.spec}});
  return out;
}

std::string name_of(const base::Json& name) {
  if (!name.is_string()) throw std::invalid_argument("a saved filter's name must be text");
  return name.get<std::string>();
}

}  // namespace

base::Json HandListApi::saved_filters() { return filters_json(config::load_saved_filters()); }

base::Json HandListApi::save_filter(const base::Json& name, const base::Json& spec) {
  // The name is cut before the blank test, so a name whose kept part is just blanks is refused as
  // well. The spaces around a valid name are not removed here.
  const std::string kept = config::cut_saved_name(name_of(name));
  if (base::trim(kept).empty()) throw std::invalid_argument("a saved filter needs a name");
  const base::Json stored = spec.is_object() ? spec : base::Json::object();
  return filters_json(config::save_filter(kept, stored));
}

base::Json HandListApi::delete_filter(const base::Json& name) {
  return filters_json(config::delete_saved_filter(name_of(name)));
}

void HandListApi::set_panel_open(const base::Json& open) {
  bool flag = false;  // the truth of the value, as the page may send any
  if (open.is_boolean()) flag = open.get<bool>();
  if (open.is_number()) flag = open.get<double>() != 0.0;
  if (open.is_string() || open.is_array() || open.is_object()) flag = !open.empty();
  config::set_panel_open(PANEL_NAME, flag);
}

void HandListApi::replay(const std::string& hand_id) {
  ReadOnlyDb db(db_path_);
  const auto hand = database::load_hand(db.conn, hand_id);
  // A hand that isn't found opens nothing, and the call still succeeds.
  if (hand) open_replay(*hand, subject_);
}

void HandListApi::replay_many(const std::vector<std::string>& hand_ids) {
  ReadOnlyDb db(db_path_);
  const std::vector<models::Hand> hands = load_in_order(db.conn, hand_ids);
  if (hands.empty()) return;
  // The hand passed first and the start index 0 name the same entry of hands and must agree.
  open_replay(hands.front(), subject_, hands, 0);
}

std::optional<ExportMessage> HandListApi::export_csv(
    const std::optional<std::vector<size_t>>& order) {
  const std::vector<size_t> rows = order ? *order : every_row(*table_);
  // An index outside the rows loaded fails the call before anything is asked.
  check_ready(*table_, rows);
  // Bridge calls run on a pool thread, so the dialog is opened through on_ui_thread, which holds
  // this call until the user has chosen.
  const QString path = on_ui_thread([this] {
    return kit::pick_save_file(window(), QStringLiteral("Export to CSV"),
                               QStringLiteral("hands.csv"), {QStringLiteral("CSV Files (*.csv)")});
  });
  if (path.isEmpty()) return std::nullopt;
  return write_csv_export(*table_, rows, path.toStdString());
}

// Must run on the UI thread, since it creates the host. No parent is given, so BridgeHost hands
// the host to the application.
ChildWindow child_window(const base::Json& data) {
  OpenList list = open_list(data);
  const FilterPanelTexts panel = filter_panel_texts();
  auto* host = new HandListApi(std::move(list.table), data.at("db_path").get<std::string>(),
                               data.at("subject_name").get<std::string>(), std::move(list.session),
                               std::move(list.loader), std::move(list.launch_filters));
  // The URL exists once the host has been built, and it has to be in the head before build_html
  // writes the head into the page.
  list.head["rows_url"] = host->rows_url();
  ChildWindow window;
  window.page = build_html(list.head, {panel.style, panel.button, panel.panel, panel.script});
  window.title = qs(list.head.value("title", std::string()));
  window.size = CONTENT_SIZE;
  window.bridge = host;
  return window;
}

int run_from_cli(const std::string& payload_path) {
  WebChildModule module;
  module.page_prefix = PAGE_PREFIX;
  module.logger = LOGGER;
  module.failure_message = FAILURE_MESSAGE;
  module.icon = true;
  module.build = child_window;
  return run_web_child(module, payload_path);
}

}  // namespace quillrake::ui::web::hand_list_web
