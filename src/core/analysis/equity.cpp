#include "core/analysis/equity.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/digest.h"
#include "base/errors.h"
#include "core/analysis/chip_accounting.h"
#include "core/analysis/hand_evaluator.h"

namespace quillrake::core::analysis {

namespace {

// The 64-bit Mersenne Twister, output for output the same as std::mt19937_64 with the same seed
// (EV must come out the same on every library). The library's engine regenerates all 312 words
// at its first call and at every 312th one; here the words are regenerated in place twelve at a
// time as they are used, which gives the same words in the same order (a word reads the next one
// before that is regenerated, and the one 156 places on, which is already new exactly when the
// library's block pass would have made it new). One equity uses one output per runout, so no
// work is done for words never read, and the short fixed-length loops vectorise.
class Mt64 {
 public:
  explicit Mt64(std::uint64_t seed) {
    x_[0] = seed;
    for (std::uint64_t i = 1; i < N; ++i)
      x_[i] = 6364136223846793005ULL * (x_[i - 1] ^ (x_[i - 1] >> 62)) + i;
  }

  std::uint64_t operator()() {
    if (q_ == CHUNK) refill();
    return out_[q_++];
  }

 private:
  static constexpr size_t N = 312;
  static constexpr size_t M = 156;
  static constexpr size_t CHUNK = 12;  // divides both M and N, so no chunk straddles either
  static constexpr std::uint64_t UPPER = ~0ULL << 31;
  static constexpr std::uint64_t LOWER = ~UPPER;
  static constexpr std::uint64_t MATRIX = 0xB5026F5AA96619E9ULL;

  static std::uint64_t twist(std::uint64_t far, std::uint64_t self, std::uint64_t next) {
    const std::uint64_t y = (self & UPPER) | (next & LOWER);
    return far ^ (y >> 1) ^ ((0 - (y & 1)) & MATRIX);
  }

  void refill() {
    const size_t k = p_;
    std::uint64_t* x = x_ + k;
    if (k < M) {
      for (size_t i = 0; i < CHUNK; ++i) x[i] = twist(x[i + M], x[i], x[i + 1]);
    } else {
      // The last word's next is word 0, already regenerated in this pass.
      const size_t n = k + CHUNK == N ? CHUNK - 1 : CHUNK;
      const std::uint64_t* back = x_ + (k - M);
      for (size_t i = 0; i < n; ++i) x[i] = twist(back[i], x[i], x[i + 1]);
      if (n != CHUNK) x_[N - 1] = twist(x_[M - 1], x_[N - 1], x_[0]);
    }
    for (size_t i = 0; i < CHUNK; ++i) {
      std::uint64_t z = x[i];
      z ^= (z >> 29) & 0x5555555555555555ULL;
      z ^= (z << 17) & 0x71D67FFFEDA60000ULL;
      z ^= (z << 37) & 0xFFF7EEE000000000ULL;
      out_[i] = z ^ (z >> 43);
    }
    p_ = k + CHUNK == N ? 0 : k + CHUNK;
    q_ = 0;
  }

  std::uint64_t x_[N];
  std::uint64_t out_[CHUNK] = {};
  size_t p_ = 0;  // first word of the next chunk
  size_t q_ = CHUNK;  // next output of out_
};

__extension__ using Wide = unsigned __int128;

// Distinct offsets for a partial Fisher-Yates shuffle, all taken from one 64-bit output: with
// bounds n, n-1, .., n-k+1 the output times each bound in turn gives each offset in the high word
// and carries the low word on, which is Lemire's multiply-and-reject on the product of the
// bounds, so one test of the final low word keeps all k offsets unbiased (Brackett-Hall and
// Lemire, batched ranged random integers). Written out here because the standard distributions
// differ between library vendors, and the draws must be the same everywhere.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : gen_(seed) {}

