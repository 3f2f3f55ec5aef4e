#pragma once

#include <array>
#include <compare>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/coaching/action_mix.h"
#include "core/coaching/gto_ranges.h"

/// Preflop drills against an open: the spot as the solver solved it (six-handed, 100 big blinds,
/// folded to the opener, who opens to the reference size), the player's real record there, the
/// grading of an answer in four bands against the solver's mix, and the texts that show a mix.
/// Only matchups whose chart was verified against its source are asked. Pure functions over the
/// constant reference tables.
namespace quillrake::core::coaching {

inline constexpr std::array<std::string_view, 6> SEATS{"UTG", "MP", "CO", "BTN", "SB", "BB"};
inline constexpr std::array<std::string_view, 3> ACTIONS{"fold", "call", "raise"};
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> ACTION_LABEL{
    {{"fold", "Fold"}, {"call", "Call"}, {"raise", "3-bet"}}};
inline constexpr int STACK_BB = 100;
/// Players dealt in a real decision that counts toward a record.
inline constexpr int TABLE_SIZE = 6;
/// Effective stacks, big blinds, of real decisions that count (both ends included).
inline constexpr std::pair<double, double> RECORD_EFF_BB{80.0, 125.0};
/// Most distance, big blinds, of a real open from the reference size for the decision to count.
inline constexpr double RECORD_OPEN_TOLERANCE_BB = 0.25;
inline constexpr double LEAK_SOLVER_FOLD_MAX = 0.5;
inline constexpr double LEAK_PERSONAL_GAP = 0.25;
inline constexpr std::pair<double, double> BOUNDARY_FOLD{0.2, 0.8};
inline constexpr double BOUNDARY_SECOND_ACTION = 0.15;
inline constexpr double CONTROL_SOLVER_FOLD = 0.95;
inline constexpr double MAIN_WITHIN = 0.1;
inline constexpr double ALSO_MIN = 0.15;
inline constexpr double OCCASIONAL_MIN = 0.05;

/// Band id -> its text for the player. The ids are stored with every answer.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> BAND_TEXT{{
    {"main", "the solver's main play"},
    {"also", "also played by the solver"},
    {"occasional", "played occasionally"},
    {"not_played", "the solver doesn't play this"},
}};
/// Band id -> what a session counts it as: "good", "close" or "miss".
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> BAND_COUNT{
    {{"main", "good"}, {"also", "good"}, {"occasional", "close"}, {"not_played", "miss"}}};

/// The count of a band id; empty for an unknown id.
std::string_view band_count(std::string_view band);
/// The text of a band id; empty for an unknown id.
std::string_view band_text(std::string_view band);
/// The player's name of an action; empty for an unknown one.
std::string_view action_label(std::string_view action);

inline constexpr std::array<std::string_view, 6> HAND_GROUPS{
    "pocket pairs",       "suited aces",       "suited broadways",
    "other suited hands", "offsuit broadways", "other offsuit hands"};

/// A spot's identity everywhere in practice; stored as seat "|" opener "|" hand.
struct SpotKey {
  std::string seat;
  std::string opener;
  std::string hand;

  std::string text() const { return seat + "|" + opener + "|" + hand; }
  friend auto operator<=>(const SpotKey&, const SpotKey&) = default;
};

/// The player's eligible real decisions in one spot.
struct Record {
  long long fold = 0;
  long long call = 0;
  long long raise_ = 0;
  std::string last;                   ///< played-at of the newest such decision
  std::vector<std::string> hand_ids;  ///< at most 25, newest first

  long long n() const { return fold + call + raise_; }
  /// 0 with no decision.
  double fold_rate() const;
  /// "fold 3, call 3, 3-bet 1": non-zero counts, largest first; empty with no decision.
  std::string text() const;

  friend bool operator==(const Record&, const Record&) = default;
};

/// One drill question.
struct Spot {
  std::string seat;
  std::string opener;
  std::string hand;
  ActionMix mix;     ///< the solver's shares here
  std::string kind;  ///< "leak", "boundary" or "control" once drawn into a session
  Record record;

