/*
 * Turns a player's stat percentages into short coaching notes and a player-type label. The advice
 * is held in tables of thresholds, one set for opponents and two for the hero, and apply_rules
 * walks a table and appends at most one note per stat. Stats wraps the caller's maps and hides
 * values whose opportunity count is too small. The hero's path adds two checks that a single
 * threshold can't express, limping and folding beyond a minimum-defence ceiling, and the order of
 * its passes is the order of the notes. The public functions at the end choose the path and say
 * whether counts are available.
 */
#include "core/coaching/leak_notes.h"

#include <algorithm>

#include "base/number_text.h"
#include "base/rounding.h"
#include "core/coaching/villain_reads.h"

namespace quillrake::core::coaching {
namespace {

// Labels end in one emoji written as its code point, so no variation selector can slip in.
constexpr std::string_view UNKNOWN = "Unknown";
constexpr std::string_view NIT = "Nit \U0001F9CA";
constexpr std::string_view TIGHT_REG = "Tight Reg \U0001F3AF";
constexpr std::string_view WINNING_REG = "Winning Reg \u26A1";
constexpr std::string_view CALLING_STATION = "Calling Station \U0001F4DE";
constexpr std::string_view LAG = "LAG \U0001F525";
constexpr std::string_view FISH = "Fish \U0001F41F";
constexpr std::string_view PASSIVE_REG = "Passive Reg \U0001F634";
constexpr std::string_view REG = "Reg \U0001F0CF";

// One band of a stat: the note written when the value lies beyond `bound`.
struct Band {
  // Both comparisons are strict, so a value equal to the bound doesn't trigger the band: with a
  // bound of 60, 60.0 gives nothing and 60.1 does.
  bool above;  // value > bound, else value < bound
  double bound;
  std::string_view severity;
  std::string_view title;
  std::string_view advice;
  // Identifies the topic and not the severity: a red and an orange band of the same stat can share
  // one id.
  std::string_view leak_id;
};

// A stat's bands, tested top to bottom; the first that holds gives the stat's one note.
struct Rule {
  std::string_view stat;
  // The more extreme bound must come before the milder one in the same direction. With wtsd at 38,
  // both > 36 and > 30 hold; if the milder band stood first, the red note could never appear.
  std::vector<Band> bands;
};

// Notes about an opponent, addressed to the player facing them. The table is a function-local
// static, built once on the first call and safe to reach from several threads. Gaps between bands
// are deliberate silence: fold_3bet_as_raiser gives red above 70, orange above 60, blue below 40,
// and nothing from 40 to 60.
const std::vector<Rule>& villain_rules() {
  static const std::vector<Rule> rules{
      {"three_bet",
       {{false, 4, SEVERITY_RED, "Extremely low 3-Bet",
         "Their 3-bets are always premium hands. Fold everything but AA/KK/AK vs their 3-bets.",
         "three_bet_low"},
        {false, 7, SEVERITY_ORANGE, "Low 3-Bet",
         "Steal aggressively — they rarely push back preflop.", "three_bet_low"}}},
      {"fold_3bet_as_raiser",
       {{true, 70, SEVERITY_RED, "Over-folds to 3-Bets",
         "3-Bet them relentlessly from any position. They give up too easily.", "fold_3bet_high"},
        {true, 60, SEVERITY_ORANGE, "Folds too much to 3-Bets",
         "Increase 3-bet frequency — they're not defending enough.", "fold_3bet_high"},
        {false, 40, SEVERITY_BLUE, "Defends vs 3-Bets well",
         "Tighten your 3-bet range — only 3-bet for value vs this player.", "fold_3bet_good"}}},
      {"four_bet",
       {{true, 12, SEVERITY_RED, "Over-4-Bets",
         "They're bluffing 4-bets — call wider or 5-bet shove with your bluff catchers.",
         "four_bet_high"}}},
      {"fold_4bet",
       {{true, 65, SEVERITY_RED, "Folds to 4-Bets",
         "4-Bet bluff them frequently — they can't handle the pressure.", "fold_4bet_high"}}},
      {"flop_fold_cbet",
       {{true, 60, SEVERITY_RED, "Folds to Cbets",
         "Cbet wide vs this player — they give up too often on the flop.", "fold_cbet_high"},
        {true, 50, SEVERITY_ORANGE, "Above average fold to Cbet",
         "Slightly increase c-bet frequency vs this player.", "fold_cbet_high"},
        {false, 35, SEVERITY_BLUE, "Calls Cbets wide",
         "Only c-bet for value — they float too much. Check back marginal hands.",
         "fold_cbet_low"}}},
      {"wtsd",
       {{true, 36, SEVERITY_RED, "Goes to showdown too often",
         "Value bet relentlessly — they can't fold. Never bluff this player.", "wtsd_high"},
        {true, 30, SEVERITY_ORANGE, "Slightly high WTSD",
         "Lean towards value bets. Bluffs are less profitable vs this player.", "wtsd_high"},
        {false, 22, SEVERITY_RED, "Over-folds on later streets",
         "Bluff rivers and turns — they give up too easily postflop.", "wtsd_low"}}},
      {"wsd",
       {{false, 45, SEVERITY_RED, "Loses at showdown",
         "They go to showdown with weak hands — bluff catch and thin value bet.", "wsd_low"}}},
      {"vpip",
       {{true, 40, SEVERITY_RED, "Extremely loose preflop",
         "They play too many hands — their range is weak. Value bet thinly.", "vpip_loose"},
        {true, 30, SEVERITY_ORANGE, "Loose preflop",
         "Their range is wider than average — exploit with strong hands.", "vpip_loose"}}},
  };
  return rules;
}

// The fallback texts are used when no rule produced a note. A blue note counts as a note too, so a
// player who merely defends well against 3-bets gets that note and not the fallback.
constexpr std::string_view NO_LEAKS_TITLE = "No major leaks detected";
constexpr std::string_view VILLAIN_FALLBACK_ADVICE =
    "This appears to be a solid player on the current sample. Play closer to GTO vs them.";
constexpr std::string_view HERO_FALLBACK_ADVICE =
    "Nothing here crosses a red-flag threshold on the current sample — keep an eye on this as "
    "you play more hands.";

// The hero's stat rules that run before the minimum-defence checks (after limping).
const std::vector<Rule>& hero_rules_before_mdf() {
  // Addressed to the hero, so the wording and some severities differ from the opponent table even
  // where the bounds agree: four_bet above 12 is orange here and red there. flop_fold_cbet has
  // just a low band, because folding too much is judged later against the hero's own ceiling in
  // MDF_CHECKS. VPIP has no rule, as it feeds the limping check.
  static const std::vector<Rule> rules{
      {"three_bet",
       {{false, 4, SEVERITY_RED, "Extremely low 3-Bet",
         "You're almost never applying preflop pressure. Widen your 3-bet range, particularly as "
         "a bluff from late position/the blinds.",
         "three_bet_low"},
        {false, 7, SEVERITY_ORANGE, "Low 3-Bet",
         "Consider 3-betting a bit more — opponents can play back at you cheaply knowing you "
         "rarely do.",
         "three_bet_low"}}},
      {"fold_3bet_as_raiser",
       {{true, 70, SEVERITY_RED, "Over-folding to 3-Bets",
         "You're an easy target for 3-bet bluffs. Defend (call or 4-bet) more often, especially "
         "in position.",
         "fold_3bet_high"},
        {true, 60, SEVERITY_ORANGE, "Folding a bit too much to 3-Bets",
         "Loosen your continuing range slightly against 3-bets.", "fold_3bet_high"},
        {false, 40, SEVERITY_BLUE, "Defending well against 3-Bets",
         "You continue against 3-bets at a healthy rate — no change needed here.",
         "fold_3bet_good"}}},
      {"four_bet",
       {{true, 12, SEVERITY_ORANGE, "High 4-Bet frequency",
         "Make sure your 4-bets are mostly for value, or that your bluffs are actually getting "
         "through — over-4-betting light gets expensive against a player who calls.",
         "four_bet_high"}}},
      {"fold_4bet",
       {{true, 65, SEVERITY_RED, "Over-folding to 4-Bets",
         "You're giving up too easily when 4-bet. Either tighten your 3-bet range so you can "
         "stand a 4-bet, or defend a bit wider.",
         "fold_4bet_high"}}},
      {"fold_to_steal",
       {{true, 75, SEVERITY_RED, "Over-folding your blinds to steals",
         "You're giving up your blinds too easily against late-position opens. Defend (call or "
         "3-bet) more from the blinds.",
         "fold_steal_high"}}},
      {"flop_fold_cbet",
       {{false, 35, SEVERITY_BLUE, "Rarely folds to flop C-Bets",
         "You're a sticky opponent to bluff — good if it's backed by a solid W$SD below, worth "
         "checking if it isn't.",
         "fold_cbet_low"}}},
      {"wtsd",
       {{true, 36, SEVERITY_ORANGE, "Reaching showdown often",
         "Check your W$SD below — if it's not comfortably above 50%, you may be calling down too "
         "light.",
         "wtsd_high"},
        {false, 22, SEVERITY_RED, "Folding before showdown very often",
         "You may be over-folding on the turn/river. Look for more bluff-catches and apply "
         "pressure with your strong hands instead of just betting for value.",
         "wtsd_low"}}},
      {"wsd",
       {{false, 45, SEVERITY_RED, "Low win rate at showdown",
         "When you do reach showdown, you're losing more often than expected — you may be "
         "calling down with hands that are frequently second-best. Tighten your showdown-bound "
         "range.",
         "wsd_low"}}},
  };
  return rules;
}

// The hero's stat rules after the minimum-defence checks.
const std::vector<Rule>& hero_rules_after_mdf() {
  // Many stats here have a band on each side of a normal range; flop_cbet, for example, is silent
  // from 55 to 65 inclusive. The in-position and out-of-position c-bet stats are separate rules,
  // so one habit can produce a note for the overall figure and another for the position.
  static const std::vector<Rule> rules{
      {"flop_cbet",
       {{false, 55, SEVERITY_ORANGE, "Low flop C-Bet frequency",
         "You're checking back the flop as the preflop aggressor more than usual — look for more "
         "spots to bet for value or as a bluff.",
         "flop_cbet_low"},
        {true, 65, SEVERITY_ORANGE, "High flop C-Bet frequency",
         "Make sure you're c-betting a real range, not just betting on autopilot every time you "
         "were the preflop raiser.",
         "flop_cbet_high"}}},
      {"turn_cbet",
       {{false, 50, SEVERITY_ORANGE, "Low turn C-Bet frequency",
         "You're giving up on the turn more than usual after c-betting the flop — look for more "
         "barrel spots.",
         "turn_cbet_low"},
        {true, 60, SEVERITY_ORANGE, "High turn C-Bet frequency",
         "Check that your turn barrels are a real range and not just continuing on autopilot.",
         "turn_cbet_high"}}},
      {"river_cbet",
       {{false, 50, SEVERITY_ORANGE, "Low river C-Bet frequency",
         "You're checking back the river more than usual as the aggressor — river texture "
         "matters a lot here, but it's worth a look.",
         "river_cbet_low"},
        {true, 65, SEVERITY_ORANGE, "High river C-Bet frequency",
         "Make sure your river bets are a real value/bluff range, not just closing out every pot "
         "you were betting.",
         "river_cbet_high"}}},
      {"flop_xr",
       {{false, 8, SEVERITY_RED, "Rarely check-raises the flop",
         "You're almost never check-raising — folding out bluffs and building the pot with your "
         "strong hands is being left on the table.",
         "flop_xr_low"}}},
      {"turn_xr",
       {{false, 6, SEVERITY_RED, "Rarely check-raises the turn",
         "Same idea as the flop — a near-total absence of turn check-raises is easy to play "
         "around.",
         "turn_xr_low"}}},
      {"flop_float",
       {{false, 15, SEVERITY_ORANGE, "Rarely floats the flop",
         "When checked to in position after calling preflop, you're rarely betting to take the "
         "pot away — a cheap, high-value spot to add to your game.",
         "flop_float_low"},
        {true, 25, SEVERITY_ORANGE, "Floats the flop very often",
         "Make sure you're actually picking good spots to float, not floating on autopilot "
         "whenever you're in position.",
         "flop_float_high"}}},
      {"turn_probe",
       {{false, 40, SEVERITY_ORANGE, "Rarely probes the turn",
         "When the preflop aggressor checks back the flop, betting the turn out of position is "
         "often profitable — you're passing this up more than usual.",
         "turn_probe_low"},
        {true, 55, SEVERITY_ORANGE, "Probes the turn very often",
         "Make sure your turn probes are a real range, not an automatic bet whenever the flop "
         "goes check-check.",
         "turn_probe_high"}}},
      {"river_probe",
       {{false, 35, SEVERITY_ORANGE, "Rarely probes the river",
         "Same idea as the turn probe, one street later — you're passing up a often-profitable "
         "bet more than usual.",
         "river_probe_low"},
        {true, 50, SEVERITY_ORANGE, "Probes the river very often",
         "Make sure your river probes are a real range, not automatic.", "river_probe_high"}}},
      {"flop_cbet_ip",
       {{true, 70, SEVERITY_ORANGE, "C-Bets the flop very often in position",
         "In position specifically, you're c-betting more than usual — with the extra "
         "information of seeing your opponent act first, a somewhat more selective range often "
         "does better than betting almost every time.",
         "flop_cbet_ip_high"}}},
      {"flop_cbet_oop",
       {{true, 60, SEVERITY_ORANGE, "C-Bets the flop very often out of position",
         "Out of position, betting this often makes you easier to play back at — a check-back "
         "range gives you more information before committing more chips.",
         "flop_cbet_oop_high"}}},
  };
  return rules;
}

// The fold stats checked against their minimum-defence ceilings, in order.
struct MdfCheck {
  // The fold percentage to judge; it also forms the note's id, so renaming the stat changes the
  // id.
  std::string_view fold_stat;
  // The ceiling is looked up in the same value map as the fold stat. It varies with the bet sizes
  // faced, which is why these checks can't be fixed bands in a Rule.
  std::string_view ceiling_key;
  // Completes the title after "Folding past the MDF limit to ", so it must read as a plural noun.
  std::string_view label;
};
// The array order is the order in which these notes appear. The size is spelled out, so a new row
// needs the count raised as well.
constexpr std::array<MdfCheck, 8> MDF_CHECKS{{
    {"flop_fold_cbet", "flop_fold_cbet_mdf", "flop C-Bets"},
    {"turn_fold_cbet", "turn_fold_cbet_mdf", "turn C-Bets"},
    {"river_fold_cbet", "river_fold_cbet_mdf", "river C-Bets"},
    {"flop_fold_xr", "flop_fold_xr_mdf", "flop check-raises"},
    {"turn_fold_xr", "turn_fold_xr_mdf", "turn check-raises"},
    {"flop_fold_float", "flop_fold_float_mdf", "flop floats"},
    {"turn_fold_probe", "turn_fold_probe_mdf", "turn probe bets"},
    {"river_fold_probe", "river_fold_probe_mdf", "river probe bets"},
}};
// Who bets any two cards at a hero who folds too much.
constexpr std::string_view MDF_SUBJECT = "villains";

// The stats of one call: values and the optional opportunity counts.
class Stats {
 public:
  // Keeps a reference and a pointer, not copies, so both maps must outlive the object. Here it
  // lives no longer than the call that received them. A null pointer means that no counts were
  // supplied.
  Stats(const StatPercents& values, const StatOpportunities* opp_counts)
      : values_(values), opp_counts_(opp_counts) {}

