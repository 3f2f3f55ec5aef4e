/*
 * Generates reproducible six-player hold'em hands from a seed. One random engine runs through the
 * whole batch: for each hand it settles stakes, players, stacks and button, then betting and board
 * street by street, and finally the winner. The betting rounds share one table state, whose
 * committed amounts carry over between streets and become the pot. Because the draws form a single
 * sequence, adding, removing or reordering one changes what follows it for the same seed.
 */
#include "core/parsers/demo_hands.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "base/rounding.h"
#include "models/card_utils.h"

namespace quillrake::core::parsers {
namespace {

constexpr std::array<std::string_view, 10> VILLAIN_NAMES = {
    "TightTom",  "LooseLucy", "ManiacMike",  "NitNancy", "RegularRay",
    "FishFrank", "SharkSam",  "CallingCarl", "AggroAmy", "PassivePat"};
// Ascending order matters: stepping through this array with wrap-around is what walks round the
// table from the button.
constexpr std::array<int, 6> SEATS = {1, 3, 5, 6, 8, 10};
constexpr std::array<std::pair<double, double>, 3> STAKES = {
    {{0.05, 0.10}, {0.10, 0.20}, {0.25, 0.50}}};
constexpr std::array<double, 3> OPEN_MULTIPLES = {2.0, 2.2, 2.5};
constexpr std::array<std::string_view, 4> SUITS = {"♠", "♥", "♦", "♣"};
constexpr base::DateTime START_TIME{2026, 1, 1, 18, 0, 0, 0};
// Limits re-raises on one street. The opening bet or raise is not counted, so a street sees at
// most four increases.
constexpr int RAISE_CAP = 3;
constexpr double RAKE_SHARE = 0.05;
constexpr double RAKE_CAP = 3.0;

double cents(double x) { return base::round_to(x, 2); }

/// The draws of the generator. Our own distributions over mt19937_64, because the standard
/// library's distributions differ between vendors and the demo data must not.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : engine_(seed) {}

  /// A real number in [0, 1) from the top 53 bits.
  double chance() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  double uniform(double lo, double hi) { return lo + (hi - lo) * chance(); }
  /// A whole number from lo to hi, both included, without modulo bias.
  int integer(int lo, int hi) {
    // Needs hi >= lo; hi = lo - 1 would make the span 0 and the modulo below a division by zero.
    const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
    // The largest multiple of the span that fits. For a span of 6 the remainder of UINT64_MAX is
    // 3, so the top four engine values are redrawn and the six results stay equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t x = engine_();
    while (x >= limit) x = engine_();
    return lo + static_cast<int>(x % span);
  }
  template <typename T>
  const T& pick(const T* items, size_t count) {
    // The count must be at least 1. The result refers into the caller's items, so it must not
    // outlive them.
    return items[static_cast<size_t>(integer(0, static_cast<int>(count) - 1))];
  }
  template <typename Container>
  const auto& pick(const Container& items) {
    return pick(items.data(), items.size());
  }
  template <typename T>
  void shuffle(std::vector<T>& items) {
    for (size_t i = items.size(); i > 1; --i)
      std::swap(items[i - 1], items[static_cast<size_t>(integer(0, static_cast<int>(i) - 1))]);
  }
  /// `k` distinct elements in draw order (a partial shuffle of a copy).
  template <typename Container>
  std::vector<typename Container::value_type> sample(const Container& items, size_t k) {
    std::vector<typename Container::value_type> pool(items.begin(), items.end());
    // After step i the first i + 1 entries are final. k must not exceed the pool size.
    for (size_t i = 0; i < k; ++i) {
      const auto j =
          static_cast<size_t>(integer(static_cast<int>(i), static_cast<int>(pool.size()) - 1));
      std::swap(pool[i], pool[j]);
    }
    pool.resize(k);
    return pool;
  }

 private:
  std::mt19937_64 engine_;
};

/// One hand in progress: who is in, what each has committed over the whole hand.
struct Table {
  std::vector<std::string> order;  // preflop acting order, big blind last
  std::vector<double> committed;   // per entry of `order`
  std::vector<bool> folded;
  std::vector<models::Action> actions;