  // offsets[i] in 0 .. n-i-1 for i < k; n * (n-1) * .. * (n-k+1) must fit in 64 bits.
  void offsets(std::uint32_t n, int k, std::uint32_t* out) {
    std::uint64_t low = spread(gen_(), n, k, out);
    if (low < product(n, k)) {
      const std::uint64_t bound = product(n, k);
      const std::uint64_t threshold = (0 - bound) % bound;
      while (low < threshold) low = spread(gen_(), n, k, out);
    }
  }

 private:
  static std::uint64_t spread(std::uint64_t r, std::uint32_t n, int k, std::uint32_t* out) {
    for (int i = 0; i < k; ++i) {
      const Wide m = Wide{r} * (n - static_cast<std::uint32_t>(i));
      out[i] = static_cast<std::uint32_t>(m >> 64);
      r = static_cast<std::uint64_t>(m);
    }
    return r;
  }
  static std::uint64_t product(std::uint32_t n, int k) {
    std::uint64_t p = 1;
    for (int i = 0; i < k; ++i) p *= n - static_cast<std::uint32_t>(i);
    return p;
  }

  Mt64 gen_;
};

std::pair<double, double> equity_of_ids(const int* a, const int* b, const int* board,
                                        int board_count, int iterations, std::uint64_t seed) {
  if (board_count > 5)
    throw base::ValueError("a board has at most five cards, got " + std::to_string(board_count));
  if (iterations < 1)
    throw base::ValueError("equity needs at least one iteration, got " + std::to_string(iterations));
  std::uint64_t used = 0;
  auto take = [&](int id) {
    if (id < 0 || id >= DECK_SIZE) throw base::ValueError("Unknown card id: " + std::to_string(id));
    if (used & (1ULL << id)) throw base::ValueError("Repeated card: " + card_text(id));
    used |= 1ULL << id;
  };
  EvalKey key_a;
  EvalKey key_b;
  for (int i = 0; i < 2; ++i) {
    take(a[i]);
    take(b[i]);
    key_a += card_key(a[i]);
    key_b += card_key(b[i]);
  }
  for (int i = 0; i < board_count; ++i) {
    take(board[i]);
    key_a += card_key(board[i]);
    key_b += card_key(board[i]);
  }

  const int to_come = 5 - board_count;
  if (to_come == 0) {
    const HandValue va = evaluate(key_a);
    const HandValue vb = evaluate(key_b);
    if (va > vb) return {1.0, 0.0};
    if (vb > va) return {0.0, 1.0};
    return {0.5, 0.5};
  }

  // The remaining deck, in deck order at first; each iteration is a partial Fisher-Yates shuffle
  // of its first `to_come` places (the deck is not put back in order), which draws that many
  // distinct cards.
  int deck[DECK_SIZE];
  std::uint32_t left = 0;
  for (int id = 0; id < DECK_SIZE; ++id)
    if (!(used & (1ULL << id))) deck[left++] = id;

  Draws draws(seed);
  long wins_a = 0;
  long wins_b = 0;
  long ties = 0;
  for (int it = 0; it < iterations; ++it) {
    EvalKey runout_a = key_a;
    EvalKey runout_b = key_b;
    std::uint32_t offset[5];
    draws.offsets(left, to_come, offset);
    for (int i = 0; i < to_come; ++i) {
      std::swap(deck[i], deck[static_cast<std::uint32_t>(i) + offset[i]]);
      const EvalKey& k = card_key(deck[i]);
      runout_a += k;
      runout_b += k;
    }
    const HandValue va = evaluate(runout_a);
    const HandValue vb = evaluate(runout_b);
    wins_a += va > vb;
    wins_b += vb > va;
    ties += va == vb;
  }
  const double n = iterations;
  return {(static_cast<double>(wins_a) + static_cast<double>(ties) / 2.0) / n,
          (static_cast<double>(wins_b) + static_cast<double>(ties) / 2.0) / n};
}

int checked_id(std::string_view text) {
  const int id = card_id(text);
  if (id < 0) throw base::ValueError("Unknown card: " + std::string(text));
  return id;
}

}  // namespace

