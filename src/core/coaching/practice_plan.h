#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/coaching/practice_spots.h"

/// Plans one practice session of a finding and sums it up. A plan leans toward where the leak is
/// (matchups with the most excess folds, spots with the largest personal gap, spots met most
/// often), stays varied through caps per matchup and hand group, brings last session's misses
/// back once and rests recently mastered spots. It never pads: a kind that cannot be filled
/// honestly means no session and a problem text. The same inputs and seed give the same plan.
namespace quillrake::core::coaching {

struct KindCount {
  std::string_view kind;
  int count;
};
/// Spots of each kind in a session, drawn in this order.
inline constexpr std::array<KindCount, 3> SESSION_MIX{
    {{"leak", 6}, {"boundary", 4}, {"control", 2}}};
inline constexpr int SESSION_SIZE = 12;
inline constexpr int MAX_PER_MATCHUP = 3;
inline constexpr int MAX_PER_HAND_GROUP = 3;
inline constexpr int MIN_LEAK_SPOTS = 20;
inline constexpr int REST_DAYS = 7;
inline constexpr int PLAN_ATTEMPTS = 25;

/// The spots in asking order, each with its kind; empty with a problem when there is no session.
struct Plan {
  std::vector<Spot> spots;
  std::optional<std::string> problem;
};

/// One given answer.
struct Answer {
  Spot spot;
  std::string action;  ///< "fold", "call" or "raise"
  std::string band;    ///< band id of its grade
};

/// The hand group that went worst, with its good answers of all answers.
struct WeakestGroup {
  std::string group;
  long long good = 0;
  long long answers = 0;
  friend bool operator==(const WeakestGroup&, const WeakestGroup&) = default;
};

struct DrillSummary {
  long long good = 0;
  long long close = 0;
  std::vector<std::pair<Spot, std::string>> miss;  ///< (spot, chosen action), answer order
  long long n = 0;
  std::optional<WeakestGroup> weakest;
};

/// Spots answered good the last two times they were asked, the later within REST_DAYS of `now`
/// (ISO local date and time; its first 19 characters are read). Unreadable `now`: none rests.
std::set<SpotKey> resting(const std::vector<PastAnswer>& history, std::string_view now);
/// The keys missed in the session with the highest id, once each, in answered-at order.
std::vector<SpotKey> revisit(const std::vector<PastAnswer>& history);
int leak_spot_count(const std::vector<Spot>& pool);
/// Spots allowed per matchup: max(MAX_PER_MATCHUP, SESSION_SIZE / matchups, rounded up).
int matchup_cap(const std::vector<Spot>& pool);

/// Plans a session from `pool` with one generator seeded by `seed`. Never fails: every reason
/// not to hold a session is one of three problem texts.
Plan plan_session(const std::vector<Spot>& pool, const std::vector<PastAnswer>& history,
                  std::string_view now, std::uint64_t seed);

DrillSummary summarise(const std::vector<Answer>& answers);

}  // namespace quillrake::core::coaching
