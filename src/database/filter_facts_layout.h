#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

// What reading a scope's filter facts (filter_facts_load.cpp) and evaluating a filter over them
// (filter_facts.cpp) agree on: the text columns kept as codes and the bits of a row's flags.
namespace quillrake::database::facts {

inline constexpr double NOT_STORED = std::numeric_limits<double>::quiet_NaN();

// The membership keys and their columns, in Row::text order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 8> TEXT_KEYS = {{
    {"pos", "position"},
    {"pot_type", "pot_type"},
    {"role", "pf_role"},
    {"flop_suits", "flop_suits"},
    {"flop_high", "flop_high"},
    {"holes", "hole_notation"},
    {"stakes", "stakes_label"},
    {"sites", "source"},
}};

// The fixed conditions of the filter, one bit of Row::flags each.
enum Flag : std::uint16_t {
  played = 1 << 0,           // (s.vpip = 1 OR s.saw_flop = 1)
  saw_flop = 1 << 1,         // s.saw_flop = 1
  turn = 1 << 2,             // s.turn_reached = 1
  river = 1 << 3,            // s.river_reached = 1
  showdown = 1 << 4,         // s.reached_showdown = 1
  in_position = 1 << 5,      // s.flop_is_ip = 1
  out_of_position = 1 << 6,  // s.flop_is_ip = 0
  won = 1 << 7,              // s.profit >= 0.005
  lost = 1 << 8,             // s.profit <= -0.005
  even = 1 << 9,             // ABS(COALESCE(s.profit, 0)) < 0.005
  line_b = 1 << 10,          // instr(COALESCE(s.flop_line, ''), 'B') > 0, and so on
  line_x = 1 << 11,
  line_c = 1 << 12,
  line_r = 1 << 13,
  line_f = 1 << 14,
};
inline constexpr std::array<std::pair<std::string_view, std::uint16_t>, 5> LINE_LETTERS = {
    {{"B", line_b}, {"X", line_x}, {"C", line_c}, {"R", line_r}, {"F", line_f}}};

}  // namespace quillrake::database::facts
