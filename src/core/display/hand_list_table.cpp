/*
 * Keeps a hand list as sorted rows plus one packed string per row, filled in batches while readers
 * already use the front of the list. A batch runs through build_row() and pack_cells() into its
 * own slots of packed_, and done() then moves ready_ forward over every run that joins up from row
 * 0. Readers call ready() or wait_beyond() first and read only rows below the number returned. The
 * mutex guards ready_, finished_ and failure_, not packed_, so that order is what keeps writers
 * and readers apart.
 */
#include "core/display/hand_list_table.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace quillrake::core::display {

namespace {

// The packed form of a row: a flags byte (1: available); for each column a kind byte and, unless
// none, its text; a count byte and (column byte, text) per colour; the position; the hole cards
// joined by blanks. A text is its length (7 bits a byte, low first) and its bytes.

void put_text(std::string& out, std::string_view text) {
  // Seven bits go out per byte, and a set high bit means more follow. A length of 300 becomes 0xac
  // 0x02: the low bits 44 with the high bit set, then 300 >> 7 = 2. Lengths below 128 take one
  // byte.
  size_t n = text.size();
  while (n >= 0x80) {
    out += static_cast<char>(0x80 | (n & 0x7f));
    n >>= 7;
  }
  out += static_cast<char>(n);
  out += text;
}

std::string joined(const std::vector<models::DisplayCard>& cards) {
  std::string out;
  for (const auto& card : cards) {
    if (!out.empty()) out += ' ';
    out += card;
  }
  return out;
}

// A cursor over packed bytes. Its calls have to follow the order in which pack_cells() wrote,
// since only the kind bytes and lengths tell where a field ends. The texts it returns point into
// the packed data and copy nothing.
class Reader {
 public:
  explicit Reader(std::string_view packed) : data_(packed) {}
  std::uint8_t byte() {
    if (at_ >= data_.size()) throw std::out_of_range("packed cells end early");
    return static_cast<std::uint8_t>(data_[at_++]);
  }
  std::string_view text() {
    size_t n = 0;
    int shift = 0;
    for (;;) {
      const std::uint8_t b = byte();
      n |= static_cast<size_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) break;
      shift += 7;
    }
    // Compared by subtraction because at_ + n could wrap for a huge length; at_ never passes the
    // size, so the difference cannot.
    if (n > data_.size() - at_) throw std::out_of_range("packed cells end early");
    const std::string_view out = data_.substr(at_, n);
    at_ += n;
    return out;
  }

 private:
  std::string_view data_;
  size_t at_ = 0;
};

}  // namespace