  size_t in_count() const {
    return static_cast<size_t>(std::count(folded.begin(), folded.end(), false));
  }
};

/// Plays one betting round; true when two or more players remain.
bool _simulate_street(Draws& draws, Table& table, std::string_view street, double open_chance,
                      double level, double big_blind) {
  const bool preflop = street == models::Street::PREFLOP;
  const size_t n = table.order.size();
  // Baseline for logged raises, which state the player's total for the street. Preflop it is zero,
  // so a posted blind counts towards the raise; later streets subtract what went in before.
  const std::vector<double> street_start = preflop ? std::vector<double>(n, 0.0) : table.committed;
  // Marks who has answered the current level. The round ends once a full pass finds no remaining
  // player unmarked.
  std::vector<bool> acted(n, false);
  bool bet_open = false;
  int raises = 0;
  const auto add = [&](size_t i, std::string_view kind, std::optional<double> amount) {
    table.actions.push_back({std::string(street), table.order[i], std::string(kind), amount});
  };
  while (true) {
    bool anyone = false;
    for (size_t i = 0; i < n; ++i) {
      if (table.folded[i]) continue;
      // Tested before a player acts, so the last one left never folds. If the others fold preflop,
      // the big blind wins without acting, and the hand still has a winner to pick.
      if (table.in_count() < 2) return false;
      if (acted[i]) continue;
      anyone = true;
      if (!bet_open) {
        if (draws.chance() < open_chance) {
          if (preflop) {
            table.committed[i] += cents(big_blind * draws.pick(OPEN_MULTIPLES));
            add(i, models::ActionKind::RAISE, cents(table.committed[i] - street_start[i]));
          } else {
            const double amount = cents(draws.uniform(0.50, 1.00));
            table.committed[i] += amount;
            add(i, models::ActionKind::BET, amount);
          }
          // The level is a whole-hand total, not a street amount. The value passed in is not read
          // before this point.
          level = table.committed[i];
          bet_open = true;
          std::fill(acted.begin(), acted.end(), false);
          acted[i] = true;
        } else if (preflop) {
          table.folded[i] = true;
          add(i, models::ActionKind::FOLD, std::nullopt);
        } else {
          acted[i] = true;
          add(i, models::ActionKind::CHECK, std::nullopt);
        }
        continue;
      }
      // One draw decides: below 0.55 folds, up to 0.9 calls, the rest re-raises. At the cap that
      // rest calls too, which lets the round finish.
      const double c = draws.chance();
      if (c < 0.55) {
        table.folded[i] = true;
        add(i, models::ActionKind::FOLD, std::nullopt);
      } else if (c < 0.9 || raises >= RAISE_CAP) {
        // A call logs only the chips added, so it is computed before the commitment is
        // overwritten: 0.10 already in against a level of 0.25 gives 0.15.
        add(i, models::ActionKind::CALL, cents(level - table.committed[i]));
        table.committed[i] = level;
        acted[i] = true;
      } else {
        // Doubles the whole-hand level. With 0.25 in before the flop and a level of 1.00, the
        // player goes to 2.00 and the log shows 1.75.
        table.committed[i] = cents(2 * level);
        level = table.committed[i];
        ++raises;
        add(i, models::ActionKind::RAISE, cents(table.committed[i] - street_start[i]));
        std::fill(acted.begin(), acted.end(), false);
        acted[i] = true;
      }
    }
    if (!anyone) break;
  }
  return table.in_count() >= 2;
}

models::DisplayCard draw_card(Draws& draws) {
  // Rank and suit are drawn in separate statements because C++ leaves the evaluation order inside
  // one expression open, which could change the cards for a seed.
  const char rank = draws.pick(models::RANK_CHARS.data(), models::RANK_CHARS.size());
  const std::string_view suit = draws.pick(SUITS);
  return std::string(1, rank) + std::string(suit);
}

models::Hand _generate_one_hand(Draws& draws, int index, const base::DateTime& time) {
  const auto [small_blind, big_blind] = draws.pick(STAKES);
  std::vector<std::string> names;
  names.emplace_back(DEMO_HERO);
  for (std::string_view v : draws.sample(VILLAIN_NAMES, 5)) names.emplace_back(v);
  draws.shuffle(names);

  models::Hand hand;
  hand.hand_id = "demo-" + std::to_string(index);
  hand.game_type = "Texas Hold'em";
  hand.currency = "£";
  hand.small_blind = small_blind;
  hand.big_blind = big_blind;
  hand.played_at = time;
  hand.table_name = "Demo Table";
  hand.table_size = static_cast<int>(SEATS.size());
  hand.source = "demo";
  for (size_t i = 0; i < SEATS.size(); ++i)
    hand.players.push_back({names[i], SEATS[i], cents(draws.uniform(80.0, 150.0)), {}});

  const int button = draws.pick(SEATS);
  hand.button_seat = button;
  const auto button_at =
      static_cast<size_t>(std::find(SEATS.begin(), SEATS.end(), button) - SEATS.begin());
  // Button, small blind, big blind, then the others; preflop starts with the fourth.
  std::vector<size_t> from_button;
  for (size_t k = 0; k < SEATS.size(); ++k) from_button.push_back((button_at + k) % SEATS.size());
  Table table;
  // With the button in seat 8 the order becomes seats 3, 5, 6, 8, 10, 1, so seat 10 posts the
  // small blind and seat 1 the big blind.
  for (size_t k : {3u, 4u, 5u, 0u, 1u, 2u})
    table.order.push_back(hand.players[from_button[k]].name);
  const size_t n = table.order.size();
  table.committed.assign(n, 0.0);
  table.folded.assign(n, false);
  const size_t sb = n - 2, bb = n - 1;
  table.committed[sb] = small_blind;
  table.committed[bb] = big_blind;
  table.actions.push_back({std::string(models::Street::PREFLOP), table.order[sb],
                           std::string(models::ActionKind::POST_SB), small_blind});
  table.actions.push_back({std::string(models::Street::PREFLOP), table.order[bb],
                           std::string(models::ActionKind::POST_BB), big_blind});

  bool going = _simulate_street(draws, table, models::Street::PREFLOP, 0.35, big_blind, big_blind);
  if (going) {
    for (int i = 0; i < 3; ++i) hand.board.push_back(draw_card(draws));
    going = _simulate_street(draws, table, models::Street::FLOP, 0.5, 0.0, big_blind);
  }
  if (going) {
    hand.board.push_back(draw_card(draws));
    going = _simulate_street(draws, table, models::Street::TURN, 0.5, 0.0, big_blind);
  }
  if (going) {
    hand.board.push_back(draw_card(draws));
    _simulate_street(draws, table, models::Street::RIVER, 0.5, 0.0, big_blind);
  }

  std::vector<std::string> remaining;
  // Fold flags follow acting order while players follow seat order, so they are matched by name;
  // names must be unique within a hand.
  for (const auto& player : hand.players) {
    const auto at = static_cast<size_t>(
        std::find(table.order.begin(), table.order.end(), player.name) - table.order.begin());
    if (!table.folded[at]) remaining.push_back(player.name);
  }
  // Chosen at random among those still in; no cards are compared.
  const std::string& winner = draws.pick(remaining);

  double pot = 0.0;
  for (double c : table.committed) pot += c;
  hand.total_pot = cents(pot);
  // A pot of 12.00 pays 0.60 rake and 11.40 to the winner; from 60.00 upwards the rake stays at
  // 3.00.
  hand.rake = cents(std::min(*hand.total_pot * RAKE_SHARE, RAKE_CAP));
  hand.winnings.set(winner, cents(*hand.total_pot - *hand.rake));
  hand.actions = std::move(table.actions);
  return hand;
}

}  // namespace

std::vector<models::Hand> generate_demo_hands(int n, std::uint64_t seed) {
  Draws draws(seed);
  std::vector<models::Hand> hands;
  // A negative n is clamped because the cast to size_t would otherwise request a huge reservation;
  // the result is then empty.
  hands.reserve(static_cast<size_t>(std::max(n, 0)));
  base::DateTime time = START_TIME;
  for (int index = 0; index < n; ++index) {
    // Time carries over from hand to hand, so start times strictly increase.
    time = base::add_seconds(time, 60LL * draws.integer(2, 6));
    if (draws.chance() < 0.05) time = base::add_seconds(time, 86400LL * draws.integer(1, 4));
    hands.push_back(_generate_one_hand(draws, index, time));
  }
  return hands;
}

}  // namespace quillrake::core::parsers
