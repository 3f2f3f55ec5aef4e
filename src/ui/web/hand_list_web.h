#pragma once

#include <QSize>
#include <QThreadPool>
#include <QUrlQuery>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json_writer.h"
#include "core/display/hand_list_table.h"
#include "database/hand_filter.h"
#include "database/hand_loader.h"
#include "database/sqlite.h"
#include "models/hand.h"
#include "models/hand_list_row.h"
#include "ui/filters/model/filter_session.h"
#include "ui/web/bridge_host.h"
#include "ui/web/web_child.h"

class QWebEngineUrlRequestJob;

namespace quillrake::database {
class PokerDatabase;
}

// The hand-list window: the hands behind a number the player clicked, shown in a child process
// of its own so that the main window stays responsive while a large list is built. The main
// process only writes the launch payload; the child opens its window at once and reads the
// hands itself through read-only connections, several batches at a time from the newest, while
// the page asks for the rows worked out so far; it serves the page's replays, filters and its
// CSV export.
namespace quillrake::ui::web::hand_list_web {

/// The window's identifier: its module name on the child's command line.
inline constexpr std::string_view IDENTIFIER = "hand_list_web";
/// Start of its page file's name.
inline constexpr std::string_view PAGE_PREFIX = "quillrake_hand_list_";
/// Logged with the trace when the child fails.
inline constexpr std::string_view FAILURE_MESSAGE = "Hand list window failed to open";
inline constexpr std::string_view LOGGER = "ui.hand_list_web";
/// The content size, that of the Qt hand-list dialog (Qt sizes the client area, so no frame
/// allowance).
inline constexpr QSize CONTENT_SIZE{1500, 640};
/// How long every read-only statement waits for a writer.
inline constexpr int READ_ONLY_BUSY_MS = 10000;

/// The child's database handle: a read-only connection opened by URI, so the window can neither
/// write nor migrate the database the main process uses. Usable from any thread.
struct ReadOnlyDb {
  /// Opens `db_path` read-only (any path: "?", "#" and "%" are encoded). Throws
  /// database::SqliteError when it cannot be opened.
  explicit ReadOnlyDb(const std::string& db_path);
  database::Connection conn;
};

/// The rows as the launch payload carries them: one text, a line per row (each ended by a line
/// break) of five fields split by tabs: hand id, played at, stakes label, profit, EV. Inside a
/// text a backslash, tab or line break is "\\", "\t" or "\n"; an absent value is an empty
/// field, an empty stakes label "\e"; numbers have their shortest round-trip form. One text
/// reads several times faster than a list of lists, which matters at a hundred thousand rows.
std::string launch_rows_text(const std::vector<models::HandListRow>& rows);

/// The launch payload: {"rows", "db_path", "subject_name", "stat_label", "currency", "filters",
/// "subject_is_hero"}, the rows as launch_rows_text().
base::Json launch_payload(const std::vector<models::HandListRow>& rows, std::string_view db_path,
                          std::string_view subject_name, std::string_view stat_label,
                          std::string_view currency,
                          const std::optional<database::HandFilterSpec>& filters,
                          bool subject_is_hero);

/// Opens a hand-list window on `rows` of `subject_name` and returns once its child has started;
/// of `db` only the file path is used, and nothing comes back. Whether the subject is the hero
/// is read afresh from the stored settings. Throws std::runtime_error as launch() does.
void open_hand_list_window(const std::vector<models::HandListRow>& rows,
                           const database::PokerDatabase& db, std::string_view subject_name,
                           std::string_view stat_label, std::string_view currency = "$",
                           const std::optional<database::HandFilterSpec>& filters = std::nullopt);

/// The rows of a launch payload's "rows" (launch_rows_text()). Throws std::runtime_error for a
/// text that is none, or a line that is not five fields of the launch types.
std::vector<models::HandListRow> rows_from_launch(const base::Json& rows);

/// Rows in one answer to the page's fetch of rows at most; the first answer holds fewer, so the
/// newest rows show as soon as they are ready.
inline constexpr size_t PART_ROWS = 20000;
inline constexpr size_t FIRST_PART_ROWS = 1000;
/// How long a call for rows waits for the next ones before answering with none (the page then
/// asks again), so that no call outlasts the window by more.
inline constexpr int PART_WAIT_MS = 250;
/// Threads that load a list's hands at most. The loader takes the cores but two, which the
/// page's renderer and the window's own thread keep.
inline constexpr int MAX_LOAD_WORKERS = 12;
/// Threads that load a page's list until the page asks for the rows after its first ones (or
/// EARLY_LOAD_WAIT_MS have passed): more would compete with the browser for the cores while it
/// starts the page and paints the first rows.
inline constexpr int EARLY_LOAD_WORKERS = 4;
inline constexpr int EARLY_LOAD_WAIT_MS = 2000;
/// How long the filter session waits for the list's first rows before it starts anyway.
inline constexpr int SESSION_START_WAIT_MS = 2000;

/// The page payload without its rows, which the page asks for in parts once it shows: "title",
/// "heading", "heading_label", "count" (rows of the list), the column facts ("columns",
/// "widths", "card_cols", "amount_cols", "date_col", "stake_col", "position_col",
/// "position_order"), the grid's "ranks" and "grid" (the 169 notations in chart order),
/// "all_label", "range_tooltip" and the text-metric tables. Cheap whatever the length.
base::Json page_head(size_t count, std::string_view stat_label);

/// Numbers a row takes in a part's "cells": its hand id, its availability, the 22 columns, its
/// colours and its position with hole cards.
inline constexpr size_t ROW_INTS = core::display::COLUMN_COUNT + 4;

/// Rows [from, to) of `table` (all ready) as the page reads them, one chunk of JSON text:
/// {"from", "count", "strings", "cells"}. "strings" holds each text of the part once; "cells"
/// holds ROW_INTS numbers a row, indexes into "strings" or -1 for none: the hand id, then 1 or
/// 0 (available: a number, not an index), each column's text (a card column's cards joined by
/// blanks), the colours ("column\ncolour\n..." over the coloured columns) and, only when they
/// differ from the Position and Hole Cards cells (a missing hand's: "—" and none),
/// "position\nhole cards joined by blanks".
std::string rows_part(const core::display::HandListTable& table, size_t from, size_t to);

/// What the page fetches: {"from", "count", "chunks"}, the chunks (rows_part() texts) of rows
/// [from, from + count) one after another.
std::string part_of_chunks(size_t from, size_t count, const std::vector<std::string>& chunks);

/// Tests: runs `hook` before each batch of a list's hands is loaded, with its first row, on the
/// loading thread (it may block there to hold the list in the middle); empty runs none. Returns
/// the hook it displaces.
using BatchHook = std::function<void(size_t first)>;
BatchHook set_batch_hook(BatchHook hook);

/// How a ListLoader runs.
struct LoaderOptions {
  /// Batches loaded side by side; 0 takes the cores but two, at least one and at most
  /// MAX_LOAD_WORKERS.
  int workers = 0;
  /// How long each read waits for a writer.
  int busy_ms = READ_ONLY_BUSY_MS;
  /// Whether each batch's rows are written as the page reads them (rows_part()).
  bool write_parts = true;
  /// Where its damaged hands and its failure are logged.
  std::string logger = std::string(LOGGER);
  std::string failure_message = std::string(FAILURE_MESSAGE);
};

/// Loads a list's hands on threads of its own, in batches from the newest row, and fills its
/// table, writing each batch's rows as the page reads them (rows_part()) on the same thread
/// unless told not to; a failure fails the table with its message (and is logged). While it
/// writes for a page, EARLY_LOAD_WORKERS threads load until widen(). Stops and waits for its
/// threads when destroyed.
class ListLoader {
 public:
  ListLoader(std::shared_ptr<core::display::HandListTable> table, std::string db_path,
             std::string subject, std::string currency, LoaderOptions options = {});
  ~ListLoader();
  ListLoader(const ListLoader&) = delete;
  ListLoader& operator=(const ListLoader&) = delete;

