#include "core/analysis/equity.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/digest.h"
#include "base/errors.h"
#include "core/analysis/chip_accounting.h"
#include "core/analysis/hand_evaluator.h"
#include "core/analysis/showdown_flags.h"

namespace quillrake::core::analysis {

namespace {

// The 64-bit Mersenne Twister, output for output the same as std::mt19937_64 with the same seed
// (EV must come out the same on every library). The library's engine regenerates all 312 words
// at its first call and at every 312th one; here the words are regenerated in place twelve at a
// time as they are used, which gives the same words in the same order (a word reads the next one
// before that is regenerated, and the one 156 places on, which is already new exactly when the
// library's block pass would have made it new). One equity uses one output per runout, so no
// work is done for words never read.
//
// Seeding is a chain of 312 dependent multiplies, a long stall for a 500-runout equity. Only the
// words the first chunk reads are seeded up front; each chunk of the first pass seeds those the
// next chunk reads, so that chain runs alongside the runouts in between.
class Mt64 {
 public:
  explicit Mt64(std::uint64_t seed) {
    x_[0] = seed;
    seed_until(M + CHUNK);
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

  // Two words at once: GCC and Clang lower this to SSE2 or NEON, which the plain loop did not
  // reliably get.
  using Pair = std::uint64_t __attribute__((vector_size(16)));
  static Pair load(const std::uint64_t* p) {
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void store(std::uint64_t* p, Pair v) { std::memcpy(p, &v, sizeof v); }

  void seed_until(size_t end) {
    for (; seeded_ < end; ++seeded_) {
      const std::uint64_t prev = x_[seeded_ - 1];
      x_[seeded_] = 6364136223846793005ULL * (prev ^ (prev >> 62)) + seeded_;
    }
  }

  void refill() {
    const size_t k = p_;
    if (seeded_ < N) seed_until(std::min(N, k + M + 2 * CHUNK));
    // Words at k + M are still old in the first half of a pass, those at k - M already new in
    // the second; the last word's next is word 0, mirrored at x_[N] once it is new.
    const std::uint64_t* far = k < M ? x_ + k + M : x_ + k - M;
    std::uint64_t* x = x_ + k;
    Pair fresh[CHUNK / 2];
    for (size_t i = 0; i < CHUNK; i += 2) {
      const Pair y = (load(x + i) & UPPER) | (load(x + i + 1) & LOWER);
      fresh[i / 2] = load(far + i) ^ (y >> 1) ^ ((Pair{} - (y & 1)) & MATRIX);
    }
    for (size_t i = 0; i < CHUNK; i += 2) {
      store(x + i, fresh[i / 2]);
      Pair z = fresh[i / 2];
      z ^= (z >> 29) & 0x5555555555555555ULL;
      z ^= (z << 17) & 0x71D67FFFEDA60000ULL;
      z ^= (z << 37) & 0xFFF7EEE000000000ULL;
      store(out_ + i, z ^ (z >> 43));
    }
    if (k == 0) x_[N] = x_[0];
    p_ = k + CHUNK == N ? 0 : k + CHUNK;
    q_ = 0;
  }

  std::uint64_t x_[N + 1];
  std::uint64_t out_[CHUNK] = {};
  size_t seeded_ = 1;  // words of x_ seeded so far
  size_t p_ = 0;       // first word of the next chunk
  size_t q_ = CHUNK;   // next output of out_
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

  // offsets[i] in 0 .. n-i-1 for i < K; n * (n-1) * .. * (n-K+1) must fit in 64 bits. `bound`
  // is that product, worked out once by the caller.
  template <int K>
  void offsets(std::uint32_t n, std::uint64_t bound, std::uint32_t* out) {
    std::uint64_t low = spread<K>(gen_(), n, out);
    if (low < bound) [[unlikely]] {
      const std::uint64_t threshold = (0 - bound) % bound;
      while (low < threshold) low = spread<K>(gen_(), n, out);
    }
  }

  static std::uint64_t product(std::uint32_t n, int k) {
    std::uint64_t p = 1;
    for (int i = 0; i < k; ++i) p *= n - static_cast<std::uint32_t>(i);
    return p;
  }

 private:
  template <int K>
  static std::uint64_t spread(std::uint64_t r, std::uint32_t n, std::uint32_t* out) {
    for (int i = 0; i < K; ++i) {
      const Wide m = Wide{r} * (n - static_cast<std::uint32_t>(i));
      out[i] = static_cast<std::uint32_t>(m >> 64);
      r = static_cast<std::uint64_t>(m);
    }
    return r;
  }

  Mt64 gen_;
};

// A place of the remaining deck holds the card's sums with its id in the spare bits 16..21, so
// drawing needs no second load to find what the card adds. Suit counters (at most 3 + 7) stay
// below bit 16 and the hash starts at bit 32, so a runout's ids add up (at most 5 * 51) where
// the evaluator never looks.
constexpr int DECK_ID_SHIFT = 16;
static_assert(detail::HASH_SHIFT == 32 && detail::FLUSH_BITS < (1ULL << DECK_ID_SHIFT));

std::uint64_t deck_place(int id) {
  return card_key(id).sums | (static_cast<std::uint64_t>(id) << DECK_ID_SHIFT);
}
int deck_card(std::uint64_t place) { return static_cast<int>(place >> DECK_ID_SHIFT) & 63; }

// Wins of a and of b over `iterations` runouts of TO_COME cards from the first `left` places of
// `deck`; every other runout is a tie. Each runout is a partial Fisher-Yates shuffle of the
// deck's first TO_COME places (the deck is not put back in order), which draws that many
// distinct cards. TO_COME is a template argument so the per-card loops unroll.
template <int TO_COME>
std::pair<long, long> sample_runouts(const EvalKey& key_a, const EvalKey& key_b,
                                     std::uint64_t* deck, std::uint32_t left, int iterations,
                                     std::uint64_t seed) {
  const std::uint64_t bound = Draws::product(left, TO_COME);
  Draws draws(seed);
  long wins_a = 0;
  long wins_b = 0;
  for (int it = 0; it < iterations; ++it) {
    std::uint32_t offset[TO_COME];
    draws.offsets<TO_COME>(left, bound, offset);
    // The runout's sums are added once and shared by both hands; its flush masks are only
    // needed when a suit overflowed, a few runouts in a hundred.
    std::uint64_t runout = 0;
    for (int i = 0; i < TO_COME; ++i) {
      // The swap written out so the drawn card is used from the register it was loaded into,
      // not read back through the store just made.
      std::uint64_t& place = deck[static_cast<std::uint32_t>(i) + offset[i]];
      const std::uint64_t drawn = place;
      place = deck[i];
      deck[i] = drawn;
      runout += drawn;
    }
    const std::uint64_t sums_a = key_a.sums + runout;
    const std::uint64_t sums_b = key_b.sums + runout;
    HandValue va = 0;
    HandValue vb = 0;
    if ((sums_a | sums_b) & detail::FLUSH_BITS) [[unlikely]] {
      std::uint64_t bits = 0;
      for (int i = 0; i < TO_COME; ++i) bits += card_key(deck_card(deck[i])).bits;
      va = evaluate_7(EvalKey{sums_a, key_a.bits + bits});
      vb = evaluate_7(EvalKey{sums_b, key_b.bits + bits});
    } else {
      va = detail::rank_sum_value_7(sums_a);
      vb = detail::rank_sum_value_7(sums_b);
    }
    wins_a += va > vb;
    wins_b += vb > va;
  }
  return {wins_a, wins_b};
}

std::pair<double, double> equity_of_ids(const int* a, const int* b, const int* board,
                                        int board_count, int iterations, std::uint64_t seed) {
  if (board_count > 5)
    throw base::ValueError("a board has at most five cards, got " + std::to_string(board_count));
  if (iterations < 1)
    throw base::ValueError("equity needs at least one iteration, got " +
                           std::to_string(iterations));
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

  // The remaining deck, in deck order at first.
  std::uint64_t deck[DECK_SIZE];
  std::uint32_t left = 0;
  for (int id = 0; id < DECK_SIZE; ++id)
    if (!(used & (1ULL << id))) deck[left++] = deck_place(id);

  std::pair<long, long> wins;
  switch (to_come) {
    case 1:
      wins = sample_runouts<1>(key_a, key_b, deck, left, iterations, seed);
      break;
    case 2:
      wins = sample_runouts<2>(key_a, key_b, deck, left, iterations, seed);
      break;
    case 3:
      wins = sample_runouts<3>(key_a, key_b, deck, left, iterations, seed);
      break;
    case 4:
      wins = sample_runouts<4>(key_a, key_b, deck, left, iterations, seed);
      break;
    default:
      wins = sample_runouts<5>(key_a, key_b, deck, left, iterations, seed);
      break;
  }
  const long wins_a = wins.first;
  const long wins_b = wins.second;
  const long ties = iterations - wins_a - wins_b;
  const double n = iterations;
  return {(static_cast<double>(wins_a) + static_cast<double>(ties) / 2.0) / n,
          (static_cast<double>(wins_b) + static_cast<double>(ties) / 2.0) / n};
}

// The import asks for the EV of both contestants in turn, and the second equity is the first
// one mirrored: the same cards give the same seed, deck and draws, so the wins just change
// sides. Each thread keeps the last equity it worked out for that second call.
struct LastEquity {
  bool valid = false;
  models::DisplayCard a[2];
  models::DisplayCard b[2];
  std::vector<models::DisplayCard> board;
  int iterations = 0;
  std::pair<double, double> result;
};

bool same_holding(std::span<const models::DisplayCard> x, const models::DisplayCard (&y)[2]) {
  return x.size() == 2 && x[0] == y[0] && x[1] == y[1];
}

std::pair<double, double> remembered_equity(std::span<const models::DisplayCard> a,
                                            std::span<const models::DisplayCard> b,
                                            std::span<const models::DisplayCard> board,
                                            int iterations) {
  thread_local LastEquity last;
  if (last.valid && last.iterations == iterations &&
      std::equal(board.begin(), board.end(), last.board.begin(), last.board.end())) {
    if (same_holding(a, last.a) && same_holding(b, last.b)) return last.result;
    if (same_holding(a, last.b) && same_holding(b, last.a))
      return {last.result.second, last.result.first};
  }
  const std::pair<double, double> result = hand_equity(a, b, board, iterations);
  // Only two-card holdings get here: hand_equity refuses anything else.
  last.valid = true;
  last.a[0] = a[0];
  last.a[1] = a[1];
  last.b[0] = b[0];
  last.b[1] = b[1];
  last.board.assign(board.begin(), board.end());
  last.iterations = iterations;
  last.result = result;
  return result;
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
  std::vector<std::string_view> texts;
  texts.reserve(a.size() + b.size() + board.size());
  texts.insert(texts.end(), a.begin(), a.end());
  texts.insert(texts.end(), b.begin(), b.end());
  texts.insert(texts.end(), board.begin(), board.end());
  std::sort(texts.begin(), texts.end());
  std::string joined;
  joined.reserve(texts.size() * 5);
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
  // A seat with no entry in the log sat the hand out and contests nothing.
  std::vector<const Player*> contestants;
  for (const Player& p : hand.players)
    if (std::find(folders.begin(), folders.end(), p.name) == folders.end() &&
        has_log_entry(hand, p.name))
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
    equity = remembered_equity(self->hole_cards, other->hole_cards, board, iterations).first;
  } catch (const base::ValueError&) {
    return std::nullopt;  // unreadable or repeated cards: no EV rather than a failed import
  }
  return equity * pot - invested.get(player);
}

}  // namespace quillrake::core::analysis
