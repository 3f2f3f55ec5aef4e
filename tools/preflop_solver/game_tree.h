#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/json_writer.h"

namespace quillrake::tools::preflop_solver {

inline constexpr int SEATS = 6;
inline constexpr int UTG = 0, MP = 1, CO = 2, BTN = 3, SB = 4, BB = 5;

/// Seat texts in acting order.
inline constexpr std::array<const char*, SEATS> SEAT_NAMES{"UTG", "MP", "CO", "BTN", "SB", "BB"};

/// A squeeze spot the tree offers: the squeezer raises an open that one or two seats called.
struct SqueezeSpot {
  int squeezer = 0;
  int opener = 0;
  std::vector<int> callers;    ///< in seat order
  double size_bb = 0;          ///< the squeeze
  double opener_raise_bb = 0;  ///< opener's 4-bet over the squeeze; 0: all-in only
  double caller_raise_bb = 0;  ///< first caller's raise when the opener folded; 0: all-in only
};

/// Every number that shapes the game. Sizes are totals put in, in big blinds.
struct GameParams {
  double stack_bb = 100;
  double small_blind_bb = 0.5;
  double big_blind_bb = 1;
  double rake_fraction = 0.05;
  double rake_cap_bb = 3;
  std::array<double, SEATS> open_bb{2, 2, 2.3, 2.5, 3, 0};
  /// [facing seat][opener]; 0 where the pair is not a vs-open spot.
  std::array<std::array<double, SEATS>, SEATS> threebet_bb{};
  /// [3-bettor][opener]: the opener's 4-bet.
  std::array<std::array<double, SEATS>, SEATS> fourbet_bb{};
  /// [3-bettor][opener]: the 3-bettor's 5-bet; 0 means the 5-bet is all-in.
  std::array<std::array<double, SEATS>, SEATS> fivebet_bb{};
  std::vector<SqueezeSpot> squeezes;
  /// Seats behind a heads-up 3-bet may answer it with an all-in (a cold 4-bet) or fold.
  bool cold_allin_vs_threebet = true;
  /// Most players who may stay in a pot; a squeeze over two callers may reach one more.
  int max_players = 3;
  /// Share of hand-versus-range equity a player realises once the flop is seen, by pot type
  /// (single-raised, 3-bet, 4-bet or more) and by postflop position.
  struct Realisation {
    double oop = 0, ip = 0;                  // heads-up
    double first = 0, middle = 0, last = 0;  // three or four players
  };
  Realisation srp{0.78, 1.04, 0.75, 0.86, 0.98};
  Realisation threebet_pot{0.90, 1.02, 0.82, 0.90, 1.0};
  Realisation fourbet_pot{0.95, 1.0, 0.90, 0.95, 1.0};

  /// The defaults of the six-handed 100 big blind game.
  static GameParams standard();
  base::Json to_json() const;
};

enum class ActionKind : std::uint8_t { Fold, Call, Raise, AllIn };

enum class TerminalKind : std::uint8_t { None, FoldWin, Flop, AllIn };

/// The chart a decision node feeds: a map name, the chart key, and whether the opener's or a
/// caller's branch makes it.
struct ChartTag {
  std::string map;  ///< empty: the node feeds no chart
  base::Json key;
};

/// One node of the preflop tree. Children of a node are contiguous.
struct Node {
  TerminalKind terminal = TerminalKind::None;
  int player = -1;  ///< actor of a decision node
  int first_child = -1;
  int num_actions = 0;
  std::array<ActionKind, 4> actions{};
  std::array<double, 4> action_to_bb{};   ///< total put in after the action
  std::array<double, SEATS> contrib{};    ///< at a terminal
  std::uint8_t live_mask = 0;             ///< players not folded, at a terminal
  std::array<double, SEATS> win_scale{};  ///< at Flop/AllIn: the pot less rake, times realisation
  int parent = -1;
  ChartTag tag;
};

/// The preflop betting tree of the model: opens, 3-bets, 4-bets, 5-bets, cold calls and the
/// configured squeezes, at most `max_players` in a pot.
class GameTree {
 public:
  explicit GameTree(const GameParams& params);

  const std::vector<Node>& nodes() const { return nodes_; }
  std::vector<Node>& nodes() { return nodes_; }
  const GameParams& params() const { return params_; }
  int terminal_count() const;

 private:
  struct State;
  void build(int slot, State state, int parent);
  void finish_terminal(Node& node, const State& state) const;
  ChartTag tag_for(const State& state, int actor) const;
  const SqueezeSpot* squeeze_spot(int squeezer, int opener, const std::vector<int>& callers) const;

  GameParams params_;
  std::vector<Node> nodes_;
};

/// A size in big blinds as JSON: whole sizes as integers (2, not 2.0), as the chart keys spell
/// them.
base::Json size_json(double bb);

/// Postflop acting order: SB, BB, UTG, MP, CO, BTN.
int postflop_rank(int seat);

}  // namespace quillrake::tools::preflop_solver