  /// The written rows of the batch that starts at row `first`, handed over once (the page reads
  /// each part once); none when there is no such batch, it was taken, is not written yet or
  /// reaches beyond row `end`. Any thread.
  std::optional<std::pair<size_t, std::string>> take_chunk(size_t first, size_t end);
  /// Lets every loading thread start (at once when they all have). Any thread.
  void widen();

 private:
  void run();
  void wait_to_widen();

  std::mutex chunks_mutex_;
  std::unordered_map<size_t, std::pair<size_t, std::string>> chunks_;  // first -> (rows, text)

  const std::shared_ptr<core::display::HandListTable> table_;
  const std::string db_path_;
  const std::string subject_;
  const std::string currency_;
  const LoaderOptions options_;
  std::atomic<bool> stop_{false};
  std::mutex widen_mutex_;
  std::condition_variable widen_changed_;
  bool widened_ = false;
  std::thread thread_;
};

/// The list's filter session, opened on a thread of its own once the list's first rows are in
/// (or SESSION_START_WAIT_MS have passed without them); get() waits for it and rethrows its
/// failure.
using SessionFuture = std::shared_future<std::shared_ptr<filters::FilterSession>>;

/// A list being opened from a parsed launch payload: the page payload without its rows (with the
/// launch's "filters" part the panel needs at once: "initial", "subject_is_hero",
/// "panel_open"), the table its loader fills and the filter session being opened.
struct OpenList {
  base::Json head;
  std::shared_ptr<core::display::HandListTable> table;
  std::shared_ptr<ListLoader> loader;
  SessionFuture session;
  /// What filters_entry() takes of the launch payload: "filters" and "subject_is_hero".
  base::Json launch_filters;
};

/// Reads the launch rows, checks that the database opens read-only (throws when it does not),
/// and starts the loading and the filter session; returns at once.
OpenList open_list(const base::Json& data);

/// The rows of a launch payload as the list's table orders them; for the whole-list builds of
/// tests and benchmarks: loads every row and returns once all are ready (rethrowing a failure).
std::shared_ptr<core::display::HandListTable> load_table(const base::Json& data);

/// The "filters" entry of the page payload: the session's options, the launch filters ({} when
/// none) as "initial", "subject_is_hero" (true when the launch data has none) and whether the
/// panel named "hand_list" was left open (true when never stored).
base::Json filters_entry(const filters::FilterSessionOptions& options, const base::Json& data);

/// The panel's remembered state is stored under this name.
inline constexpr std::string_view PANEL_NAME = "hand_list";

/// The places of the page template that the filter panel fills, in the template's order:
/// its style sheet, its button, the panel and its script. Empty texts leave a list without
/// filtering.
struct FilterPanelParts {
  std::string style;
  std::string button;
  std::string panel;
  std::string script;
};

/// The page: the template with the filter panel's parts, the title escaped and the payload (the
/// head) as JSON that no text inside can end the script of.
std::string build_html(const base::Json& payload, const FilterPanelParts& filters = {});

/// The CSV fields of table row `index` (ready): a cell's text; a card column its cards joined by
/// single blanks; else empty.
std::vector<std::string> csv_fields(const core::display::HandListTable& table, size_t index);

/// The CSV lines of the table's rows: the 22 titles, then the rows named by `order` (table
/// positions, in that order) or, without an order, every row. Throws std::out_of_range for an
/// index outside the rows ready.
std::vector<std::vector<std::string>> csv_rows(const core::display::HandListTable& table,
                                               const std::optional<std::vector<size_t>>& order);

/// What the page's message box shows after an export.
struct ExportMessage {
  std::string title;
  std::string text;
};

/// Writes csv_rows(table, order) to `path` whole (UTF-8 with a byte-order mark, CR LF, every
/// field through the program's CSV field rule), line by line as they are made, and says how it
/// went: "Export Complete" with the number of rows and the path, or "Export Failed" with the
/// system's reason (an earlier file at `path` then stays as it was). Throws std::out_of_range
/// for an index outside the rows ready, before anything is written.
ExportMessage write_csv_export(const core::display::HandListTable& table,
                               const std::vector<size_t>& order, const std::string& path);

/// Opens a replayer window: on `hand` alone, or on `hands` from `start_index`; `hero` is the
/// list's subject.
using ReplayOpener = std::function<void(const models::Hand& hand, std::string_view hero,
                                        std::span<const models::Hand> hands, size_t start_index)>;

/// Opens a replayer window through the opener in use (a new replayer process unless tests set
/// another). Any thread.
void open_replay(const models::Hand& hand, std::string_view hero,
                 std::span<const models::Hand> hands = {}, size_t start_index = 0);

/// Tests: makes `opener` the way replays open (empty brings back the replayer window) and
/// returns the one it displaces.
ReplayOpener set_replay_opener(ReplayOpener opener);

/// The hands among `ids` that the database holds readable, in the order of `ids`, each once.
std::vector<models::Hand> load_in_order(database::Connection& conn,
                                        const std::vector<std::string>& ids);

/// The bridge of a hand-list window. The page may call replay(hand_id), replay_many(hand_ids)
/// and export_csv(row indexes) and, with a filter session, the Filters panel's calls:
/// filter_options, filter, spec_counts, saved_filters, save_filter, delete_filter and
/// set_panel_open. It fetches its rows from rows_url() with "?from=<first row>" (rows()).
class HandListApi : public BridgeHost {
  Q_OBJECT

