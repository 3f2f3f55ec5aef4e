#include "core/parsers/parser_contract.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <thread>
#include <unordered_set>
#include <utility>

#include "base/text.h"
#include "core/parsers/line_match.h"

namespace quillrake::core::parsers {
namespace {

thread_local const TextRelease* active_release = nullptr;

const TextRelease* current_text_release() { return active_release; }

// Gathers a run of consecutive pieces one thread has finished with and gives the run's text
// back once it is large, or when the next piece is not adjacent, or at the end.
class RunRelease {
 public:
  explicit RunRelease(const TextRelease* release) : release_(release) {}
  ~RunRelease() { flush(); }
  RunRelease(const RunRelease&) = delete;
  RunRelease& operator=(const RunRelease&) = delete;

  void add(std::string_view piece, bool next_adjacent) {
    if (release_ == nullptr) return;
    if (begin_ == nullptr) begin_ = piece.data();
    end_ = piece.data() + piece.size();
    if (!next_adjacent || static_cast<size_t>(end_ - begin_) >= RUN_BYTES) flush();
  }

 private:
  static constexpr size_t RUN_BYTES = size_t{1} << 20;
  void flush() {
    if (begin_ != nullptr)
      (*release_)(std::string_view(begin_, static_cast<size_t>(end_ - begin_)));
    begin_ = end_ = nullptr;
  }
  const TextRelease* release_;
  const char* begin_ = nullptr;
  const char* end_ = nullptr;
};

// Runs `work(from, to)` over [0, count): on the calling thread for a small file, else in
// contiguous runs on up to six threads (one per core but one). A parse allocates at every
// line, and past a handful of threads they wait on the process's memory map more than they
// parse: eight were slower than six on a 15-core machine.
template <typename Work>
void for_each_run(size_t count, const Work& work) {
  constexpr size_t LEAST_PER_THREAD = 256;
  constexpr size_t MOST_THREADS = 6;
  const unsigned cores = std::thread::hardware_concurrency();
  const size_t threads = std::min({cores > 1 ? size_t{cores} - 1 : size_t{1}, MOST_THREADS,
                                   std::max<size_t>(1, count / LEAST_PER_THREAD)});
  if (threads <= 1) {
    work(0, count);
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (size_t t = 0; t < threads; ++t)
    pool.emplace_back([&, t] { work(count * t / threads, count * (t + 1) / threads); });
  for (auto& thread : pool) thread.join();
}

// A file's hands are all held until the import has stored them: each list keeps only the
// room its entries take, not what its growth left spare.
void fit_to_size(models::Hand& hand) {
  hand.players.shrink_to_fit();
  hand.board.shrink_to_fit();
  hand.actions.shrink_to_fit();
  hand.unmatched_lines.shrink_to_fit();
}

}  // namespace

namespace detail {

ScopedTextRelease::ScopedTextRelease(TextRelease release)
    : release_(std::move(release)), previous_(active_release) {
  active_release = &release_;
}

ScopedTextRelease::~ScopedTextRelease() { active_release = previous_; }

}  // namespace detail

HandStartTest starts_with_marker(std::string marker, HandStartTest::Test test) {
  return HandStartTest(std::move(marker), std::move(test));
}

std::vector<std::string_view> cut_hands(std::string_view text, const HandStartTest& starts_hand) {
  text = base::trim_left(text);
  std::vector<size_t> starts;
  const std::optional<std::string>& marker = starts_hand.marker();
  if (marker && !marker->empty()) {
    // Search for the marker's first byte instead of visiting every line: it is far rarer than a
    // line break, and a hit is compared with the whole marker only at a line start.
    const char first = marker->front();
    for (size_t pos = 0; pos < text.size();) {
      const void* hit = std::memchr(text.data() + pos, first, text.size() - pos);
      if (hit == nullptr) break;
      pos = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
      if ((pos == 0 || text[pos - 1] == '\n') && has_at(text, pos, *marker) &&
          starts_hand(text.substr(pos)))
        starts.push_back(pos);
      ++pos;
    }
  } else {
    for (size_t pos = 0; pos < text.size();) {
      if (starts_hand(text.substr(pos))) starts.push_back(pos);
      const size_t nl = text.find('\n', pos);
      if (nl == std::string_view::npos) break;
      pos = nl + 1;
    }
  }
  std::vector<std::string_view> pieces;
  pieces.reserve(starts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    pieces.push_back(text.substr(starts[i], end - starts[i]));
  }
  return pieces;
}

std::vector<std::string_view> cut_hands(std::string_view text, std::string_view marker) {
  return cut_hands(text, starts_with_marker(std::string(marker)));
}

std::optional<std::string> digits_after(std::string_view piece, std::string_view prefix) {
  if (!piece.starts_with(prefix)) return std::nullopt;
  size_t end = prefix.size();
  while (end < piece.size() && piece[end] >= '0' && piece[end] <= '9') ++end;
  if (end == prefix.size()) return std::nullopt;
  return std::string(piece.substr(prefix.size(), end - prefix.size()));
}

std::string chunk_where(size_t index) { return "chunk#" + std::to_string(index); }

FileParseResult parse_text_file(std::string_view text, const TextFormat& format,
                                const HandParser& parse_hand) {
  std::vector<std::string_view> pieces = cut_hands(text, format.starts_hand);
  if (!pieces.empty() && pieces.back().find(format.summary_marker) == std::string_view::npos)
    pieces.pop_back();  // still being written
  const size_t n = pieces.size();

  // Which pieces repeat the id of an earlier one: those are parsed only when every earlier
  // piece of the id failed, as a walk in file order would.
  std::vector<std::optional<std::string>> ids(n);
  if (format.read_id) {
    for_each_run(n, [&](size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) {
        try {
          ids[i] = format.read_id(pieces[i]);
        } catch (...) {
          ids[i].reset();
        }
      }
    });
  }
  std::vector<std::uint8_t> repeat(n, 0);
  bool repeats = false;
  {
    std::unordered_set<std::string_view> seen;
    seen.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      if (ids[i] && !seen.insert(*ids[i]).second) {
        repeat[i] = 1;
        repeats = true;
      }
    }
  }
  std::vector<size_t> firsts;  // the pieces parsed in the first pass, in file order
  firsts.reserve(n);
  for (size_t i = 0; i < n; ++i)
    if (!repeat[i]) firsts.push_back(i);

