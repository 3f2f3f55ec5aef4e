/*
 * Pins the SHA-1, SHA-256 and FNV-1a digests to known vectors, and the normal distribution
 * function and its inverse to reference values.
 */
#include "base/digest.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/stats_math.h"

namespace quillrake::base {
namespace {

TEST(Digest, KnownVectors) {
  EXPECT_EQ(sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha1_hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  // With no byte to fold in, the result is FNV-1a's 64-bit offset basis.
  EXPECT_EQ(fnv1a_64(""), 14695981039346656037ULL);
  EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cULL);
}

TEST(StatsMath, NormalDistribution) {
  EXPECT_DOUBLE_EQ(normal_cdf(0.0), 0.5);
  EXPECT_NEAR(normal_cdf(1.959963984540054), 0.975, 1e-12);
  EXPECT_NEAR(normal_inv_cdf(0.975), 1.959963984540054, 1e-12);
  EXPECT_NEAR(normal_inv_cdf(0.8), 0.8416212335729143, 1e-12);
  // The inverse runs to infinity at 0 and 1, so both ends are refused.
  EXPECT_THROW(normal_inv_cdf(0.0), ValueError);
  EXPECT_THROW(normal_inv_cdf(1.0), ValueError);
}

}  // namespace
}  // namespace quillrake::base
