/*
 * Builds the whole preflop betting tree by recursion and prepares each leaf for payoff
 * calculation. The standard parameters supply the raise sizes and the list of allowed squeezes;
 * the constructor posts the blinds and starts the recursion at slot 0. Each step finds the next
 * seat to act, then either closes the node as a leaf or writes its menu, tags it with the chart it
 * feeds, reserves its children and descends with a copy of the betting state. Menu building and
 * tagging read the same squeeze list, so a change to the spots changes both the tree and the chart
 * keys.
 */
#include "game_tree.h"

#include <algorithm>
#include <cmath>

namespace quillrake::tools::preflop_solver {

namespace {

// YET_TO_ACT must stay 0, because a fresh State zero-fills its status array. A blind that has only
// posted also counts as yet to act.
constexpr std::uint8_t YET_TO_ACT = 0, IN_POT = 1, FOLDED = 2;

base::Json seat_list_json(const std::vector<int>& seats) {
  if (seats.size() == 1) return SEAT_NAMES[static_cast<std::size_t>(seats[0])];
  base::Json list = base::Json::array();
  for (int s : seats) list.push_back(SEAT_NAMES[static_cast<std::size_t>(s)]);
  return list;
}

// Raise and AllIn both come out as "4bet". The unset answer -1 would too, so callers check for it
// first.
const char* branch_name(int kind) {
  switch (static_cast<ActionKind>(kind)) {
    case ActionKind::Fold:
      return "fold";
    case ActionKind::Call:
      return "call";
    default:
      return "4bet";
  }
}

}  // namespace

// Whole sizes become integers, so 10.0 is written as 10 while 2.5 stays as it is. The magnitude
// bound keeps the cast within range.
base::Json size_json(double bb) {
  if (bb == std::floor(bb) && std::abs(bb) < 1e9) return static_cast<long long>(bb);
  return bb;
}

// Orders seats by who acts first after the flop: the small blind gets 0, the big blind 1, and seat
// 0 follows with 2.
int postflop_rank(int seat) { return seat >= SB ? seat - SB : seat + 2; }

GameParams GameParams::standard() {
  GameParams p;
  // Sizes are stored by [3-bettor][opener], including the 4-bet that the opener makes. A 5-bet of
  // 0 means there is no sized 5-bet, only the all-in.
  auto set = [&p](int seat, int opener, double three, double four, double five) {
    p.threebet_bb[static_cast<std::size_t>(seat)][static_cast<std::size_t>(opener)] = three;
    p.fourbet_bb[static_cast<std::size_t>(seat)][static_cast<std::size_t>(opener)] = four;
    p.fivebet_bb[static_cast<std::size_t>(seat)][static_cast<std::size_t>(opener)] = five;
  };
  set(MP, UTG, 6.5, 19, 32);
  set(CO, UTG, 6.5, 18, 33);
  set(BTN, UTG, 7.5, 20, 34);
  set(SB, UTG, 10, 19, 40);
  set(BB, UTG, 12, 22, 40);
  set(CO, MP, 6.5, 19, 34.4);
  set(BTN, MP, 7.5, 20, 33.3);
  set(SB, MP, 11, 22, 0);
  set(BB, MP, 12.3, 24.9, 0);
  set(BTN, CO, 7.5, 21, 0);
  set(SB, CO, 11.5, 25, 0);
  set(BB, CO, 13.5, 28, 0);
  set(SB, BTN, 12, 26, 0);
  set(BB, BTN, 13, 27, 0);
  set(BB, SB, 10, 21, 0);

  // Squeezes: the 3-bet size plus one open per caller (halves, 9.5 to 15); the opener's 4-bet
  // and the first caller's raise at about 2.2 times the squeeze.
  struct Spot {
    // A false flag leaves that seat's raise size at 0, which the tree builder reads as all-in
    // only.
    int squeezer, opener;
    std::vector<int> callers;
    bool opener_raises, caller_raises;
  };
  // Callers must be listed in acting order, since the lookup compares the whole list, and the
  // squeezer needs a 3-bet size against that opener.
  const std::vector<Spot> spots{
      {BTN, UTG, {MP}, true, true},      {BTN, UTG, {CO}, true, true},
      {SB, UTG, {MP}, true, true},       {BB, UTG, {MP}, true, true},
      {SB, UTG, {CO}, true, true},       {BB, UTG, {CO}, true, true},
      {SB, UTG, {BTN}, false, false},    {BB, UTG, {BTN}, false, false},
      {BTN, MP, {CO}, true, true},       {SB, MP, {CO}, true, true},
      {BB, MP, {CO}, true, true},        {SB, MP, {BTN}, true, true},
      {BB, MP, {BTN}, true, true},       {SB, CO, {BTN}, true, true},
      {BB, CO, {BTN}, true, true},       {BB, BTN, {SB}, true, true},
      {SB, UTG, {CO, BTN}, true, false}, {BB, UTG, {CO, BTN}, true, false},
  };
  for (const Spot& s : spots) {
    SqueezeSpot q;
    q.squeezer = s.squeezer;
    q.opener = s.opener;
    q.callers = s.callers;
    const double open = p.open_bb[static_cast<std::size_t>(s.opener)];
    const double three =
        p.threebet_bb[static_cast<std::size_t>(s.squeezer)][static_cast<std::size_t>(s.opener)];
    // With an open of 2.3, the big blind over UTG and one caller gets 12 + 2.3 = 14.3, doubled to
    // 28.6, rounded to 29 and halved to 14.5. The raises below then start from 14.5 * 2.2 = 31.9,
    // rounded to 32 and cut to 31 for the opener and 29 for the caller.
    q.size_bb = std::clamp(
        std::round((three + open * static_cast<double>(s.callers.size())) * 2) / 2, 9.5, 15.0);
    q.opener_raise_bb = s.opener_raises ? std::clamp(std::round(q.size_bb * 2.2), 21.0, 31.0) : 0;
    q.caller_raise_bb = s.caller_raises ? std::clamp(std::round(q.size_bb * 2.2), 24.0, 29.0) : 0;
    p.squeezes.push_back(q);
  }
  return p;
}

base::Json GameParams::to_json() const {
  base::Json j;
  j["stack_bb"] = stack_bb;
  j["small_blind_bb"] = small_blind_bb;
  j["big_blind_bb"] = big_blind_bb;
  j["rake_fraction"] = rake_fraction;
  j["rake_cap_bb"] = rake_cap_bb;
  j["rake_rule"] =
      "taken from every pot that sees a flop or an all-in showdown; none when preflop ends by "
      "folds";
  base::Json opens;
  for (int s = 0; s < SB + 1; ++s)
    opens[SEAT_NAMES[static_cast<std::size_t>(s)]] = open_bb[static_cast<std::size_t>(s)];
  j["open_sizes_bb"] = opens;
  base::Json hu = base::Json::array();
  // Only seats that act after the opener can 3-bet, so the other cells of the size tables are not
  // written.
  for (int opener = 0; opener < BB; ++opener) {
    for (int seat = opener + 1; seat < SEATS; ++seat) {
      const auto si = static_cast<std::size_t>(seat), oi = static_cast<std::size_t>(opener);
      base::Json row;
      row["seat"] = SEAT_NAMES[si];
      row["opener"] = SEAT_NAMES[oi];
      row["threebet_bb"] = threebet_bb[si][oi];
      row["fourbet_bb"] = fourbet_bb[si][oi];
      row["fivebet_bb"] =
          fivebet_bb[si][oi] > 0 ? base::Json(fivebet_bb[si][oi]) : base::Json("allin");
      hu.push_back(row);
    }
  }
  j["heads_up_sizes"] = hu;
  base::Json sq = base::Json::array();
  for (const SqueezeSpot& s : squeezes) {
    base::Json row;
    row["squeezer"] = SEAT_NAMES[static_cast<std::size_t>(s.squeezer)];
    row["opener"] = SEAT_NAMES[static_cast<std::size_t>(s.opener)];
    row["callers"] = seat_list_json(s.callers);
    row["squeeze_bb"] = s.size_bb;
    row["opener_raise_bb"] =
        s.opener_raise_bb > 0 ? base::Json(s.opener_raise_bb) : base::Json("allin only");
    row["caller_raise_bb"] =
        s.caller_raise_bb > 0 ? base::Json(s.caller_raise_bb) : base::Json("allin only");
    sq.push_back(row);
  }
  j["squeezes"] = sq;
  j["max_players_in_pot"] = max_players;
  j["cold_allin_vs_threebet"] = cold_allin_vs_threebet;
  auto real = [](const Realisation& r) {
    base::Json o;
    o["heads_up_out_of_position"] = r.oop;
    o["heads_up_in_position"] = r.ip;
    o["multiway_first"] = r.first;
    o["multiway_middle"] = r.middle;
    o["multiway_last"] = r.last;
    return o;
  };
  base::Json rj;
  rj["single_raised"] = real(srp);
  rj["threebet"] = real(threebet_pot);
  rj["fourbet_or_more"] = real(fourbet_pot);
  j["equity_realisation"] = rj;
  // The exponent makes equal hands share the pot equally: with heads-up equities of 0.5, three
  // players give 0.25^0.792 = 1/3 and four give 0.125^(2/3) = 1/4. For two players it is 1.
  j["flop_payoff"] =
      "(pot - rake) * realisation * hand-vs-range equity - own contribution; three or four "
      "players: equity (e1*e2[*e3])^(ln n / ((n-1) ln 2)) from the heads-up equities";
  j["allin_payoff"] = "(pot - rake) * equity - own contribution";
  j["tree_rules"] = base::Json::array(
      {"no limps; the big blind never opens",
       "behind a heads-up 3-bet the only cold action is an all-in (when cold_allin_vs_threebet); "
       "no cold calls of a 3-bet and nothing cold behind a squeeze",
       "a cold call is offered while the pot holds fewer than max_players players",
       "squeezes only in the listed spots; a squeeze over two callers may reach four players",
       "after a 5-bet or any later raise the only raise is all-in",
       "card removal is counted between players who see the flop; folded hands are drawn "
       "independently"});
  return j;
}

// Betting situation at one node. It is passed by value, so each branch changes its own copy and
// nothing has to be undone.
struct GameTree::State {
  std::array<double, SEATS> contrib{};
  std::array<std::uint8_t, SEATS> status{};
  std::array<bool, SEATS> acted{};
  double bet = 0;
  // Number of raises so far, blinds not counted: 1 after the open, 2 after a 3-bet or squeeze, 3
  // after the next raise.
  int level = 0;
  // Starting from the big blind makes the first scan begin at the seat after it.
  int last_actor = BB;
  int opener = -1;
  // Cold callers of the open in acting order. Calls of later raises are not added, so the list
  // still matches its squeeze spot deeper in the tree.
  std::vector<int> callers;
  int raiser = -1;  // 3-bettor or squeezer
  bool squeeze = false;
  int opener_answer = -1;        // ActionKind of the opener's answer to the squeeze
  int first_caller_answer = -1;  // ActionKind of the first caller's answer to the squeeze
};

GameTree::GameTree(const GameParams& params) : params_(params) {
  State root;
  root.contrib[SB] = params_.small_blind_bb;
  root.contrib[BB] = params_.big_blind_bb;
  root.bet = params_.big_blind_bb;
  // The root slot must exist before the call, as `build` fills a slot that its caller has already
  // allocated.
  nodes_.emplace_back();
  build(0, root, -1);
}

int GameTree::terminal_count() const {
  return static_cast<int>(std::count_if(nodes_.begin(), nodes_.end(), [](const Node& n) {
    return n.terminal != TerminalKind::None;
  }));
}

// Matches the caller list exactly, order included. A squeeze is offered only when this finds a
// spot, so code that runs once a squeeze has been made can use the result without a null check.
// The pointer refers into `params_`.
const SqueezeSpot* GameTree::squeeze_spot(int squeezer, int opener,
                                          const std::vector<int>& callers) const {
  for (const SqueezeSpot& s : params_.squeezes) {
    if (s.squeezer == squeezer && s.opener == opener && s.callers == callers) return &s;
  }
  return nullptr;
}

// Fills the node at `slot` and then everything below it. Recursion ends because each action folds
// a seat, matches the bet or raises it, and a raise is bounded by the stack.
void GameTree::build(int slot, State state, int parent) {
  const double stack = params_.stack_bb;
  nodes_[static_cast<std::size_t>(slot)].parent = parent;

  // Next player to act; under a 3-bet, seats that have not put money in fold at once.
  int actor = -1;
  for (int k = 1; k <= SEATS; ++k) {
    const int q = (state.last_actor + k) % SEATS;
    const auto qi = static_cast<std::size_t>(q);
    if (state.status[qi] == FOLDED || state.contrib[qi] >= stack) continue;
    // A seat is finished only if it has acted since the last raise and has matched the bet.
    if (state.acted[qi] && state.contrib[qi] >= state.bet) continue;
    // Only a plain 3-bet leaves cold seats a decision, and their menu is then fold or all-in.
    // Behind a squeeze or any later raise they are folded during this scan, and a blind folded
    // this way loses its post.
    const bool cold_jam = params_.cold_allin_vs_threebet && state.level == 2 && !state.squeeze;
    if (state.status[qi] == YET_TO_ACT && state.level >= 2 && !cold_jam) {
      state.status[qi] = FOLDED;
      continue;
    }
    actor = q;
    break;
  }
  int live = 0;
  // Counted after the scan, because the scan itself may have folded seats.
  for (auto st : state.status) live += st != FOLDED ? 1 : 0;

  // A single live seat ends the hand even if the scan found an actor: when all fold to the big
  // blind, it wins without a decision.
  if (live == 1 || actor < 0) {
    Node& node = nodes_[static_cast<std::size_t>(slot)];
    node.terminal = live == 1 ? TerminalKind::FoldWin
                    : std::any_of(state.contrib.begin(), state.contrib.end(),
                                  [stack](double c) { return c >= stack; })
                        ? TerminalKind::AllIn
                        : TerminalKind::Flop;
    finish_terminal(node, state);
    return;
  }

  const auto ai = static_cast<std::size_t>(actor);
  std::vector<std::pair<ActionKind, double>> menu;
  menu.emplace_back(ActionKind::Fold, state.contrib[ai]);
  // Drops a size that does not exceed the current bet or that reaches the stack. With a stack of
  // 30, a 5-bet to 32 disappears and the separate all-in entry takes its place.
  auto add_raise = [&](double to) {
    if (to > state.bet && to < stack) menu.emplace_back(ActionKind::Raise, to);
  };
  const SqueezeSpot* spot = nullptr;
  if (state.level == 0) {
    add_raise(params_.open_bb[ai]);
  } else if (state.level == 1) {
    int in_pot = 0;
    for (auto st : state.status) in_pot += st == IN_POT ? 1 : 0;
    // The pot counts the opener and the callers so far, plus this seat. With max_players at 3, a
    // second caller is refused, since 3 + 1 > 3.
    if (in_pot + 1 <= params_.max_players) menu.emplace_back(ActionKind::Call, state.bet);
    if (state.callers.empty()) {
      add_raise(params_.threebet_bb[ai][static_cast<std::size_t>(state.opener)]);
    } else if ((spot = squeeze_spot(actor, state.opener, state.callers)) != nullptr) {
      add_raise(spot->size_bb);
    }
  } else if (state.status[ai] == YET_TO_ACT) {
    menu.emplace_back(ActionKind::AllIn, stack);  // a cold 4-bet behind a heads-up 3-bet
  } else {
    menu.emplace_back(ActionKind::Call, std::min(state.bet, stack));
    // Once the bet equals the stack, only fold and call remain.
    if (state.bet < stack) {
      const auto ri = static_cast<std::size_t>(state.raiser);
      const auto oi = static_cast<std::size_t>(state.opener);
      if (!state.squeeze) {
        // Both sizes are looked up by 3-bettor and opener, whichever of the two is acting. From
        // level 4 on neither test holds, which leaves the all-in as the only raise.
        if (state.level == 2 && actor == state.opener) add_raise(params_.fourbet_bb[ri][oi]);
        if (state.level == 3 && actor == state.raiser && params_.fivebet_bb[ri][oi] > 0) {
          add_raise(params_.fivebet_bb[ri][oi]);
        }
      } else if (state.level == 2) {
        spot = squeeze_spot(state.raiser, state.opener, state.callers);
        if (actor == state.opener && spot->opener_raise_bb > 0) add_raise(spot->opener_raise_bb);
        // The first caller has a sized raise only after the opener folded. If the opener called,
        // the caller may still go all-in; if the opener raised, the level is already 3.
        if (actor == state.callers.front() && state.status[oi] == FOLDED &&
            spot->caller_raise_bb > 0) {
          add_raise(spot->caller_raise_bb);
        }
      }
      menu.emplace_back(ActionKind::AllIn, stack);
    }
  }

  const int first = static_cast<int>(nodes_.size());
  {
    // This reference lives only in this block, because the resize below can move the nodes and
    // leave it dangling. Later code goes through indices.
    Node& node = nodes_[static_cast<std::size_t>(slot)];
    node.player = actor;
    node.num_actions = static_cast<int>(menu.size());
    node.first_child = first;
    for (std::size_t a = 0; a < menu.size(); ++a) {
      node.actions[a] = menu[a].first;
      node.action_to_bb[a] = menu[a].second;
    }
    node.tag = tag_for(state, actor);
  }
  // All children are reserved before any is built, so they stay adjacent and action a leads to
  // first_child + a. Growing the vector inside the loop would put grandchildren between them.
  nodes_.resize(nodes_.size() + menu.size());

  for (std::size_t a = 0; a < menu.size(); ++a) {
    State next = state;
    next.last_actor = actor;
    next.acted[ai] = true;
    const ActionKind kind = menu[a].first;
    // Keeps only the first answer to the squeeze. If the opener calls, the first caller goes
    // all-in and the opener acts again, the stored answer is still the call.
    if (state.squeeze && state.level >= 2) {
      if (actor == state.opener && state.opener_answer < 0)
        next.opener_answer = static_cast<int>(kind);
      if (actor == state.callers.front() && state.first_caller_answer < 0) {
        next.first_caller_answer = static_cast<int>(kind);
      }
    }
    switch (kind) {
      case ActionKind::Fold:
        next.status[ai] = FOLDED;
        break;
      case ActionKind::Call:
        next.contrib[ai] = menu[a].second;
        next.status[ai] = IN_POT;
        if (state.level == 1) next.callers.push_back(actor);
        break;
      case ActionKind::Raise:
      case ActionKind::AllIn:
        next.contrib[ai] = menu[a].second;
        next.bet = menu[a].second;
        next.status[ai] = IN_POT;
        // A raise reopens the action for everyone, so the flags are cleared first and the raiser's
        // own is set again afterwards.
        next.acted.fill(false);
        next.acted[ai] = true;
        // Must be raised before the two tests below, which look at the new level to record who
        // opened and who 3-bet.
        ++next.level;
        if (next.level == 1) next.opener = actor;
        if (next.level == 2) {
          next.raiser = actor;
          next.squeeze = !state.callers.empty();
        }
        break;
    }
    build(first + static_cast<int>(a), next, slot);
  }
}

// Names the chart and key for the decision `actor` faces, from the state before the action. A tag
// returned unfilled marks a node that feeds no chart.
ChartTag GameTree::tag_for(const State& state, int actor) const {
  ChartTag tag;
  auto seat = [](int s) { return base::Json(SEAT_NAMES[static_cast<std::size_t>(s)]); };
  if (state.level == 0) {
    tag.map = "RFI_RANGES";
    tag.key = base::Json::array({seat(actor)});
    return tag;
  }
  // Valid only past level 0, since until then there is no opener to index with.
  const base::Json open = size_json(params_.open_bb[static_cast<std::size_t>(state.opener)]);
  auto heads_up_key = [&](int three_bettor) {
    return base::Json::array({seat(three_bettor), seat(state.opener), open});
  };
  auto squeeze_key = [&]() {
    return base::Json::array(
        {seat(state.raiser), seat(state.opener), seat_list_json(state.callers), open});
  };
  if (state.level == 1) {
    if (state.callers.empty()) {
      tag.map = "THREEBET_RANGES";
      tag.key = heads_up_key(actor);
    } else if (squeeze_spot(actor, state.opener, state.callers) != nullptr) {
      tag.map = "SQUEEZE_RANGES";
      tag.key =
          base::Json::array({seat(actor), seat(state.opener), seat_list_json(state.callers), open});
    }
    return tag;
  }
  if (!state.squeeze) {
    if (state.level == 2 && actor == state.opener) {
      tag.map = "FOURBET_RANGES";
      tag.key = heads_up_key(state.raiser);
    } else if (state.level == 3 && actor == state.raiser && state.bet < params_.stack_bb) {
      // Facing an all-in, whether from the opener or from a cold seat, the 3-bettor has no 5-bet
      // to choose, so the node gets no chart.
      tag.map = "FIVEBET_RANGES";
      tag.key = heads_up_key(state.raiser);
    }
    return tag;
  }
  const SqueezeSpot* spot = squeeze_spot(state.raiser, state.opener, state.callers);
  const bool two_callers = state.callers.size() == 2;
  if (actor == state.opener && state.opener_answer < 0 && state.level == 2) {
    // Without a sized raise for the opener, as in the spots where UTG opens and only BTN calls, no
    // chart is made.
    if (spot->opener_raise_bb > 0) {
      tag.map = "SQUEEZE_VS_OPENER_RANGES";
      tag.key = squeeze_key();
    }
    return tag;
  }
  if (actor == state.callers.front() && state.first_caller_answer < 0 && state.opener_answer >= 0) {
    const auto answer = static_cast<ActionKind>(state.opener_answer);
    // The opener's all-in has no branch of its own; a caller facing it feeds no chart.
    if (answer == ActionKind::AllIn) return tag;
    // Spots without a sized caller raise still produce this chart in one case: two callers and an
    // opener who folded.
    if (spot->caller_raise_bb <= 0 && !(two_callers && answer == ActionKind::Fold)) return tag;
    tag.map = "SQUEEZE_VS_CALLER_RANGES";
    tag.key = squeeze_key();
    // With two callers the key also names the acting one, giving squeezer, opener, callers, open
    // size, actor, then the opener's branch.
    if (two_callers) tag.key.push_back(seat(actor));
    tag.key.push_back(branch_name(state.opener_answer));
    return tag;
  }
  // Level 2 means nobody has raised the squeeze, so both recorded answers can only be fold or call
  // here.
  if (two_callers && actor == state.callers.back() && state.level == 2 &&
      state.opener_answer >= 0 && state.first_caller_answer >= 0) {
    tag.map = "SQUEEZE_VS_SECOND_CALLER_RANGES";
    tag.key = squeeze_key();
    tag.key.push_back(branch_name(state.opener_answer));
    tag.key.push_back(branch_name(state.first_caller_answer));
  }
  return tag;
}

// Stores what the payoff of a leaf needs: contributions, the live seats as a bit mask and, per
// live seat, the amount its equity is multiplied by. A pot won by folds gets no such amounts and
// no rake.
void GameTree::finish_terminal(Node& node, const State& state) const {
  node.contrib = state.contrib;
  node.live_mask = 0;
  std::vector<int> live;
  for (int s = 0; s < SEATS; ++s) {
    if (state.status[static_cast<std::size_t>(s)] != FOLDED) {
      node.live_mask = static_cast<std::uint8_t>(node.live_mask | (1u << s));
      live.push_back(s);
    }
  }
  if (node.terminal == TerminalKind::FoldWin) return;
  double pot = 0;
  for (double c : state.contrib) pot += c;
  // The pot includes money from folded seats. With a 5% rake capped at 3, a pot of 40 pays 2 and
  // nets 38, while a pot of 200 pays 3 and nets 197.
  const double net = pot - std::min(pot * params_.rake_fraction, params_.rake_cap_bb);
  if (node.terminal == TerminalKind::AllIn) {
    // No cards are left to bet on, so there is no realisation factor and each live seat gets the
    // full net pot.
    for (int s : live) node.win_scale[static_cast<std::size_t>(s)] = net;
    return;
  }
  const GameParams::Realisation& r = state.level <= 1   ? params_.srp
                                     : state.level == 2 ? params_.threebet_pot
                                                        : params_.fourbet_pot;
  // Position decides the factor, so seats are put in postflop order first. When BTN opens and BB
  // calls, BB comes first and takes the out-of-position factor. With four players, both inner
  // seats take the middle one.
  std::sort(live.begin(), live.end(),
            [](int a, int b) { return postflop_rank(a) < postflop_rank(b); });
  for (std::size_t k = 0; k < live.size(); ++k) {
    double factor = 0;
    if (live.size() == 2) {
      factor = k == 0 ? r.oop : r.ip;
    } else {
      factor = k == 0 ? r.first : k + 1 == live.size() ? r.last : r.middle;
    }
    node.win_scale[static_cast<std::size_t>(live[k])] = net * factor;
  }
}

}  // namespace quillrake::tools::preflop_solver