  // The first pass builds each hand in place in the result's own list, on several threads for a
  // large file, each taking a run of pieces in order and giving back its run's text as it goes.
  FileParseResult result;
  result.hands.resize(firsts.size());
  std::vector<std::string> failures(firsts.size());
  std::vector<std::uint8_t> parsed(firsts.size(), 0);
  const TextRelease* release = current_text_release();
  const auto parse_run = [&](size_t from, size_t to) {
    RunRelease run(release);
    for (size_t k = from; k < to; ++k) {
      const std::string_view piece = pieces[firsts[k]];
      try {
        result.hands[k] = parse_hand(piece);
        fit_to_size(result.hands[k]);
        parsed[k] = 1;
      } catch (const std::exception& e) {
        failures[k] = e.what();
      } catch (...) {
        failures[k] = "unknown error";
      }
      // A repeat between two pieces may be parsed later: its text must stay.
      const bool next_adjacent = k + 1 < to && firsts[k + 1] == firsts[k] + 1;
      run.add(piece, next_adjacent);
    }
  };
  for_each_run(firsts.size(), parse_run);

  // The second pass, in file order: entries for failures, and the repeats of ids that have no
  // hand yet. A hand found here belongs after the hands of the pieces before it. A repeat is
  // left out only once a hand of exactly that id was read (the scanner would drop it then).
  std::unordered_set<std::string_view> have;
  std::vector<std::pair<size_t, models::Hand>> late;
  std::vector<std::pair<size_t, ParseErrorEntry>> errors;
  for (size_t i = 0, k = 0; i < n; ++i) {
    const std::string_view piece = pieces[i];
    if (!repeat[i]) {
      if (parsed[k]) {
        if (repeats && ids[i] && result.hands[k].hand_id == *ids[i]) have.insert(*ids[i]);
      } else {
        errors.emplace_back(
            i, ParseErrorEntry{ids[i] ? *ids[i] : chunk_where(i), std::move(failures[k])});
      }
      ++k;
      continue;
    }
    if (have.contains(*ids[i])) {
      ++result.duplicates;
      continue;
    }
    try {
      models::Hand hand = parse_hand(piece);
      fit_to_size(hand);
      if (hand.hand_id == *ids[i]) have.insert(*ids[i]);
      late.emplace_back(i, std::move(hand));
    } catch (const std::exception& e) {
      errors.emplace_back(i, ParseErrorEntry{*ids[i], e.what()});
    } catch (...) {
      errors.emplace_back(i, ParseErrorEntry{*ids[i], "unknown error"});
    }
  }

  // The hands in file order: the first pass's in place, without its failures, and any late ones
  // merged in by position.
  std::vector<size_t> positions;
  size_t kept = 0;
  for (size_t k = 0; k < firsts.size(); ++k) {
    if (!parsed[k]) continue;
    if (kept != k) result.hands[kept] = std::move(result.hands[k]);
    if (!late.empty()) positions.push_back(firsts[k]);
    ++kept;
  }
  result.hands.resize(kept);
  if (!late.empty()) {
    std::vector<models::Hand> merged;
    merged.reserve(kept + late.size());
    size_t a = 0;
    for (auto& [at, hand] : late) {
      while (a < kept && positions[a] < at) merged.push_back(std::move(result.hands[a++]));
      merged.push_back(std::move(hand));
    }
    while (a < kept) merged.push_back(std::move(result.hands[a++]));
    result.hands = std::move(merged);
  }
  std::sort(errors.begin(), errors.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  result.errors.reserve(errors.size());
  for (auto& [at, entry] : errors) result.errors.push_back(std::move(entry));
  return result;
}

std::vector<std::string_view> prepare_lines(std::string_view hand_text) {
  // Trimming every line also strips the text's own leading and trailing white space.
  std::vector<std::string_view> lines;
  lines.reserve(48);
  LineCursor cursor(hand_text);
  for (std::string_view line; cursor.next(line);) lines.push_back(line);
  return lines;
}

}  // namespace quillrake::core::parsers