 public:
  /// `table` is the list's (filled by `loader`, which the host keeps while it lives);
  /// `launch_filters` as OpenList's. Without a session the list has no Filters panel calls.
  HandListApi(std::shared_ptr<const core::display::HandListTable> table, std::string db_path,
              std::string subject, SessionFuture session = {},
              std::shared_ptr<ListLoader> loader = nullptr,
              base::Json launch_filters = base::Json::object());
  /// Stops the loading first.
  ~HandListApi() override;

  /// The ready rows from `from` on, up to FIRST_PART_ROWS from the first row and PART_ROWS
  /// after, as part_of_chunks() (the loader's written batches, or rows written here); waits up
  /// to PART_WAIT_MS for one to be ready when none is (then answers with none). A call beyond
  /// the first row widens the loader. Throws the loading's failure and std::out_of_range for a
  /// start beyond the list. Any thread.
  std::string rows(size_t from);
  /// Where the page fetches rows(): "quillrake:/data/<key>/rows", served while the host lives;
  /// the answer is rows() or {"error": message}.
  const std::string& rows_url() const { return rows_url_; }
  /// filters_entry() once the session is open; rethrows its failure.
  base::Json filter_options();

  /// The run of the list's session on `spec` (null reads as {}): {"ids", "counts"}, or null
  /// when a later run overtook it.
  base::Json filter(const base::Json& spec);
  /// For each filter of the list in order, how many of the list's hands it leaves; none for null.
  std::vector<long long> spec_counts(const base::Json& specs);
  /// The saved filters as [{"name", "spec"}].
  static base::Json saved_filters();
  /// Saves `spec` ({} when null) under `name` cut by config::cut_saved_name(); returns
  /// the new list. Throws std::invalid_argument for a name that is not text or is blank.
  static base::Json save_filter(const base::Json& name, const base::Json& spec);
  /// Deletes the saved filter of exactly that name; returns the new list.
  static base::Json delete_filter(const base::Json& name);
  /// Remembers whether the panel is open.
  static void set_panel_open(const base::Json& open);

