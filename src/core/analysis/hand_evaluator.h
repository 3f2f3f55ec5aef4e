#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/card_utils.h"
#include "models/hand.h"

// Poker hand ranking. Two forms share one ordering:
//  - HandRank, the tuple form (category, then the category's tie-break values) that the
//    classifiers and the river-line grading read;
//  - HandValue, a dense strength from a table-driven evaluator, for the equity loop and tools.
// Cards as small integers are 4 * rank index + suit index ("2" = 0 .. "A" = 12; ♣ ♦ ♥ ♠), which
// is also the index of the card in FULL_DECK.

namespace quillrake::core::analysis {

/// Number of cards in the deck.
inline constexpr int DECK_SIZE = 52;

/// Value of a rank character: "2" 2 ... "9" 9, "T" 10, "J" 11, "Q" 12, "K" 13, "A" 14; 0 for any
/// other character.
constexpr int rank_value(char rank) {
  const size_t i = models::RANK_CHARS.find(rank);
  return i == std::string_view::npos ? 0 : static_cast<int>(i) + 2;
}

/// The 52 card texts rank by rank from "2", each rank in suit order (2♣, 2♦, 2♥, 2♠, 3♣, ...).
const std::array<models::DisplayCard, DECK_SIZE>& full_deck();

/// Card id 0..51 of a DisplayCard (rank character then suit symbol), or -1 for any other text.
int card_id(std::string_view card);
/// The DisplayCard of a card id 0..51.
const models::DisplayCard& card_text(int id);

/// A ranking tuple: the category (8 straight flush .. 0 high card) followed by its tie-break
/// values (rank values 2..14). Unused trailing slots are 0, so comparing the arrays compares the
/// tuples element by element.
struct HandRank {
  std::array<int, 6> values{};
  int size = 0;

  HandRank() = default;
  constexpr HandRank(std::initializer_list<int> v) {
    for (int x : v) values[static_cast<size_t>(size++)] = x;
  }
  int category() const { return values[0]; }
  std::vector<int> as_vector() const { return {values.begin(), values.begin() + size}; }
  auto operator<=>(const HandRank& o) const { return values <=> o.values; }
  bool operator==(const HandRank& o) const { return values == o.values; }
};

/// Tuple text such as "(4, 5)", for test output and logs.
std::string to_string(const HandRank& rank);

/// Ranks exactly five card texts. Throws base::ValueError for another count or a card that is no
/// DisplayCard.
HandRank rank_5(std::span<const models::DisplayCard> cards);

/// Best ranking of any five of five, six or seven card texts (every subset is ranked). Throws
/// base::ValueError for fewer than five or more than seven cards, or an unknown card.
HandRank best_hand_rank(std::span<const models::DisplayCard> cards);
/// The same for card ids 0..51 (no duplicate check).
HandRank best_hand_rank_ids(std::span<const int> cards);

/// Category (0 high card .. 8 straight flush) of the best hand of five to seven card texts; throws
/// as best_hand_rank does.
int hand_category(std::span<const models::DisplayCard> cards);

// ---------------------------------------------------------------------------------------------
// Table-driven evaluator.

/// Strength of a hand of five to seven distinct cards: 1 (worst seven-high) to 7462 (royal
/// flush); larger is better, equal values are equal hands, and the order is that of HandRank.
using HandValue = int;
inline constexpr HandValue HAND_VALUE_COUNT = 7462;

namespace detail {
// Per-rank weights whose sums tell apart every multiset of up to seven ranks (at most four of
// each); found by a greedy search, smallest weight first. The largest sum stays below 2^25.
inline constexpr std::array<std::uint32_t, 13> RANK_WEIGHTS = {
    1, 5, 24, 112, 521, 2247, 9244, 30823, 103066, 250154, 667453, 1526359, 3453520};
// A set's rank sum enters its key already multiplied by RANK_MULT (mod 2^32): the product is
// additive, so card keys carry their weight's product and no evaluation multiplies. The product
// sits in the key's high 32 bits, where a carry out of the top falls away as the modulus wants.
inline constexpr std::uint32_t RANK_MULT = 0x9E3779B9U;
inline constexpr int HASH_SHIFT = 32;
// Suit counters sit in bits 0..15, one nibble per suit, biased by 3 so that a fifth card of a
// suit sets the nibble's top bit (seven cards of a suit make 10: no carry out of a nibble).
// Bits 16..31 are spare: neither the flush test nor the hash reads them.
inline constexpr std::uint64_t SUIT_BIAS = 0x3333ULL;
inline constexpr std::uint64_t FLUSH_BITS = 0x8888ULL;
// Hashed rank sums go through a perfect hash: the top BUCKET_BITS pick a bucket and the next
// SLOT_BITS a slot, and each bucket has a displacement, chosen when the tables are built, that
// moves its slots clear of every other bucket's. (With this multiplier no two sums share both
// bucket and slot.)
inline constexpr int BUCKET_BITS = 13;

constexpr std::uint32_t hash_bucket(std::uint32_t hash) { return hash >> (32 - BUCKET_BITS); }

template <int SLOT_BITS>
struct RankHash {
  static constexpr std::uint32_t SLOT_MASK = (1U << SLOT_BITS) - 1;
  static constexpr std::uint32_t slot(std::uint32_t hash) {
    return (hash >> (32 - BUCKET_BITS - SLOT_BITS)) & SLOT_MASK;
  }
  std::array<std::uint16_t, 1U << BUCKET_BITS> displacement{};  // small: stays in L1
  std::array<std::uint16_t, 1U << SLOT_BITS> value{};