  // The map holds optional values, so an absent key and a key with an empty value both come back
  // as nullopt, and callers need a single test.
  std::optional<double> value(std::string_view id) const {
    const auto it = values_.find(std::string(id));
    return it == values_.end() ? std::nullopt : it->second;
  }
  // A stat without a count, or a call without counts, passes.
  bool passes_gate(std::string_view id) const {
    // Without counts there is nothing to judge the sample by, so each stat is let through. With
    // counts, a stat is held back just when its own count is present and below MIN_LEAK_SAMPLE; a
    // count equal to the minimum passes.
    if (!opp_counts_) return true;
    const auto it = opp_counts_->find(std::string(id));
    return it == opp_counts_->end() || it->second >= MIN_LEAK_SAMPLE;
  }
  // The value of a stat that is present and passes the gate.
  std::optional<double> gated(std::string_view id) const {
    // Gives the same nullopt for a stat that is missing and one with too few opportunities, so
    // neither leads to a note.
    return passes_gate(id) ? value(id) : std::nullopt;
  }

 private:
  const StatPercents& values_;
  const StatOpportunities* opp_counts_;
};

// Copies the views into owned strings, so the note doesn't depend on where its texts came from.
// Passing nullopt as the id marks a note that belongs to no particular leak.
LeakNote note(std::string_view severity, std::string_view title, std::string_view advice,
              std::optional<std::string_view> leak_id) {
  return LeakNote{std::string(severity), std::string(title), std::string(advice),
                  leak_id ? std::optional<std::string>(*leak_id) : std::nullopt};
}

// Appends in table order and leaves earlier notes in place, so several tables can be run into the
// same list.
void apply_rules(const std::vector<Rule>& rules, const Stats& stats, std::vector<LeakNote>& out) {
  for (const Rule& rule : rules) {
    const std::optional<double> v = stats.gated(rule.stat);
    if (!v) continue;
    // find_if stops at the first matching band. For three_bet at 3 that is the red band (below 4),
    // although 3 is also below 7; at 5 the first band fails and the orange one is taken.
    const auto band = std::find_if(rule.bands.begin(), rule.bands.end(), [&](const Band& b) {
      return b.above ? *v > b.bound : *v < b.bound;
    });
    // No matching band means the value lies in the normal range, and the stat stays silent.
    if (band != rule.bands.end())
      out.push_back(note(band->severity, band->title, band->advice, band->leak_id));
  }
}

// Whole numbers for the running text; the comparisons are made on the unrounded values.
std::string whole(double x) { return base::grouped_int(base::round_to_int(x)); }

std::vector<LeakNote> villain_notes(const StatPercents& values,
                                    const StatOpportunities* opp_counts) {
  std::vector<LeakNote> notes;
  // No stats at all gives an empty list, not the reassuring fallback, which would claim something
  // about a player nobody has data on. A non-empty map whose stats are all gated out still reaches
  // the fallback.
  if (values.empty()) return notes;
  apply_rules(villain_rules(), Stats(values, opp_counts), notes);
  if (notes.empty())
    notes.push_back(note(SEVERITY_GREEN, NO_LEAKS_TITLE, VILLAIN_FALLBACK_ADVICE, std::nullopt));
  return notes;
}

// Runs four passes into one list: limping, the first table, the minimum-defence checks and the
// second table. The fallback is tested after all of them, so it can't stand beside a real note.
std::vector<LeakNote> hero_notes(const StatPercents& values, const StatOpportunities* opp_counts) {
  std::vector<LeakNote> notes;
  if (values.empty()) return notes;
  const Stats stats(values, opp_counts);

  // Limping: gated on the VPIP count; a PFR of 0 is no limp.
  const std::optional<double> vpip = stats.value("vpip");
  // Compares two stats, so it can't be a Band. The note needs PFR below 65% of VPIP: with VPIP 30
  // the limit is 19.5, so a PFR of 18 triggers it and 20 doesn't. PFR's own count isn't consulted.
  const std::optional<double> pfr = stats.value("pfr");
  if (vpip && pfr && stats.passes_gate("vpip") && *pfr > 0 && *vpip > 0 && *pfr < 0.65 * *vpip)
    notes.push_back(note(SEVERITY_RED, "Limping too much",
                         "PFR is well below VPIP — you're entering pots passively instead of "
                         "raising. Convert limps into opens or folds.",
                         "limping"));

  apply_rules(hero_rules_before_mdf(), stats, notes);

  for (const MdfCheck& check : MDF_CHECKS) {
    // The fold stat goes through the sample gate, but the ceiling is read without it, since it's a
    // reference value and not a habit being judged.
    const std::optional<double> fold = stats.gated(check.fold_stat);
    const std::optional<double> ceiling = stats.value(check.ceiling_key);
    // Skips when either value is missing, or when the fold rate isn't strictly more than
    // MDF_MARGIN above the ceiling, so a small overshoot stays silent.
    if (!fold || !ceiling || !(*fold > *ceiling + villain_reads::MDF_MARGIN)) continue;
    // Built directly because title, advice and id are put together at run time. A ceiling of 40
    // reads as "more than about 40% (MDF: defend 60%)"; the defending share is its complement to
    // 100. The id for turn_fold_cbet becomes "turn_fold_cbet_over_mdf".
    notes.push_back(LeakNote{
        std::string(SEVERITY_ORANGE), "Folding past the MDF limit to " + std::string(check.label),
        "You fold " + whole(*fold) +
            "% of the time. Against the bet sizes you faced, folding more than about " +
            whole(*ceiling) + "% (MDF: defend " + whole(100.0 - *ceiling) + "%) lets " +
            std::string(MDF_SUBJECT) +
            " bet any two cards at you profitably. MDF is a limit, not a target: the right fold "
            "rate depends on your range and the board, but a gap this size is worth checking in "
            "your hands.",
        std::string(check.fold_stat) + "_over_mdf"});
  }

  // Must stay after the minimum-defence loop, as callers get the notes in this sequence and
  // nothing sorts them afterwards.
  apply_rules(hero_rules_after_mdf(), stats, notes);

  if (notes.empty())
    notes.push_back(note(SEVERITY_GREEN, NO_LEAKS_TITLE, HERO_FALLBACK_ADVICE, std::nullopt));
  return notes;
}

}  // namespace

// Looks the severity up by its text, so it must match a SEVERITY_COLOR entry exactly; an unknown
// one gets the neutral border colour and raises no error.
NoteColor severity_color(std::string_view severity) {
  for (const auto& [icon, color] : SEVERITY_COLOR)
    if (icon == severity) return color;
  return NoteColor::border;
}

// Labels a player by how many hands they play and what share of those they raise. The tests
// overlap, so the first that holds wins and their order is part of the result. A missing VPIP
// gives "Unknown", while a missing PFR counts as 0 and so reads as fully passive.
PlayerType classify_player(std::optional<double> vpip, std::optional<double> pfr,
                           std::optional<double> /*three_bet*/, std::optional<double> /*wtsd*/) {
  if (!vpip) return {UNKNOWN, NoteColor::dim};
  const double v = *vpip;
  const double p = pfr.value_or(0.0);
  // PFR as a percentage of VPIP, so 20 VPIP with 15 PFR gives 75. The zero test avoids a division
  // by zero.
  const double aggr = v != 0.0 ? p / v * 100.0 : 0.0;
  if (v < 15) return {NIT, NoteColor::ice};
  // At VPIP 20, a PFR of 15 (75%) passes, while 14 gives exactly 70, fails the strict test and
  // ends at the final Reg label.
  if (v < 22 && aggr > 70) return {TIGHT_REG, NoteColor::accent2};
  // Unlike the neighbouring tests, this range includes both ends, and so does the 65% bound: 25
  // VPIP with 17 PFR (68%) qualifies.
  if (v >= 22 && v <= 28 && aggr >= 65) return {WINNING_REG, NoteColor::green};
  // Comes before the LAG test because both can hold: VPIP 60 with PFR 28 is above 25 PFR, yet
  // raises under half of the hands played, so it counts as a calling station.
  if (v > 35 && aggr < 50) return {CALLING_STATION, NoteColor::orange};
  if (v > 30 && p > 25) return {LAG, NoteColor::red};
  // Takes what the two tests above left over 30 VPIP, for example 33 VPIP with 20 PFR. Placed
  // earlier, it would swallow the LAG players.
  if (v > 30) return {FISH, NoteColor::amber};
  // After the previous line this can match just VPIP above 28 and up to 30, such as 29 with 15 PFR
  // (about 52%).
  if (v > 28 && aggr < 55) return {PASSIVE_REG, NoteColor::dim};
  return {REG, NoteColor::accent2};
}

// Without counts no stat is held back, so a percentage from a handful of hands can produce a note;
// pass the counts when they are known.
std::vector<LeakNote> generate_leaks(const StatPercents& values) {
  return villain_notes(values, nullptr);
}

std::vector<LeakNote> generate_leaks(const StatPercents& values,
                                     const StatOpportunities& opp_counts) {
  return villain_notes(values, &opp_counts);
}

std::vector<LeakNote> generate_hero_leaks(const StatPercents& values) {
  return hero_notes(values, nullptr);
}

// Passes the address of the caller's map, which is read during the call and not kept. An empty
// count map holds nothing back, just like the overload without counts.
std::vector<LeakNote> generate_hero_leaks(const StatPercents& values,
                                          const StatOpportunities& opp_counts) {
  return hero_notes(values, &opp_counts);
}

}  // namespace quillrake::core::coaching
