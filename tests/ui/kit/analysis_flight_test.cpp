/*
 * Drives an AnalysisFlight through short scripts of requests, finishes, supersedes and cancels,
 * then compares the launched tokens, the stop flags and the final state with a table. The start
 * callback does no work: it stores the token, flag and finish callback of a launch, so that a
 * later step can end that run at a chosen moment, late or twice. The tests start no threads of
 * their own, so an outcome depends on the order of the steps. Two separate tests at the end cover
 * the flag a run is given and a finish callback that outlives its flight.
 */
#include "ui/kit/analysis_flight.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace quillrake::ui::kit {
namespace {

using Flight = AnalysisFlight<std::string>;

// What the start callback received for one run. finish is kept after the run has ended, which is
// how the stale and repeated finishes in the table are made.
struct Launch {
  std::string token;
  std::shared_ptr<StopFlag> stop;
  Flight::Finish finish;
};

// An absent token reads as "-", so a script should not use "-" as a token of its own.
std::string text_of(const std::optional<std::string>& token) { return token ? *token : "-"; }

// A flight whose start only records each launch, so that a script can finish them.
struct Recorder {
  // Declared before flight, so it is constructed first and destroyed last: the start callback
  // pushes into it.
  std::vector<Launch> launches;
  // The callback captures this, so a copied or moved Recorder would still record into the old
  // object. Keep it where it was created.
  Flight flight{
      [this](const std::string& token, std::shared_ptr<StopFlag> stop, Flight::Finish finish) {
        launches.push_back({token, std::move(stop), std::move(finish)});
      }};

  // "r x" requests x; "ok" / "fail" finish the newest launch; "ok#N" / "fail#N" finish launch
  // N; "s" supersedes; "c" cancels.
  void step(const std::string& op) {
    // rfind with position 0 tests for a prefix without searching further; the token is what
    // follows the two characters "r ".
    if (op.rfind("r ", 0) == 0) {
      flight.request(op.substr(2));
    } else if (op == "s") {
      flight.supersede();
    } else if (op == "c") {
      flight.cancel();
    } else {
      // Whatever is not a request, "s" or "c" lands here, and a text that does not begin with "ok"
      // counts as a failure, so a misspelt operation acts as a failed finish.
      const bool success = op.rfind("ok", 0) == 0;
      const size_t hash = op.find('#');
      // "ok#0" has its hash at 2, so the text from 3 on gives launch 0. Without a hash the newest
      // launch is meant; with no launches at all, size() - 1 wraps to the largest size_t and the
      // check below catches it.
      const size_t which =
          hash == std::string::npos ? launches.size() - 1 : std::stoul(op.substr(hash + 1));
      // A failed ASSERT returns from step() alone, so the script goes on with its next operation.
      ASSERT_LT(which, launches.size()) << op;
      launches[which].finish(success);
    }
  }

