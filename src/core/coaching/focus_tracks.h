#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "base/json_writer.h"
#include "core/coaching/focus_questions.h"
#include "core/coaching/leak_records.h"

/// The lifecycle of a Focus track once the player works on it, the choice of findings for free
/// focus slots, and the wording of a finding. Verdicts fall at fixed opportunity counts, so the
/// outcome of `advance` depends only on the opportunities and their order, never on how often it
/// runs. Pure functions: they change only the track passed in.
namespace quillrake::core::coaching {

inline constexpr int MAX_FOCUS = 3;
inline constexpr std::array<std::string_view, 2> ACTIVE{"working", "improving"};
/// Days without an opportunity after which an active track pauses.
inline constexpr int PAUSE_DAYS = 60;
/// Weeks to the first check above which a suggestion's score is discounted.
inline constexpr double RETEST_COMFORT_WEEKS = 6.0;

/// Status id -> its display name, in lifecycle order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> STATUS_LABELS{{
    {"watching", "Pattern we're watching"},
    {"found", "Found"},
    {"working", "Working on it"},
    {"improving", "Improving"},
    {"resolved", "Resolved"},
    {"returned", "Returned"},
    {"paused", "Paused"},
}};

/// True for "working" and "improving".
bool is_active_status(std::string_view status);

/// The changing state of one tracked finding (one stored track row).
struct Track {
  std::string key;
  std::string status;
  long long baseline_k = 0;
  long long baseline_n = 0;
  std::optional<Target> target;
  long long required = 0;
  long long checkpoints_done = 0;
  std::optional<std::string> last_verdict;
  std::optional<long long> resolved_at_n;  ///< opportunities since the start when resolved
  std::optional<long long> resolved_k;
  long long monitor_done = 0;
  bool possible_return = false;  ///< the latest monitoring window failed
  std::optional<std::string> paused_from;
  std::string direction = "high";

  friend bool operator==(const Track&, const Track&) = default;
};

/// One lifecycle event for the hand database to store.
struct Event {
  std::string kind;  ///< "status", "checkpoint" or "monitor"
  std::optional<std::string> status;
  std::optional<std::string> verdict;  ///< checkpoint kind, or "held" / "failed"
  std::optional<long long> k;
  std::optional<long long> n;
  std::optional<double> rate;  ///< percent, 1 decimal
  std::optional<std::string> at_played;
  base::Json detail = base::Json::object();

  friend bool operator==(const Event&, const Event&) = default;
};

/// (played-at text, hit), oldest first.
using Opportunity = std::pair<std::string, bool>;

/// Judges every checkpoint and monitoring window that the opportunities since the before-snapshot
/// complete and not judged yet, resumes a paused track whose spot came up within PAUSE_DAYS and
/// pauses an active one whose newest opportunity is older. Found, watching and returned tracks
/// are left alone. Throws base::ValueError for a track to judge whose focus never started (no
/// target, or `required` below 1).
std::vector<Event> advance(Track& track, const std::vector<Opportunity>& opportunities,
                           const base::DateTime& today);

/// For a track with no opportunity at all: pauses it when active and focus started PAUSE_DAYS or
/// more before `today`. Unreadable start text counts as today.
std::optional<Event> pause_if_idle(Track& track, std::string_view started_at,
                                   const base::DateTime& today);

/// Weeks until `required` opportunities at the player's volume; absent when either rate is 0 or
/// less.
std::optional<double> weeks_to_check(long long required, double per_1000, double hands_per_week);

/// A finding proposed for a free focus slot.
struct Suggestion {
  Leak leak;
  std::string key;
  double score = 0.0;  ///< 3 decimals
  std::optional<double> weeks_to_check;
  long long required = 0;
  std::vector<Leak> related;  ///< later findings sharing a theme tag with it

  friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

/// (finding, track key, required opportunities).
struct FocusCandidate {
  Leak leak;
  std::string key;
  long long required = 0;
};

/// At most `slots` suggestions, best first: one per family, none sharing a theme with an active
/// track or a suggestion already picked (those become the picked one's related findings).
std::vector<Suggestion> rank_focus(const std::vector<FocusCandidate>& candidates,
                                   const std::set<std::string, std::less<>>& active_families,
                                   const std::set<std::string, std::less<>>& active_tags,
                                   double hands_per_week, int slots);

/// Family id -> measure word, built from the family table on first use.
const std::map<std::string, std::string, std::less<>>& FAMILY_MEASURE();

/// One sentence, as in "You fold too often facing an open (BB vs BTN)".
std::string headline(const Leak& leak, bool watching = false);
/// A short capitalised name, as in "Folding too much facing an open (BB vs BTN)".
std::string short_title(const Leak& leak);
/// Why the finding matters, by how often it comes up.
std::string why_it_matters(const Leak& leak);
/// "Theory agrees" (level 3+), "Compared with your games" (level 2), else "Possible pattern".
std::string evidence_label(const Leak& leak);

}  // namespace quillrake::core::coaching