  // Two dependent loads.
  HandValue operator()(std::uint32_t hash) const {
    const std::uint32_t shift = displacement.data()[hash_bucket(hash)];
    return value.data()[(slot(hash) + shift) & SLOT_MASK];
  }
};

struct EvalTables {
  // Non-flush hands of five to seven cards (73,775 rank multisets) by hashed rank sum.
  RankHash<17> any_count;
  // The 49,205 seven-card multisets alone, in half the space: seven cards is what the equity loop
  // and enumerations evaluate, and the smaller table keeps more of itself in cache.
  RankHash<16> seven;
  std::array<std::uint16_t, 8192> flush_value{};         // by 13-bit rank mask of the flush suit
  std::array<HandRank, HAND_VALUE_COUNT + 1> rank_of{};  // HandValue -> tuple
};
// Constant data: eval_tables_gen works the tables out during the build (eval_tables_build.h),
// so no start of the program builds them and no use checks whether they are built.
extern const EvalTables TABLES;
}  // namespace detail

/// Additive key of a set of distinct cards: hashed rank sum and suit counters in `sums`, one bit
/// per card (suit * 16 + rank index) in `bits`. Start from EvalKey{} (the empty set) and add
/// card_key() of each card; partial sums can be kept and extended, which is how enumerations stay
/// fast. Adding a card twice gives a meaningless key.
struct EvalKey {
  std::uint64_t sums = detail::SUIT_BIAS;
  std::uint64_t bits = 0;

