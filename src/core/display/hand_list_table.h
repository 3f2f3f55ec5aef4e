#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/display/hand_list_rows.h"
#include "models/hand.h"
#include "models/hand_list_row.h"

// The rows of one hand list with the cells of each, for lists of hundreds of thousands of rows:
// the cells are worked out in batches on any thread and in any order, kept packed (one text per
// row, not a map per cell), and read from the start while later batches are still being worked
// out. Both hand lists (the web window's host and the Qt panel) fill one and show it.
namespace quillrake::core::display {

/// How a cell holds its content.
enum class CellKind : std::uint8_t {
  none,   ///< nothing (a card column without cards, a missing hand's columns after the first)
  text,   ///< a text, possibly empty
  cards,  ///< a card column's cards, joined by single blanks ("A♠ K♦")
};

/// One row's cells as views into its packed text; valid while the table lives.
struct CellsView {
  bool available = false;
  std::array<CellKind, COLUMN_COUNT> kind{};
  /// The text, or the cards joined by blanks; empty for none.
  std::array<std::string_view, COLUMN_COUNT> text{};
  /// The colour text of a column, empty when it has none.
  std::array<std::string_view, COLUMN_COUNT> color{};
  std::string_view position;
  /// The subject's hole cards joined by blanks; empty when none.
  std::string_view hole;
};

/// The cards of a joined text ("A♠ K♦"): split at each blank.
std::vector<models::DisplayCard> split_cards(std::string_view joined);

/// `cells` packed into one text (pack_cells) and read back (unpack_cells, read_packed).
std::string pack_cells(const HandListCells& cells);
HandListCells unpack_cells(std::string_view packed);
CellsView read_packed(std::string_view packed);

class HandListTable {
 public:
  /// The rows, ordered newest first (sort_rows), none of their cells worked out yet.
  explicit HandListTable(std::vector<models::HandListRow> rows);
  HandListTable(const HandListTable&) = delete;
  HandListTable& operator=(const HandListTable&) = delete;

  size_t size() const { return rows_.size(); }
  const models::HandListRow& row(size_t index) const { return rows_[index]; }
  const std::vector<models::HandListRow>& rows() const { return rows_; }
  /// The rows' hand ids, in table order.
  std::vector<std::string> hand_ids() const;

  /// Runs on rows [first, last) whose cells are kept but not yet counted as ready, on the
  /// thread that built them; it may read them through packed() and view().
  using BuiltHook = std::function<void(size_t first, size_t last)>;

  /// Works out and keeps the cells of rows [first, first + count) of `subject_name` from the
  /// hands loaded for them (build_row; a row whose hand is not among `hands` gets the
  /// unavailable row), runs `before_ready` on them when given, then counts them as done. Any
  /// thread; each row once.
  void build(size_t first, size_t count, const std::vector<models::Hand>& hands,
             std::string_view subject_name, std::string_view currency,
             const BuiltHook& before_ready = {});

  /// Keeps `cells` for rows [first, first + cells.size()) as worked out elsewhere (tests, other
  /// builders), then counts them as done. Any thread; each row once.
  void store(size_t first, const std::vector<HandListCells>& cells);

  /// Rows from the start whose cells are kept; every row before it may be read from any thread.
  size_t ready() const;
  /// True once every row is ready.
  bool complete() const { return ready() == size(); }
  /// Waits until more than `seen` rows are ready, every row is, the table failed, or `wait_ms`
  /// passed; returns ready().
  size_t wait_beyond(size_t seen, int wait_ms) const;

  /// Ends the filling with an error: waits end and failure() tells it.
  void fail(std::string message);
  std::optional<std::string> failure() const;

  /// The packed cells of a ready row, and their views.
  std::string_view packed(size_t index) const { return packed_[index]; }
  CellsView view(size_t index) const { return read_packed(packed_[index]); }
  HandListCells cells(size_t index) const { return unpack_cells(packed_[index]); }

 private:
  void done(size_t first, size_t last);

  const std::vector<models::HandListRow> rows_;
  std::vector<std::string> packed_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  size_t ready_ = 0;
  std::unordered_map<size_t, size_t> finished_;  // first -> last of runs done beyond ready_
  std::optional<std::string> failure_;
};

}  // namespace quillrake::core::display