std::vector<models::DisplayCard> split_cards(std::string_view text) {
  std::vector<models::DisplayCard> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    // Blanks in a row yield no empty card, and an empty text yields no cards.
    if (end > start) out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string pack_cells(const HandListCells& cells) {
  std::string out;
  out.reserve(256);
  out += static_cast<char>(cells.available ? 1 : 0);
  for (int col = 0; col < static_cast<int>(COLUMN_COUNT); ++col) {
    // Every column writes a kind byte, even an empty one, because the reader knows a column only
    // by its place. If a column had both cards and a text, the cards would win and the text would
    // be dropped.
    if (const auto card = cells.cards.find(col); card != cells.cards.end()) {
      out += static_cast<char>(CellKind::cards);
      put_text(out, joined(card->second));
    } else if (const auto text = cells.texts.find(col); text != cells.texts.end()) {
      out += static_cast<char>(CellKind::text);
      put_text(out, text->second);
    } else {
      out += static_cast<char>(CellKind::none);
    }
  }
  // The count and each column number take a single byte, so neither may exceed 255; build_row()
  // sets three colours at most.
  out += static_cast<char>(cells.colors.size());
  for (const auto& [col, color] : cells.colors) {
    out += static_cast<char>(col);
    put_text(out, color);
  }
  put_text(out, cells.position);
  put_text(out, joined(cells.hole_cards));
  return out;
}

CellsView read_packed(std::string_view packed) {
  // Reads the fields in exactly the order pack_cells() writes them, so the two change together.
  // The view points into `packed`, which must outlive it unchanged.
  CellsView view;
  Reader in(packed);
  view.available = (in.byte() & 1) != 0;
  for (size_t col = 0; col < COLUMN_COUNT; ++col) {
    view.kind[col] = static_cast<CellKind>(in.byte());
    if (view.kind[col] != CellKind::none) view.text[col] = in.text();
  }
  const int colors = in.byte();
  for (int i = 0; i < colors; ++i) {
    const size_t col = in.byte();
    const std::string_view color = in.text();
    // The colour text is read before this test, so a column number out of range is dropped without
    // losing the place of the fields behind it.
    if (col < COLUMN_COUNT) view.color[col] = color;
  }
  view.position = in.text();
  view.hole = in.text();
  return view;
}

HandListCells unpack_cells(std::string_view packed) {
  const CellsView view = read_packed(packed);
  HandListCells cells;
  cells.available = view.available;
  for (int col = 0; col < static_cast<int>(COLUMN_COUNT); ++col) {
    const auto c = static_cast<size_t>(col);
    if (view.kind[c] == CellKind::text) cells.texts[col] = std::string(view.text[c]);
    // A card column packed with an empty list comes back as an entry with no cards, while an empty
    // colour text comes back as no entry.
    if (view.kind[c] == CellKind::cards) cells.cards[col] = split_cards(view.text[c]);
    if (!view.color[c].empty()) cells.colors[col] = std::string(view.color[c]);
  }
  cells.position = std::string(view.position);
  cells.hole_cards = split_cards(view.hole);
  return cells;
}

namespace {

// sort_rows() by moving each row once: the order is worked out over indexes, a list that is
// newest first already (as most queries give it) is not moved at all, and one that is oldest
// first (as a table's stored order gives it) has its runs of equal times put in reverse, each
// run kept in its order.
std::vector<models::HandListRow> newest_first(std::vector<models::HandListRow> rows) {
  const auto newer = [&](size_t a, size_t b) { return rows[a].played_at > rows[b].played_at; };
  bool sorted = true;
  bool oldest_first = true;
  // Stops as soon as neither order is possible. Lists of zero or one row leave `sorted` true and
  // are returned as they are.
  for (size_t i = 1; i < rows.size() && (sorted || oldest_first); ++i) {
    if (newer(i, i - 1)) sorted = false;
    if (newer(i - 1, i)) oldest_first = false;
  }
  if (sorted) return rows;
  std::vector<models::HandListRow> out;
  out.reserve(rows.size());
  if (oldest_first) {
    for (size_t end = rows.size(); end > 0;) {
      // Rows a, b, c with the times 1, 1, 2 come out as c, a, b: the last run goes first and a
      // stays before b, just as a stable sort would leave them. Rows already moved out lie at or
      // beyond `end` and are not compared again.
      size_t run = end - 1;
      while (run > 0 && rows[run - 1].played_at == rows[end - 1].played_at) --run;
      for (size_t i = run; i < end; ++i) out.push_back(std::move(rows[i]));
      end = run;
    }
    return out;
  }
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The comparison reads rows through the indexes, so the sort has to finish before any row is
  // moved out.
  std::stable_sort(order.begin(), order.end(), newer);
  for (size_t i : order) out.push_back(std::move(rows[i]));
  return out;
}

}  // namespace

// rows_ is declared before packed_ and so is filled first, which lets packed_ take its size.
// packed_ is never resized afterwards, so threads can write different slots at once and views into
// finished ones stay valid.
HandListTable::HandListTable(std::vector<models::HandListRow> rows)
    : rows_(newest_first(std::move(rows))), packed_(rows_.size()) {}

std::vector<std::string> HandListTable::hand_ids() const {
  std::vector<std::string> ids;
  ids.reserve(rows_.size());
  for (const auto& row : rows_) ids.push_back(row.hand_id);
  return ids;
}

void HandListTable::build(size_t first, size_t count, const std::vector<models::Hand>& hands,
                          std::string_view subject_name, std::string_view currency,
                          const BuiltHook& before_ready) {
  // Written as a subtraction so that a huge `count` cannot wrap first + count past the check.
  if (first > rows_.size() || count > rows_.size() - first)
    throw std::out_of_range("rows outside the list");
  std::unordered_map<std::string_view, const models::Hand*> by_id;
  by_id.reserve(hands.size());
  // The keys are views into `hands` and serve only during this call. For a repeated id the first
  // hand is kept.
  for (const auto& hand : hands) by_id.emplace(hand.hand_id, &hand);
  for (size_t i = first; i < first + count; ++i) {
    const auto it = by_id.find(rows_[i].hand_id);
    const models::Hand* hand = it == by_id.end() ? nullptr : it->second;
    packed_[i] = pack_cells(build_row(hand, rows_[i], subject_name, currency));
  }
  // The hook runs before done() because afterwards other threads may read these rows. If building
  // or the hook throws, the run is not counted and ready_ cannot pass it.
  if (before_ready) before_ready(first, first + count);
  done(first, first + count);
}

void HandListTable::store(size_t first, const std::vector<HandListCells>& cells) {
  if (first > rows_.size() || cells.size() > rows_.size() - first)
    throw std::out_of_range("rows outside the list");
  for (size_t i = 0; i < cells.size(); ++i) packed_[first + i] = pack_cells(cells[i]);
  done(first, first + cells.size());
}

void HandListTable::done(size_t first, size_t last) {
  {
    std::lock_guard lock(mutex_);
    // If rows [100, 200) finish first, they wait in finished_; when [0, 100) arrives, ready_ goes
    // to 100, finds that run and goes on to 200. Taking the lock after the cells are written also
    // makes them visible to a thread that reads ready_ under it.
    if (first == ready_) {
      ready_ = last;
      // Runs finished earlier that now follow on.
      for (auto it = finished_.find(ready_); it != finished_.end(); it = finished_.find(ready_)) {
        ready_ = it->second;
        finished_.erase(it);
      }
    } else if (first < last) {
      // An empty run is not kept, since it would occupy the key that a real run with the same
      // start needs.
      finished_.emplace(first, last);
    }
  }
  changed_.notify_all();
}

size_t HandListTable::ready() const {
  std::lock_guard lock(mutex_);
  return ready_;
}

size_t HandListTable::wait_beyond(size_t seen, int wait_ms) const {
  std::unique_lock lock(mutex_);
  // The condition is tested before waiting and after each wake-up, so an empty list returns at
  // once. The result alone does not tell a timeout from a failure; failure() does.
  changed_.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] {
    return ready_ > seen || ready_ == rows_.size() || failure_.has_value();
  });
  return ready_;
}

void HandListTable::fail(std::string message) {
  {
    std::lock_guard lock(mutex_);
    // The first message wins. ready_ is left alone, so rows finished before the failure can still
    // be read.
    if (!failure_) failure_ = std::move(message);
  }
  changed_.notify_all();
}

std::optional<std::string> HandListTable::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

}  // namespace quillrake::core::display
