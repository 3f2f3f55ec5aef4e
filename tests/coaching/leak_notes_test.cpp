/*
 * Checks player-type labels, severity colours and coaching notes against exact expected values,
 * mostly through GoogleTest tables. A row of input percentages reaches its test body through
 * GetParam, the body calls the function under test, and the result is compared with the text,
 * icon, colour or id stored in the row. Expected notes are full literals built on the icon
 * strings, so those strings must be defined first: namespace-scope objects in one translation unit
 * initialise in order of definition. Many rows sit just on either side of a limit, so moving a
 * limit or swapping a strict comparison for an inclusive one breaks a row whose name says which
 * edge moved.
 */
#include "core/coaching/leak_notes.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quillrake::core::coaching {

// Found by argument lookup, so it lives beside LeakNote.
void PrintTo(const LeakNote& n, std::ostream* os) {
  *os << "{" << n.severity << " " << n.title << " | " << n.advice << " | "
      << n.leak_id.value_or("(none)") << "}";
}

namespace {

// The icons as bytes, so a variation selector or a look-alike character cannot pass.
const std::string RED = "\xF0\x9F\x94\xB4";     // U+1F534
// Differs from GREEN in the last byte alone (A0 against A2), so a check on a shared prefix would
// confuse the two.
const std::string ORANGE = "\xF0\x9F\x9F\xA0";  // U+1F7E0
// Also one byte away from another icon: RED ends in B4, this one in B5.
const std::string BLUE = "\xF0\x9F\x94\xB5";    // U+1F535
const std::string GREEN = "\xF0\x9F\x9F\xA2";   // U+1F7E2

// ---- player types ---------------------------------------------------------------------------

struct TypeCase {
  // Becomes the last part of the test's name through the lambda at the end of the table.
  // GoogleTest accepts letters, digits and underscores there and wants each name unique within the
  // suite, which is why 14.99 is written 14_99.
  std::string name;
  // Without a value the expected type is Unknown, even in the row that supplies a PFR of 20. A
  // value of 0 is a real reading and gives the Nit label.
  std::optional<double> vpip;
  // An absent PFR counts as 0 once VPIP is known: VPIP 50 with no PFR has a ratio of 0 and is
  // expected to be a Calling Station.
  std::optional<double> pfr;
  // The whole label, icon included, so a changed icon or a stray trailing byte fails the row.
  std::string label;
  NoteColor color;
  // Defaulted together with wtsd so that rows can leave both out. The one row that sets them, to
  // 99 and 0, repeats the 32/20 input of an earlier row and expects the same Fish, which shows
  // that neither value sways the result.
  std::optional<double> three_bet = std::nullopt;
  std::optional<double> wtsd = std::nullopt;
};
// Prints the row's name in failure messages, since GoogleTest would otherwise fall back to dumping
// the struct's bytes. Argument lookup finds it because it shares TypeCase's namespace.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

// Has no state of its own; it exists to give the test body GetParam and to tie it to the Bands
// table.
class PlayerTypeTest : public ::testing::TestWithParam<TypeCase> {};

// Rules are tried in order, so a row may satisfy a later rule and still get an earlier label. The
// ratio decides many rows: VPIP 36 with PFR 17 gives 47.2 and a Calling Station, while PFR 18
// gives exactly 50 and drops through to Fish.
TEST_P(PlayerTypeTest, FirstRuleThatHoldsGivesTheType) {
  const TypeCase& c = GetParam();
  const PlayerType type = classify_player(c.vpip, c.pfr, c.three_bet, c.wtsd);
  // Converting to std::string makes this a comparison of characters, icon bytes included, and
  // gives readable output on failure.
  EXPECT_EQ(std::string(type.label), c.label);
  // Checked apart from the label because colours are shared: Tight Reg and Reg both use accent2,
  // so the colour alone could not identify the type.
  EXPECT_EQ(type.color, c.color);
}

// Labels written as bytes: "Nit " then U+1F9CA and nothing after it.
const std::string NIT = "Nit \xF0\x9F\xA7\x8A";
// Expected for VPIP 15 to 21.9 with a ratio strictly above 70. At VPIP 21.9, PFR 15.36 gives about
// 70.1 and qualifies, while 15.33 gives 70 and yields Reg.
const std::string TIGHT_REG = "Tight Reg \xF0\x9F\x8E\xAF";
// Expected from VPIP 22 to 28 with a ratio of 65 or more, both ends included: 14.3 of 22 is
// exactly 65 and qualifies, 17.92 of 28 is 64 and does not. The icon is a three-byte sequence,
// unlike the four-byte ones in the other labels, and has no variation selector after it.
const std::string WINNING_REG = "Winning Reg \xE2\x9A\xA1";
// Needs both a VPIP above 35 and a ratio below 50. VPIP 35 with a ratio of 20 misses on the first
// condition, and 18 of 36 misses on the second.
const std::string CALLING_STATION = "Calling Station \xF0\x9F\x93\x9E";
// The qualifying row is VPIP 36 with PFR 26. VPIP 31 with PFR 25 and VPIP 30 with PFR 26 each fall
// short and land on Fish and Reg.
const std::string LAG = "LAG \xF0\x9F\x94\xA5";
// Catches loose players, VPIP 31 and up in the rows, whom neither the station nor the LAG rule has
// claimed.
const std::string FISH = "Fish \xF0\x9F\x90\x9F";
// Lies between the regular and the loose ranges: VPIP 30 with a ratio of 54 qualifies, a ratio of
// 55 does not, and VPIP 28 is too low even at a ratio of 50.
const std::string PASSIVE_REG = "Passive Reg \xF0\x9F\x98\xB4";
// What remains for a VPIP of 15 to 30 when no narrower rule holds, such as 28.1 with a ratio of
// 70, just past the Winning Reg range.
const std::string REG = "Reg \xF0\x9F\x83\x8F";

// aggr = PFR / VPIP * 100; the pairs below give the edge exactly in floating point.
INSTANTIATE_TEST_SUITE_P(
    Bands, PlayerTypeTest,
    ::testing::Values(
        TypeCase{"no_vpip", std::nullopt, std::nullopt, "Unknown", NoteColor::dim},
        TypeCase{"no_vpip_with_pfr", std::nullopt, 20, "Unknown", NoteColor::dim},
        TypeCase{"vpip_0", 0, 0, NIT, NoteColor::ice},
        TypeCase{"vpip_14_99_aggressive", 14.99, 14, NIT, NoteColor::ice},
        TypeCase{"vpip_15_aggr_70_7", 15, 10.6, TIGHT_REG, NoteColor::accent2},
        TypeCase{"vpip_21_9_aggr_70", 21.9, 15.33, REG, NoteColor::accent2},
        TypeCase{"vpip_21_9_aggr_70_1", 21.9, 15.36, TIGHT_REG, NoteColor::accent2},
        TypeCase{"vpip_22_aggr_65", 22, 14.3, WINNING_REG, NoteColor::green},
        TypeCase{"vpip_22_aggr_80_not_tight", 22, 17.6, WINNING_REG, NoteColor::green},
        TypeCase{"vpip_28_aggr_64", 28, 17.92, REG, NoteColor::accent2},
        TypeCase{"vpip_28_aggr_70", 28, 19.6, WINNING_REG, NoteColor::green},
        TypeCase{"vpip_28_1_aggr_70_no_winning_reg", 28.1, 19.67, REG, NoteColor::accent2},
        TypeCase{"vpip_36_pfr_17", 36, 17, CALLING_STATION, NoteColor::orange},
        TypeCase{"vpip_36_aggr_50_not_station", 36, 18, FISH, NoteColor::amber},
        TypeCase{"vpip_35_aggr_20_not_station", 35, 7, FISH, NoteColor::amber},
        TypeCase{"vpip_36_pfr_26", 36, 26, LAG, NoteColor::red},
        TypeCase{"vpip_31_pfr_25_not_lag", 31, 25, FISH, NoteColor::amber},
        TypeCase{"vpip_32_pfr_20", 32, 20, FISH, NoteColor::amber},
        TypeCase{"vpip_30_aggr_54", 30, 16.2, PASSIVE_REG, NoteColor::dim},
        TypeCase{"vpip_30_aggr_55", 30, 16.5, REG, NoteColor::accent2},
        TypeCase{"vpip_30_pfr_26_not_lag", 30, 26, REG, NoteColor::accent2},
        TypeCase{"vpip_28_aggr_50_not_passive", 28, 14, REG, NoteColor::accent2},
        TypeCase{"vpip_50_pfr_absent_reads_0", 50, std::nullopt, CALLING_STATION,
                 NoteColor::orange},
        TypeCase{"three_bet_and_wtsd_ignored", 32, 20, FISH, NoteColor::amber, 99, 0}),
    [](const auto& p) { return p.param.name; });

// ---- severity colours -----------------------------------------------------------------------

TEST(SeverityColor, EachIconHasItsEdgeAndAnyOtherTextTheBorder) {
  // Ties the library's constants to the bytes spelled out above, so the notes' expected icons and
  // the colour lookups below refer to the same strings.
  EXPECT_EQ(SEVERITY_RED, RED);
  EXPECT_EQ(SEVERITY_ORANGE, ORANGE);
  EXPECT_EQ(SEVERITY_BLUE, BLUE);
  EXPECT_EQ(SEVERITY_GREEN, GREEN);
  EXPECT_EQ(severity_color(RED), NoteColor::red);
  EXPECT_EQ(severity_color(ORANGE), NoteColor::orange);
  // Blue is the one icon whose colour does not share its name; it takes accent2, the colour also
  // expected for Reg and Tight Reg.
  EXPECT_EQ(severity_color(BLUE), NoteColor::accent2);
  EXPECT_EQ(severity_color(GREEN), NoteColor::green);
  // The appended selector can leave the icon looking the same on screen, yet the string is three
  // bytes longer. Expecting the border colour demands a match on the whole string, not on a
  // prefix.
  EXPECT_EQ(severity_color(RED + "\xEF\xB8\x8F"), NoteColor::border);  // with U+FE0F
  // Empty text is ordinary input here: it gets the same border colour as any unknown text and is
  // not an error.
  EXPECT_EQ(severity_color(""), NoteColor::border);
  EXPECT_EQ(severity_color("!"), NoteColor::border);
}

// ---- notes ----------------------------------------------------------------------------------

struct NoteCase {
  // Serves as the test name as in TypeCase, with the same limits on characters and uniqueness.
  std::string name;
  // A stat may be missing from the map or present without a value. The difference matters when
  // nothing else is there: an empty map yields no notes at all, while a map holding nothing but
  // absent values yields the fallback note.
  StatPercents values;
  // Left as nullopt, the generator is called without counts and no sample gate applies. When
  // given, a stat with fewer than 20 chances is silenced, but a stat that has no entry in the
  // counts still passes.
  std::optional<StatOpportunities> counts;
  // Compared in order and in full, so an extra, missing or misplaced note fails. An empty list
  // means not even the fallback is expected.
  std::vector<LeakNote> expected;
};
// Keeps failure output down to the row's name, in place of the raw bytes of both maps and the note
// list.
void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

// Feeds a single stat so that a row isolates one rule: the others find nothing to judge, and the
// expected list holds one note, either the rule's own or the fallback.
StatPercents one(const std::string& id, double value) { return {{id, value}}; }

// The texts as the notes must read them: every dash an em dash, apostrophes plain.
const LeakNote V_THREE_BET_LT4{
    RED, "Extremely low 3-Bet",
    "Their 3-bets are always premium hands. Fold everything but AA/KK/AK vs their 3-bets.",
    "three_bet_low"};
// Covers 4 up to but not including 7; 3.99 belongs to the red note above and 7 to neither. Both
// notes carry the id three_bet_low, so the id alone cannot tell the two severities apart and the
// rows compare whole notes. Constants starting with V_ are expected from generate_leaks, those
// with H_ from generate_hero_leaks.
const LeakNote V_THREE_BET_LT7{
    ORANGE, "Low 3-Bet", "Steal aggressively — they rarely push back preflop.", "three_bet_low"};
// Starts strictly above 70. The bands exclude each other, so 70.01 yields this note without the
// orange one as well.
const LeakNote V_FOLD_3BET_AS_RAISER_GT70{
    RED, "Over-folds to 3-Bets",
    "3-Bet them relentlessly from any position. They give up too easily.", "fold_3bet_high"};
// Takes over at exactly 70 and ends above 60, where the silent stretch down to 40 begins.
const LeakNote V_FOLD_3BET_AS_RAISER_GT60{
    ORANGE, "Folds too much to 3-Bets", "Increase 3-bet frequency — they're not defending enough.",
    "fold_3bet_high"};
// Praise rather than a leak, hence blue and an id ending in _good. It still counts as a note: at
// 39.99 it stands alone and the fallback does not appear.
const LeakNote V_FOLD_3BET_AS_RAISER_LT40{
    BLUE, "Defends vs 3-Bets well",
    "Tighten your 3-bet range — only 3-bet for value vs this player.", "fold_3bet_good"};
// Strictly above 12. The hero's note for the same limit and id is orange, so the two sets cannot
// share constants.
const LeakNote V_FOUR_BET_GT12{
    RED, "Over-4-Bets",
    "They're bluffing 4-bets — call wider or 5-bet shove with your bluff catchers.",
    "four_bet_high"};
// A single band with no milder step below it: 65.01 is red and 65 gives the fallback.
const LeakNote V_FOLD_4BET_GT65{RED, "Folds to 4-Bets",
                                "4-Bet bluff them frequently — they can't handle the pressure.",
                                "fold_4bet_high"};
// Strictly above 60; the value 60 itself belongs to the orange note below.
const LeakNote V_FLOP_FOLD_CBET_GT60{
    RED, "Folds to Cbets", "Cbet wide vs this player — they give up too often on the flop.",
    "fold_cbet_high"};
// Reaches from just above 50 up to and including 60.
const LeakNote V_FLOP_FOLD_CBET_GT50{ORANGE, "Above average fold to Cbet",
                                     "Slightly increase c-bet frequency vs this player.",
                                     "fold_cbet_high"};
// The low side of the same stat, under 35. Since 35 and 50 both give the fallback, everything
// between them should stay silent.
const LeakNote V_FLOP_FOLD_CBET_LT35{
    BLUE, "Calls Cbets wide",
    "Only c-bet for value — they float too much. Check back marginal hands.", "fold_cbet_low"};
// Strictly above 36. Reaching showdown too often and too rarely are separate findings, so the high
// notes use wtsd_high and the low one wtsd_low.
const LeakNote V_WTSD_GT36{RED, "Goes to showdown too often",
                           "Value bet relentlessly — they can't fold. Never bluff this player.",
                           "wtsd_high"};
// Holds above 30 and up to 36 inclusive. The rows at 30, 25 and 22 guard the silent range below
// it.
const LeakNote V_WTSD_GT30{ORANGE, "Slightly high WTSD",
                           "Lean towards value bets. Bluffs are less profitable vs this player.",
                           "wtsd_high"};
// Strictly below 22, red at once with no orange step on this side.
const LeakNote V_WTSD_LT22{RED, "Over-folds on later streets",
                           "Bluff rivers and turns — they give up too easily postflop.",
                           "wtsd_low"};
// Fires under 45 with no counterpart for high values; 45 itself gives the fallback.
const LeakNote V_WSD_LT45{RED, "Loses at showdown",
                          "They go to showdown with weak hands — bluff catch and thin value bet.",
                          "wsd_low"};
// Strictly above 40. In the rule_order row this note comes last, although vpip is written first in
// the input.
const LeakNote V_VPIP_GT40{RED, "Extremely loose preflop",
                           "They play too many hands — their range is weak. Value bet thinly.",
                           "vpip_loose"};
// Above 30 and up to 40 inclusive.
const LeakNote V_VPIP_GT30{ORANGE, "Loose preflop",
                           "Their range is wider than average — exploit with strong hands.",
                           "vpip_loose"};
// Stands in when the map has entries but no rule produced a note, whether the values were
// unremarkable, absent, without a rule (bb100) or gated by too few chances. It has no leak_id
// because it names no leak, and it never appears beside another expected note.
const LeakNote V_FALLBACK{
    GREEN, "No major leaks detected",
    "This appears to be a solid player on the current sample. Play closer to GTO vs them.",
    std::nullopt};

// Compares two stats instead of testing one against a fixed limit. At VPIP 30 the limit is 0.65 x
// 30 = 19.5, so PFR 19 fires and 19.5 does not. A PFR of 0 or an absent one gives no note. The
// sample gate looks at the VPIP count alone: 20 VPIP chances pass even with a PFR count of 3.
const LeakNote H_LIMPING{RED, "Limping too much",
                         "PFR is well below VPIP — you're entering pots passively instead of "
                         "raising. Convert limps into opens or folds.",
                         "limping"};
// Same limits and id as the villain's note, but the advice addresses the player, so the text has
// its own constant.
const LeakNote H_THREE_BET_LT4{RED, "Extremely low 3-Bet",
                               "You're almost never applying preflop pressure. Widen your 3-bet "
                               "range, particularly as a bluff from late position/the blinds.",
                               "three_bet_low"};
// Covers 4 up to but not including 7, as on the villain side.
const LeakNote H_THREE_BET_LT7{
    ORANGE, "Low 3-Bet",
    "Consider 3-betting a bit more — opponents can play back at you cheaply knowing you rarely do.",
    "three_bet_low"};
// Strictly above 70, with 70 itself left to the orange note.
const LeakNote H_FOLD_3BET_AS_RAISER_GT70{RED, "Over-folding to 3-Bets",
                                          "You're an easy target for 3-bet bluffs. Defend (call or "
                                          "4-bet) more often, especially in position.",
                                          "fold_3bet_high"};
const LeakNote H_FOLD_3BET_AS_RAISER_GT60{ORANGE, "Folding a bit too much to 3-Bets",
                                          "Loosen your continuing range slightly against 3-bets.",
                                          "fold_3bet_high"};
// A blue note that confirms good play, yet like the villain's version it takes the place of the
// fallback.
const LeakNote H_FOLD_3BET_AS_RAISER_LT40{
    BLUE, "Defending well against 3-Bets",
    "You continue against 3-bets at a healthy rate — no change needed here.", "fold_3bet_good"};
// Orange here, red for a villain at the same limit. Adjacent literals are joined with nothing
// between them, so the space before a closing quote is part of the expected text; dropping it
// would run two words together and fail the comparison.
const LeakNote H_FOUR_BET_GT12{
    ORANGE, "High 4-Bet frequency",
    "Make sure your 4-bets are mostly for value, or that your bluffs are actually getting through "
    "— over-4-betting light gets expensive against a player who calls.",
    "four_bet_high"};
const LeakNote H_FOLD_4BET_GT65{RED, "Over-folding to 4-Bets",
                                "You're giving up too easily when 4-bet. Either tighten your 3-bet "
                                "range so you can stand a 4-bet, or defend a bit wider.",
                                "fold_4bet_high"};
// Has no villain counterpart. It fires strictly above 75, and 75 gives the fallback.
const LeakNote H_FOLD_TO_STEAL_GT75{RED, "Over-folding your blinds to steals",
                                    "You're giving up your blinds too easily against late-position "
                                    "opens. Defend (call or 3-bet) more from the blinds.",
                                    "fold_steal_high"};
// The one fixed band the hero has for this stat: 55 gives the fallback, where a villain would get
// an orange note. High fold rates are judged against the minimum-defence ceiling instead. Both
// checks can fire together: in rule_order a fold rate of 20 is under 35 and also 15 points above
// its ceiling of 5.
const LeakNote H_FLOP_FOLD_CBET_LT35{BLUE, "Rarely folds to flop C-Bets",
                                     "You're a sticky opponent to bluff — good if it's backed by a "
                                     "solid W$SD below, worth checking if it isn't.",
                                     "fold_cbet_low"};
// Orange rather than red, and with no milder band beneath: 30 and 36 both give the fallback.
const LeakNote H_WTSD_GT36{
    ORANGE, "Reaching showdown often",
    "Check your W$SD below — if it's not comfortably above 50%, you may be calling down too light.",
    "wtsd_high"};
// Below 22, the same edge as for a villain, and red in both sets.
const LeakNote H_WTSD_LT22{
    RED, "Folding before showdown very often",
    "You may be over-folding on the turn/river. Look for more bluff-catches and apply pressure "
    "with your strong hands instead of just betting for value.",
    "wtsd_low"};
// Shares the villain's limit of 45 and its id, but with a different title and advice.
const LeakNote H_WSD_LT45{
    RED, "Low win rate at showdown",
    "When you do reach showdown, you're losing more often than expected — you may be calling down "
    "with hands that are frequently second-best. Tighten your showdown-bound range.",
    "wsd_low"};
// First of the stats with a healthy range in the middle: 55 to 65, both ends included, stays
// silent, and a value outside gets a note whose id tells the side.
const LeakNote H_FLOP_CBET_LT55{ORANGE, "Low flop C-Bet frequency",
                                "You're checking back the flop as the preflop aggressor more than "
                                "usual — look for more spots to bet for value or as a bluff.",
                                "flop_cbet_low"};
const LeakNote H_FLOP_CBET_GT65{ORANGE, "High flop C-Bet frequency",
                                "Make sure you're c-betting a real range, not just betting on "
                                "autopilot every time you were the preflop raiser.",
                                "flop_cbet_high"};
// The silent range is 50 to 60 here, narrower than on the river, where it runs from 50 to 65.
const LeakNote H_TURN_CBET_LT50{ORANGE, "Low turn C-Bet frequency",
                                "You're giving up on the turn more than usual after c-betting the "
                                "flop — look for more barrel spots.",
                                "turn_cbet_low"};
const LeakNote H_TURN_CBET_GT60{
    ORANGE, "High turn C-Bet frequency",
    "Check that your turn barrels are a real range and not just continuing on autopilot.",
    "turn_cbet_high"};
// Shares its lower edge with the turn: 49.99 fires and 50 does not.
const LeakNote H_RIVER_CBET_LT50{ORANGE, "Low river C-Bet frequency",
                                 "You're checking back the river more than usual as the aggressor "
                                 "— river texture matters a lot here, but it's worth a look.",
                                 "river_cbet_low"};
const LeakNote H_RIVER_CBET_GT65{ORANGE, "High river C-Bet frequency",
                                 "Make sure your river bets are a real value/bluff range, not just "
                                 "closing out every pot you were betting.",
                                 "river_cbet_high"};
// Low side only, under 8 on the flop; the turn's limit is 6. A value of 7 would therefore be a
// leak on the flop but not on the turn.
const LeakNote H_FLOP_XR_LT8{RED, "Rarely check-raises the flop",
                             "You're almost never check-raising — folding out bluffs and building "
                             "the pot with your strong hands is being left on the table.",
                             "flop_xr_low"};
const LeakNote H_TURN_XR_LT6{
    RED, "Rarely check-raises the turn",
    "Same idea as the flop — a near-total absence of turn check-raises is easy to play around.",
    "turn_xr_low"};
// Under 15; the silent range runs from 15 to 25 inclusive.
const LeakNote H_FLOP_FLOAT_LT15{
    ORANGE, "Rarely floats the flop",
    "When checked to in position after calling preflop, you're rarely betting to take the pot away "
    "— a cheap, high-value spot to add to your game.",
    "flop_float_low"};
const LeakNote H_FLOP_FLOAT_GT25{ORANGE, "Floats the flop very often",
                                 "Make sure you're actually picking good spots to float, not "
                                 "floating on autopilot whenever you're in position.",
                                 "flop_float_high"};
// Under 40; the silent range runs from 40 to 55 inclusive.
const LeakNote H_TURN_PROBE_LT40{
    ORANGE, "Rarely probes the turn",
    "When the preflop aggressor checks back the flop, betting the turn out of position is often "
    "profitable — you're passing this up more than usual.",
    "turn_probe_low"};
const LeakNote H_TURN_PROBE_GT55{ORANGE, "Probes the turn very often",
                                 "Make sure your turn probes are a real range, not an automatic "
                                 "bet whenever the flop goes check-check.",
                                 "turn_probe_high"};
// Limits sit five points below the turn probe's at both ends, 35 and 50, so the two streets'
// constants are not interchangeable.
const LeakNote H_RIVER_PROBE_LT35{ORANGE, "Rarely probes the river",
                                  "Same idea as the turn probe, one street later — you're passing "
                                  "up a often-profitable bet more than usual.",
                                  "river_probe_low"};
const LeakNote H_RIVER_PROBE_GT50{ORANGE, "Probes the river very often",
                                  "Make sure your river probes are a real range, not automatic.",
                                  "river_probe_high"};
// Reads flop_cbet_ip, a stat separate from flop_cbet, and has a high side only, strictly above 70.
const LeakNote H_FLOP_CBET_IP_GT70{
    ORANGE, "C-Bets the flop very often in position",
    "In position specifically, you're c-betting more than usual — with the extra information of "
    "seeing your opponent act first, a somewhat more selective range often does better than "
    "betting almost every time.",
    "flop_cbet_ip_high"};
// The limit is 60 out of position, ten points stricter than in position. It is independent of the
// overall rate: rule_order expects both the low flop C-Bet note for 40 and this one for 90.
const LeakNote H_FLOP_CBET_OOP_GT60{
    ORANGE, "C-Bets the flop very often out of position",
    "Out of position, betting this often makes you easier to play back at — a check-back range "
    "gives you more information before committing more chips.",
    "flop_cbet_oop_high"};
// Same icon, title and absent id as the villain's fallback; the advice alone differs, so it is the
// advice that shows which generator produced it.
const LeakNote H_FALLBACK{GREEN, "No major leaks detected",
                          "Nothing here crosses a red-flag threshold on the current sample — keep "
                          "an eye on this as you play more hands.",
                          std::nullopt};

// A separate fixture from the hero's even though both use NoteCase, because a table is bound to
// its fixture: with a shared one, each table would run through both test bodies.
class VillainNotesTest : public ::testing::TestWithParam<NoteCase> {};

TEST_P(VillainNotesTest, BandsGateAndFallback) {
  const NoteCase& c = GetParam();
  // Chooses the call with or without counts, so that the no-counts form is tested as callers use
  // it, not imitated with an empty map. The vectors must agree in length and position by position.
  EXPECT_EQ(c.counts ? generate_leaks(c.values, *c.counts) : generate_leaks(c.values), c.expected);
}

// Each row runs as Rules/VillainNotesTest.BandsGateAndFallback/ followed by its name, which is the
// form to use in a test filter. After the single-stat edges come the combined rows. The gate is
// checked at 19 and 20 chances, then per stat: with 5 chances for three_bet and 300 for vpip, the
// first note disappears and the second stays.
INSTANTIATE_TEST_SUITE_P(
    Rules, VillainNotesTest,
    ::testing::Values(
        NoteCase{"empty_map_gives_nothing", {}, std::nullopt, {}},
        NoteCase{"empty_map_with_counts_gives_nothing", {}, StatOpportunities{{"vpip", 50}}, {}},
        NoteCase{"every_stat_absent_gives_fallback",
                 {{"three_bet", std::nullopt}, {"vpip", std::nullopt}, {"wsd", std::nullopt}},
                 std::nullopt,
                 {V_FALLBACK}},
        NoteCase{"only_unruled_stats_give_fallback", one("bb100", -50), std::nullopt, {V_FALLBACK}},
        NoteCase{"three_bet_3_99", one("three_bet", 3.99), std::nullopt, {V_THREE_BET_LT4}},
        NoteCase{"three_bet_4_is_orange", one("three_bet", 4), std::nullopt, {V_THREE_BET_LT7}},
        NoteCase{"three_bet_7_none", one("three_bet", 7), std::nullopt, {V_FALLBACK}},
        NoteCase{"fold_3bet_70_01",
                 one("fold_3bet_as_raiser", 70.01),
                 std::nullopt,
                 {V_FOLD_3BET_AS_RAISER_GT70}},
        NoteCase{"fold_3bet_70_is_orange",
                 one("fold_3bet_as_raiser", 70),
                 std::nullopt,
                 {V_FOLD_3BET_AS_RAISER_GT60}},
        NoteCase{"fold_3bet_60_none", one("fold_3bet_as_raiser", 60), std::nullopt, {V_FALLBACK}},
        NoteCase{"fold_3bet_40_none", one("fold_3bet_as_raiser", 40), std::nullopt, {V_FALLBACK}},
        NoteCase{"fold_3bet_39_99",
                 one("fold_3bet_as_raiser", 39.99),
                 std::nullopt,
                 {V_FOLD_3BET_AS_RAISER_LT40}},
        NoteCase{"four_bet_12_none", one("four_bet", 12), std::nullopt, {V_FALLBACK}},
        NoteCase{"four_bet_12_01", one("four_bet", 12.01), std::nullopt, {V_FOUR_BET_GT12}},
        NoteCase{"fold_4bet_65_none", one("fold_4bet", 65), std::nullopt, {V_FALLBACK}},
        NoteCase{"fold_4bet_65_01", one("fold_4bet", 65.01), std::nullopt, {V_FOLD_4BET_GT65}},
        NoteCase{"fold_cbet_60_is_orange",
                 one("flop_fold_cbet", 60),
                 std::nullopt,
                 {V_FLOP_FOLD_CBET_GT50}},
        NoteCase{
            "fold_cbet_60_01", one("flop_fold_cbet", 60.01), std::nullopt, {V_FLOP_FOLD_CBET_GT60}},
        NoteCase{"fold_cbet_50_none", one("flop_fold_cbet", 50), std::nullopt, {V_FALLBACK}},
        NoteCase{"fold_cbet_35_none", one("flop_fold_cbet", 35), std::nullopt, {V_FALLBACK}},
        NoteCase{
            "fold_cbet_34_99", one("flop_fold_cbet", 34.99), std::nullopt, {V_FLOP_FOLD_CBET_LT35}},
        NoteCase{"wtsd_36_is_orange", one("wtsd", 36), std::nullopt, {V_WTSD_GT30}},
        NoteCase{"wtsd_36_01", one("wtsd", 36.01), std::nullopt, {V_WTSD_GT36}},
        NoteCase{"wtsd_30_none", one("wtsd", 30), std::nullopt, {V_FALLBACK}},
        NoteCase{"wtsd_25_none", one("wtsd", 25), std::nullopt, {V_FALLBACK}},
        NoteCase{"wtsd_22_none", one("wtsd", 22), std::nullopt, {V_FALLBACK}},
        NoteCase{"wtsd_21_99", one("wtsd", 21.99), std::nullopt, {V_WTSD_LT22}},
        NoteCase{"wsd_45_none", one("wsd", 45), std::nullopt, {V_FALLBACK}},
        NoteCase{"wsd_44_99", one("wsd", 44.99), std::nullopt, {V_WSD_LT45}},
        NoteCase{"vpip_40_is_orange", one("vpip", 40), std::nullopt, {V_VPIP_GT30}},
        NoteCase{"vpip_40_01", one("vpip", 40.01), std::nullopt, {V_VPIP_GT40}},
        NoteCase{"vpip_30_none", one("vpip", 30), std::nullopt, {V_FALLBACK}},
        // The rules' order, not the map's (which is alphabetical), sets the notes' order.
        NoteCase{"rule_order",
                 {{"vpip", 45},
                  {"wsd", 40},
                  {"wtsd", 40},
                  {"three_bet", 2},
                  {"four_bet", 20},
                  {"fold_4bet", 80},
                  {"flop_fold_cbet", 70},
                  {"fold_3bet_as_raiser", 80}},
                 std::nullopt,
                 {V_THREE_BET_LT4, V_FOLD_3BET_AS_RAISER_GT70, V_FOUR_BET_GT12, V_FOLD_4BET_GT65,
                  V_FLOP_FOLD_CBET_GT60, V_WTSD_GT36, V_WSD_LT45, V_VPIP_GT40}},
        NoteCase{"gate_19_chances_no_note",
                 one("three_bet", 2),
                 StatOpportunities{{"three_bet", 19}},
                 {V_FALLBACK}},
        NoteCase{"gate_20_chances_note",
                 one("three_bet", 2),
                 StatOpportunities{{"three_bet", 20}},
                 {V_THREE_BET_LT4}},
        NoteCase{"gate_missing_count_passes",
                 one("three_bet", 2),
                 StatOpportunities{{"vpip", 0}},
                 {V_THREE_BET_LT4}},
        NoteCase{"gate_is_per_stat",
                 {{"three_bet", 2}, {"vpip", 45}},
                 StatOpportunities{{"three_bet", 5}, {"vpip", 300}},
                 {V_VPIP_GT40}}),
    [](const auto& p) { return p.param.name; });

// The minimum-defence note as the hero reads it, numbers already rounded.
LeakNote mdf_note(const std::string& label, const std::string& fold_stat, const std::string& fold,
                  const std::string& ceiling, const std::string& defend) {
  // Numbers arrive as finished text, so a row states the rounded figures itself and this helper
  // cannot repeat a rounding mistake of the generator. The defend figure is 100 minus the ceiling,
  // as with 33 and 67. Severity is orange however wide the gap, and the id is the fold stat's name
  // plus _over_mdf, while the label affects the title alone.
  return {ORANGE, "Folding past the MDF limit to " + label,
          "You fold " + fold +
              "% of the time. Against the bet sizes you faced, folding more than about " + ceiling +
              "% (MDF: defend " + defend +
              "%) lets villains bet any two cards at you profitably. MDF is a limit, not a "
              "target: the right fold rate depends on your range and the board, but a gap this "
              "size is worth checking in your hands.",
          fold_stat + "_over_mdf"};
}

// Spells the note out in one literal without mdf_note. The table rows build their expectation with
// that helper, so this test anchors the wording independently of it.
TEST(HeroMdfNote, ReadsWordForWord) {
  const LeakNote expected{
      ORANGE, "Folding past the MDF limit to flop C-Bets",
      "You fold 70% of the time. Against the bet sizes you faced, folding more than about 33% "
      "(MDF: defend 67%) lets villains bet any two cards at you profitably. MDF is a limit, not "
      "a target: the right fold rate depends on your range and the board, but a gap this size is "
      "worth checking in your hands.",
      "flop_fold_cbet_over_mdf"};
  // A fold rate of 70 is 37 points above the ceiling of 33, well beyond the allowed 10. It also
  // avoids the hero's low band for this stat, so the minimum-defence note stands alone.
  EXPECT_EQ(generate_hero_leaks({{"flop_fold_cbet", 70}, {"flop_fold_cbet_mdf", 33}}),
            (std::vector<LeakNote>{expected}));
}

// Binds the hero table to the body that calls generate_hero_leaks.
class HeroNotesTest : public ::testing::TestWithParam<NoteCase> {};

TEST_P(HeroNotesTest, BandsGateMdfAndFallback) {
  const NoteCase& c = GetParam();
  // Same choice as in the villain test: a row without counts calls the one-argument form, so no
  // gate can hide a note.
  EXPECT_EQ(c.counts ? generate_hero_leaks(c.values, *c.counts) : generate_hero_leaks(c.values),
            c.expected);
}

// The minimum-defence rows need both the fold rate and its _mdf partner. With a ceiling of 33, a
// rate of 43 is exactly 10 above and silent, while 43.01 fires and is shown as 43. The gate looks
// at the fold stat's count alone: 19 silences the note, and 20 lets it through even when the
// ceiling's own count is 0. The ordering rows list their inputs out of order on purpose, so the
// expected sequence has to come from the rules.
INSTANTIATE_TEST_SUITE_P(
    Rules, HeroNotesTest,
    ::testing::Values(
        NoteCase{"empty_map_gives_nothing", {}, std::nullopt, {}},
        NoteCase{"every_stat_absent_gives_fallback",
                 {{"vpip", std::nullopt}, {"pfr", std::nullopt}, {"flop_cbet", std::nullopt}},
                 std::nullopt,
                 {H_FALLBACK}},
        // Limping: PFR below 0.65 x VPIP (19.5 of 30).
        NoteCase{"limping_vpip_30_pfr_19", {{"vpip", 30}, {"pfr", 19}}, std::nullopt, {H_LIMPING}},
        NoteCase{
            "limping_pfr_19_5_none", {{"vpip", 30}, {"pfr", 19.5}}, std::nullopt, {H_FALLBACK}},
        NoteCase{"limping_pfr_0_none", {{"vpip", 30}, {"pfr", 0}}, std::nullopt, {H_FALLBACK}},
        NoteCase{"limping_needs_pfr", one("vpip", 30), std::nullopt, {H_FALLBACK}},
        NoteCase{"limping_gated_on_vpip_19",
                 {{"vpip", 30}, {"pfr", 10}},
                 StatOpportunities{{"vpip", 19}, {"pfr", 19}},
                 {H_FALLBACK}},
        NoteCase{"limping_gated_on_vpip_20",
                 {{"vpip", 30}, {"pfr", 10}},
                 StatOpportunities{{"vpip", 20}, {"pfr", 3}},
                 {H_LIMPING}},
        NoteCase{"three_bet_3_99", one("three_bet", 3.99), std::nullopt, {H_THREE_BET_LT4}},
        NoteCase{"three_bet_4_is_orange", one("three_bet", 4), std::nullopt, {H_THREE_BET_LT7}},
        NoteCase{"three_bet_7_none", one("three_bet", 7), std::nullopt, {H_FALLBACK}},
        NoteCase{"fold_3bet_70_01",
                 one("fold_3bet_as_raiser", 70.01),
                 std::nullopt,
                 {H_FOLD_3BET_AS_RAISER_GT70}},
        NoteCase{"fold_3bet_70_is_orange",
                 one("fold_3bet_as_raiser", 70),
                 std::nullopt,
                 {H_FOLD_3BET_AS_RAISER_GT60}},
        NoteCase{"fold_3bet_40_none", one("fold_3bet_as_raiser", 40), std::nullopt, {H_FALLBACK}},
        NoteCase{"fold_3bet_39_99",
                 one("fold_3bet_as_raiser", 39.99),
                 std::nullopt,
                 {H_FOLD_3BET_AS_RAISER_LT40}},
        NoteCase{"four_bet_12_01_is_orange_here",
                 one("four_bet", 12.01),
                 std::nullopt,
                 {H_FOUR_BET_GT12}},
        NoteCase{"four_bet_12_none", one("four_bet", 12), std::nullopt, {H_FALLBACK}},
        NoteCase{"fold_4bet_65_01", one("fold_4bet", 65.01), std::nullopt, {H_FOLD_4BET_GT65}},
        NoteCase{"fold_to_steal_75_none", one("fold_to_steal", 75), std::nullopt, {H_FALLBACK}},
        NoteCase{"fold_to_steal_75_01",
                 one("fold_to_steal", 75.01),
                 std::nullopt,
                 {H_FOLD_TO_STEAL_GT75}},
        NoteCase{"fold_cbet_20_is_blue",
                 one("flop_fold_cbet", 20),
                 std::nullopt,
                 {H_FLOP_FOLD_CBET_LT35}},
        NoteCase{"fold_cbet_35_none", one("flop_fold_cbet", 35), std::nullopt, {H_FALLBACK}},
        NoteCase{
            "fold_cbet_55_no_high_band", one("flop_fold_cbet", 55), std::nullopt, {H_FALLBACK}},
        NoteCase{"wtsd_30_no_middle_band", one("wtsd", 30), std::nullopt, {H_FALLBACK}},
        NoteCase{"wtsd_36_none", one("wtsd", 36), std::nullopt, {H_FALLBACK}},
        NoteCase{"wtsd_36_01", one("wtsd", 36.01), std::nullopt, {H_WTSD_GT36}},
        NoteCase{"wtsd_21_99", one("wtsd", 21.99), std::nullopt, {H_WTSD_LT22}},
        NoteCase{"wsd_44_99", one("wsd", 44.99), std::nullopt, {H_WSD_LT45}},
        NoteCase{"flop_cbet_55_none", one("flop_cbet", 55), std::nullopt, {H_FALLBACK}},
        NoteCase{"flop_cbet_65_none", one("flop_cbet", 65), std::nullopt, {H_FALLBACK}},
        NoteCase{"flop_cbet_54_99", one("flop_cbet", 54.99), std::nullopt, {H_FLOP_CBET_LT55}},
        NoteCase{"flop_cbet_65_01", one("flop_cbet", 65.01), std::nullopt, {H_FLOP_CBET_GT65}},
        NoteCase{"turn_cbet_50_none", one("turn_cbet", 50), std::nullopt, {H_FALLBACK}},
        NoteCase{"turn_cbet_60_none", one("turn_cbet", 60), std::nullopt, {H_FALLBACK}},
        NoteCase{"turn_cbet_49_99", one("turn_cbet", 49.99), std::nullopt, {H_TURN_CBET_LT50}},
        NoteCase{"turn_cbet_60_01", one("turn_cbet", 60.01), std::nullopt, {H_TURN_CBET_GT60}},
        NoteCase{"river_cbet_50_none", one("river_cbet", 50), std::nullopt, {H_FALLBACK}},
        NoteCase{"river_cbet_65_none", one("river_cbet", 65), std::nullopt, {H_FALLBACK}},
        NoteCase{"river_cbet_49_99", one("river_cbet", 49.99), std::nullopt, {H_RIVER_CBET_LT50}},
        NoteCase{"river_cbet_65_01", one("river_cbet", 65.01), std::nullopt, {H_RIVER_CBET_GT65}},
        NoteCase{"flop_xr_8_none", one("flop_xr", 8), std::nullopt, {H_FALLBACK}},
        NoteCase{"flop_xr_7_99", one("flop_xr", 7.99), std::nullopt, {H_FLOP_XR_LT8}},
        NoteCase{"turn_xr_6_none", one("turn_xr", 6), std::nullopt, {H_FALLBACK}},
        NoteCase{"turn_xr_5_99", one("turn_xr", 5.99), std::nullopt, {H_TURN_XR_LT6}},
        NoteCase{"flop_float_15_none", one("flop_float", 15), std::nullopt, {H_FALLBACK}},
        NoteCase{"flop_float_25_none", one("flop_float", 25), std::nullopt, {H_FALLBACK}},
        NoteCase{"flop_float_14_99", one("flop_float", 14.99), std::nullopt, {H_FLOP_FLOAT_LT15}},
        NoteCase{"flop_float_25_01", one("flop_float", 25.01), std::nullopt, {H_FLOP_FLOAT_GT25}},
        NoteCase{"turn_probe_40_none", one("turn_probe", 40), std::nullopt, {H_FALLBACK}},
        NoteCase{"turn_probe_55_none", one("turn_probe", 55), std::nullopt, {H_FALLBACK}},
        NoteCase{"turn_probe_39_99", one("turn_probe", 39.99), std::nullopt, {H_TURN_PROBE_LT40}},
        NoteCase{"turn_probe_55_01", one("turn_probe", 55.01), std::nullopt, {H_TURN_PROBE_GT55}},
        NoteCase{"river_probe_35_none", one("river_probe", 35), std::nullopt, {H_FALLBACK}},
        NoteCase{"river_probe_50_none", one("river_probe", 50), std::nullopt, {H_FALLBACK}},
        NoteCase{
            "river_probe_34_99", one("river_probe", 34.99), std::nullopt, {H_RIVER_PROBE_LT35}},
        NoteCase{
            "river_probe_50_01", one("river_probe", 50.01), std::nullopt, {H_RIVER_PROBE_GT50}},
        NoteCase{"cbet_ip_70_none", one("flop_cbet_ip", 70), std::nullopt, {H_FALLBACK}},
        NoteCase{"cbet_ip_70_01", one("flop_cbet_ip", 70.01), std::nullopt, {H_FLOP_CBET_IP_GT70}},
        NoteCase{"cbet_oop_60_none", one("flop_cbet_oop", 60), std::nullopt, {H_FALLBACK}},
        NoteCase{
            "cbet_oop_60_01", one("flop_cbet_oop", 60.01), std::nullopt, {H_FLOP_CBET_OOP_GT60}},
        // Minimum defence: a fold rate more than 10 points above its ceiling.
        NoteCase{"mdf_43_over_33_none",
                 {{"flop_fold_cbet", 43}, {"flop_fold_cbet_mdf", 33}},
                 std::nullopt,
                 {H_FALLBACK}},
        NoteCase{"mdf_43_01_over_33",
                 {{"flop_fold_cbet", 43.01}, {"flop_fold_cbet_mdf", 33}},
                 std::nullopt,
                 {mdf_note("flop C-Bets", "flop_fold_cbet", "43", "33", "67")}},
        NoteCase{"mdf_without_ceiling_none",
                 {{"turn_fold_cbet", 95}, {"turn_fold_cbet_mdf", std::nullopt}},
                 std::nullopt,
                 {H_FALLBACK}},
        NoteCase{
            "mdf_without_fold_none", one("turn_fold_cbet_mdf", 10), std::nullopt, {H_FALLBACK}},
        // Halves go to the even neighbour: 72.5 -> 72, 33.5 -> 34, 66.5 -> 66.
        NoteCase{"mdf_rounds_halves_to_even",
                 {{"river_fold_cbet", 72.5}, {"river_fold_cbet_mdf", 33.5}},
                 std::nullopt,
                 {mdf_note("river C-Bets", "river_fold_cbet", "72", "34", "66")}},
        NoteCase{"mdf_gate_on_fold_19",
                 {{"flop_fold_xr", 80}, {"flop_fold_xr_mdf", 20}},
                 StatOpportunities{{"flop_fold_xr", 19}, {"flop_fold_xr_mdf", 50}},
                 {H_FALLBACK}},
        NoteCase{"mdf_gate_on_fold_20",
                 {{"flop_fold_xr", 80}, {"flop_fold_xr_mdf", 20}},
                 StatOpportunities{{"flop_fold_xr", 20}, {"flop_fold_xr_mdf", 0}},
                 {mdf_note("flop check-raises", "flop_fold_xr", "80", "20", "80")}},
        NoteCase{"mdf_all_eight_in_order",
                 {{"river_fold_probe", 80},
                  {"river_fold_probe_mdf", 20},
                  {"turn_fold_probe", 80},
                  {"turn_fold_probe_mdf", 20},
                  {"flop_fold_float", 80},
                  {"flop_fold_float_mdf", 20},
                  {"turn_fold_xr", 80},
                  {"turn_fold_xr_mdf", 20},
                  {"flop_fold_xr", 80},
                  {"flop_fold_xr_mdf", 20},
                  {"river_fold_cbet", 80},
                  {"river_fold_cbet_mdf", 20},
                  {"turn_fold_cbet", 80},
                  {"turn_fold_cbet_mdf", 20},
                  {"flop_fold_cbet", 60},
                  {"flop_fold_cbet_mdf", 20}},
                 std::nullopt,
                 {mdf_note("flop C-Bets", "flop_fold_cbet", "60", "20", "80"),
                  mdf_note("turn C-Bets", "turn_fold_cbet", "80", "20", "80"),
                  mdf_note("river C-Bets", "river_fold_cbet", "80", "20", "80"),
                  mdf_note("flop check-raises", "flop_fold_xr", "80", "20", "80"),
                  mdf_note("turn check-raises", "turn_fold_xr", "80", "20", "80"),
                  mdf_note("flop floats", "flop_fold_float", "80", "20", "80"),
                  mdf_note("turn probe bets", "turn_fold_probe", "80", "20", "80"),
                  mdf_note("river probe bets", "river_fold_probe", "80", "20", "80")}},
        // Limping, rules 2 to 9, the minimum-defence checks, then rules 11 to 20.
        NoteCase{"rule_order",
                 {{"flop_cbet_oop", 90},
                  {"flop_cbet", 40},
                  {"flop_fold_cbet", 20},
                  {"flop_fold_cbet_mdf", 5},
                  {"wsd", 30},
                  {"three_bet", 5},
                  {"vpip", 40},
                  {"pfr", 10}},
                 std::nullopt,
                 {H_LIMPING, H_THREE_BET_LT7, H_FLOP_FOLD_CBET_LT35, H_WSD_LT45,
                  mdf_note("flop C-Bets", "flop_fold_cbet", "20", "5", "95"), H_FLOP_CBET_LT55,
                  H_FLOP_CBET_OOP_GT60}}),
    [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace quillrake::core::coaching