  /// Loads the hand through a new ReadOnlyDb and opens a replayer on it; nothing when the
  /// database no longer holds it readable.
  void replay(const std::string& hand_id);
  /// Loads the hands through a new ReadOnlyDb, keeps them in the given order without the ones
  /// not found, and opens one replayer on them from the first; nothing when none is left.
  void replay_many(const std::vector<std::string>& hand_ids);
  /// Asks for the file ("hands.csv", "CSV Files (*.csv)") over the window and writes the rows
  /// named by `order` (every row when none); none when the player cancels, else the message.
  /// Any thread: the dialog is shown on the UI thread. Throws std::out_of_range, before asking,
  /// for a row not ready (the page exports once every row is in).
  std::optional<ExportMessage> export_csv(const std::optional<std::vector<size_t>>& order);

  const core::display::HandListTable& table() const { return *table_; }
  const std::string& db_path() const { return db_path_; }
  const std::string& subject() const { return subject_; }

 private:
  filters::FilterSession& session();
  void serve_rows(QWebEngineUrlRequestJob* job, const QUrlQuery& query);

  const std::shared_ptr<const core::display::HandListTable> table_;
  const std::string db_path_;
  const std::string subject_;
  const SessionFuture session_;
  std::shared_ptr<ListLoader> loader_;
  const base::Json launch_filters_;
  std::string rows_url_;
  QThreadPool rows_pool_;  // answers the page's fetches of rows, which may wait for them
};

/// What the child shows for a parsed launch payload, at once: the page (its rows follow through
/// the bridge as they are loaded), the title, CONTENT_SIZE and its HandListApi. Throws for a
/// payload it cannot read or a database it cannot open.
ChildWindow child_window(const base::Json& data);

/// The child's entry on the payload file at `payload_path`; returns the exit status once the
/// window has closed. A failure is logged as FAILURE_MESSAGE and thrown.
int run_from_cli(const std::string& payload_path);

}  // namespace quillrake::ui::web::hand_list_web