std::uint64_t equity_seed(std::span<const models::DisplayCard> a,
                          std::span<const models::DisplayCard> b,
                          std::span<const models::DisplayCard> board) {
  std::vector<std::string> texts(a.begin(), a.end());
  texts.insert(texts.end(), b.begin(), b.end());
  texts.insert(texts.end(), board.begin(), board.end());
  std::sort(texts.begin(), texts.end());
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += ',';
    joined += texts[i];
  }
  return base::fnv1a_64(joined);
}

std::pair<double, double> hand_equity(std::span<const models::DisplayCard> a,
                                      std::span<const models::DisplayCard> b,
                                      std::span<const models::DisplayCard> board, int iterations,
                                      std::optional<std::uint64_t> seed) {
  if (a.size() != 2 || b.size() != 2) throw base::ValueError("a holding has exactly two cards");
  if (board.size() > 5)
    throw base::ValueError("a board has at most five cards, got " + std::to_string(board.size()));
  const int ia[2] = {checked_id(a[0]), checked_id(a[1])};
  const int ib[2] = {checked_id(b[0]), checked_id(b[1])};
  int ids[5] = {};
  for (size_t i = 0; i < board.size(); ++i) ids[i] = checked_id(board[i]);
  const std::uint64_t s = seed ? *seed : equity_seed(a, b, board);
  return equity_of_ids(ia, ib, ids, static_cast<int>(board.size()), iterations, s);
}

std::pair<double, double> hand_equity_ids(const int (&a)[2], const int (&b)[2],
                                          std::span<const int> board, int iterations,
                                          std::uint64_t seed) {
  if (board.size() > 5)
    throw base::ValueError("a board has at most five cards, got " + std::to_string(board.size()));
  return equity_of_ids(a, b, board.data(), static_cast<int>(board.size()), iterations, seed);
}

std::optional<double> compute_hand_ev(const models::Hand& hand, std::string_view player,
                                      int iterations) {
  using namespace models;
  std::vector<std::string_view> folders;
  for (const Action& act : hand.actions)
    if (act.action == ActionKind::FOLD) folders.push_back(act.player);
  std::vector<const Player*> contestants;
  for (const Player& p : hand.players)
    if (std::find(folders.begin(), folders.end(), p.name) == folders.end())
      contestants.push_back(&p);
  if (contestants.size() != 2) return std::nullopt;
  const Player* self = nullptr;
  const Player* other = nullptr;
  if (contestants[0]->name == player) {
    self = contestants[0];
    other = contestants[1];
  } else if (contestants[1]->name == player) {
    self = contestants[1];
    other = contestants[0];
  } else {
    return std::nullopt;
  }
  if (self->hole_cards.size() != 2 || other->hole_cards.size() != 2) return std::nullopt;

  const Action* last = nullptr;
  for (const Action& act : hand.actions)
    if (act.action != ActionKind::FOLD && act.action != ActionKind::POST_SB &&
        act.action != ActionKind::POST_BB && act.action != ActionKind::UNCALLED_RETURN)
      last = &act;
  if (last == nullptr) return std::nullopt;
  size_t shown = 0;
  if (last->street == Street::PREFLOP) {
    shown = 0;
  } else if (last->street == Street::FLOP) {
    shown = 3;
  } else if (last->street == Street::TURN) {
    shown = 4;
  } else {
    return std::nullopt;  // the river, or a street this walk does not know
  }
  const std::span<const DisplayCard> board(hand.board.data(), std::min(shown, hand.board.size()));

  const NameAmounts invested = compute_invested(hand);
  double pot = 0;
  for (const auto& [name, amount] : invested) pot += amount;
  double equity = 0;
  try {
    equity = hand_equity(self->hole_cards, other->hole_cards, board, iterations).first;
  } catch (const base::ValueError&) {
    return std::nullopt;  // unreadable or repeated cards: no EV rather than a failed import
  }
  return equity * pot - invested.get(player);
}

}  // namespace quillrake::core::analysis
