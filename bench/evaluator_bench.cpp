// Speed of the table-driven seven-card evaluator and of one all-in equity, the import's hottest
// loop. The equity is reported against 1,000 bare random evaluations timed in the same run, since
// absolute times on shared machines vary: the two are timed in alternating passes and each keeps
// its best pass, so a burst of load on the machine hits both alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "core/analysis/equity.h"
#include "core/analysis/hand_evaluator.h"

namespace {

using namespace quillrake::core::analysis;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::vector<int> random_hands(size_t count, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::vector<int> cards;
  cards.reserve(count * 7);
  for (size_t h = 0; h < count; ++h) {
    std::uint64_t used = 0;
    for (int i = 0; i < 7;) {
      const int c = static_cast<int>(gen() % 52);
      if (used & (1ULL << c)) continue;
      used |= 1ULL << c;
      cards.push_back(c);
      ++i;
    }
  }
  return cards;
}

// Out of line so that the loop is compiled on its own, not into main's register pressure.
[[gnu::noinline]] unsigned evaluate_all(const int* cards, size_t hands) {
  unsigned sum = 0;
  for (size_t h = 0; h < hands; ++h) sum += static_cast<unsigned>(evaluate_7(cards + h * 7));
  return sum;
}

// Seconds per evaluation over the pre-drawn random hands, one pass.
double random_pass(const std::vector<int>& cards) {
  const size_t hands = cards.size() / 7;
  const auto t0 = Clock::now();
  benchmark::DoNotOptimize(evaluate_all(cards.data(), hands));
  return seconds_since(t0) / static_cast<double>(hands);
}

// The last two cards of every seven-card hand that starts with the five behind `k`, the key
// extended one card per innermost step. Out of line so that the sum stays in a register instead
// of being spilled across seven nested loops.
[[gnu::noinline]] unsigned last_two(const EvalKey& k, int from) {
  unsigned sum = 0;
  for (int f = from; f < 52; ++f) {
    const EvalKey kf = k + card_key(f);
    for (int g = f + 1; g < 52; ++g) sum += static_cast<unsigned>(evaluate_7(kf + card_key(g)));
  }
  return sum;
}

// Every seven-card hand once, keys extended card by card as the loops nest.
double sequential_rate() {
  const auto t0 = Clock::now();
  unsigned sum = 0;
  for (int a = 0; a < 52; ++a) {
    const EvalKey ka = EvalKey{} + card_key(a);
    for (int b = a + 1; b < 52; ++b) {
      const EvalKey kb = ka + card_key(b);
      for (int c = b + 1; c < 52; ++c) {
        const EvalKey kc = kb + card_key(c);
        for (int d = c + 1; d < 52; ++d) {
          const EvalKey kd = kc + card_key(d);
          for (int e = d + 1; e < 52; ++e) sum += last_two(kd + card_key(e), e + 1);
        }
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  return 133784560.0 / seconds_since(t0);  // C(52, 7)
}

// Seconds of one heads-up preflop equity at 500 iterations, over one batch of seeds.
double equity_pass(int batch, int first_seed) {
  const int a[2] = {51, 50};  // A♠ A♥
  const int b[2] = {45, 44};  // K♦ K♣
  const auto t0 = Clock::now();
  double sum = 0;
  for (int r = 0; r < batch; ++r)
    sum += hand_equity_ids(a, b, {}, 500, static_cast<std::uint64_t>(first_seed + r)).first;
  benchmark::DoNotOptimize(sum);
  return seconds_since(t0) / batch;
}

}  // namespace

int main() {
  const std::vector<int> cards = random_hands(1 << 20, 42);
  double eval_s = 1;
  double equity_s = 1;
  for (int pass = 0; pass < 20; ++pass) {
    eval_s = std::min(eval_s, random_pass(cards));
    equity_s = std::min(equity_s, equity_pass(500, pass * 500));
  }
  double sequential = 0;
  for (int pass = 0; pass < 2; ++pass) sequential = std::max(sequential, sequential_rate());
  const double random = 1.0 / eval_s;
  const double equity_us = equity_s * 1e6;
  const double bare_1000_us = 1000.0 * eval_s * 1e6;
  std::printf("random evaluations:     %.0f per second\n", random);
  std::printf("sequential evaluations: %.0f per second\n", sequential);
  std::printf("equity, 500 iterations: %.2f us (1,000 bare evaluations: %.2f us)\n", equity_us,
              bare_1000_us);
  std::printf(
      "{\"random_evals_per_s\": %.0f, \"sequential_evals_per_s\": %.0f, \"equity_500_us\": %.2f, "
      "\"equity_ratio_to_bare_evals\": %.2f}\n",
      random, sequential, equity_us, equity_us / bare_1000_us);
  return 0;
}
