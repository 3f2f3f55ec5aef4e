/*
 * Turns a finding into a fixed yes-or-no question and runs the significance tests on its hit rate.
 * question_for builds the conditions and target_for the band; required_opportunities sizes the
 * first wait, next_checkpoint spaces the later ones, and evaluate_checkpoint and evaluate_monitor
 * judge the counts. The functions share no state, so verdicts are comparable only if the caller
 * passes the same baseline, target and direction each time.
 */
#include "core/coaching/focus_questions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/digest.h"
#include "base/errors.h"
#include "base/json_writer.h"
#include "base/number_text.h"
#include "base/rounding.h"
#include "base/stats_math.h"

namespace quillrake::core::coaching {
namespace {

constexpr std::string_view EN_DASH = "\xE2\x80\x93";

/// Variance of a rate p over n opportunities; infinite with no opportunity.
double _var(double p, long long n) {
  if (n == 0) return std::numeric_limits<double>::infinity();
  return p * (1.0 - p) / static_cast<double>(n);
}

// Makes progress positive in both directions: for "high" the rate must fall, otherwise it must
// rise.
double sign_of(std::string_view direction) { return direction == "high" ? 1.0 : -1.0; }

double rate_of(long long k, long long n) { return static_cast<double>(k) / static_cast<double>(n); }

/// The edge in percent; a track whose target lacks it was stored broken.
double edge_percent(const Target& target, std::string_view direction) {
  const std::optional<double> edge = target.edge_toward(direction);
  if (!edge) {
    throw base::ValueError("target has no edge toward direction '" + std::string(direction) + "'");
  }
  return *edge;
}

}  // namespace

// Dimension, cell key and direction stay out of the hash because key() spells them out itself.
// Item order and the JSON text format are part of the identity: altering either would change the
// keys of existing tracks.
std::string Question::definition_hash() const {
  base::Json parts = base::Json::array({street, scope_sql, base_sql, cell_sql, target_sql});
  return base::sha1_hex(base::write_json(parts, base::JSON_DATABASE)).substr(0, 8);
}

std::string Question::key() const {
  return family + ":" + dim + "=" + cell_key + ":" + direction + "@" + definition_hash();
}

std::string sql_literal(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

// Splits a leak id of the form family:dim=cell at its first colon and the first equals sign after
// it, so a cell key may itself contain either character. The dimension "all" needs no lookup and
// keeps the condition 1, which is true for every row.
Question question_for(const Leak& leak, const Family& family, const DimsById& dims,
                      std::string_view scope_sql) {
  std::string_view rest = leak.leak_id;
  const size_t colon = rest.find(':');
  rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  const size_t eq = rest.find('=');
  const std::string dim_id(rest.substr(0, eq));
  const std::string cell_key(eq == std::string_view::npos ? std::string_view{}
                                                          : rest.substr(eq + 1));

  std::string cell_sql = "1";
  if (dim_id != "all") {
    const auto it = dims.find(dim_id);
    if (it == dims.end()) {
      throw base::ValueError("unknown dimension '" + dim_id + "' in leak id '" + leak.leak_id +
                             "'");
    }
    cell_sql = "(" + it->second.sql + ") = " + sql_literal(cell_key);
  }

  Question q;
  q.family = family.id;
  q.dim = dim_id;
  q.cell_key = cell_key;
  q.direction = leak.direction;
  q.street = family.street;
  q.scope_sql = std::string(scope_sql);
  q.base_sql = family.base;
  q.cell_sql = std::move(cell_sql);
  q.target_sql = family.target;
  q.measure = family.measure;
  return q;
}

bool Target::contains(double rate) const { return (!lo || rate >= *lo) && (!hi || rate <= *hi); }

std::optional<double> Target::edge_toward(std::string_view direction) const {
  return direction == "high" ? hi : lo;
}

std::string Target::describe() const {
  if (!lo) return "at most " + (hi ? base::fixed(*hi, 0) : std::string("100")) + "%";
  return base::fixed(*lo, 0) + std::string(EN_DASH) + (hi ? base::fixed(*hi, 0) : "100") + "%";
}

Target target_for(const Leak& leak) {
  const bool solver = leak.benchmark_rate && leak.benchmark_name == "Solver";
  const double centre = solver ? *leak.benchmark_rate : leak.pool_rate;
  return Target{solver ? "solver" : "pool", centre, std::max(0.0, centre - TARGET_TOLERANCE_PP),
                std::min(100.0, centre + TARGET_TOLERANCE_PP)};
}

double alpha_for(long long baseline_n) {
  return baseline_n < SMALL_BASELINE ? ALPHA_STRICT : ALPHA;
}

long long required_opportunities(long long baseline_k, long long baseline_n, const Target& target,
                                 std::string_view direction) {
  if (baseline_n < 1) throw base::ValueError("a before-snapshot needs at least one opportunity");
  const double p0 = rate_of(baseline_k, baseline_n);
  const double e = edge_percent(target, direction) / 100.0;
  // The floor of MIN_MEANINGFUL_PP stops a before-rate at or near the edge from asking for a
  // near-endless sample.
  const double delta = std::max(std::abs(p0 - e), MIN_MEANINGFUL_PP / 100.0);
  const double p1 = std::clamp(direction == "high" ? p0 - delta : p0 + delta, 0.001, 0.999);
  const double z = base::normal_inv_cdf(1.0 - alpha_for(baseline_n)) + base::normal_inv_cdf(POWER);
  // The variance left for the new sample once the baseline has used its share; with none left no
  // sample size is enough, so the cap is returned. Example: 600 hits of 1000 and an upper edge of
  // 50% give delta 0.1 and z about 2.486, so room is 0.001617 - 0.00024 = 0.001377, and 0.25 /
  // 0.001377 rounds up to 182.
  const double room = (delta / z) * (delta / z) - _var(p0, baseline_n);
  if (room <= 0.0) return MAX_REQUIRED;
  const double needed = std::ceil(p1 * (1.0 - p1) / room);
  // Compared as a double first, since a tiny room can give a value too large for long long.
  if (needed >= static_cast<double>(MAX_REQUIRED)) return MAX_REQUIRED;
  return std::max(MIN_REQUIRED, static_cast<long long>(needed));
}

// With required 150 the checkpoints fall at 150, 225 and 300. The step of at least 1 also makes
// the loop in checkpoint_thresholds end.
long long next_checkpoint(long long required, long long done) {
  return required + done * std::max(1LL, required / 2);
}

std::vector<long long> checkpoint_thresholds(long long required, long long count) {
  std::vector<long long> out;
  for (long long done = 0;; ++done) {
    const long long at = next_checkpoint(required, done);
    if (at > count) break;
    out.push_back(at);
  }
  return out;
}

std::string Verdict::label() const {
  if (kind == "on_target") return "On target";
  if (kind == "improving") return "Improving";
  if (kind == "no_clear_improvement") return "No clear improvement";
  return "Not clear yet";
}

Verdict evaluate_checkpoint(long long baseline_k, long long baseline_n, long long k, long long n,
                            const Target& target, std::string_view direction) {
  const double p0 = rate_of(baseline_k, baseline_n);
  const double p1 = rate_of(k, n);
  const double sign = sign_of(direction);
  double se = std::sqrt(_var(p0, baseline_n) + _var(p1, n));
  // Rates of exactly 0 or 1 have no variance; the tiny value avoids 0 / 0 when both rates are
  // equal.
  if (se == 0.0) se = 1e-9;
  const double gain = sign * (p0 - p1);
  const double z = gain / se;
  const double p_value = 1.0 - base::normal_cdf(z);
  const bool better = p_value <= alpha_for(baseline_n);
  const bool inside = target.contains(100.0 * p1);
  // Lack of progress is declared only when even the optimistic one-sided 95% bound of the gain
  // stays under half of the needed move. With 0.10 needed and an error of 0.02, a gain of 0.01
  // reaches about 0.043 and is no clear improvement; a gain of 0.03 reaches 0.063 and stays not
  // clear.
  const double needed = std::abs(p0 - edge_percent(target, direction) / 100.0);

  std::string kind;
  if (better && inside) {
    kind = "on_target";
  } else if (better) {
    kind = "improving";
  } else if (gain + base::normal_inv_cdf(0.95) * se < needed / 2.0) {
    kind = "no_clear_improvement";
  } else {
    kind = "not_clear";
  }
  return Verdict{std::move(kind),
                 k,
                 n,
                 base::round_to(100.0 * p1, 1),
                 base::round_to(z, 3),
                 base::round_to(p_value, 5),
                 better,
                 inside};
}

MonitorResult evaluate_monitor(long long resolved_k, long long resolved_n, long long k, long long n,
                               const Target& target, std::string_view direction) {
  const double pr = rate_of(resolved_k, resolved_n);
  const double p = rate_of(k, n);
  const double sign = sign_of(direction);
  const double edge = edge_percent(target, direction);
  // 196 is 1.96 standard errors in percentage points. For 110 hits in 200 and an upper edge of 43
  // the noise is about 6.9, above EXIT_MARGIN_PP, so the exit line lies near 49.9 and 55% is
  // beyond it.
  const double noise = 196.0 * std::sqrt(_var(p, n));
  const double exit_line = edge + sign * std::max(EXIT_MARGIN_PP, noise);
  const bool beyond = (100.0 * p - exit_line) * sign > 0.0;
  double se = std::sqrt(_var(pr, resolved_n) + _var(p, n));
  if (se == 0.0) se = 1e-9;
  const bool worse = sign * (p - pr) / se >= base::normal_inv_cdf(0.95);
  return MonitorResult{beyond && worse, k, n, base::round_to(100.0 * p, 1)};
}

}  // namespace quillrake::core::coaching
