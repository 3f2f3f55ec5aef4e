#pragma once

namespace quillrake::base {

/// Rounds to `ndigits` decimals with an exact half going to the even neighbour, judged on the
/// exact binary value (round(2.675, 2) is 2.67, round(0.125, 2) is 0.12). Negative `ndigits`
/// rounds to tens, hundreds and so on. Non-finite values come back unchanged.
double round_to(double x, int ndigits);

/// Rounds to a whole number, ties to even (72.5 -> 72, 73.5 -> 74). Non-finite input is refused
/// with ValueError.
long long round_to_int(double x);

}  // namespace quillrake::base
