#pragma once

namespace quillrake::base {

/// Standard normal cumulative distribution.
double normal_cdf(double x);
/// Inverse of the standard normal CDF for 0 < p < 1; throws ValueError outside it.
double normal_inv_cdf(double p);

}  // namespace quillrake::base