  EvalKey& operator+=(const EvalKey& card) {
    sums += card.sums;
    bits += card.bits;
    return *this;
  }
  friend EvalKey operator+(EvalKey a, const EvalKey& b) { return a += b; }
};

namespace detail {
// What each card adds to EvalKey::sums and ::bits, in two arrays of 8-byte entries so a card id
// indexes them with a scaled address and no multiply.
struct CardKeys {
  std::array<std::uint64_t, DECK_SIZE> sums{};
  std::array<std::uint64_t, DECK_SIZE> bits{};
  constexpr CardKeys() {
    for (int id = 0; id < DECK_SIZE; ++id) {
      const int rank = id / 4;
      const int suit = id % 4;
      // No bias here: a card's key is what it adds to a set's key.
      const std::uint32_t hashed = RANK_WEIGHTS[static_cast<size_t>(rank)] * RANK_MULT;
      sums[static_cast<size_t>(id)] = (std::uint64_t{hashed} << HASH_SHIFT) + (1ULL << (4 * suit));
      bits[static_cast<size_t>(id)] = 1ULL << (16 * suit + rank);
    }
  }
};
inline constexpr CardKeys CARD_KEYS{};
}  // namespace detail

/// What card id 0..51 adds to a key (not itself the key of a one-card set).
inline EvalKey card_key(int id) {
  EvalKey k;  // unchecked: this is the innermost loop
  k.sums = detail::CARD_KEYS.sums.data()[id];
  k.bits = detail::CARD_KEYS.bits.data()[id];
  return k;
}

namespace detail {
// Strength of a hand without a flush, from its key's sums.
inline HandValue rank_sum_value(std::uint64_t sums) {
  return TABLES.any_count(static_cast<std::uint32_t>(sums >> HASH_SHIFT));
}
// The same for a hand of exactly seven cards.
inline HandValue rank_sum_value_7(std::uint64_t sums) {
  return TABLES.seven(static_cast<std::uint32_t>(sums >> HASH_SHIFT));
}
// Suit 0..3 whose counter overflowed in `flush` (sums & FLUSH_BITS, not 0): bit 3, 7, 11 or 15.
inline unsigned flush_suit(std::uint64_t flush) {
  return static_cast<unsigned>(std::countr_zero(flush)) >> 2;
}
// With at most seven cards a flush beats anything the other cards could make, so the flush
// suit's rank mask alone decides.
inline HandValue flush_value(std::uint64_t sums, std::uint64_t bits) {
  const unsigned suit = flush_suit(sums & FLUSH_BITS);
  return TABLES.flush_value.data()[(bits >> (16 * suit)) & 0x1FFF];
}
// The same for card ids whose sums show a flush. Out of line and rebuilt from the ids, so the
// common path keeps no per-card state in registers for this rare case.
HandValue flush_value_of_ids(const int* cards, int count, std::uint64_t sums);
}  // namespace detail

/// Strength of the cards behind `key` (five to seven distinct cards).
inline HandValue evaluate(const EvalKey& key) {
  if (key.sums & detail::FLUSH_BITS) [[unlikely]]
    return detail::flush_value(key.sums, key.bits);
  return detail::rank_sum_value(key.sums);
}

/// Strength of the seven distinct cards behind `key`: evaluate(key), from the smaller table.
inline HandValue evaluate_7(const EvalKey& key) {
  if (key.sums & detail::FLUSH_BITS) [[unlikely]]
    return detail::flush_value(key.sums, key.bits);
  return detail::rank_sum_value_7(key.sums);
}

/// Strength of seven distinct card ids. Only the sums are added: the flush masks are needed
/// about one time in thirty, and are then rebuilt from the ids.
inline HandValue evaluate_7(const int* cards) {
  std::uint64_t sums = detail::SUIT_BIAS;
  for (int i = 0; i < 7; ++i) sums += detail::CARD_KEYS.sums.data()[cards[i]];
  if (sums & detail::FLUSH_BITS) [[unlikely]]
    return detail::flush_value_of_ids(cards, 7, sums);
  return detail::rank_sum_value_7(sums);
}

/// Strength of five to seven distinct card ids.
inline HandValue evaluate_ids(std::span<const int> cards) {
  std::uint64_t sums = detail::SUIT_BIAS;
  for (int c : cards) sums += detail::CARD_KEYS.sums.data()[c];
  if (sums & detail::FLUSH_BITS) [[unlikely]]
    return detail::flush_value_of_ids(cards.data(), static_cast<int>(cards.size()), sums);
  return detail::rank_sum_value(sums);
}

/// The ranking tuple of a strength 1..HAND_VALUE_COUNT.
inline const HandRank& rank_of_value(HandValue value) {
  return detail::TABLES.rank_of[static_cast<size_t>(value)];
}

}  // namespace quillrake::core::analysis