  // "a b" for the tokens launched, in order.
  std::string launched() const {
    std::string out;
    for (const Launch& launch : launches) out += (out.empty() ? "" : " ") + launch.token;
    return out;
  }
  // One digit per launch: 1 when its stop flag is set.
  std::string stops() const {
    std::string out;
    for (const Launch& launch : launches) out += launch.stop->is_set() ? '1' : '0';
    return out;
  }
  // " closed" is appended for a closed flight alone, so a row that ends after its completed token
  // also asserts that the flight is still open.
  std::string state() const {
    std::ostringstream out;
    out << "active=" << text_of(flight.active()) << " pending=" << text_of(flight.pending())
        << " completed=" << text_of(flight.completed()) << (flight.closed() ? " closed" : "");
    return out.str();
  }
};

// launched, stops and state are the texts that the Recorder methods of the same names must return
// once the whole script has run.
struct FlightCase {
  // Becomes part of the test's name, so GoogleTest needs it to be unique and made of letters,
  // digits and underscores.
  const char* name;
  std::vector<std::string> script;
  std::string launched;
  std::string stops;
  std::string state;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the struct.
void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.name; }

class AnalysisFlightTest : public testing::TestWithParam<FlightCase> {};

// Only the result of the whole script is compared, so a state on the way there needs a row of its
// own that stops at that point.
TEST_P(AnalysisFlightTest, FollowsTheStateTable) {
  const FlightCase& c = GetParam();
  Recorder recorder;
  for (const std::string& op : c.script) recorder.step(op);
  EXPECT_EQ(recorder.launched(), c.launched);
  EXPECT_EQ(recorder.stops(), c.stops);
  EXPECT_EQ(recorder.state(), c.state);
  // The flag is there exactly while a run is active, and it is that run's own.
  if (recorder.flight.active()) {
    ASSERT_FALSE(recorder.launches.empty());
    // Compares the pointers, not the flags' values: another flag in the same state would fail
    // here.
    EXPECT_EQ(recorder.flight.stop_flag(), recorder.launches.back().stop);
  } else {
    EXPECT_EQ(recorder.flight.stop_flag(), nullptr);
  }
}

// Trace of "r a", "r b", "r c", "r d", "fail": a launches, b sets a's flag and waits, c and d
// replace the waiting token, and the failure ends a and launches d, giving "a d" and "10". Whether
// a waiting token still runs is decided when the run ends: with a completed, b running and a
// waiting, a failed b leaves completed=a and nothing launches, while a successful b makes
// completed=b, so a launches again.
INSTANTIATE_TEST_SUITE_P(
    AnalysisFlight, AnalysisFlightTest,
    testing::Values(
        // idle
        FlightCase{"idle_request_launches", {"r a"}, "a", "0", "active=a pending=- completed=-"},
        FlightCase{"idle_request_for_completed_stays_idle",
                   {"r a", "ok", "r a"},
                   "a",
                   "0",
                   "active=- pending=- completed=a"},
        FlightCase{"idle_request_for_new_data_runs_at_once",
                   {"r a", "ok", "r b"},
                   "a b",
                   "00",
                   "active=b pending=- completed=a"},
        FlightCase{"idle_request_after_a_failed_run_runs_again",
                   {"r a", "fail", "r a"},
                   "a a",
                   "00",
                   "active=a pending=- completed=-"},
        FlightCase{"idle_supersede_does_nothing",
                   {"s", "r a"},
                   "a",
                   "0",
                   "active=a pending=- completed=-"},
        FlightCase{
            "idle_cancel_closes", {"c", "r a"}, "", "", "active=- pending=- completed=- closed"},
        // running a, nothing waiting
        FlightCase{"running_same_token_changes_nothing",
                   {"r a", "r a"},
                   "a",
                   "0",
                   "active=a pending=- completed=-"},
        FlightCase{"running_other_token_stops_and_waits",
                   {"r a", "r b"},
                   "a",
                   "1",
                   "active=a pending=b completed=-"},
        FlightCase{"running_success_records_completed",
                   {"r a", "ok"},
                   "a",
                   "0",
                   "active=- pending=- completed=a"},
        FlightCase{"running_supersede_stops",
                   {"r a", "s", "fail"},
                   "a",
                   "1",
                   "active=- pending=- completed=-"},
        FlightCase{"running_cancel_stops_and_closes",
                   {"r a", "c"},
                   "a",
                   "1",
                   "active=a pending=- completed=- closed"},
        // running a, b waiting
        FlightCase{"three_requests_stop_once_and_only_the_last_waits",
                   {"r a", "r b", "r c", "r d", "fail"},
                   "a d",
                   "10",
                   "active=d pending=- completed=-"},
        FlightCase{"waiting_runs_after_a_success",
                   {"r a", "r b", "ok"},
                   "a b",
                   "10",
                   "active=b pending=- completed=a"},
        FlightCase{"asking_a_again_drops_the_waiting_one_and_keeps_the_stop",
                   {"r a", "r b", "r a", "fail"},
                   "a",
                   "1",
                   "active=- pending=- completed=-"},
        FlightCase{"after_that_the_next_request_runs",
                   {"r a", "r b", "r a", "fail", "r b"},
                   "a b",
                   "10",
                   "active=b pending=- completed=-"},
        FlightCase{"waiting_for_completed_data_launches_nothing",
                   {"r a", "ok", "r b", "r a", "fail"},
                   "a b",
                   "01",
                   "active=- pending=- completed=a"},
        // After a success the waiting token always differs from the new completed one.
        FlightCase{"waiting_for_older_data_runs_after_a_success",
                   {"r a", "ok", "r b", "r a", "ok"},
                   "a b a",
                   "010",
                   "active=a pending=- completed=b"},
        FlightCase{"waiting_supersede_drops_it_and_stops",
                   {"r a", "r b", "s", "fail"},
                   "a",
                   "1",
                   "active=- pending=- completed=-"},
        FlightCase{"after_supersede_a_new_token_runs_normally",
                   {"r a", "r b", "s", "fail", "r c"},
                   "a c",
                   "10",
                   "active=c pending=- completed=-"},
        FlightCase{"waiting_cancel_drops_it_and_stops",
                   {"r a", "r b", "c"},
                   "a",
                   "1",
                   "active=a pending=- completed=- closed"},
        // closed
        FlightCase{"closed_finish_records_and_launches_nothing",
                   {"r a", "r b", "c", "ok", "r c"},
                   "a",
                   "1",
                   "active=- pending=- completed=- closed"},
        FlightCase{"closed_supersede_and_cancel_do_nothing_more",
                   {"r a", "ok", "c", "s", "c", "r b"},
                   "a",
                   "0",
                   "active=- pending=- completed=a closed"},
        // finishes that are not the running run's
        FlightCase{"a_stale_finish_is_ignored",
                   {"r a", "fail", "r b", "ok#0"},
                   "a b",
                   "00",
                   "active=b pending=- completed=-"},
        FlightCase{"a_second_finish_is_ignored",
                   {"r a", "fail", "ok#0", "r a", "ok", "ok#0"},
                   "a a",
                   "00",
                   "active=- pending=- completed=a"}),
    [](const testing::TestParamInfo<FlightCase>& param) { return std::string(param.param.name); });

TEST(AnalysisFlightRuns, EachRunGetsAFreshFlagAndTheStopCheckReadsIt) {
  Recorder recorder;
  recorder.step("r a");
  // Made while the flag is clear, so the true result further down shows that the check reads the
  // flag at the time of the call.
  const std::function<bool()> check = stop_check(recorder.launches[0].stop);
  EXPECT_FALSE(check());
  // Asking for another token sets the running run's flag, but b has to wait until that run
  // finishes.
  recorder.step("r b");
  EXPECT_TRUE(check());
  // Ends a and launches b. If b shared a's flag, which is still set, it would be told to stop from
  // its first moment.
  recorder.step("fail");
  ASSERT_EQ(recorder.launches.size(), 2u);
  EXPECT_NE(recorder.launches[1].stop, recorder.launches[0].stop);
  EXPECT_FALSE(stop_check(recorder.launches[1].stop)());
}

TEST(AnalysisFlightRuns, AFinishAfterTheFlightIsGoneDoesNothing) {
  using Token = std::tuple<std::string, std::string>;  // (filter signature, data version)
  // Declared outside the block, so that the callback survives the flight that issued it.
  AnalysisFlight<Token>::Finish finish;
  int launches = 0;
  {
    AnalysisFlight<Token> flight(
        [&](const Token&, std::shared_ptr<StopFlag>, AnalysisFlight<Token>::Finish f) {
          ++launches;
          finish = std::move(f);
        });
    flight.request({"sig", "v1"});
    // A second, separately built tuple with equal values counts as the same token, so no further
    // launch follows.
    flight.request({"sig", "v1"});
    EXPECT_EQ(launches, 1);
  }
  ASSERT_TRUE(finish);
  // Getting past this call is part of the test, as the callback has to cope with its flight being
  // destroyed.
  finish(true);
  EXPECT_EQ(launches, 1);
}

}  // namespace
}  // namespace quillrake::ui::kit
