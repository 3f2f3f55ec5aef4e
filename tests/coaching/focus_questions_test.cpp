/*
 * Checks the chain that turns a leak into a measurable question and then judges it. A leak and its
 * family give a question whose key carries a hash of its SQL conditions; the leak's benchmark or
 * pool rate gives a target band; the band and the before-sample give the number of opportunities
 * to wait for and the checkpoints. Verdicts then compare a new sample with the baseline, and
 * monitoring compares a later window with the sample at resolution. Rates, band edges and margins
 * are in percent, while samples are passed as hit and opportunity counts.
 */
#include "core/coaching/focus_questions.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/errors.h"

namespace quillrake::core::coaching {
namespace {

// Part of the hashed conditions, so any edit here, even to spacing, changes the golden hashes
// below. COALESCE keeps rows without a raiser: in SQL, NULL <> 'BTN/SB' is not true and would drop
// them.
const char* const CANONICAL_SCOPE =
    "session_type = 'cash' AND position <> 'BTN/SB' AND COALESCE(pf_raiser_pos, '') <> 'BTN/SB'";

DimsById dims_of(const Family& family) {
  DimsById out;
  for (const Dim& d : family.dims) out.emplace(d.id, d);
  return out;
}

// The family is fixed to fold_vs_open whatever the id says; tests vary only the "dimension=cell"
// part after the colon and the direction.
Question question_of(const std::string& leak_id, const std::string& direction) {
  const Family& family = FAMILY_BY_ID.at("fold_vs_open");
  Leak leak;
  leak.leak_id = leak_id;
  leak.family = family.id;
  leak.direction = direction;
  return question_for(leak, family, dims_of(family), CANONICAL_SCOPE);
}

// The hashes were computed outside the code from the JSON text of the five conditions; a change
// here means every stored track of that question would be orphaned.
TEST(Question, GoldenKeyOfAMatchupCell) {
  const Question q = question_of("fold_vs_open:matchup=BB vs BTN", "high");
  EXPECT_EQ(q.family, "fold_vs_open");
  EXPECT_EQ(q.dim, "matchup");
  EXPECT_EQ(q.cell_key, "BB vs BTN");
  EXPECT_EQ(q.street, "PREFLOP");
  EXPECT_EQ(q.base_sql, "pf_type = 'vs_open'");
  EXPECT_EQ(q.cell_sql, "(position || ' vs ' || pf_raiser_pos) = 'BB vs BTN'");
  EXPECT_EQ(q.target_sql, "action = 'F'");
  EXPECT_EQ(q.measure, "fold");
  EXPECT_EQ(q.definition_hash(), "812fce80");
  // The key is the leak id, the direction and the hash joined together. Direction is not among the
  // hashed conditions, so it has to appear in the key to keep "high" and "low" apart.
  EXPECT_EQ(q.key(), "fold_vs_open:matchup=BB vs BTN:high@812fce80");
}

TEST(Question, WholeFamilyCellIsOne) {
  const Question q = question_of("fold_vs_open:all=all", "low");
  // The whole family needs no filter, so its cell condition is the constant 1, which holds for
  // every row and can still be joined to the others with AND.
  EXPECT_EQ(q.cell_sql, "1");
  EXPECT_EQ(q.key(), "fold_vs_open:all=all:low@29738dd4");
}

TEST(Question, HashEscapesLikeTheDatabaseJson) {
  // Quotes, backslashes, control characters and characters beyond ASCII (one above U+FFFF) are
  // escaped; "<", ">", "&" and "/" are not.
  Question q;
  q.street = "FLOP";
  q.scope_sql = "a\"b\\c\n\t\xC3\xA9\xF0\x9F\x98\x80 <&>/";
  q.base_sql = "x";
  q.cell_sql = "y";
  q.target_sql = "z";
  EXPECT_EQ(q.definition_hash(), "ea01b117");
  // Fields outside the five conditions never change the hash.
  Question other = q;
  other.family = "threebet";
  other.measure = "3-bet";
  EXPECT_EQ(other.definition_hash(), q.definition_hash());
}

TEST(Question, CellKeyIsQuotedAndUnknownDimensionRefused) {
  // The cell key itself contains "=", so the id must be split at the first one only: "hands" is
  // the dimension and "O'Brien's=hands" the cell.
  const Question q = question_of("fold_vs_open:hands=O'Brien's=hands", "high");
  EXPECT_EQ(q.cell_key, "O'Brien's=hands");
  EXPECT_NE(q.cell_sql.find("= 'O''Brien''s=hands'"), std::string::npos);
  EXPECT_THROW(question_of("fold_vs_open:board=dry", "high"), base::ValueError);
}

TEST(SqlLiteral, DoublesSingleQuotes) {
  EXPECT_EQ(sql_literal("O'Brien"), "'O''Brien'");
  EXPECT_EQ(sql_literal(""), "''");
  // Two quotes double to four, and the enclosing pair makes six.
  EXPECT_EQ(sql_literal("''"), "''''''");
}

TEST(TargetFor, SolverOrPoolBandClamped) {
  Leak solver;
  solver.benchmark_rate = 1.5;
  solver.benchmark_name = "Solver";
  solver.pool_rate = 20.0;
  // The solver rate wins over the pool rate of 20. The band is 3 points either side, 1.5 - 3 =
  // -1.5 to 4.5, and the lower edge is raised to 0.
  EXPECT_EQ(target_for(solver), (Target{"solver", 1.5, 0.0, 4.5}));

  Leak pool;
  pool.pool_rate = 98.2;
  const Target high = target_for(pool);
  EXPECT_EQ(high.source, "pool");
  // 98.2 - 3 is not exact in binary, hence the tolerance. The upper edge would be 101.2 and is cut
  // to exactly 100.
  EXPECT_NEAR(*high.lo, 95.2, 1e-12);
  EXPECT_EQ(*high.hi, 100.0);

  Leak mdf = pool;
  mdf.benchmark_rate = 62.4;
  mdf.benchmark_name = "MDF";
  // A benchmark that is not the solver's does not set the target here: the MDF rate of 62.4 is
  // passed over for the pool rate.
  EXPECT_EQ(target_for(mdf).source, "pool");
  EXPECT_EQ(target_for(mdf).value, 98.2);
}

TEST(Target, ContainsEdgesAndDescribe) {
  const Target band{"pool", 40.0, 37.0, 43.0};
  EXPECT_TRUE(band.contains(37.0));
  EXPECT_TRUE(band.contains(43.0));
  EXPECT_FALSE(band.contains(43.01));
  EXPECT_FALSE(band.contains(36.99));
  // The edge is the one a rate meets first when coming back into the band: the top for a rate that
  // is too high, the bottom for one that is too low.
  EXPECT_EQ(band.edge_toward("high"), 43.0);
  EXPECT_EQ(band.edge_toward("low"), 37.0);
  EXPECT_EQ(band.describe(),
            "37\xE2\x80\x93"
            "43%");

  // A one-sided target has no lower edge, so a rate of 0 is inside and there is no edge to aim at
  // in the "low" direction.
  const Target mdf{"mdf", 62.4, std::nullopt, 62.4};
  EXPECT_TRUE(mdf.contains(0.0));
  EXPECT_FALSE(mdf.edge_toward("low"));
  EXPECT_EQ(mdf.describe(), "at most 62%");
  // No decimals, ties to even.
  EXPECT_EQ((Target{"pool", 0, 2.5, 3.5}).describe(),
            "2\xE2\x80\x93"
            "4%");
}

struct RequiredCase {
  long long k0, n0;
  const char* direction;
  long long expected;
};
void PrintTo(const RequiredCase& c, std::ostream* os) {
  *os << c.k0 << "/" << c.n0 << " " << c.direction;
}
class RequiredOpportunities : public ::testing::TestWithParam<RequiredCase> {};

TEST_P(RequiredOpportunities, PowerCalculation) {
  const RequiredCase& c = GetParam();
  EXPECT_EQ(required_opportunities(c.k0, c.n0, Target{"pool", 40, 37, 43}, c.direction),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Band37To43, RequiredOpportunities,
    ::testing::Values(RequiredCase{500, 1000, "high", 452},   // delta 0.07, p1 0.43
                      RequiredCase{600, 1000, "high", 100},   // 56 raised to the floor
                      RequiredCase{450, 1000, "high", 600},   // delta floor, room negative
                      RequiredCase{300, 1000, "low", 401},    // toward the lower edge
                      RequiredCase{500, 1000, "low", 100}));  // far from the edge: a big move

TEST(AlphaFor, SmallBaselineIsStrict) {
  EXPECT_EQ(alpha_for(299), 0.01);
  EXPECT_EQ(alpha_for(300), 0.05);
  // The strict level asks for more from a nearly equal before-rate.
  const Target band{"pool", 40, 37, 43};
  // 165 of 299 and 165 of 300 are almost the same rate, so the jump from 163 to 376 comes from the
  // stricter level, not from the data.
  EXPECT_EQ(required_opportunities(165, 299, band, "high"), 376);
  EXPECT_EQ(required_opportunities(165, 300, band, "high"), 163);
  EXPECT_THROW(required_opportunities(50, 100, Target{"mdf", 62, std::nullopt, 62}, "low"),
               base::ValueError);
  // Without before-opportunities there is no rate to start from, so the call throws instead of
  // dividing by zero.
  EXPECT_THROW(required_opportunities(0, 0, band, "high"), base::ValueError);
}

TEST(Checkpoints, ScheduleFromTheRequiredNumber) {
  // The step is half the required number, rounded down: 101 gives 50, so 101, 151 and 201. A
  // checkpoint equal to the count so far is included; with 100 required and 249 played, 250 is
  // still to come.
  EXPECT_EQ(checkpoint_thresholds(101, 201), (std::vector<long long>{101, 151, 201}));
  EXPECT_EQ(checkpoint_thresholds(100, 249), (std::vector<long long>{100, 150, 200}));
  EXPECT_TRUE(checkpoint_thresholds(100, 99).empty());
  EXPECT_EQ(next_checkpoint(101, 0), 101);
  EXPECT_EQ(next_checkpoint(101, 2), 201);
  EXPECT_EQ(next_checkpoint(1, 3), 4);  // the step never drops to 0
}

struct VerdictCase {
  long long k;
  const char* kind;
  double rate;
  bool better, inside;
};
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.k << " hits -> " << c.kind; }
class EvaluateCheckpoint : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(EvaluateCheckpoint, AgainstTheBaseline) {
  const VerdictCase& c = GetParam();
  const Verdict v = evaluate_checkpoint(500, 1000, c.k, 452, Target{"pool", 40, 37, 43}, "high");
  EXPECT_EQ(v.kind, c.kind);
  EXPECT_EQ(v.k, c.k);
  EXPECT_EQ(v.n, 452);
  EXPECT_DOUBLE_EQ(v.rate, c.rate);
  EXPECT_EQ(v.better, c.better);
  EXPECT_EQ(v.inside, c.inside);
}

// All four samples have 452 opportunities against a before-rate of 50%. 200 hits (44.2%) are
// clearly better but above the band's 43; 210 hits (46.5%) are lower than before, but not by
// enough to count as better.
INSTANTIATE_TEST_SUITE_P(Before500Of1000, EvaluateCheckpoint,
                         ::testing::Values(VerdictCase{180, "on_target", 39.8, true, true},
                                           VerdictCase{200, "improving", 44.2, true, false},
                                           VerdictCase{210, "not_clear", 46.5, false, false},
                                           VerdictCase{240, "no_clear_improvement", 53.1, false,
                                                       false}));

TEST(EvaluateCheckpoint, WorkedStatistics) {
  const Verdict v = evaluate_checkpoint(500, 1000, 180, 452, Target{"pool", 40, 37, 43}, "high");
  // z is the drop over its standard error: (0.5 - 0.3982) / sqrt(0.25/1000 + 0.2396/452) = 3.644.
  // The p-value is one-sided.
  EXPECT_DOUBLE_EQ(v.z, 3.644);
  EXPECT_DOUBLE_EQ(v.p_value, 0.00013);
  EXPECT_EQ(v.label(), "On target");
  // A small baseline judges at 0.01: p 0.02063 would be better at 300 before, not at 200.
  const Verdict strict = evaluate_checkpoint(100, 200, 87, 217, Target{"pool", 40, 37, 43}, "high");
  EXPECT_DOUBLE_EQ(strict.p_value, 0.02063);
  EXPECT_FALSE(strict.better);
  // 87 of 217 is 40.1%, within the band, yet the verdict is not "on_target": lying inside is not
  // enough without a clear improvement.
  EXPECT_EQ(strict.kind, "not_clear");
  // Rates of 0 and 1 on both sides: the standard error floor keeps z finite or 0.
  const Verdict flat = evaluate_checkpoint(0, 300, 0, 100, Target{"pool", 0, 0, 3}, "high");
  EXPECT_EQ(flat.z, 0.0);
  EXPECT_EQ(flat.p_value, 0.5);
  EXPECT_EQ(flat.kind, "no_clear_improvement");
}

// resolved_k of resolved_n is the sample at the moment of resolution; k counts hits in the later
// window, whose size is 452 in every case.
struct MonitorCase {
  const char* direction;
  long long resolved_k, resolved_n, k;
  bool failed;
  double rate;
};
void PrintTo(const MonitorCase& c, std::ostream* os) {
  *os << c.direction << " " << c.k << "/452 -> " << (c.failed ? "failed" : "held");
}
class EvaluateMonitor : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(EvaluateMonitor, ExitLineAndWorseThanAtResolution) {
  const MonitorCase& c = GetParam();
  const MonitorResult r = evaluate_monitor(c.resolved_k, c.resolved_n, c.k, 452,
                                           Target{"pool", 40, 37, 43}, c.direction);
  EXPECT_EQ(r.failed, c.failed);
  EXPECT_EQ(r.k, c.k);
  EXPECT_EQ(r.n, 452);
  EXPECT_DOUBLE_EQ(r.rate, c.rate);
}

// A window fails when it is past the exit line on the leak's own side and clearly worse than at
// resolution. That is why the last case holds: 66.4% is far above the band, but the leak was a
// rate that was too low.
INSTANTIATE_TEST_SUITE_P(
    Windows, EvaluateMonitor,
    ::testing::Values(
        // Exit line 48.0: the window's noise of 4.6 points is below the 5-point margin.
        MonitorCase{"high", 270, 678, 250, true, 55.3},
        // Clearly worse than 39.8%, but not beyond the exit line.
        MonitorCase{"high", 270, 678, 215, false, 47.6},
        // Low direction: fails only below 37 - 5 = 32.
        MonitorCase{"low", 400, 1000, 136, true, 30.1},
        MonitorCase{"low", 400, 1000, 149, false, 33.0},
        MonitorCase{"low", 400, 1000, 300, false, 66.4}));

}  // namespace
}  // namespace quillrake::core::coaching