  SpotKey key() const { return {seat, opener, hand}; }
  /// "BB vs BTN".
  std::string matchup() const;
  std::string group() const;
  /// The opener's reference open size; throws base::ValueError for an opener that never opens.
  double open_bb() const;
  std::optional<double> threebet_bb() const;

  friend bool operator==(const Spot&, const Spot&) = default;
};

/// Which spots a finding covers; an absent field limits nothing.
struct Scope {
  std::optional<std::vector<std::pair<std::string, std::string>>> matchups;  ///< (seat, opener)
  std::optional<std::string> group;

  bool contains(std::string_view seat, std::string_view opener, std::string_view hand) const;
};

/// One stored answer, oldest first.
struct PastAnswer {
  std::string seat;
  std::string opener;
  std::string hand;
  std::string grade;  ///< band id
  long long session_id = 0;
  std::string answered_at;  ///< ISO local date and time to the second

  SpotKey key() const { return {seat, opener, hand}; }
};

/// One of HAND_GROUPS, by the leak engine's rules for hand labels such as "AKs".
std::string hand_group(std::string_view hand);
std::string matchup_label(std::string_view seat, std::string_view opener);
/// The opener's reference open size, big blinds; throws base::ValueError when it never opens.
double open_size(std::string_view opener);
/// The reference chart key (seat, opener, open size); throws as `open_size`.
HeadsUpKey spot_key(std::string_view seat, std::string_view opener);
/// The opener opens and the chart is verified against its source and supported.
bool matchup_trainable(std::string_view seat, std::string_view opener);
/// The solver's mix; absent for an untrained matchup or a hand the data cannot answer (never a
/// fold).
std::optional<ActionMix> solver_mix(std::string_view seat, std::string_view opener,
                                    std::string_view hand);
/// The matchup's reference 3-bet size, big blinds, or absent.
std::optional<double> threebet_size(std::string_view seat, std::string_view opener);

/// "main", "also", "occasional" or "not_played" for answering `action` against `mix`.
std::string grade(const ActionMix& mix, std::string_view action);
/// The actions, in ACTIONS order, played above 0 and within MAIN_WITHIN of the most played.
std::vector<std::string> main_actions(const ActionMix& mix);
/// "100%", "~35%", "rarely", or empty text for a share not worth showing.
std::string shown_percent(double share);

struct MixPart {
  std::string action;
  double share = 0.0;
  std::string shown;
  friend bool operator==(const MixPart&, const MixPart&) = default;
};
/// The actions whose shown text is not empty, in ACTIONS order.
std::vector<MixPart> mix_parts(const ActionMix& mix);

/// The hand and its immediate neighbours in its chart row that the solver answers. A label
/// outside the standard notation has no row and gives nothing.
std::vector<std::pair<std::string, ActionMix>> neighbours(std::string_view seat,
                                                          std::string_view opener,
                                                          std::string_view hand);
/// "BB vs BTN (2.5bb open): the solver continues KQs ~95% · KJs ~85% · KTs ~70%."
std::string range_context(std::string_view seat, std::string_view opener, std::string_view hand);

/// The kinds a spot belongs to; possibly several, possibly none.
struct SpotKinds {
  bool leak = false;
  bool boundary = false;
  bool control = false;

  bool has(std::string_view kind) const;
  friend bool operator==(const SpotKinds&, const SpotKinds&) = default;
};
SpotKinds classify(const ActionMix& mix, const Record& record);

/// The player's records in map order.
using RecordMap = std::vector<std::pair<SpotKey, Record>>;
/// Optional extra filter on (seat, opener, hand).
using CoveredFn = std::function<bool(std::string_view, std::string_view, std::string_view)>;

/// Spots of the records inside the scope that `covered` (when given) accepts, that the solver
/// answers and where the player decided at least once; the records' order is kept.
std::vector<Spot> candidates(const RecordMap& records, const Scope& scope,
                             const CoveredFn& covered = {});

/// Matchup label -> the player's excess folds over the solver there, in order of first spot.
std::vector<std::pair<std::string, double>> matchup_excess(const std::vector<Spot>& spots);

}  // namespace quillrake::core::coaching
