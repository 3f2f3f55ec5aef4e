#pragma once

#include <QSize>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "database/hand_filter.h"
#include "database/hand_list_row.h"
#include "database/hand_loader.h"
#include "database/sqlite.h"
#include "models/hand.h"
#include "ui/filters/model/filter_session.h"
#include "ui/web/bridge_host.h"
#include "ui/web/web_child.h"

namespace quillrake::database {
class PokerDatabase;
}

// The hand-list window: the hands behind a number the player clicked, shown in a child process
// of its own so that the main window stays responsive while a large list is built. The main
// process only writes the launch payload; the child reads the hands itself through read-only
// connections, builds every cell and the shown-hands grid before the page opens, and serves the
// page's replays and its CSV export.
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

/// The launch payload: {"rows", "db_path", "subject_name", "stat_label", "currency", "filters",
/// "subject_is_hero"}, each row as [hand id, played at, stakes, profit, ev] with null where
/// absent.
base::Json launch_payload(const std::vector<database::HandListRow>& rows, std::string_view db_path,
                          std::string_view subject_name, std::string_view stat_label,
                          std::string_view currency,
                          const std::optional<database::HandFilterSpec>& filters,
                          bool subject_is_hero);

/// Opens a hand-list window on `rows` of `subject_name` and returns once its child has started;
/// of `db` only the file path is used, and nothing comes back. Whether the subject is the hero
/// is read afresh from the stored settings. Throws std::runtime_error as launch() does.
void open_hand_list_window(const std::vector<database::HandListRow>& rows,
                           const database::PokerDatabase& db, std::string_view subject_name,
                           std::string_view stat_label, std::string_view currency = "$",
                           const std::optional<database::HandFilterSpec>& filters = std::nullopt);

/// The rows of a launch payload's "rows". Throws std::runtime_error for one that is no array of
/// five values of the launch types.
std::vector<database::HandListRow> rows_from_launch(const base::Json& rows);

/// The page payload of `rows`, newest first, built through `conn` and nothing else: one bulk
/// load of the hands, the 22 cells of every row, the grid of all positions, the title, the
/// heading and the text-metric tables. A hand the database does not hold, or holds damaged,
/// gives the unavailable row; damaged hands are logged once with their number.
base::Json build_payload(const std::vector<database::HandListRow>& rows, database::Connection& conn,
                         std::string_view subject_name, std::string_view stat_label,
                         std::string_view currency = "$");

/// The page payload from a parsed launch payload, read through a new ReadOnlyDb, with its
/// "filters" entry, and the list's filter session.
struct PreparedList {
  base::Json payload;
  std::shared_ptr<filters::FilterSession> session;
};
PreparedList prepare_list(const base::Json& data);

/// The page payload alone (prepare_list()'s).
base::Json prepare(const base::Json& data);

/// The "filters" entry of the page payload: the session's options, the launch filters ({} when
/// none) as "initial", "subject_is_hero" (true when the launch data has none) and whether the
/// panel named "hand_list" was left open (true when never stored).
base::Json filters_entry(const filters::FilterSessionOptions& options, const base::Json& data);

/// The most a saved filter's name holds, in characters.
inline constexpr size_t SAVED_NAME_LIMIT = 60;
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

/// The page: the template with the filter panel's parts, the title escaped and the payload as
/// JSON that no text inside can end the script of.
std::string build_html(const base::Json& payload, const FilterPanelParts& filters = {});

/// The CSV lines of the page payload's rows: the 22 titles, then the rows named by `order`
/// (indexes into the payload's rows, in that order) or, without an order, every row. A cell is
/// its text; a card column its cards joined by single blanks; else empty. Throws
/// std::out_of_range for an index outside the rows.
std::vector<std::vector<std::string>> csv_rows(const base::Json& payload,
                                               const std::optional<std::vector<size_t>>& order);

/// What the page's message box shows after an export.
struct ExportMessage {
  std::string title;
  std::string text;
};

/// Writes csv_rows(payload, order) to `path` whole (UTF-8 with a byte-order mark, CR LF, every
/// field through the program's CSV field rule) and says how it went: "Export Complete" with the
/// number of rows and the path, or "Export Failed" with the system's reason (an earlier file at
/// `path` then stays as it was).
ExportMessage write_csv_export(const base::Json& payload, const std::vector<size_t>& order,
                               const std::string& path);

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
/// and export_csv(row indexes) and, with a filter session, the Filters panel's calls: filter,
/// spec_counts, saved_filters, save_filter, delete_filter and set_panel_open.
class HandListApi : public BridgeHost {
  Q_OBJECT

 public:
  HandListApi(base::Json payload, std::string db_path, std::string subject,
              std::shared_ptr<filters::FilterSession> session = nullptr);

  /// The run of the list's session on `spec` (null reads as {}): {"ids", "counts"}, or null
  /// when a later run overtook it.
  base::Json filter(const base::Json& spec);
  /// For each filter of the list in order, how many of the list's hands it leaves; none for null.
  std::vector<long long> spec_counts(const base::Json& specs);
  /// The saved filters as [{"name", "spec"}].
  static base::Json saved_filters();
  /// Saves `spec` ({} when null) under the first SAVED_NAME_LIMIT characters of `name`; returns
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
  /// Any thread: the dialog is shown on the UI thread.
  std::optional<ExportMessage> export_csv(const std::optional<std::vector<size_t>>& order);

  const base::Json& payload() const { return payload_; }
  const std::string& db_path() const { return db_path_; }
  const std::string& subject() const { return subject_; }

 private:
  const base::Json payload_;
  const std::string db_path_;
  const std::string subject_;
  const std::shared_ptr<filters::FilterSession> session_;
};

/// What the child shows for a parsed launch payload: the page, the payload's title,
/// CONTENT_SIZE and its HandListApi. Throws for a payload it cannot read or a database it
/// cannot open.
ChildWindow child_window(const base::Json& data);

/// The child's entry on the payload file at `payload_path`; returns the exit status once the
/// window has closed. A failure is logged as FAILURE_MESSAGE and thrown.
int run_from_cli(const std::string& payload_path);

}  // namespace quillrake::ui::web::hand_list_web
