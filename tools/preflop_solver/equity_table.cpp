/*
 * Estimates by simulation how often one starting-hand class beats another, and counts exactly how
 * many of their combos can be dealt together. The compute step handles each unordered pair of
 * classes once and writes both orders of it into two flat CLASSES by CLASSES arrays. Saving dumps
 * a short header and those arrays as raw bytes; loading reads them in the same order and accepts
 * only a header that matches the requested run.
 */
#include "equity_table.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <random>

#include "core/analysis/hand_evaluator.h"
#include "thread_pool.h"

namespace quillrake::tools::preflop_solver {

namespace analysis = core::analysis;

namespace {

constexpr char MAGIC[8] = {'Q', 'R', 'P', 'F', 'E', 'Q', '0', '2'};

bool conflicts(const Combo& a, const Combo& b) {
  return a.first == b.first || a.first == b.second || a.second == b.first || a.second == b.second;
}

// Each step is reversible in 64-bit arithmetic, so different inputs give different seeds.
std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

}  // namespace

EquityTable EquityTable::compute(int samples, std::uint64_t seed, ThreadPool& pool,
                                 const std::function<void(int, int)>& progress) {
  EquityTable t;
  t.samples_ = samples;
  t.seed_ = seed;
  t.equity_.assign(CLASSES * CLASSES, 0.5);
  t.compat_.assign(CLASSES * CLASSES, 0.0);
  const HandClasses& hc = HandClasses::instance();
  std::atomic<int> done{0};
  // A job writes only (a, b) and (b, a) with b >= a, so no two jobs touch the same element and the
  // arrays need no lock.
  pool.parallel_for(CLASSES, [&](int a) {
    for (int b = a; b < CLASSES; ++b) {
      std::vector<std::pair<Combo, Combo>> pairs;
      for (const Combo& ca : hc.combos(a))
        for (const Combo& cb : hc.combos(b))
          if (!conflicts(ca, cb)) pairs.emplace_back(ca, cb);
      // The two directions differ when the classes have different combo counts. Aces have 6 combos
      // and suited ace-king 4; 12 of the 24 pairings share no card, so the weights are 12/6 = 2
      // and 12/4 = 3, each over 1225 = 50*49/2.
      const double per_a =
          static_cast<double>(pairs.size()) / static_cast<double>(hc.combos(a).size());
      const double per_b =
          static_cast<double>(pairs.size()) / static_cast<double>(hc.combos(b).size());
      t.compat_[idx(a, b)] = per_a / 1225.0;
      t.compat_[idx(b, a)] = per_b / 1225.0;
      if (pairs.empty()) continue;
      std::mt19937_64 gen(mix(seed ^ mix(static_cast<std::uint64_t>(a * CLASSES + b) + 1)));
      double score = 0;
      for (int s = 0; s < samples; ++s) {
        const auto& [ca, cb] = pairs[static_cast<std::size_t>(s) % pairs.size()];
        std::uint64_t used =
            (1ULL << ca.first) | (1ULL << ca.second) | (1ULL << cb.first) | (1ULL << cb.second);
        analysis::EvalKey board;
        for (int k = 0; k < 5;) {
          // Scales the top 32 bits to 0..51; a card already in use is drawn again, since k
          // advances only on a new one.
          const int c = static_cast<int>(((gen() >> 32) * 52) >> 32);
          if (used & (1ULL << c)) continue;
          used |= 1ULL << c;
          board += analysis::card_key(c);
          ++k;
        }
        const int sa = analysis::evaluate(board + analysis::card_key(ca.first) +
                                          analysis::card_key(ca.second));
        const int sb = analysis::evaluate(board + analysis::card_key(cb.first) +
                                          analysis::card_key(cb.second));
        score += sa > sb ? 1.0 : sa == sb ? 0.5 : 0.0;
      }
      const double e = score / samples;
      if (a == b) {
        t.equity_[idx(a, a)] = 0.5;  // the same class: even by symmetry
      } else {
        t.equity_[idx(a, b)] = e;
        t.equity_[idx(b, a)] = 1.0 - e;
      }
    }
    progress(done.fetch_add(1) + 1, CLASSES);
  });
  return t;
}

bool EquityTable::load(const std::string& path, int samples, std::uint64_t seed, EquityTable& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char magic[8];
  std::int32_t s = 0;
  std::uint64_t sd = 0;
  in.read(magic, 8);
  in.read(reinterpret_cast<char*>(&s), sizeof s);
  in.read(reinterpret_cast<char*>(&sd), sizeof sd);
  if (!in || std::memcmp(magic, MAGIC, 8) != 0 || s != samples || sd != seed) return false;
  // From here `out` is overwritten, so after a short read it holds partial data and must be
  // discarded when the result is false.
  out.samples_ = samples;
  out.seed_ = seed;
  out.equity_.resize(CLASSES * CLASSES);
  out.compat_.resize(CLASSES * CLASSES);
  in.read(reinterpret_cast<char*>(out.equity_.data()),
          static_cast<std::streamsize>(out.equity_.size() * sizeof(double)));
  in.read(reinterpret_cast<char*>(out.compat_.data()),
          static_cast<std::streamsize>(out.compat_.size() * sizeof(double)));
  return static_cast<bool>(in);
}

// Field order and widths must stay in step with `load`.
void EquityTable::save(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::int32_t s = samples_;
  out.write(MAGIC, 8);
  out.write(reinterpret_cast<const char*>(&s), sizeof s);
  out.write(reinterpret_cast<const char*>(&seed_), sizeof seed_);
  out.write(reinterpret_cast<const char*>(equity_.data()),
            static_cast<std::streamsize>(equity_.size() * sizeof(double)));
  out.write(reinterpret_cast<const char*>(compat_.data()),
            static_cast<std::streamsize>(compat_.size() * sizeof(double)));
}

}  // namespace quillrake::tools::preflop_solver
