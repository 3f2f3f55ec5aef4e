/*
 * Builds the fixed catalogue of decision families that the leak engine works through, plus the
 * small lookups around it. Dimension constants and a shared base condition come first,
 * build_families copies them into one Family record after another, and the result becomes
 * FAMILIES, from which FAMILY_BY_ID is indexed. All of this is dynamic initialisation, which runs
 * top to bottom within one source file, so a constant must stand above whatever reads it. The
 * remaining functions turn theme tags and priorities into display text and hold no state.
 */
#include "core/coaching/leak_families.h"

namespace quillrake::core::coaching {

namespace {

// Every text below is part of stored identities (Focus track keys hash them): never reformat.

std::string size_sql(std::string_view col) {
  // The NULL test has to come first: a comparison with NULL is never true, so without it a missing
  // size would drop through to ELSE and count as an overbet. The bounds are strict and tested
  // upwards, so each branch covers what the previous ones left: 0.30 is 'about 1/3 pot', 0.42 is
  // already 'about 1/2 pot', and 1.15 is an 'overbet'.
  static constexpr std::string_view FORMAT =
      R"(CASE WHEN {col} IS NULL THEN NULL WHEN {col} < 0.30 THEN 'under 30% pot' WHEN {col} < 0.42 THEN 'about 1/3 pot' WHEN {col} < 0.60 THEN 'about 1/2 pot' WHEN {col} < 0.85 THEN '2/3 to 3/4 pot' WHEN {col} < 1.15 THEN 'about pot' ELSE 'overbet' END)";
  // The placeholder occurs once per comparison, so the column name is substituted in many places;
  // `col` goes in verbatim, without quoting, and must be a valid SQL expression.
  static constexpr std::string_view HOLE = "{col}";
  std::string out;
  size_t from = 0;
  // Copies the text before each placeholder, then the column, and moves `from` past the
  // placeholder. The search continues in FORMAT and not in `out`, so inserted text is never
  // scanned again.
  for (size_t at = FORMAT.find(HOLE); at != std::string_view::npos; at = FORMAT.find(HOLE, from)) {
    out.append(FORMAT.substr(from, at - from));
    out.append(col);
    from = at + HOLE.size();
  }
  // The tail after the last placeholder holds the final branches and END; without this append the
  // expression would be cut off.
  out.append(FORMAT.substr(from));
  return out;
}

// Starts without a leading AND, so it can open a condition; what is joined to it must begin with "
// AND".
const std::string HU_SRP = R"(pot_type = 'srp' AND n_live = 2)";

// There is no ELSE, so a value of is_ip other than 0 or 1 gives a NULL cell key instead of a
// made-up position.
const Dim DIM_IP{"pos", "position",
                 R"(CASE is_ip WHEN 1 THEN 'in position' WHEN 0 THEN 'out of position' END)"};
const Dim DIM_BOARD{"board", "flop", R"(board_class)"};
// Joins both splits into one key, such as "<board_class>, in position". The || operator yields
// NULL when either side is NULL, so a row without a board class gets no key here either.
const Dim DIM_BOARD_IP{
    "board_pos", "flop and position",
    R"(board_class || ', ' || CASE is_ip WHEN 1 THEN 'in position' ELSE 'out of position' END)"};
// Maps the stored codes to readable cell names; a code outside this list, or NULL, matches no
// branch and yields NULL.
const Dim DIM_NEW_CARD{
    "card", "new card",
    R"(CASE new_card WHEN 'pairs' THEN 'the board pairs' WHEN 'flush' THEN 'a flush card comes' WHEN 'straight' THEN 'a straight card comes' WHEN 'over' THEN 'an overcard comes' WHEN 'brick' THEN 'a blank comes' END)"};
// This and the next dimension share the same size buckets but read different columns: the bet
// being faced now, and the earlier bet of one's own. Their SQL is computed by size_sql during
// static initialisation.
const Dim DIM_FACING_SIZE{"size", "bet size faced", size_sql("facing_frac")};
const Dim DIM_OWN_PREV_SIZE{"prev_size", "your flop bet size", size_sql("prev_bet_frac")};
const Dim DIM_MATCHUP{"matchup", "matchup", R"(position || ' vs ' || pf_raiser_pos)"};
const Dim DIM_OPEN_SIZE{
    "open_size", "open size",
    R"(CASE WHEN open_size_bb <= 2.1 THEN '2x opens' WHEN open_size_bb <= 2.6 THEN '2.5x opens' WHEN open_size_bb <= 3.1 THEN '3x opens' ELSE 'opens bigger than 3x' END)"};
const Dim DIM_POSITION{"position", "position", R"(position)"};
// Reads `hole` as two ranks and a suitedness letter, and the branch order decides the group. AKs
// is caught by 'suited aces' before the broadway test could see it, KQs becomes 'suited
// broadways', K9s 'other suited hands', AKo 'offsuit broadways' and A5o 'other offsuit hands'. The
// closing `true` sets solver_only, so these cells are compared with the solver and never make a
// headline.
const Dim DIM_HAND_CLASS{
    "hands", "hand group",
    R"(CASE WHEN hole IS NULL THEN NULL WHEN substr(hole, 1, 1) = substr(hole, 2, 1) THEN 'pocket pairs' WHEN substr(hole, 1, 1) = 'A' AND substr(hole, 3, 1) = 's' THEN 'suited aces' WHEN substr(hole, 3, 1) = 's' AND substr(hole, 1, 1) IN ('K','Q','J','T') AND substr(hole, 2, 1) IN ('K','Q','J','T') THEN 'suited broadways' WHEN substr(hole, 3, 1) = 's' THEN 'other suited hands' WHEN substr(hole, 1, 1) IN ('A','K','Q','J','T') AND substr(hole, 2, 1) IN ('A','K','Q','J','T') THEN 'offsuit broadways' ELSE 'other offsuit hands' END)",
    true};
// The ELSE can name 3-bet pots because the one family using this dimension, fold_river_bet, admits
// just 'srp' and '3bet'. Using it in a family with other pot types would mislabel them.
const Dim DIM_POT_TYPE{
    "pot", "pot type",
    R"(CASE pot_type WHEN 'srp' THEN 'single-raised pots' ELSE '3-bet pots' END)"};
// Has the same id as DIM_MATCHUP. That is allowed because ids need to be unique within one family,
// and no family lists both.
const Dim DIM_MATCHUP_3BET{"matchup", "matchup",
                           R"(position || ' open vs ' || pf_raiser_pos || ' 3-bet')"};

// Fills one scratch Family and pushes a copy for each family; the push order is the order of
// analysis. `base` picks the decisions that count as opportunities and `target` marks those where
// the measured action was taken, so a frequency is the share of base rows that satisfy the target.
std::vector<Family> build_families() {
  std::vector<Family> out;

  // For this first family the scratch record is freshly constructed; `benchmark` and
  // `solver_action` stay empty, so no theory reference is attached to c-betting.
  Family f;
  f.id = "flop_cbet";
  f.title = "Flop c-bet";
  f.street = "FLOP";
  f.base = HU_SRP + R"( AND pf_aggressor = 1 AND facing = 'none' AND street_line = '')";
  f.target = R"(action = 'B')";
  f.measure = "c-bet";
  f.high_text = "c-bets more often";
  f.low_text = "c-bets less often";
  f.dims = {DIM_BOARD, DIM_IP, DIM_BOARD_IP};
  f.tags_high = {"aggressive_postflop"};
  f.tags_low = {"passive_postflop"};
  f.study_high =
      "Which boards favour the caller's range, and which of your hands prefer to check there.";
  f.study_low =
      "Which of your checks on these boards could be small bets: strong hands, draws and "
      "backdoor draws that a solver bets.";
  out.push_back(f);

  // Assigning a new Family clears the previous one before reuse. Without it, fields that some
  // families leave unset, such as benchmark, solver_action, caveat and needs_benchmark, would
  // carry over from the family before.
  f = Family{};
  f.id = "turn_barrel";
  f.title = "Turn barrel after a called c-bet";
  f.street = "TURN";
  // The pattern '%|B' needs the last segment of prior_line to be exactly B, so a flop line such as
  // XB or BC does not match. The river family extends this to '%|B|B', one segment for each of the
  // two earlier streets.
  f.base =
      HU_SRP +
      R"( AND pf_aggressor = 1 AND facing = 'none' AND street_line = '' AND prior_line LIKE '%|B' AND prev_aggressor = 'self')";
  f.target = R"(action = 'B')";
  f.measure = "turn bet";
  f.high_text = "bets the turn more often";
  f.low_text = "gives up on the turn more often";
  f.dims = {DIM_OWN_PREV_SIZE, DIM_NEW_CARD, DIM_IP};
  f.tags_high = {"aggressive_postflop"};
  f.tags_low = {"passive_postflop", "turn_giveup"};
  f.study_high =
      "Which turn cards improve the caller, and which of your bluffs have no equity to barrel "
      "with.";
  f.study_low =
      "Which turn cards favour you, and which strong hands and draws should keep betting after "
      "your flop bet is called.";
  out.push_back(f);

  f = Family{};
  f.id = "river_barrel";
  f.title = "River bet after betting flop and turn";
  f.street = "RIVER";
  f.base =
      HU_SRP +
      R"( AND pf_aggressor = 1 AND facing = 'none' AND street_line = '' AND prior_line LIKE '%|B|B' AND prev_aggressor = 'self')";
  f.target = R"(action = 'B')";
  f.measure = "river bet";
  f.high_text = "bets the river more often";
  f.low_text = "gives up on the river more often";
  f.dims = {DIM_NEW_CARD, DIM_IP};
  f.tags_high = {"aggressive_postflop"};
  f.tags_low = {"passive_postflop"};
  f.study_high = "Which missed draws make good river bluffs and which have showdown value.";
  f.study_low = "Thin value on the river after two barrels, and which missed draws should bluff.";
  out.push_back(f);

  f = Family{};
  f.id = "fold_flop_cbet";
  f.title = "Folding to a flop c-bet";
  f.street = "FLOP";
  // Accepts the decision with or without an earlier check on this street, so both positions are
  // covered and DIM_IP can split them.
  f.base =
      HU_SRP +
      R"( AND pf_aggressor = 0 AND facing = 'bet' AND street_line IN ('', 'X') AND prev_aggressor = 'other')";
  f.target = R"(action = 'F')";
  f.measure = "fold";
  f.high_text = "folds more often";
  f.low_text = "folds less often";
  f.dims = {DIM_BOARD, DIM_FACING_SIZE, DIM_IP};
  f.benchmark = "mdf";
  f.tags_high = {"overfolding"};
  f.tags_low = {"overcalling"};
  f.study_high =
      "Which hands continue against this c-bet size: backdoor draws, overcards and weak pairs.";
  f.study_low = "Which weak hands to let go against c-bets on these boards.";
  out.push_back(f);

  f = Family{};
  f.id = "fold_turn_barrel";
  f.title = "Folding to a turn bet after calling the flop";
  f.street = "TURN";
  // The two patterns cover a flop call made directly (C) and one made after checking (XC). The
  // parentheses matter: AND binds tighter than OR, so without them the second pattern would match
  // regardless of the other conditions.
  f.base =
      HU_SRP +
      R"( AND pf_aggressor = 0 AND facing = 'bet' AND street_line IN ('', 'X') AND (prior_line LIKE '%|C' OR prior_line LIKE '%|XC'))";
  f.target = R"(action = 'F')";
  f.measure = "fold";
  f.high_text = "folds more often";
  f.low_text = "folds less often";
  f.dims = {DIM_NEW_CARD, DIM_FACING_SIZE, DIM_IP};
  f.benchmark = "mdf";
  f.tags_high = {"overfolding"};
  f.tags_low = {"overcalling"};
  f.study_high =
      "Your flop-calling range: which hands you call the flop with and can't continue on the "
      "turn.";
  f.study_low = "Which turn cards should end your weakest flop calls.";
  out.push_back(f);

  f = Family{};
  f.id = "fold_river_bet";
  f.title = "Folding to a river bet";
  f.street = "RIVER";
  // Doesn't use HU_SRP, because 3-bet pots are included as well; the two-player condition is
  // therefore written out here.
  f.base =
      R"(n_live = 2 AND pot_type IN ('srp', '3bet') AND facing = 'bet' AND street_line IN ('', 'X'))";
  f.target = R"(action = 'F')";
  f.measure = "fold";
  f.high_text = "folds more often";
  f.low_text = "folds less often";
  f.dims = {DIM_FACING_SIZE, DIM_IP, DIM_POT_TYPE};
  f.benchmark = "mdf";
  f.tags_high = {"overfolding"};
  f.tags_low = {"overcalling"};
  f.study_high = "Bluff-catching: which of your hands beat the bluffs this line takes.";
  f.study_low = "Which river bluff-catchers are too weak against this bet size.";
  out.push_back(f);

  f = Family{};
  f.id = "flop_check_raise";
  f.title = "Flop check-raise against a c-bet";
  f.street = "FLOP";
  // Fixing both the position and the earlier check means that calls and folds after a check form
  // the rest of the sample, so the result is a share of real check-raise chances.
  f.base =
      HU_SRP + R"( AND pf_aggressor = 0 AND is_ip = 0 AND facing = 'bet' AND street_line = 'X')";
  f.target = R"(action = 'R')";
  f.measure = "check-raise";
  f.high_text = "check-raises more often";
  f.low_text = "check-raises less often";
  f.dims = {DIM_BOARD};
  f.tags_high = {"aggressive_postflop"};
  f.tags_low = {"passive_postflop"};
  f.study_high = "Which of your check-raises are bluffs with no equity.";
  f.study_low = "Check-raising: which strong hands and draws raise instead of calling.";
  out.push_back(f);

  f = Family{};
  f.id = "turn_probe";
  f.title = "Turn probe after the flop checks through";
  f.street = "TURN";
  // prev_aggressor = 'none' picks hands where nobody was the aggressor on the previous street,
  // which separates a probe from a bet into someone who kept betting.
  f.base =
      HU_SRP +
      R"( AND pf_aggressor = 0 AND is_ip = 0 AND facing = 'none' AND street_line = '' AND prev_aggressor = 'none')";
  f.target = R"(action = 'B')";
  f.measure = "probe bet";
  f.high_text = "probes more often";
  f.low_text = "probes less often";
  f.dims = {DIM_NEW_CARD};
  f.tags_high = {"aggressive_postflop"};
  f.tags_low = {"passive_postflop"};
  f.study_high = "Which hands keep checking when the preflop raiser showed weakness.";
  f.study_low = "Turn probes: when the raiser checks back the flop, which hands bet the turn.";
  out.push_back(f);

  f = Family{};
  f.id = "rfi";
  f.title = "Playing a pot when folded to you";
  f.street = "PREFLOP";
  f.base = R"(pf_type = 'rfi' AND position NOT IN ('BB'))";
  // Counts whatever isn't a fold, so limps are included along with raises, as the caveat below
  // tells the reader.
  f.target = R"(action <> 'F')";
  f.measure = "enter the pot";
  f.high_text = "enters more often";
  f.low_text = "enters less often";
  f.dims = {DIM_POSITION};
  f.tags_high = {"loose_preflop"};
  f.tags_low = {"tight_preflop"};
  f.study_high = "Your opening range from this position: the weakest hands you open.";
  f.study_low =
      "Your opening range from this position: which hands a standard range opens that you fold.";
  f.caveat =
      "Entering means raising or limping first in. Players in low-stakes games, regulars "
      "included, enter far more often than sound opening ranges do, so being tighter than them "
      "isn't a leak on its own. Verified opening ranges aren't in Quillrake yet; until they are, "
      "this stays on the watch list.";
  // The flag and the caveat describe the same situation, a family with no benchmark set, so they
  // should be changed together.
  f.needs_benchmark = true;
  out.push_back(f);

  f = Family{};
  f.id = "fold_vs_open";
  f.title = "Folding against an open";
  f.street = "PREFLOP";
  f.base = R"(pf_type = 'vs_open')";
  f.target = R"(action = 'F')";
  f.measure = "fold";
  f.high_text = "folds more often";
  f.low_text = "folds less often";
  f.dims = {DIM_MATCHUP, DIM_OPEN_SIZE, DIM_HAND_CLASS};
  f.benchmark = "solver_vs_open";
  f.solver_action = "fold";
  f.tags_high = {"overfolding", "tight_preflop"};
  f.tags_low = {"loose_preflop"};
  f.study_high = "The range grid for this matchup: which hands the solver plays that you fold.";
  f.study_low = "The range grid for this matchup: which hands you play that the solver folds.";
  out.push_back(f);

  f = Family{};
  f.id = "threebet";
  f.title = "3-betting against an open";
  f.street = "PREFLOP";
  // Same base as fold_vs_open, so both families measure the same decisions and differ in the
  // target. The remainder after folds and raises is calls, which neither family measures directly.
  f.base = R"(pf_type = 'vs_open')";
  f.target = R"(action = 'R')";
  f.measure = "3-bet";
  f.high_text = "3-bets more often";
  f.low_text = "3-bets less often";
  f.dims = {DIM_MATCHUP, DIM_HAND_CLASS};
  f.benchmark = "solver_vs_open";
  f.solver_action = "raise";
  f.tags_high = {"aggressive_preflop"};
  f.tags_low = {"passive_preflop"};
  f.study_high = "The 3-bet range for this matchup: which bluffs the solver doesn't use.";
  f.study_low = "The 3-bet range for this matchup: value hands and suited bluffs you flat or fold.";
  out.push_back(f);

  f = Family{};
  f.id = "fold_vs_3bet";
  f.title = "Folding your open to a 3-bet";
  f.street = "PREFLOP";
  // The extra street_line test keeps the hands where the player's own earlier action was the
  // raise, so facing someone else's raise and 3-bet is left out.
  f.base = R"(pf_type = 'vs_3bet' AND street_line = 'R')";
  f.target = R"(action = 'F')";
  f.measure = "fold";
  f.high_text = "folds more often";
  f.low_text = "folds less often";
  f.dims = {DIM_MATCHUP_3BET, DIM_HAND_CLASS};
  f.benchmark = "solver_vs_3bet";
  f.solver_action = "fold";
  f.tags_high = {"overfolding"};
  f.tags_low = {"loose_preflop"};
  f.study_high = "Defending opens against 3-bets: which hands call or 4-bet.";
  f.study_low = "Which opens to let go against a 3-bet.";
  out.push_back(f);

  f = Family{};
  f.id = "squeeze";
  f.title = "Squeezing (3-betting an open that's been called)";
  f.street = "PREFLOP";
  // A row has one pf_type, so squeeze decisions are never counted in the 'vs_open' families as
  // well.
  f.base = R"(pf_type = 'squeeze_spot')";
  f.target = R"(action = 'R')";
  f.measure = "squeeze";
  f.high_text = "squeezes more often";
  f.low_text = "squeezes less often";
  f.dims = {DIM_POSITION};
  f.tags_high = {"aggressive_preflop"};
  f.tags_low = {"passive_preflop"};
  f.study_high = "Squeeze ranges: which bluffs are too weak with players behind.";
  f.study_low = "Squeeze spots: value hands and blockers that raise instead of calling.";
  out.push_back(f);

  return out;
}

// Stores copies, so the index doesn't depend on the vector's storage. emplace leaves an existing
// key alone, so with a duplicate id the first family would win. The transparent comparator allows
// lookup by string_view without building a string.
std::map<std::string, Family, std::less<>> index_families(const std::vector<Family>& families) {
  std::map<std::string, Family, std::less<>> out;
  for (const Family& f : families) out.emplace(f.id, f);
  return out;
}

}  // namespace

// Defined in dependency order within this file, so FAMILY_BY_ID sees a built FAMILIES.
const std::vector<Family> FAMILIES = build_families();
const std::map<std::string, Family, std::less<>> FAMILY_BY_ID = index_families(FAMILIES);

// A vector of pairs and not a map, because the table order is part of the contract. It has a row
// for each tag that build_families assigns; a new tag needs a row here, or its raw name is shown.
const std::vector<std::pair<std::string, std::string>> CLUSTER_TITLES = {
    {"passive_postflop", "Passive after the flop"},
    {"aggressive_postflop", "Over-aggressive after the flop"},
    {"overfolding", "Folding too much under pressure"},
    {"overcalling", "Calling too much"},
    {"tight_preflop", "Too tight preflop"},
    {"loose_preflop", "Too loose preflop"},
    {"passive_preflop", "Passive preflop"},
    {"aggressive_preflop", "Over-aggressive preflop"},
    {"turn_giveup", "Giving up on the turn"},
};

const std::map<int, std::string> LEVEL_NAMES = {
    {1, "Statistical anomaly"},
    {2, "Behavioural pattern"},
    {3, "Potential strategic leak"},
};

// Scans the table from the top, which is cheap at this size, and falls back to a copy of the tag,
// so the result is never empty for a non-empty tag.
std::string cluster_title(std::string_view tag) {
  for (const auto& [t, title] : CLUSTER_TITLES) {
    if (t == tag) return title;
  }
  return std::string(tag);
}

// Tests from the highest threshold down, both inclusive: 20.0 is "High", 19.9 is "Medium", 5.0 is
// still "Medium" and 4.9 is "Low". Swapping the two tests would make "High" unreachable.
std::string impact_label(double priority) {
  if (priority >= IMPACT_HIGH) return "High";
  if (priority >= IMPACT_MEDIUM) return "Medium";
  return "Low";
}

namespace detail {
// A namespace-scope const normally has internal linkage; the extern declaration in the included
// header is what makes this one visible to other source files.
const std::string NO_THEORY =
    "There's no theoretical benchmark for this spot in Quillrake yet, so this compares you with "
    "players in your own games, who aren't necessarily right.";
}  // namespace detail

}  // namespace quillrake::core::coaching
