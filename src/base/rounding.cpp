#include "base/rounding.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "base/errors.h"

namespace quillrake::base {

double round_to(double x, int ndigits) {
  if (!std::isfinite(x)) return x;
  if (ndigits >= 0) {
    // From 2^53 up every double is a whole number, and its digits would not fit the buffer.
    if (ndigits > 300 || std::fabs(x) >= 9007199254740992.0) return x;
    // Correctly rounded decimal text of the exact binary value, read back: the same result as
    // Python's round(x, n), where naive scaling by 10^n drifts on values such as 2.675.
    char buf[512];
    // Both conversions ignore the C locale, which the desktop may set to a decimal comma.
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, ndigits);
    if (res.ec != std::errc()) return x;
    double r = 0.0;
    std::from_chars(buf, res.ptr, r);
    if (r == 0.0) return std::copysign(0.0, x);
    return r;
  }
  // Negative digits: round x / 10^k to even; 10^k is exact for the small k that matter here.
  double scale = std::pow(10.0, -ndigits);
  double y = std::nearbyint(x / scale) * scale;
  if (y == 0.0) return std::copysign(0.0, x);
  return y;
}

long long round_to_int(double x) {
  if (!std::isfinite(x)) throw ValueError("cannot convert float infinity or NaN to integer");
  // nearbyint honours the current rounding mode, which is to-nearest-even by default.
  return static_cast<long long>(std::nearbyint(x));
}

}  // namespace quillrake::base
