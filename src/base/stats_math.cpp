/*
 * Evaluates the standard normal distribution and its inverse.
 */
#include "base/stats_math.h"

#include <boost/math/distributions/normal.hpp>
#include <cmath>

#include "base/errors.h"

namespace quillrake::base {

double normal_cdf(double x) {
  if (std::isnan(x)) return x;
  return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

double normal_inv_cdf(double p) {
  // Negating the range test makes NaN throw as well, since NaN fails both comparisons.
  if (!(p > 0.0 && p < 1.0)) throw ValueError("p must be in the range 0.0 < p < 1.0");
  static const boost::math::normal standard(0.0, 1.0);
  return boost::math::quantile(standard, p);
}

}  // namespace quillrake::base
